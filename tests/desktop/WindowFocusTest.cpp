#include <gtest/gtest.h>

#include <fstream>

#include "engine/Json.h"
#include "support/EngineFixture.h"
#include "support/GlTestContext.h"

namespace {

// The windowed game on a private display, driven by `script`; its standard output.
int runWindowed(const XvfbDisplay& d, const TempDir& dir, const std::string& script, std::string& out) {
    std::ofstream(dir.file("script.txt")) << script;
    return runCommand(d.game() + " --width 640 --height 360 --data-dir " + dir.file("data") + " --script " +
                          dir.file("script.txt") + " 2>" + dir.file("err.txt"),
                      &out);
}

TEST(WindowFocus, LosingTheFocusOrMinimisingOpensTheGameMenuOverAMapInPlay) {
    XvfbDisplay d;
    if (d.name.empty()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
    for (const char* event : {"focus-lost", "minimized"}) {
        TempDir dir;
        std::string out;
        // Before a map is in play nothing opens; in play the menu opens, stops time and saves.
        const int rc = runWindowed(d, dir,
                                   std::string("window-event ") + event +
                                       "\nframes 3\ndump -\nnew-map Away\nframes 30\ndump -\nwindow-event " +
                                       event + "\nframes 3\ndump -\n",
                                   out);
        ASSERT_EQ(rc, 0) << event << "\n" << out;
        // Each dump is one pretty-printed object, closed by a "}" of its own at the line start.
        std::vector<Json> dumps;
        for (size_t start = 0, end; (end = out.find("\n}\n", start)) != std::string::npos; start = end + 3) {
            auto j = Json::parse(out.substr(start, end + 2 - start));
            ASSERT_TRUE(j) << out;
            dumps.push_back(*j);
        }
        ASSERT_EQ(dumps.size(), 3u) << out;
        EXPECT_FALSE(dumps[0].at("map").at("ready").asBool());
        EXPECT_EQ(dumps[1].at("time").at("fixedTimeScale").asNumber(), 1) << event;
        EXPECT_EQ(dumps[2].at("time").at("fixedTimeScale").asNumber(), 0) << event;
        EXPECT_TRUE(dumps[2].at("ui").at("windows").at("Overlay_Menu").asBool()) << event;
    }
}

}  // namespace
