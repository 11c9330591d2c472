// The game's screens in a real window: a script opens each menu and window and takes a picture,
// and every picture must show its own window over the sea.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "support/EngineFixture.h"
#include "support/GlTestContext.h"
#include "support/ScreenPicture.h"

namespace {

struct Picture : ScreenPicture {
    // Mean brightness (0..255) of a rectangle given in fractions of the picture.
    double brightness(double x0, double y0, double x1, double y1) const {
        double sum = 0, n = 0;
        for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
            for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x) {
                const unsigned char* p = at(x, y);
                sum += (p[0] + p[1] + p[2]) / 3.0;
                ++n;
            }
        return n > 0 ? sum / n : 0;
    }
    double meanRedMinusBlue(double x0, double y0, double x1, double y1) const {
        double sum = 0, n = 0;
        for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
            for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x) {
                const unsigned char* p = at(x, y);
                sum += p[0] - p[2];
                ++n;
            }
        return n > 0 ? sum / n : 0;
    }
};

// Mean absolute difference of two pictures over the middle of the screen.
double middleDifference(const Picture& a, const Picture& b) {
    double sum = 0, n = 0;
    for (int y = a.h / 4; y < a.h * 3 / 4; y += 2)
        for (int x = a.w / 4; x < a.w * 3 / 4; x += 2) {
            const unsigned char *p = a.at(x, y), *q = b.at(x, y);
            sum += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
            n += 3;
        }
    return n > 0 ? sum / n : 0;
}

}  // namespace

TEST(ScreensWindow, EveryScreenDrawsItsOwnWindowOverTheSea) {
    XvfbDisplay d;
    if (d.name.empty()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
    TempDir dir;
    // Each screen by the buttons a player would press; the HUD picture is taken after the
    // first-run hints are gone, so that the middle of the screen shows the sea.
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"main", "frames 20"},
        {"newgame", "menu-button Show_CreateMap\ntype-map-name shot_raft\nframes 3"},
        // A new interface scale rebuilds the fonts: every later picture must still read.
        {"options", "menu-button Show_MainMenuAkaBack\noption gui-scale 0.5\nmenu-button Options\nframes 3"},
        // The controls window over the options, its jump row waiting for a key.
        {"controls", "window controls show\ncontrols-rebind Jump\nframes 3"},
        {"help",
         "key-down 41\nkey-up 41\nwindow controls hide\nmenu-button Show_MainMenuAkaBack\nhelp-topic "
         "1\nframes 3"},
        {"daily", "menu-button Show_MainMenuAkaBack\ndaily-reward show\nframes 3"},
        {"hud",
         "daily-reward hide\nnew-map shot_raft\nwindow steering hide\nframes 1\nshark-bite 2\n"
         "frames 60 0.15"},
        {"shop", "gold-shop open\nframes 3"},
        {"sleep", "gold-shop close\nsleep-window\nsleep-slider 0.5\nframes 3"},
        {"maplist", "sleep-pay advert\nframes 46 0.34\npause\nshow-map-list\npick-map 0\nframes 3"},
        {"death", "menu-button Show_MainMenuAkaBack\nresume\nframes 2\nshark-bite 5\nframes 3"},
        // The revival's stand-in for a video: the wait window over the offer.
        {"wait", "revoke-death yes\nframes 3"},
    };
    {
        std::ofstream s(dir.file("script.txt"));
        for (const auto& [name, cmds] : steps)
            s << cmds << "\nscreenshot " << dir.file(name + ".png") << "\n";
    }
    std::string out;
    const int rc = runCommand(d.game() + " --data-dir " + dir.file("data") + " --script " +
                                  dir.file("script.txt") + " 2>" + dir.file("err.txt"),
                              &out);
    std::ifstream errFile(dir.file("err.txt"));
    const std::string err((std::istreambuf_iterator<char>(errFile)), std::istreambuf_iterator<char>());
    ASSERT_EQ(rc, 0) << err;

    std::vector<Picture> pics(steps.size());
    for (size_t i = 0; i < steps.size(); ++i)
        ASSERT_TRUE(pics[i].load(dir.file(steps[i].first + ".png"))) << steps[i].first;
    auto pic = [&](const std::string& name) -> const Picture& {
        for (size_t i = 0; i < steps.size(); ++i)
            if (steps[i].first == name) return pics[i];
        return pics[0];
    };

    // The windows are dark translucent panels: the middle of the screen is much darker under
    // each of them than over the open sea of play.
    const double open = pic("hud").brightness(0.3, 0.55, 0.6, 0.75);
    for (const char* name :
         {"newgame", "options", "controls", "help", "daily", "shop", "sleep", "maplist", "death"})
        EXPECT_LT(pic(name).brightness(0.3, 0.55, 0.6, 0.75), open * 0.75) << name << " shows no window";
    // And each screen is its own: no two pictures of the menus and windows look alike.
    const char* windows[] = {"main",  "newgame", "options", "controls", "help",
                             "daily", "shop",    "sleep",   "maplist"};
    for (size_t i = 0; i < std::size(windows); ++i)
        for (size_t j = i + 1; j < std::size(windows); ++j)
            EXPECT_GT(middleDifference(pic(windows[i]), pic(windows[j])), 6.0)
                << windows[i] << " and " << windows[j] << " look the same";

    // The help text after the fonts were rebuilt: cream letters, not black blocks.
    const Picture& help = pic("help");
    int cream = 0;
    for (int y = help.h / 3; y < help.h * 2 / 3; ++y)
        for (int x = help.w / 4; x < help.w * 3 / 4; ++x) {
            const unsigned char* p = help.at(x, y);
            if (p[0] > 200 && p[1] > 190 && p[2] > 160) ++cream;
        }
    EXPECT_GT(cream, 800) << "no readable help text";

    // Play after two bites: the health bar top left is red for 60 % and its dark track shows after.
    const Picture& hud = pic("hud");
    EXPECT_GT(hud.meanRedMinusBlue(0.03, 0.035, 0.09, 0.055), 40.0) << "no health bar";
    EXPECT_LT(hud.brightness(0.13, 0.035, 0.16, 0.055), hud.brightness(0.03, 0.035, 0.09, 0.055));
    EXPECT_GT(middleDifference(pic("wait"), pic("death")), 6.0) << "no wait window over the revival offer";
    // Death washes the screen red behind the offer.
    EXPECT_GT(pic("death").meanRedMinusBlue(0.0, 0.3, 0.08, 1.0),
              pic("hud").meanRedMinusBlue(0.0, 0.3, 0.08, 1.0) + 20.0);
}

// The rows of what just came into the inventory belong to play: the pause menu's shade covers
// them with the rest of the game instead of leaving them bright at the right edge.
TEST(ScreensWindow, TheNewItemRowsStayUnderThePauseMenu) {
    XvfbDisplay d;
    if (d.name.empty()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
    TempDir dir;
    {
        std::ofstream s(dir.file("script.txt"));
        s << "new-map rows\nwindow steering hide\nframes 5\ngive Plank 5\ngive Rope 2\nframes 2\n"
          << "screenshot " << dir.file("play.png") << "\ntoggle-menu\nframes 3\n"
          << "screenshot " << dir.file("paused.png") << "\n";
    }
    std::string out;
    const int rc = runCommand(
        d.game() + " --data-dir " + dir.file("data") + " --script " + dir.file("script.txt") + " 2>&1", &out);
    ASSERT_EQ(rc, 0) << out;
    Picture play, paused;
    ASSERT_TRUE(play.load(dir.file("play.png")));
    ASSERT_TRUE(paused.load(dir.file("paused.png")));
    // The first row, below the gold, against the sky beside it at the same height.
    auto rowAgainstSky = [](const Picture& p) {
        return std::abs(p.brightness(0.87, 0.26, 0.97, 0.29) - p.brightness(0.72, 0.26, 0.8, 0.29));
    };
    EXPECT_GT(rowAgainstSky(play), 25.0) << "no new-item row in play";
    EXPECT_LT(rowAgainstSky(paused), 12.0) << "a new-item row shows over the pause menu";
}

// A device's label at an ordinary standing distance lands where the quick bar is: it is lifted
// above the bar, not hidden under it. The touch buttons wait for a touch, and the red warning
// line keeps clear of the build panel.
TEST(ScreensWindow, LabelsAndWarningsKeepClearOfTheHudAndTouchButtonsWaitForATouch) {
    XvfbDisplay d;
    if (d.name.empty()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
    TempDir dir;
    {
        std::ofstream s(dir.file("script.txt"));
        s << "new-map labels\nwindow steering hide\nframes 5\n"
          // A chest on the deck, seen from the other corner with the hammer (and its panel) in hand.
          << "give Chest 1\nhold Chest\nteleport 0.2 1 0\naim 0 -50\nframes 60\nuse-down\nframes 1\n"
          // (The chest is set down just clear of the player's feet, so the look dips a little more.)
          << "use-up\nframes 5\ngive Hammer 1\nhold Hammer\nteleport 0.3 1 1.3\naim 180 -10\nframes 30\n"
          << "screenshot " << dir.file("clear.png") << "\ntouch\nframes 2\n"
          << "screenshot " << dir.file("touch.png")
          << "\n"
          // In the water the shark warning comes up while the build panel is shown.
          << "teleport 0.2 1 -1.6\naim 0 -8\nframes 30\nscreenshot " << dir.file("warn.png") << "\n";
    }
    std::string out;
    const int rc = runCommand(
        d.game() + " --data-dir " + dir.file("data") + " --script " + dir.file("script.txt") + " 2>&1", &out);
    ASSERT_EQ(rc, 0) << out;
    Picture clear, touch, warn;
    ASSERT_TRUE(clear.load(dir.file("clear.png")));
    ASSERT_TRUE(touch.load(dir.file("touch.png")));
    ASSERT_TRUE(warn.load(dir.file("warn.png")));

    // The chest's wooden plaque just above the quick bar, where the sea would be blue.
    EXPECT_GT(clear.meanRedMinusBlue(0.515, 0.75, 0.565, 0.79), 30.0)
        << "the label is not above the quick bar";
    // The use button, bottom right: open sea until a finger touches the screen.
    EXPECT_GT(std::abs(touch.brightness(0.9, 0.82, 0.95, 0.89) - clear.brightness(0.9, 0.82, 0.95, 0.89)),
              25.0)
        << "the touch buttons do not follow the touch";
    EXPECT_LT(clear.meanRedMinusBlue(0.9, 0.82, 0.95, 0.89), 0.0) << "a touch button shows without a touch";

    auto redPixels = [](const Picture& p, double x0, double y0, double x1, double y1) {
        int n = 0;
        for (int y = static_cast<int>(y0 * p.h); y < static_cast<int>(y1 * p.h); ++y)
            for (int x = static_cast<int>(x0 * p.w); x < static_cast<int>(x1 * p.w); ++x) {
                const unsigned char* c = p.at(x, y);
                if (c[0] > 150 && c[1] < 100 && c[2] < 100) ++n;
            }
        return n;
    };
    // The build panel spans the top middle down to about 37 % of the height.
    EXPECT_LT(redPixels(warn, 0.39, 0.17, 0.61, 0.37), 20) << "the warning is drawn over the build panel";
    EXPECT_GT(redPixels(warn, 0.3, 0.37, 0.7, 0.5), 200) << "no warning line under the build panel";
}
