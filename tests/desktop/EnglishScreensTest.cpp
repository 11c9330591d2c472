// The shown texts in English: the drawing's lookup follows the language option, and the game in a
// window draws its main menu, HUD and inventory in English.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "desktop/Translate.h"
#include "engine/Engine.h"
#include "screens/OptionsWindow.h"
#include "support/EngineFixture.h"
#include "support/GlTestContext.h"

namespace {

class TranslateTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        eng().paths.assetsDir = DW_ASSETS_DIR;
    }
};

TEST_F(TranslateTest, TheDrawingFollowsTheLanguageOption) {
    eng().prefs.setString(OptionsWindow::kLanguageKey, "en");
    i18n::sync(eng());
    EXPECT_EQ(i18n::language(), "en");
    EXPECT_STREQ(tr("新游戏"), "New game");
    EXPECT_STREQ(tr(std::string("你睡了 8个小时")), "You slept 8 hours");
    // A widget keeps its id whichever language it shows.
    EXPECT_EQ(i18n::buttonLabel("关闭"), "Close###关闭");
    EXPECT_EQ(i18n::buttonLabel("1:30 后再领##free"), "Next in 1:30###1:30 后再领##free");
    // Back to Chinese: the originals, untouched.
    eng().prefs.setString(OptionsWindow::kLanguageKey, "zh");
    i18n::sync(eng());
    EXPECT_EQ(i18n::language(), "zh");
    EXPECT_STREQ(tr("新游戏"), "新游戏");
    EXPECT_EQ(i18n::buttonLabel("关闭"), "关闭");
}

// The share of the pixels in a box that differ between two pictures of the same size.
double changedShare(const unsigned char* a, const unsigned char* b, int w, int x0, int y0, int x1, int y1) {
    double changed = 0, n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
            changed +=
                std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 60;
            ++n;
        }
    return changed / n;
}

// Runs the game in a window with the script; false (and the error output) when it fails.
bool runGame(const XvfbDisplay& d, const TempDir& dir, const std::string& name, const std::string& script,
             std::string& err) {
    {
        std::ofstream s(dir.file(name + ".txt"));
        s << script;
    }
    const int rc = runCommand(d.game() + " --data-dir " + dir.file(name) + " --script " +
                              dir.file(name + ".txt") + " 2>" + dir.file(name + ".err"));
    std::ifstream e(dir.file(name + ".err"));
    err.assign((std::istreambuf_iterator<char>(e)), std::istreambuf_iterator<char>());
    return rc == 0;
}

TEST(EnglishWindow, MainMenuHudAndInventoryInEnglish) {
    XvfbDisplay d;
    if (d.name.empty()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
    TempDir dir;
    auto script = [&](const std::string& lang, const std::string& tag) {
        return "pref language " + lang + "\nframes 20\nscreenshot " + dir.file(tag + "-menu.png") +
               "\nnew-map Lagoon\nframes 30\nscreenshot " + dir.file(tag + "-hud.png") +
               "\ninventory open\nframes 10\nscreenshot " + dir.file(tag + "-inventory.png") + "\n";
    };
    std::string err;
    ASSERT_TRUE(runGame(d, dir, "en", script("en", "en"), err)) << err;
    ASSERT_TRUE(runGame(d, dir, "zh", script("zh", "zh"), err)) << err;
    // The same scene in both languages: where the texts are, the pictures differ; the sky the
    // menu leaves free is the same.
    struct Box {
        const char* shot;
        int x0, y0, x1, y1;
        bool texts;
    };
    const Box boxes[] = {
        {"menu", 460, 195, 820, 595, true},       // the menu's buttons
        {"menu", 900, 40, 1270, 140, false},      // sky beside the menu
        {"hud", 20, 180, 200, 380, true},         // the inventory, crafting and shop buttons
        {"inventory", 225, 130, 410, 185, true},  // the inventory's title, below the messages' strip
    };
    for (const Box& b : boxes) {
        int w = 0, h = 0, n = 0, w2 = 0, h2 = 0;
        unsigned char* en = stbi_load(dir.file(std::string("en-") + b.shot + ".png").c_str(), &w, &h, &n, 4);
        unsigned char* zh =
            stbi_load(dir.file(std::string("zh-") + b.shot + ".png").c_str(), &w2, &h2, &n, 4);
        ASSERT_NE(en, nullptr) << b.shot;
        ASSERT_NE(zh, nullptr) << b.shot;
        ASSERT_EQ(w, w2);
        ASSERT_EQ(h, h2);
        const double share = changedShare(en, zh, w, b.x0, b.y0, b.x1, b.y1);
        if (b.texts)
            EXPECT_GT(share, 0.01) << b.shot << ": the texts look the same in both languages";
        else
            EXPECT_LT(share, 0.01) << b.shot << ": the scene itself changed with the language";
        stbi_image_free(en);
        stbi_image_free(zh);
    }
}

}  // namespace
