// The window's size and full screen are kept between runs: a window the player resized and put
// in full screen (F11) opens the next time as it was left.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "RealWindow.h"

namespace {

using realwin::Frame;
using realwin::RealWindow;
using realwin::Widget;

// Quits by the main menu's button, as a player does, and waits for the game to end.
void quit(RealWindow& g) {
    const Widget* q = g.last().find("退出游戏", "button");
    ASSERT_NE(q, nullptr) << g.describe();
    g.clickToQuit(*q);
    EXPECT_EQ(g.waitExit(std::chrono::seconds(60)), 0) << g.describe();
}

TEST(RealWindowDisplay, AResizedFullScreenWindowOpensTheNextTimeAsItWasLeft) {
    TempDir shared;
    const std::vector<std::string> data = {"--data-dir", shared.file("data")};
    {
        RealWindow g(1280, 720, "zh", data);
        if (g.xvfbMissing()) GTEST_SKIP() << g.failure();
        ASSERT_TRUE(g.failure().empty()) << g.failure();
        const Frame& r = g.resize(1024, 700);
        ASSERT_EQ(r.width, 1024);
        const Frame& f = g.press("F11");
        EXPECT_TRUE(f.fullscreen);
        EXPECT_EQ(f.pref("window_width").asInt(), 1024);
        EXPECT_EQ(f.pref("window_height").asInt(), 700);
        EXPECT_EQ(f.pref("display_fullscreen").asInt(), 1);
        quit(g);
    }
    // No size on the command line: the stored one, and full screen again (which nothing on this
    // display grants: the window keeps the stored size and the frame follows it); F11 then
    // leaves it, and the next start is windowed.
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "the second start" : "the third start");
        RealWindow g(0, 0, "zh", data);
        ASSERT_TRUE(g.failure().empty()) << g.failure();
        const Frame& f = g.step("frames 3");
        EXPECT_EQ(f.fullscreen, full);
        EXPECT_EQ(f.width, 1024);
        EXPECT_EQ(f.height, 700);
        if (full) {
            EXPECT_FALSE(g.press("F11").fullscreen);
            quit(g);
        }
    }
}

}  // namespace
