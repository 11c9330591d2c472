// The window keys as a player presses them: real X key events (XTest, through xdotool) into the
// windowed game on a private display, the game's state read back from its dumps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "network/GameProcess.h"
#include "support/EngineFixture.h"
#include "support/GlTestContext.h"

namespace {

TEST(KeysWindow, ItemWindowKeysToggleEscClosesTheWindowInFrontAndAReboundKeyWorks) {
    XvfbDisplay d;
    if (d.name.empty()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
    if (access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed (package xdotool)";
    nettest::GameOptions o;
    o.headless = false;
    o.display = d.name;
    o.extraArgs = {"--width", "1280", "--height", "720"};
    nettest::GameProcess game("keys", "", o);

    // Each step's commands run once the key has been pressed and released on the display.
    auto after = [&](const std::string& key, const std::string& commands = "") -> Json {
        if (!key.empty()) {
            const int rc = runCommand("DISPLAY=" + d.name + " xdotool key " + key);
            EXPECT_EQ(rc, 0) << "xdotool key " << key;
        }
        // A few frames for the events to arrive and be handled.
        auto j = game.step("seconds 0.4\n" + commands);
        if (!j) ADD_FAILURE() << game.describe();
        return j ? *j : Json::object();
    };
    auto front = [](const Json& j) { return j.at("ui").at("topWindow").asString(); };
    auto paused = [](const Json& j) { return j.at("time").at("fixedTimeScale").asNumber() == 0; };

    Json j = after("", "new-map Keys\nseconds 1\n");
    ASSERT_EQ(front(j), "None") << game.describe();

    struct Step {
        const char* key;
        const char* before;  // script lines that open a window first
        const char* front;   // the window in front afterwards
        bool paused;
    };
    const Step steps[] = {
        {"i", "", "Inventory", false},
        {"i", "", "None", false},  // the same key closes it
        {"c", "", "Crafting", false},
        {"b", "", "ItemShop", false},
        {"Escape", "", "None", false},  // the item shop closes; the game plays on
        {"Escape", "gold-shop open\nseconds 0.2\n", "None", false},
        {"Escape", "", "GameMenu", true},  // nothing in front: the menu pauses
        {"i", "", "GameMenu", true},       // which the item keys do not open through
        {"Escape", "", "None", false},
        // The inventory moved to U: U opens and closes it, I is free.
        {"u", "bind-key Inventory 24\n", "Inventory", false},
        {"i", "", "Inventory", false},
        {"u", "", "None", false},
    };
    for (const Step& s : steps) {
        if (*s.before) {
            EXPECT_NE(front(after("", s.before)), s.front) << s.before;
        }
        j = after(s.key);
        EXPECT_EQ(front(j), s.front) << "after " << s.key << " (" << s.before << ")";
        EXPECT_EQ(paused(j), s.paused) << "after " << s.key;
    }
    EXPECT_EQ(j.at("prefs").at("key_Inventory").asInt(), 24);
    game.send("", true);
    EXPECT_EQ(game.wait(std::chrono::seconds(60)).value_or(-1), 0) << game.describe();
}

}  // namespace
