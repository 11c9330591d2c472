/*
 * Starts the built game as a process of its own and judges it from outside, by exit status,
 * printed text and the files it leaves behind. A test writes a small script into a TempDir, hands
 * it to runGame with the environment and arguments to try, then reads back the output, the log or
 * the dumped state. Runs inside one test build on each other through the shared folder, so their
 * order matters: a later run must find what an earlier one left. Exit status 0 is a good run, 3 a
 * missing display, 4 a data folder in use, and 128 plus the signal a crash.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "engine/Json.h"
#include "engine/LaunchOptions.h"
#include "engine/Paths.h"
#include "support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;

// A file that is missing reads as an empty string, so the searches for expected text fail and show
// an empty log.
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Replaces what the file held. The stream is a temporary that closes at the end of its statement,
// so the text is on disk before a game starts.
void put(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Runs the game with `env` before it; stdout and stderr both into `out`; the shell's status
// (128 + signal for a crash).
int runGame(const std::string& env, const std::string& args, std::string& out,
            const std::string& program = builtProgram("driftwood")) {
    TempDir tmp;
    const std::string log = tmp.file("out.txt");
    std::string rc;
    // The game's own output goes to the log file, so the shell prints nothing but the status from
    // `echo $?`, and atoi stops at its newline. With an empty `env` the command is a plain `env
    // program`, which changes nothing.
    runCommand("env " + env + " " + program + " " + args + " >" + log + " 2>&1; echo $?", &rc);
    out = slurp(log);
    return std::atoi(rc.c_str());
}

// An environment with every XDG folder in `root` and no display.
std::string xdgEnv(const TempDir& root) {
    // The -u options have to stand before the assignments, because `env` stops reading options at
    // the first NAME=value. HOME is moved as well, so that a fallback to it also ends up under
    // `root`.
    return "-u DISPLAY -u WAYLAND_DISPLAY HOME=" + root.file("home") + " XDG_DATA_HOME=" + root.file("data") +
           " XDG_CONFIG_HOME=" + root.file("config") + " XDG_CACHE_HOME=" + root.file("cache") +
           " XDG_STATE_HOME=" + root.file("state");
}

TEST(DesktopRunTest, FilesGoToTheirXdgFoldersAndOldOnesMoveOverOnce) {
    TempDir root;
    // This is the very folder the later runs arrive at through XDG_DATA_HOME=data, which is how
    // they come upon the old files.
    const std::string old = root.file("data/driftwood");
    // The old layout: an earlier run kept everything in the data folder.
    put(root.file("s1.txt"), "pref my_key 7\nnew-map Old\nframes 5\n");
    std::string out;
    ASSERT_EQ(runGame("", "--headless --data-dir " + old + " --script " + root.file("s1.txt"), out), 0)
        << out;
    put(old + "/simgs/k.png", "picture");
    ASSERT_TRUE(fs::exists(old + "/prefs.db"));
    ASSERT_TRUE(fs::exists(old + "/driftwood.log"));

    put(root.file("s2.txt"), "load-map Old\nframes 5\ndump -\n");
    // No --data-dir this time, so the folders come from the environment.
    ASSERT_EQ(runGame(xdgEnv(root), "--headless --script " + root.file("s2.txt"), out), 0) << out;
    // Standard error is mixed into `out`, so whatever was logged before the first brace is skipped
    // to reach the dump.
    auto j = Json::parse(out.substr(out.find('{')));
    ASSERT_TRUE(j) << out;
    EXPECT_EQ(j->at("prefs").at("my_key").asInt(), 7);
    EXPECT_EQ(j->at("map").at("id").asString(), "Old");
    EXPECT_TRUE(fs::exists(root.file("config/driftwood/prefs.db")));
    EXPECT_TRUE(fs::exists(root.file("cache/driftwood/simgs/k.png")));
    EXPECT_TRUE(fs::exists(root.file("state/driftwood/driftwood.log")));
    // Maps belong in the data folder under the new layout too, so the saved map must stay while
    // the other three leave.
    EXPECT_TRUE(fs::exists(old + "/Old.sav"));
    for (const char* gone : {"prefs.db", "simgs", "driftwood.log"})
        EXPECT_FALSE(fs::exists(old + "/" + gone)) << gone;
    const std::string log = slurp(root.file("state/driftwood/driftwood.log"));
    EXPECT_NE(log.find("moved " + old + "/prefs.db to " + root.file("config/driftwood/prefs.db")),
              std::string::npos)
        << log;

    // Once: a file that turns up in the old place later is left where it is.
    put(old + "/prefs.db", "stray");
    put(root.file("s3.txt"), "frames 2\ndump -\n");
    ASSERT_EQ(runGame(xdgEnv(root), "--headless --script " + root.file("s3.txt"), out), 0) << out;
    // The stray file is neither moved nor deleted, and my_key is still 7 below, so the copy in the
    // config folder was not replaced by it.
    EXPECT_EQ(slurp(old + "/prefs.db"), "stray");
    j = Json::parse(out.substr(out.find('{')));
    ASSERT_TRUE(j) << out;
    EXPECT_EQ(j->at("prefs").at("my_key").asInt(), 7);
}

TEST(DesktopRunTest, TheLogHasAHeaderTimestampsAndKeepsThreeOldRuns) {
    TempDir root;
    put(root.file("s.txt"), "frames 2\n");
    std::string out;
    // Five runs leave one current log and four earlier ones, one more than is kept, so a missing
    // driftwood.log.4 shows that the limit holds.
    for (int run = 0; run < 5; ++run)
        ASSERT_EQ(
            runGame("", "--headless --data-dir " + root.file("d") + " --script " + root.file("s.txt"), out),
            0);
    const std::string log = slurp(root.file("d/driftwood.log"));
    // "2026-05-01 14:03:07.250 driftwood 0.1, process 123 on host"
    ASSERT_GT(log.size(), 24u);
    // Picks out the separators of the timestamp: dashes at 4 and 7, a space at 10, a colon at 13
    // and a dot at 19. The stamp is 23 characters and a space follows, so the name starts at 24.
    // The size check above keeps these substr calls in range.
    EXPECT_EQ(log.substr(4, 1) + log.substr(7, 1) + log.substr(10, 1) + log.substr(13, 1) + log.substr(19, 1),
              "-- :.");
    EXPECT_EQ(log.find("driftwood "), 24u) << log;
    EXPECT_NE(log.find("data folder " + root.file("d")), std::string::npos) << log;
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(fs::exists(root.file("d/driftwood.log." + std::to_string(i)))) << i;
    EXPECT_FALSE(fs::exists(root.file("d/driftwood.log.4")));
}

TEST(DesktopRunTest, ASecondCopyOnTheSameDataFolderSaysSoAndWritesNothing) {
    TempDir root;
    const std::string data = root.file("d");
    fs::create_directories(data);
    // The first copy: the lock any running game holds.
    DataDirLock first;
    // The lock is taken by the test process itself, so the message of the refused game has to
    // carry this process's id from getpid().
    std::string detail;
    ASSERT_EQ(first.acquire(data, detail), DataDirLock::Result::Acquired) << detail;
    put(root.file("s.txt"), "new-map Second\npref my_key 3\nframes 5\n");
    std::string out;
    EXPECT_EQ(runGame("", "--headless --data-dir " + data + " --script " + root.file("s.txt"), out), 4);
    EXPECT_NE(out.find("another copy of the game (process " + std::to_string(getpid()) +
                       ") is already running on the data folder " + data),
              std::string::npos)
        << out;
    // The script would create a map and a preference, and a normal run opens a log. None of the
    // three may exist, so the refusal has to come before the log is opened, not just before the
    // script runs.
    EXPECT_FALSE(fs::exists(data + "/Second.sav"));
    EXPECT_FALSE(fs::exists(data + "/prefs.db"));
    EXPECT_FALSE(fs::exists(data + "/driftwood.log"));
    // Once the first has gone the folder is free again.
    first.release();
    // The command is the same as the refused one, so the released lock is the one thing that can
    // change the result.
    EXPECT_EQ(runGame("", "--headless --data-dir " + data + " --script " + root.file("s.txt"), out), 0)
        << out;
    EXPECT_TRUE(fs::exists(data + "/Second.sav"));
}

TEST(DesktopRunTest, WithoutHeadlessTheInvisibleVideoDriversAreRefused) {
    TempDir root;
    for (const char* driver : {"offscreen", "dummy"}) {
        std::string out;
        // SDL starts with either driver but shows nothing, so a player would have a running game
        // and no window. The message must name the driver at fault and the option that asks for
        // such a run on purpose.
        EXPECT_EQ(runGame(std::string("SDL_VIDEODRIVER=") + driver, "--data-dir " + root.file("d"), out), 3)
            << driver << ": " << out;
        EXPECT_NE(out.find("no display to open a window on"), std::string::npos) << out;
        EXPECT_NE(out.find(driver), std::string::npos) << out;
        EXPECT_NE(out.find("--headless"), std::string::npos) << out;
    }
}

TEST(DesktopRunTest, AFatalSignalWritesVersionAndBacktraceToStderrAndTheLog) {
    TempDir root;
    put(root.file("s.txt"), "frames 2\n");
    std::string out;
    // Leak checking has nothing to say about a process that dies of a signal.
    const int rc =
        runGame("DRIFTWOOD_TEST_CRASH=1 ASAN_OPTIONS=detect_leaks=0",
                "--headless --data-dir " + root.file("d") + " --script " + root.file("s.txt"), out);
    // The shell reports death by signal 11 as 139. Writing the report must therefore not turn the
    // crash into an ordinary exit.
    EXPECT_EQ(rc, 128 + 11) << out;
    const std::string log = slurp(root.file("d/driftwood.log"));
    // The same report is expected twice, on the terminal and in the log file, so both texts go
    // through the same checks.
    for (const std::string& text : {out, log}) {
        EXPECT_NE(
            text.find(std::string("driftwood ") + gameVersion() + " crashed: signal 11 (Segmentation fault)"),
            std::string::npos)
            << text;
        EXPECT_NE(text.find("Stack trace"), std::string::npos) << text;
        EXPECT_NE(text.find("forcedCrashForTests"), std::string::npos) << text;
        EXPECT_NE(text.find("in main"), std::string::npos) << text;
        // Files and lines, not only names.
        EXPECT_TRUE(std::regex_search(text, std::regex("CrashReport\\.cpp\", line [0-9]+"))) << text;
        // This build has its debug information, so the hint about lacking it must not appear.
        EXPECT_EQ(text.find("carries no debug information"), std::string::npos) << text;
    }
    EXPECT_NE(out.find("The log of this run, with this report, is " + root.file("d/driftwood.log")),
              std::string::npos)
        << out;

    // A stripped copy, as the Debian package ships it without its -dbgsym, says how to get lines.
    const std::string stripped = root.file("driftwood");
    // The copy stands alone in the temporary folder, away from the build, which is why the next
    // run is told where the assets are. It also gets a data folder of its own, "e", apart from the
    // first crash's log.
    ASSERT_EQ(runCommand("objcopy --strip-all " + builtProgram("driftwood") + " " + stripped), 0);
    EXPECT_EQ(runGame("DRIFTWOOD_TEST_CRASH=1 ASAN_OPTIONS=detect_leaks=0",
                      "--headless --assets-dir " + std::string(DW_ASSETS_DIR) + " --data-dir " +
                          root.file("e") + " --script " + root.file("s.txt"),
                      out, stripped),
              128 + 11)
        << out;
    EXPECT_NE(out.find("install the package driftwood-dbgsym beside it"), std::string::npos) << out;
}

}  // namespace
