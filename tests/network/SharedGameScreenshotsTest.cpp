// A shared game in a window (a private Xvfb, Mesa's software OpenGL): the multiplayer windows as
// a player goes through them (in English, which they show throughout), and another player's avatar with the
// hammer's ghost in front of the camera. With DW_SCREENSHOT_DIR set, the pictures are also copied there (that
// is how the ones in docs/ are made).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "GameProcess.h"
#include "lobby/LobbyHarness.h"
#include "pictures/ImageFiles.h"
#include "support/GlTestContext.h"
#include "support/ShownTexts.h"

namespace {

using namespace std::chrono_literals;
using nettest::GameOptions;
using nettest::GameProcess;

// Pixels of a colour class, counted over the whole picture (the screens are the same in both
// pictures compared, so what differs is the scene).
template <class F>
int pixels(const Image& img, F is) {
    int n = 0;
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4)
        n += is(img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]);
    return n;
}
// The ghost: the element's wood tinted yellow and seen through, a dark olive with hardly any blue.
int ghostPixels(const Image& img) {
    return pixels(img, [](int r, int g, int b) { return b < 40 && g > 50 && r > g && r < 160; });
}
// The sailor's shirt: its dark red stripes.
int shirtPixels(const Image& img) {
    return pixels(img,
                  [](int r, int g, int b) { return r > 55 && r < 120 && g < 50 && b < 50 && r > 3 * g / 2; });
}

TEST(SharedGameWindow, TheMultiplayerWindowsAndAnotherPlayersAvatarWithItsGhost) {
    XvfbDisplay display;
    if (display.name.empty()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
    lobbytest::LobbyProcess lobby({}, 3);
    // A room of someone else's, so that the list has an entry.
    ASSERT_GT(lobbytest::openRoom(lobby, "cove"), 0);

    GameOptions w;
    w.masterPort = lobby.port();
    w.headless = false;
    w.display = display.name;
    GameProcess window("window", "", w);
    GameOptions h;
    h.masterPort = lobby.port();
    h.seed = 2;
    GameProcess guest("guest", "", h);

    // The first look at the multiplayer window asks for a name; then the room list; then a join
    // with its password typed, then pressed, the lobby refusing the wrong password.
    // Each picture's texts too, as an English player read them.
    std::vector<std::pair<std::string, std::string>> texts;
    auto shot = [&](const std::string& name) {
        texts.emplace_back(name, window.file(name + ".txt"));
        return "screenshot " + window.file(name) + "\ndrawn-texts " + window.file(name + ".txt") + "\n";
    };
    ASSERT_TRUE(window.step("pref language en\nframes 20\nmp-refresh\nframes 20\n" + shot("mp-name.png") +
                            "mp-name Wren\nmp-refresh\nwait-until /network/requests [] 20\nframes 20\n" +
                            shot("mp-rooms.png") + "mp-tap cove wrong\nframes 2\n" + shot("mp-password.png") +
                            "mp-join cove wrong\nwait-until /network/requests [] 20\nframes 30\n" +
                            "mp-create isle far-too-long\nframes 2\n" + shot("mp-create.png") +
                            "mp-create isle pw\nframes 1\n" + shot("mp-waiting.png") +
                            "wait-until /network/mode RoomOwner 60\nwait-until /map/ready true 60\n"
                            "window steering hide\nteleport 0.2 1 -0.45\naim 32 -16\nframes 60\n" +
                            shot("mp-alone.png")))
        << window.describe();

    // The guest comes aboard with a hammer, facing the owner's camera across the raft.
    ASSERT_TRUE(
        guest.step("mp-name Kit\nmp-join isle pw\nwait-until /network/mode RoomGuest 60\n"
                   "wait-until /map/ready true 60\ngive Plank 20\ngive Rope 10\ngive Hammer 1\n"
                   "hold Hammer\nteleport 0.6 1 1.3\naim 90 -40\nframes 30\n"))
        << guest.describe();
    ASSERT_TRUE(window.step(
        "wait-until /network/avatars/1/ghost Floor 30\nwait-until /ui/notification null 40\nframes 90\n" +
        shot("mp-avatar.png")))
        << window.describe();

    const auto problems = showntexts::findProblems(texts);
    EXPECT_TRUE(problems.empty()) << showntexts::describe(problems);
    for (const auto& [name, file] : texts)
        EXPECT_FALSE(showntexts::readLines(file).empty()) << name << " drew no text";

    auto alone = imagefiles::readFile(window.file("mp-alone.png"));
    auto avatar = imagefiles::readFile(window.file("mp-avatar.png"));
    ASSERT_TRUE(alone && avatar);
    // The other player and the ghost of the element in the hammer's aim are there, and not before.
    EXPECT_GT(ghostPixels(*avatar), ghostPixels(*alone) + 3000)
        << ghostPixels(*avatar) << " ghost pixels with the other player there, " << ghostPixels(*alone)
        << " before";
    EXPECT_GT(shirtPixels(*avatar), shirtPixels(*alone) + 3000)
        << shirtPixels(*avatar) << " shirt pixels with the other player there, " << shirtPixels(*alone)
        << " before";

    if (const char* out = std::getenv("DW_SCREENSHOT_DIR"))
        for (const char* name : {"mp-name.png", "mp-rooms.png", "mp-create.png", "mp-password.png",
                                 "mp-waiting.png", "mp-avatar.png"})
            std::filesystem::copy_file(window.file(name), std::string(out) + "/shared-game-" + (name + 3),
                                       std::filesystem::copy_options::overwrite_existing);
    guest.send("", true);
    window.send("", true);
    EXPECT_EQ(guest.wait(60s), std::optional<int>(0)) << guest.describe();
    EXPECT_EQ(window.wait(60s), std::optional<int>(0)) << window.describe();
}

}  // namespace
