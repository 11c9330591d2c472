// The window's options: full screen, vsync, the windowed size and where the window opens, kept
// in the preferences for the next start. The window itself follows them (tests/window).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "screens/OptionsWindow.h"
#include "screens/UIGamePlayMain.h"
#include "support/GameFixture.h"

namespace {

class DisplayOptionsTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        frames(2);
    }
    OptionsWindow& options() { return UIGamePlayMain::Singleton->options; }
    std::vector<std::string> sizes() {
        options().FillOptionsWindow();
        return options().WindowSizeDropdown.options;
    }
};

TEST_F(DisplayOptionsTest, TheSizeListOffersWhatFitsTheDesktopAndTheWindowsOwnSize) {
    options().DesktopSize = Vec2(1366.f, 768.f);
    EXPECT_EQ(sizes(), (std::vector<std::string>{"800 × 600", "1024 × 768", "1280 × 720", "1366 × 768"}));
    // A size dragged by hand joins the list where it belongs, and is the one shown.
    options().CurrentWindowSize = {1100, 700};
    EXPECT_EQ(sizes(), (std::vector<std::string>{"800 × 600", "1024 × 768", "1100 × 700", "1280 × 720",
                                                 "1366 × 768"}));
    EXPECT_EQ(options().WindowSizeDropdown.value, 2);
    // Picking one stores it and asks the window for it.
    options().ChangeWindowSize(0);
    EXPECT_EQ(eng().prefs.getInt(OptionsWindow::kWindowWidthKey), 800);
    EXPECT_EQ(eng().prefs.getInt(OptionsWindow::kWindowHeightKey), 600);
    ASSERT_TRUE(options().RequestedWindowSize);
    EXPECT_EQ(options().RequestedWindowSize->w, 800);
    // Out of the list: nothing.
    options().RequestedWindowSize.reset();
    options().ChangeWindowSize(9);
    EXPECT_FALSE(options().RequestedWindowSize);
}

TEST_F(DisplayOptionsTest, TheStoredSizeNeverGoesBelowTheSmallestAndDefaultsTo1280x720) {
    eng().prefs.deleteKey(OptionsWindow::kWindowWidthKey);
    eng().prefs.deleteKey(OptionsWindow::kWindowHeightKey);
    EXPECT_EQ(OptionsWindow::GetWindowSize().w, 1280);
    EXPECT_EQ(OptionsWindow::GetWindowSize().h, 720);
    OptionsWindow::StoreWindowSize({640, 400});
    EXPECT_EQ(OptionsWindow::GetWindowSize().w, OptionsWindow::kMinWindowSize.w);
    EXPECT_EQ(OptionsWindow::GetWindowSize().h, OptionsWindow::kMinWindowSize.h);
    // A hand-written preference below the smallest reads as the smallest too.
    eng().prefs.setInt(OptionsWindow::kWindowHeightKey, 10);
    EXPECT_EQ(OptionsWindow::GetWindowSize().h, OptionsWindow::kMinWindowSize.h);
}

TEST_F(DisplayOptionsTest, FullScreenVsyncAndThePlaceAreKept) {
    EXPECT_FALSE(OptionsWindow::GetFullscreen());
    EXPECT_TRUE(OptionsWindow::GetVsync()) << "vsync is on until turned off";
    EXPECT_EQ(OptionsWindow::GetWindowPosition(), OptionsWindow::WindowPosition::Centred);
    options().Options_OnFullscreenChanged(true);
    options().Options_OnVsyncChanged(false);
    options().ChangeWindowPosition(1);
    OptionsWindow::StoreWindowPlace(40, 30);
    EXPECT_EQ(eng().prefs.getInt(OptionsWindow::kFullscreenKey), 1);
    EXPECT_EQ(eng().prefs.getInt(OptionsWindow::kVsyncKey), 0);
    EXPECT_EQ(eng().prefs.getInt(OptionsWindow::kWindowXKey), 40);
    options().FillOptionsWindow();
    EXPECT_TRUE(options().FullscreenToggle.isOn);
    EXPECT_FALSE(options().VsyncToggle.isOn);
    EXPECT_EQ(options().WindowPositionDropdown.value, 1);
    // A position the list does not have changes nothing.
    options().ChangeWindowPosition(5);
    EXPECT_EQ(OptionsWindow::GetWindowPosition(), OptionsWindow::WindowPosition::Remembered);
    // The script's option command sets them as the rows would.
    run("option fullscreen off\noption vsync on\noption window-position 0\n");
    EXPECT_FALSE(OptionsWindow::GetFullscreen());
    EXPECT_TRUE(OptionsWindow::GetVsync());
    EXPECT_EQ(OptionsWindow::GetWindowPosition(), OptionsWindow::WindowPosition::Centred);
}

}  // namespace
