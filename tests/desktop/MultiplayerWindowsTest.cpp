// The multiplayer windows in a real window, against a real lobby: each draws its own panel over
// the menus, and the room list shows the lobby's room.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "lobby/LobbyHarness.h"
#include "support/EngineFixture.h"
#include "support/GlTestContext.h"
#include "support/ScreenPicture.h"

namespace {

struct Shot : ScreenPicture {
    // Mean absolute difference from another picture over a rectangle (fractions of the picture).
    double difference(const Shot& o, double x0, double y0, double x1, double y1) const {
        double sum = 0, n = 0;
        for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); y += 2)
            for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); x += 2) {
                const unsigned char *p = at(x, y), *q = o.at(x, y);
                for (int c = 0; c < 3; ++c)
                    sum += std::abs(static_cast<int>(p[c]) - static_cast<int>(q[c]));
                n += 3;
            }
        return n > 0 ? sum / n : 0;
    }
};

}  // namespace

TEST(MultiplayerWindows, EachWindowDrawsItsOwnPanelAndTheListShowsTheRoom) {
    XvfbDisplay d;
    if (d.name.empty()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
    lobbytest::LobbyProcess lobby;
    TempDir dir;
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"main", "frames 20"},
        // A name too short keeps the name window up over the list.
        {"name", "mp-name a\nframes 3"},
        {"empty", "mp-name Guest\nframes 3"},
        {"rooms", "mp-refresh\nframes 30"},
        // An empty room name keeps the create window up.
        {"create", "mp-create \"\" \"\"\nframes 3"},
    };
    ASSERT_GT(lobbytest::openRoom(lobby, "harbour", "pw"), 0);
    {
        std::ofstream s(dir.file("script.txt"));
        for (const auto& [name, cmds] : steps)
            s << cmds << "\nscreenshot " << dir.file(name + ".png") << "\n";
    }
    std::string out;
    const int rc =
        runCommand(d.game() + " --multiplayer --master-port " + std::to_string(lobby.port()) +
                       " --data-dir " + dir.file("data") + " --script " + dir.file("script.txt") + " 2>&1",
                   &out);
    ASSERT_EQ(rc, 0) << out;
    std::vector<Shot> shots(steps.size());
    for (size_t i = 0; i < steps.size(); ++i)
        ASSERT_TRUE(shots[i].load(dir.file(steps[i].first + ".png"))) << steps[i].first;
    // Every picture differs from every other in the middle of the screen: each window is its own.
    for (size_t i = 0; i < shots.size(); ++i)
        for (size_t j = i + 1; j < shots.size(); ++j)
            EXPECT_GT(shots[i].difference(shots[j], 0.2, 0.3, 0.8, 0.8), 3.0)
                << steps[i].first << " and " << steps[j].first << " look the same";
    // The room's entry is the first row of the list; the empty list shows none there.
    EXPECT_GT(shots[3].difference(shots[2], 0.2, 0.43, 0.8, 0.52), 5.0) << "no room entry in the list";
}
