/*
 * Feeds text scripts to the game's command interpreter and checks what comes back: the JSON state
 * dump on standard output, the exit status, and error text that begins with a script name and line
 * number. The ScriptTest cases run inside the test process on the fixture's session, so they can
 * also look at the engine and the singletons directly. The ScriptProgramTest cases start the built
 * program through a shell instead, with a script file and a temporary data directory. In both
 * groups a script that runs to its end gives 0 and a bad line gives 2.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "items/InventorySystem.h"
#include "session/Dump.h"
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
    // The count is 30 frames from the first command plus 50 for the full second, which therefore
    // runs in steps of 0.02 s. The time adds up the same way: 30 * 0.02 + 1.0 = 1.6.
    EXPECT_EQ(j->at("time").at("frame").asInt(), 80);
    EXPECT_NEAR(j->at("time").at("seconds").asNumber(), 1.6, 1e-3);
    // Compared as floats, because 0.8f widened to a double is not the double 0.8.
    EXPECT_FLOAT_EQ(static_cast<float>(j->at("prefs").at("sensivity").asNumber()), 0.8f);
    EXPECT_EQ(j->at("prefs").at("multiplayer_name").asString(), "Old Salt");
    EXPECT_EQ(j->at("prefs").at("my_own").asInt(), 12);
    EXPECT_TRUE(j->at("log").isArray());
    EXPECT_FLOAT_EQ(eng().prefs.getFloat("sensivity"), 0.8f);
}

TEST_F(ScriptTest, PreferencesNeverWrittenDumpTheValuesTheGamePlaysWith) {
    // Each call builds a new dump, so a read after the option command sees its effect. The lambda
    // returns a copy of the branch, which outlives the temporary dump it came from.
    auto prefs = [&] { return dump().at("prefs"); };
    for (const char* key : {"volume_master", "volume_effects", "volume_ambience"})
        EXPECT_EQ(prefs().at(key).asNumber(), 1.0) << key;
    EXPECT_EQ(dump().at("sound").at("gain").at("master").asNumber(), 1.0);
    EXPECT_EQ(prefs().at("mute_master").asInt(), 0);
    run("option volume-effects 0.3\n");
    EXPECT_NEAR(prefs().at("volume_effects").asNumber(), 0.3, 1e-6);
    // Writing one volume must leave the others at their defaults.
    EXPECT_EQ(prefs().at("volume_master").asNumber(), 1.0);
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
        {"drawn-texts -\n", "test-script:1: drawn-texts needs a window"},
        // The sleeping window's controls, with the window closed.
        {"sleep-slider 0.5\n", "test-script:1: sleep-slider: the sleeping window is not open"},
        {"sleep-pay gold\n", "test-script:1: sleep-pay: the sleeping window is not open"},
    };
    for (const Case& c : cases) {
        std::string out, err;
        EXPECT_EQ(runStatus(c.script, out, err), 2) << c.script;
        // A search from the end limited to position 0 can match just at the start, so this is a
        // prefix test: the message may go on after the expected text.
        EXPECT_EQ(err.rfind(c.expect, 0), 0u) << err;
    }
    // The frames before the bad line ran, the ones after did not.
    std::string out, err;
    // The cases above shared one session and ran frames in it. A restart sets the counter back, so
    // the 2 below comes from this script alone.
    startGame();
    runStatus("frames 2\nfly\nframes 5\n", out, err);
    EXPECT_EQ(eng().time.frameCount, 2);
}

TEST_F(ScriptTest, AMapNameThatIsNotUtf8StillDumpsValidJson) {
    // The byte ff can't occur in UTF-8, and c3 opens a two-byte sequence that the closing quote
    // cuts short. Each of them becomes one replacement character, so two are expected after
    // "raft".
    const std::string out = run("new-map \"raft\xff\xc3\"\nframes 2\ndump -\n");
    auto j = Json::parse(out);
    ASSERT_TRUE(j) << out;
    EXPECT_EQ(j->at("map").at("id").asString(), "raft\uFFFD\uFFFD");
}

TEST_F(ScriptTest, WaitUntilRunsFramesUntilTheDumpedValueMatchesOrFailsNamingWhatItSaw) {
    // Stops on the very frame the value matches: numbers, strings plain or quoted, booleans.
    auto j = Json::parse(run("wait-until /time/frame 40 10\ndump -\n"));
    ASSERT_TRUE(j);
    EXPECT_EQ(j->at("time").at("frame").asInt(), 40);
    // Once C++ and the script have both removed their quoting, the second wait compares with
    // "raft" including its quotes, the JSON spelling of the string. The 4.0 matches a count of 4
    // because numbers are compared by value, not by spelling.
    j =
        Json::parse(run("new-map raft\nwait-until /map/id raft 10\nwait-until /map/id \"\\\"raft\\\"\" 1\n"
                        "wait-until /map/ready true 10\nwait-until /raft/count 4.0 1\ndump -\n"));
    ASSERT_TRUE(j);
    EXPECT_TRUE(j->at("map").at("ready").asBool());
    // A condition that already holds runs no frame.
    startGame();
    // With no map made yet the id is null, so the condition holds at once, even with a limit of
    // zero seconds.
    run("wait-until /map/id null 0\n");
    EXPECT_EQ(eng().time.frameCount, 0);

    struct Case {
        const char* script;
        const char* expect;
    };
    // In the first case the wait goes on with the 0.25 s step of the frames command before it: 0.5
    // s allows two more frames, and 2 + 2 gives the reported 4. A pointer to a missing value reads
    // as null and the wait runs to its limit, while a malformed pointer or time is refused
    // outright.
    const Case cases[] = {
        {"frames 2 0.25\nwait-until /time/frame 1000 0.5\n",
         "test-script:2: wait-until /time/frame 1000: gave up after 0.5 s; it is 4"},
        {"wait-until /map/nothing 1 0.1\n",
         "test-script:1: wait-until /map/nothing 1: gave up after 0.1 s; it is null"},
        {"wait-until map/id raft 1\n", "test-script:1: wait-until needs a JSON pointer"},
        {"wait-until /map/id raft soon\n", "test-script:1: 'soon' is not a time"},
        {"wait-file /nowhere/at/all 0.2\n",
         "test-script:1: wait-file /nowhere/at/all: no such file after 0.2 s"},
        {"realtime maybe\n", "test-script:1: realtime takes on or off"},
        {"include /nowhere/at/all\n", "test-script:1: cannot read /nowhere/at/all"},
    };
    for (const Case& c : cases) {
        std::string out, err;
        startGame();
        EXPECT_EQ(runStatus(c.script, out, err), 2) << c.script;
        EXPECT_EQ(err.rfind(c.expect, 0), 0u) << err;
    }
    // A file that includes itself stops the run instead of growing it for ever.
    const std::string loop = data_->file("loop.txt");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // script reads it.
    std::ofstream(loop) << "include " << loop << "\n";
    std::string out, err;
    startGame();
    EXPECT_EQ(runStatus("include " + loop + "\n", out, err), 2);
    // Searched for anywhere in the text, since the error starts with the place where the including
    // stopped.
    EXPECT_NE(err.find("does " + loop + " include itself?"), std::string::npos) << err;
}

TEST_F(ScriptTest, RealtimeFramesFollowTheWallClockAndAFileWaitedForAndIncludedReleasesTheScript) {
    using clock = std::chrono::steady_clock;
    // Read before the script starts, so the measured span also covers loading and the unpaced
    // frames. That makes it an upper bound for the paced game time.
    const auto t0 = clock::now();
    auto j = Json::parse(run("realtime on\nframes 30\nrealtime off\nframes 6 0.25\ndump -\n"));
    const double wall = std::chrono::duration<double>(clock::now() - t0).count();
    ASSERT_TRUE(j);
    // Thirty paced frames take about half a second of the clock and of game time (never more game
    // time than passed); the six scripted ones after add their one and a half seconds at once.
    const double game = j->at("time").at("seconds").asNumber() - 1.5;
    // Thirty frames at 60 a second have 29 gaps between them, so at least 29/60, about 0.483 s,
    // must pass.
    EXPECT_GE(wall, 29.0 / 60.0);
    EXPECT_GE(game, 29.0 / 60.0 - 1e-3);
    EXPECT_LE(game, wall + 1e-3);

    // Another process (here a thread) writes the file the script waits for and then runs.
    const std::string flag = data_->file("go");
    startGame();
    const auto t1 = clock::now();
    std::thread release([flag] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::ofstream(flag + ".part") << "give Plank 3\n\nfly\n";
        std::filesystem::rename(flag + ".part", flag);
    });
    std::string out, err;
    EXPECT_EQ(runStatus("realtime on\nwait-file " + flag + " 20\ninclude " + flag + "\nframes 1\n", out, err),
              2);
    // A thread must be joined before its object is destroyed, or the process is terminated. The
    // checks around it are the non-fatal kind, so a failed one can't return early past this join.
    release.join();
    // The error names the included file and the line within it, not the outer script. The planks
    // checked next show that the line before the bad one took effect.
    EXPECT_EQ(err, flag + ":3: unknown command 'fly'");
    EXPECT_EQ(InventorySystem::Singleton->getItemCount(ItemType::Plank), 3);
    EXPECT_GE(std::chrono::duration<double>(clock::now() - t1).count(), 0.3);
    // Frames keep running while the script waits: 300 ms at 60 a second is about 18. Game time far
    // below the 20 s limit shows that the file ended the wait, not the timeout.
    EXPECT_GT(eng().time.frameCount, 5);
    EXPECT_LT(eng().time.time, 10.0);
}

TEST_F(ScriptTest, TheDumpOfOneKeyEqualsThatKeyOfTheWholeDump) {
    run("new-map raft\nframes 30\ngive Plank 5\ninventory open\nframes 2\n");
    // No frame runs after this, so the separate builds below describe the same state and can be
    // compared as text.
    const Json all = DumpRegistry::instance().build(session());
    for (const auto& [key, value] : all.members()) {
        // The result is an object holding the key, not the bare value, whereas the pointer lookup
        // below gives the value itself.
        const Json part = DumpRegistry::instance().buildKey(session(), key);
        ASSERT_TRUE(part.has(key)) << key;
        EXPECT_EQ(part.at(key).dump(), value.dump()) << key;
        EXPECT_EQ(dumpAtPointer(session(), "/" + key).dump(), value.dump()) << key;
    }
    EXPECT_EQ(dumpAtPointer(session(), "/raft/elements/0/type").dump(),
              all.at("raft").at("elements")[0].at("type").dump());
    // An index past the end and a step into a plain number both give null instead of an error.
    EXPECT_TRUE(dumpAtPointer(session(), "/raft/elements/99999").isNull());
    EXPECT_TRUE(dumpAtPointer(session(), "/raft/count/deeper").isNull());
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
    // The order of the redirections matters: standard error is first sent to the pipe, then
    // standard output is dropped. The other way round, both would be lost.
    EXPECT_EQ(runCommand(builtProgram("driftwood") + " --headless --data-dir " + dir.file("data") +
                             " --script " + script + " 2>&1 >/dev/null",
                         &err),
              2);
    EXPECT_NE(err.find(":2: unknown command 'bogus'"), std::string::npos) << err;
}

TEST(ScriptProgramTest, KeysAndSoundChosenInTheOptionsAreThereInTheNextRun) {
    TempDir dir;
    const std::string script = dir.file("s.txt");
    // Each call is a new process on the same data directory, so whatever the second run knows of
    // the first was kept on disk. The status check is non-fatal because gtest's ASSERT macros need
    // a function returning void.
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
    // The second script changes no option; it opens the controls window so that its keys appear in
    // the dump.
    const auto parsed = Json::parse(runGame("menu-button Options\nwindow controls show\nframes 2\ndump -\n"));
    ASSERT_TRUE(parsed);
    const Json& j = *parsed;
    const Json& prefs = j.at("prefs");
    EXPECT_EQ(prefs.at("key_Jump").asInt(), 25);
    EXPECT_NEAR(prefs.at("volume_effects").asNumber(), 0.4, 1e-6);
    EXPECT_EQ(prefs.at("mute_ambience").asInt(), 1);
    EXPECT_EQ(prefs.at("invert_y").asInt(), 1);
    // The stored key number 25 is shown to the player as "V".
    EXPECT_EQ(j.at("ui").at("controls").at("keys").at("Jump").asString(), "V");
    EXPECT_TRUE(j.at("ui").at("controls").at("invertY").asBool());
    // Applied to the output as well as kept.
    EXPECT_NEAR(j.at("sound").at("gain").at("effects").asNumber(), 0.4, 1e-6);
    EXPECT_EQ(j.at("sound").at("gain").at("ambience").asNumber(), 0.0);
}

}  // namespace
