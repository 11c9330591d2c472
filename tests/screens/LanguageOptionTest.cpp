// The language option: the texts are made in the language shown, follow a change of the option at
// once (lists, open windows, labels made earlier), and without a choice the system's LANGUAGE and
// locale decide, English where they name none of the game's languages.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "devices/DeviceLabel.h"
#include "devices/DeviceTestSupport.h"
#include "devices/WaterPurifier.h"
#include "engine/Engine.h"
#include "engine/Json.h"
#include "screens/OptionsWindow.h"
#include "screens/UIGamePlayMain.h"
#include "screens/UIInventory.h"

namespace {

class LanguageOptionTest : public DeviceGameFixture {
protected:
    UIGamePlayMain& ui() { return *UIGamePlayMain::Singleton; }
    OptionsWindow& options() { return ui().options; }
    std::string language() { return dump().at("ui").at("language").asString(); }
};

TEST_F(LanguageOptionTest, TheChoiceIsKeptAndEveryTextFollowsItAtOnce) {
    GameObject* purifier = placeOnDeck("Words", "WaterPurifier");
    ASSERT_TRUE(purifier);
    run("give SaltWaterMug 1\nhold SaltWaterMug\nframes 1\ninventory open\ntap-item inventory "
        "SaltWaterMug\n");
    ui().help.OnHelpTopicChanged(2);
    ui().sleep.ShowSleepingWindow();
    const DeviceLabel* label = purifier->getComponent<WaterPurifier>()->but.get();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "提示：在这里使用盐水杯来净化水。");
    EXPECT_EQ(language(), "zh");

    options().FillOptionsWindow();
    ASSERT_EQ(options().LanguageDropdown.options.size(), OptionsWindow::LanguageCodes().size());
    EXPECT_EQ(options().LanguageDropdown.value, 0);
    options().ChangeLanguage(1);
    EXPECT_EQ(eng().prefs.getString(OptionsWindow::kLanguageKey), "en");
    EXPECT_EQ(OptionsWindow::GetLanguage(), "en");
    EXPECT_EQ(language(), "en");
    // What was made before the change, in the same frame: the scene's lists, an open window, the
    // item windows, a device's label.
    EXPECT_EQ(options().DropdownDifficulity.options[0], "Easy");
    EXPECT_EQ(ui().help.HelpTopicsDropdown.options[10], "Food");
    EXPECT_EQ(ui().help.HelpTopicDesc.text.substr(0, 9), "The shark");
    EXPECT_EQ(ui().goldShop.GoldShopItems[0].TxtWithAmount.text, "3 gold");
    EXPECT_EQ(ui().SleepingTxtPriceGold.text, "-1 gold");
    EXPECT_EQ(UIInventory::Singleton->InventorySelectedItemName.text, "Salt water");
    EXPECT_EQ(label->text(), "Tip: use a cup of salt water here to purify it.");
    // The language names stay each in its own.
    EXPECT_EQ(options().LanguageDropdown.options[0], "中文");
    options().OptionsWin.active = false;
    options().FillOptionsWindow();
    EXPECT_EQ(options().LanguageDropdown.value, 1);

    // Back to Chinese: the originals, byte for byte.
    options().ChangeLanguage(0);
    EXPECT_EQ(label->text(), "提示：在这里使用盐水杯来净化水。");
    EXPECT_EQ(options().DropdownDifficulity.options[0], "简单");
    EXPECT_EQ(ui().SleepingTxtPriceGold.text, "-1 金币");
    // Out of the list: nothing changes.
    options().ChangeLanguage(7);
    EXPECT_EQ(OptionsWindow::GetLanguage(), "zh");
}

TEST_F(LanguageOptionTest, AScriptsPreferenceCountsFromTheNextFrame) {
    run("pref language en\nframes 1\ngold -5\n");
    EXPECT_EQ(language(), "en");
    EXPECT_EQ(ui().NotificationText.text, "Not enough gold!");
    // A stored value the game does not know is no choice.
    run("pref language xx\nframes 1\n");
    EXPECT_NE(OptionsWindow::GetLanguage(), "xx");
    EXPECT_EQ(language(), OptionsWindow::GetLanguage());
}

// The game started as a program with nothing chosen yet: the environment decides, the choice wins.
TEST(SystemLanguage, LanguageAndTheLocaleDecideUntilThePlayerChooses) {
    struct Case {
        const char* environment;
        const char* pref;  // "" for none
        const char* shown;
        const char* notice;
    };
    // Not enough gold: the purse refuses and says so.
    const Case cases[] = {
        {"", "", "en", "Not enough gold!"},
        {"LANG=zh_CN.UTF-8", "", "zh", "金币不够！"},
        {"LANG=C LC_MESSAGES=zh_TW.UTF-8", "", "zh", "金币不够！"},
        // LANGUAGE first, its first entry the game speaks, and also under the "C" locale.
        {"LANGUAGE=de:zh_CN:en LANG=C", "", "zh", "金币不够！"},
        {"LANGUAGE=en LANG=zh_CN.UTF-8", "", "en", "Not enough gold!"},
        {"LC_ALL=C", "", "en", "Not enough gold!"},
        {"LANG=zh_CN.UTF-8", "en", "en", "Not enough gold!"},
        {"LANGUAGE=en", "zh", "zh", "金币不够！"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        {
            std::ofstream s(dir.file("s.txt"));
            if (*c.pref) s << "pref language " << c.pref << "\nframes 1\n";
            s << "gold -5\ndump -\n";
        }
        std::string out;
        const int rc =
            runCommand(std::string("env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG ") + c.environment +
                           " " + builtProgram("driftwood") + " --headless --data-dir " + dir.file("d") +
                           " --script " + dir.file("s.txt"),
                       &out);
        ASSERT_EQ(rc, 0) << c.environment;
        const auto dump = Json::parse(out);
        ASSERT_TRUE(dump) << out;
        EXPECT_EQ(dump->at("ui").at("language").asString(), c.shown) << c.environment << " " << c.pref;
        EXPECT_EQ(dump->at("ui").at("notification").asString(), c.notice) << c.environment << " " << c.pref;
    }
}

}  // namespace
