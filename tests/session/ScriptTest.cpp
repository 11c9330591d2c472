#include <gtest/gtest.h>

#include <fstream>

#include "session/Script.h"
#include "support/GameFixture.h"

namespace {

using ScriptTest = GameFixture;

TEST_F(ScriptTest, FramesSecondsPrefAndDump) {
    const std::string out =
        run("# a comment line\n"
            "frames 30 0.02   # thirty frames of 20 ms\n"
            "seconds 1.0\n"
            "pref sensivity 0.8\n"
            "pref multiplayer_name \"Old Salt\"\n"
            "pref my_own 12\n"
            "dump -\n");
    auto j = Json::parse(out);
    ASSERT_TRUE(j) << out;
    EXPECT_EQ(j->at("time").at("frame").asInt(), 80);
    EXPECT_NEAR(j->at("time").at("seconds").asNumber(), 1.6, 1e-3);
    EXPECT_FLOAT_EQ(static_cast<float>(j->at("prefs").at("sensivity").asNumber()), 0.8f);
    EXPECT_EQ(j->at("prefs").at("multiplayer_name").asString(), "Old Salt");
    EXPECT_EQ(j->at("prefs").at("my_own").asInt(), 12);
    EXPECT_TRUE(j->at("log").isArray());
    EXPECT_FLOAT_EQ(eng().prefs.getFloat("sensivity"), 0.8f);
}

TEST_F(ScriptTest, ABadLineStopsTheRunNamingItsLine) {
    struct Case {
        const char* script;
        const char* expect;
    };
    const Case cases[] = {
        {"frames 2\nfly away\nframes 5\n", "test-script:2: unknown command 'fly'"},
        {"frames x\n", "test-script:1: frames needs a count"},
        {"frames 1 2 3\n", "test-script:1: usage: frames N [DT]"},
        {"\n\npref sensivity loud\n", "test-script:3: preference sensivity holds numbers"},
        {"pref \"unclosed\n", "test-script:1: unclosed quote"},
        {"screenshot /tmp/x.png\n", "test-script:1: screenshot needs a window"},
    };
    for (const Case& c : cases) {
        std::string out, err;
        EXPECT_EQ(runStatus(c.script, out, err), 2) << c.script;
        EXPECT_EQ(err.rfind(c.expect, 0), 0u) << err;
    }
    // The frames before the bad line ran, the ones after did not.
    std::string out, err;
    startGame();
    runStatus("frames 2\nfly\nframes 5\n", out, err);
    EXPECT_EQ(eng().time.frameCount, 2);
}

TEST_F(ScriptTest, AMapNameThatIsNotUtf8StillDumpsValidJson) {
    const std::string out = run("new-map \"raft\xff\xc3\"\nframes 2\ndump -\n");
    auto j = Json::parse(out);
    ASSERT_TRUE(j) << out;
    EXPECT_EQ(j->at("map").at("id").asString(), "raft\uFFFD\uFFFD");
}

TEST(ScriptProgramTest, HeadlessProgramPrintsOnlyWhatCommandsPrintAndExitsTwoOnABadLine) {
    TempDir dir;
    const std::string script = dir.file("s.txt");
    std::ofstream(script) << "frames 3\ndump -\n";
    std::string out;
    const std::string cmd = builtProgram("driftwood") + " --headless --data-dir " + dir.file("data") +
                            " --seed 5 --script " + script + " 2>/dev/null";
    ASSERT_EQ(runCommand(cmd, &out), 0);
    auto j = Json::parse(out);
    ASSERT_TRUE(j) << out;
    EXPECT_EQ(j->at("time").at("frame").asInt(), 3);
    std::ofstream(script) << "frames 3\nbogus 1\n";
    std::string err;
    EXPECT_EQ(runCommand(builtProgram("driftwood") + " --headless --data-dir " + dir.file("data") +
                             " --script " + script + " 2>&1 >/dev/null",
                         &err),
              2);
    EXPECT_NE(err.find(":2: unknown command 'bogus'"), std::string::npos) << err;
}

TEST(ScriptProgramTest, KeysAndSoundChosenInTheOptionsAreThereInTheNextRun) {
    TempDir dir;
    const std::string script = dir.file("s.txt");
    auto runGame = [&](const std::string& text) {
        std::ofstream(script) << text;
        std::string out;
        EXPECT_EQ(runCommand(builtProgram("driftwood") + " --headless --data-dir " + dir.file("data") +
                                 " --script " + script + " 2>/dev/null",
                             &out),
                  0);
        return out;
    };
    // As a player: the options, the controls window, the jump row, then the key.
    runGame(
        "menu-button Options\nwindow controls show\ncontrols-rebind Jump\nkey-down 25\nkey-up 25\n"
        "option volume-effects 0.4\noption mute-ambience on\noption invert-y on\nframes 2\n");
    const auto parsed = Json::parse(runGame("menu-button Options\nwindow controls show\nframes 2\ndump -\n"));
    ASSERT_TRUE(parsed);
    const Json& j = *parsed;
    const Json& prefs = j.at("prefs");
    EXPECT_EQ(prefs.at("key_Jump").asInt(), 25);
    EXPECT_NEAR(prefs.at("volume_effects").asNumber(), 0.4, 1e-6);
    EXPECT_EQ(prefs.at("mute_ambience").asInt(), 1);
    EXPECT_EQ(prefs.at("invert_y").asInt(), 1);
    EXPECT_EQ(j.at("ui").at("controls").at("keys").at("Jump").asString(), "V");
    EXPECT_TRUE(j.at("ui").at("controls").at("invertY").asBool());
    // Applied to the output as well as kept.
    EXPECT_NEAR(j.at("sound").at("gain").at("effects").asNumber(), 0.4, 1e-6);
    EXPECT_EQ(j.at("sound").at("gain").at("ambience").asNumber(), 0.0);
}

}  // namespace
