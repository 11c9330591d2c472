// Every label of every window, measured against the room its control gives it, at 1280 x 720 and
// at the smallest window, in English and in Chinese. The game notes each text it draws on a
// control with the width it takes and the width it may take; nothing may run out.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "RealWindow.h"

namespace {

using realwin::Frame;
using realwin::RealWindow;
using realwin::Widget;

struct Case {
    int w, h;
    const char* language;
};

std::string caseName(const ::testing::TestParamInfo<Case>& p) {
    return std::to_string(p.param.w) + "x" + std::to_string(p.param.h) + "_" + p.param.language;
}

class Labels : public ::testing::TestWithParam<Case> {
protected:
    // The labels of the frame that run out of their controls, as lines for the failure message.
    void measure(const Frame& f, const std::string& where) {
        ++frames_;
        for (const Widget& w : f.widgets) {
            if (w.room <= 0.f || w.text.empty()) continue;
            ++measured_;
            // Half a pixel for the rounding of glyph advances.
            if (w.textWidth > w.room + 0.5f) {
                char line[400];
                std::snprintf(line, sizeof line, "%s: %s %s '%s' is %.0f px wide in %.0f px", where.c_str(),
                              w.kind.c_str(), w.id.c_str(), w.text.c_str(), w.textWidth, w.room);
                overflows_.insert(line);
            }
        }
    }
    // A control to press; a failure when the window does not show it.
    const Widget* need(RealWindow& g, const std::string& id, const std::string& kind) {
        const Widget* w = g.last().find(id, kind);
        if (!w) ADD_FAILURE() << "no " << kind << " '" << id << "' to press";
        return w;
    }

    std::set<std::string> overflows_;
    int frames_ = 0, measured_ = 0;
};

TEST_P(Labels, NoLabelRunsOutOfItsControl) {
    const Case c = GetParam();
    RealWindow g(c.w, c.h, c.language, {"--multiplayer"});
    if (g.xvfbMissing()) GTEST_SKIP() << g.failure();
    ASSERT_TRUE(g.failure().empty()) << g.failure();

    // The menus, each opened as its button would.
    const std::vector<std::pair<std::string, std::string>> menus = {
        {"main menu", "frames 2"},
        {"new game", "menu-button Show_CreateMap\ntype-map-name labels\nframes 2"},
        {"options", "menu-button Show_MainMenuAkaBack\nmenu-button Options\nframes 2"},
        {"controls", "window controls show\nframes 2"},
        {"controls, waiting", "controls-rebind Jump\nframes 2"},
        {"help",
         "key-down 41\nkey-up 41\nwindow controls hide\nmenu-button Show_MainMenuAkaBack\n"
         "menu-button HelpTopics\nhelp-topic 2\nframes 2"},
        {"daily reward", "menu-button Show_MainMenuAkaBack\ndaily-reward show\nframes 2"},
        {"credits", "daily-reward hide\nwindow credits show\nframes 2"},
    };
    for (const auto& [where, commands] : menus)
        measure(g.step(commands), where);
    g.step("window credits hide\nframes 2");

    // The shared-game windows, by their buttons (no lobby answers: they show what they show).
    if (const Widget* mp = need(g, "多人游戏", "button")) {
        measure(g.click(*mp), "multiplayer rooms");
        if (const Widget* b = need(g, "更改名字", "button")) {
            measure(g.click(*b), "multiplayer name");
            g.press("Escape");
        }
        if (const Widget* b = need(g, "创建房间", "button")) {
            measure(g.click(*b), "multiplayer new room");
            g.press("Escape");
        }
        g.press("Escape");
    }

    // Play and its windows.
    const std::vector<std::pair<std::string, std::string>> play = {
        {"HUD",
         "new-map labels\nwait-until /map/ready true 60\nwindow steering hide\ngive Plank 12\n"
         "give Rope 3\ngive Hammer 1\ngive DrinkableWaterMug 2\nseconds 3"},
        {"HUD with the hammer", "hold Hammer\nframes 5"},
        {"inventory", "hold None\ninventory open\ntap-item inventory DrinkableWaterMug\nframes 2"},
        {"inventory, page 2",
         "give Leaves 1\ngive Scrap 1\ngive Nails 1\ngive Potato 1\ngive Barrel 1\n"
         "give FloatingWoodenBox 1\ngive CookedTenchFish 1\ngive SaltWaterMug 1\ngive StandingTorch 1\n"
         "give FishingRod 1\ngive WaterPurifier 1\ninventory-page 1\nframes 2"},
        {"crafting", "crafting open\ntap-item craft WaterPurifier\nframes 2"},
        {"item shop", "item-shop open\ntap-item shop DrinkableWaterMug\nframes 2"},
        {"new items",
         "close-windows\ngive FloatingWoodenBox 1\ngive DrinkableWaterMug 1\ngive CookedPotato 1\n"
         "frames 5"},
        {"gold shop", "gold-shop open\nframes 2"},
        {"sleeping", "gold-shop close\nsleep-window\nsleep-slider 0.5\nframes 2"},
        // The chest's window, opened by its label.
        {"chest",
         "give Chest 1\nhold Chest\n"
         "teleport 0.2 1 0\naim 0 -50\nframes 60\nuse-down\nframes 1\nuse-up\nframes 5\nhold None\n"
         "frames 5\ntap-label\nframes 3"},
        {"game menu", "move-items close\nframes 2\npause\nframes 2"},
        {"map list", "show-map-list\npick-map 0\nframes 2"},
        {"death", "menu-button Show_MainMenuAkaBack\nresume\nframes 2\nshark-bite 100\nframes 3"},
        {"wait", "revoke-death yes\nframes 3"},
    };
    for (const auto& [where, commands] : play) {
        measure(g.step(commands), where);
        if (where == "chest") {
            EXPECT_TRUE(g.last().windowShown("MovingItemsWindow")) << "the chest's window did not open";
        }
        // The sleeping window closes with Esc, as a player would close it.
        if (where == "sleeping") {
            EXPECT_FALSE(g.press("Escape").windowShown("SleepingWindow"));
        }
    }

    EXPECT_GT(frames_, 20);
    EXPECT_GT(measured_, 300) << "few labels were measured: are the screens noting their controls?";
    std::string all;
    for (const std::string& o : overflows_)
        all += "\n  " + o;
    EXPECT_TRUE(overflows_.empty()) << overflows_.size() << " labels run out of their controls:" << all;
}

INSTANTIATE_TEST_SUITE_P(Windows, Labels,
                         ::testing::Values(Case{1280, 720, "en"}, Case{1280, 720, "zh"}, Case{800, 600, "en"},
                                           Case{800, 600, "zh"}),
                         caseName);

}  // namespace
