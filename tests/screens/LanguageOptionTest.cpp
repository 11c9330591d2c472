// The language option: kept in the preference `language`, chosen from the locale on the first
// start, and never changing the Chinese texts the screens hold.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "screens/OptionsWindow.h"
#include "screens/UIGamePlayMain.h"
#include "support/GameFixture.h"

namespace {

class LanguageOptionTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        frames(2);
    }
    OptionsWindow& options() { return UIGamePlayMain::Singleton->options; }
};

TEST_F(LanguageOptionTest, TheOptionIsKeptInThePreference) {
    eng().prefs.deleteKey(OptionsWindow::kLanguageKey);
    EXPECT_EQ(OptionsWindow::GetLanguage(), "zh");  // Chinese until something else is chosen
    options().FillOptionsWindow();
    ASSERT_EQ(options().LanguageDropdown.options.size(), OptionsWindow::LanguageCodes().size());
    EXPECT_EQ(options().LanguageDropdown.value, 0);
    options().ChangeLanguage(1);
    EXPECT_EQ(eng().prefs.getString(OptionsWindow::kLanguageKey), "en");
    EXPECT_EQ(OptionsWindow::GetLanguage(), "en");
    options().OptionsWin.active = false;
    options().FillOptionsWindow();
    EXPECT_EQ(options().LanguageDropdown.value, 1);
    // Out of the list: nothing changes.
    options().ChangeLanguage(7);
    EXPECT_EQ(OptionsWindow::GetLanguage(), "en");
    // A stored value the game does not know reads as the default.
    eng().prefs.setString(OptionsWindow::kLanguageKey, "xx");
    EXPECT_EQ(OptionsWindow::GetLanguage(), "zh");
}

TEST_F(LanguageOptionTest, TheFirstStartFollowsTheLocaleOnce) {
    eng().prefs.deleteKey(OptionsWindow::kLanguageKey);
    OptionsWindow::ChooseLanguageOnFirstStart(nullptr, nullptr, "zh_CN.UTF-8");
    EXPECT_EQ(OptionsWindow::GetLanguage(), "zh");
    eng().prefs.deleteKey(OptionsWindow::kLanguageKey);
    OptionsWindow::ChooseLanguageOnFirstStart(nullptr, nullptr, "fr_FR.UTF-8");
    EXPECT_EQ(OptionsWindow::GetLanguage(), "en");
    // The player's choice outlives a later start under another locale.
    options().ChangeLanguage(0);
    OptionsWindow::ChooseLanguageOnFirstStart("en_US.UTF-8", nullptr, nullptr);
    EXPECT_EQ(OptionsWindow::GetLanguage(), "zh");
}

TEST_F(LanguageOptionTest, TheScreensKeepTheChineseTexts) {
    options().ChangeLanguage(1);
    UIGamePlayMain::API_ShowNotification("金币不够！");
    frames(1);
    EXPECT_EQ(UIGamePlayMain::Singleton->NotificationText.text, "金币不够！");
}

}  // namespace
