/*
 * Checks the engine's small helpers: seeded random numbers, data folders and file writes, JSON,
 * the command line and the log. The tests share no objects, and those that write files do so in a
 * temporary folder of their own. The path tests change environment variables, which belong to the
 * whole process, so the order of setting, clearing and asking matters there. The log tests close
 * the log before they read its file back.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "engine/Json.h"
#include "engine/LaunchOptions.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Random.h"
#include "support/EngineFixture.h"

namespace {

// The argument types pick the overload: two ints draw from a half-open range, two floats from a
// closed one.
TEST(RandomTest, IntRangesExcludeTheUpperBoundFloatRangesIncludeBothEnds) {
    Random r(7);
    std::set<int> seen;
    // With 2000 draws from three values, missing one of them by chance is practically impossible,
    // so the set shows the exact range.
    for (int i = 0; i < 2000; ++i)
        seen.insert(r.range(0, 3));
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
    // An empty int range gives its lower bound.
    EXPECT_EQ(r.range(5, 5), 5);
    // Started at the opposite ends, so the first draw from 0 to 1 replaces both and later draws
    // can only widen the span.
    float lo = 1, hi = 0;
    for (int i = 0; i < 200000; ++i) {
        const float v = r.range(0.f, 1.f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GE(lo, 0.f);
    EXPECT_LE(hi, 1.f);
    // Equal seeds must give equal sequences, which is what makes a run with a given seed
    // repeatable.
    Random a(99), b(99);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(a.range(0, 1000), b.range(0, 1000));
}

TEST(PathsTest, DataDirFollowsXdgAndPlainNamesAreChecked) {
    setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
    EXPECT_EQ(Paths::defaultDataDir(), "/tmp/xdg-test/driftwood");
    // With the XDG variable gone, the folder is built from HOME instead.
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/sailor", 1);
    EXPECT_EQ(Paths::defaultDataDir(), "/home/sailor/.local/share/driftwood");
    // Each kind in its own folder; a relative XDG variable does not count.
    setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    // A relative value is treated like an unset one, so the cache falls back to .cache under HOME,
    // just as the unset state variable falls back to .local/state.
    setenv("XDG_CACHE_HOME", "relative/cache", 1);
    unsetenv("XDG_STATE_HOME");
    const Paths p = Paths::xdgDefaults();
    EXPECT_EQ(p.configDir, "/tmp/cfg/driftwood");
    EXPECT_EQ(p.cacheDir, "/home/sailor/.cache/driftwood");
    EXPECT_EQ(p.stateDir, "/home/sailor/.local/state/driftwood");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CACHE_HOME");
    // Both kinds of slash are refused, as are the empty name and the two directory entries; dots
    // at the start of a longer name, as in "..a", are fine.
    for (const char* bad : {"", ".", "..", "a/b", "..\\x", "../x"})
        EXPECT_FALSE(files::isPlainFileName(bad)) << bad;
    // The length is given so that the zero byte stays in the string; a C file call would stop
    // there and see just "a".
    EXPECT_FALSE(files::isPlainFileName(std::string("a\0b", 3)));
    for (const char* good : {"my raft", "木筏", "..a", "a.sav"})
        EXPECT_TRUE(files::isPlainFileName(good)) << good;
}

TEST(PathsTest, WithoutHomeTheAccountsHomeFolderCountsAndNewFoldersArePrivate) {
    const char* saved = std::getenv("HOME");
    // Copied before the variable is cleared, because the pointer from getenv need not stay valid
    // once the environment changes.
    const std::string home = saved ? saved : "";
    // Both variables have to go: either one would answer before the account's entry in the user
    // database is asked.
    unsetenv("HOME");
    unsetenv("XDG_DATA_HOME");
    const passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(Paths::defaultDataDir(), std::string(pw->pw_dir) + "/.local/share/driftwood");
    if (saved) setenv("HOME", home.c_str(), 1);

    TempDir dir;
    const std::string old = dir.file("old");
    ASSERT_EQ(mkdir(old.c_str(), 0755), 0);
    ASSERT_TRUE(files::ensureDir(old + "/share/driftwood"));
    // Gives the permission bits alone, without the file type, or 0 if the path cannot be read.
    auto mode = [](const std::string& p) {
        struct stat st {};
        return stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 0u;
    };
    // Only the folders that ensureDir makes itself get 0700, the ones in between included.
    EXPECT_EQ(mode(old), 0755u) << "a folder already there keeps its mode";
    EXPECT_EQ(mode(old + "/share"), 0700u);
    EXPECT_EQ(mode(old + "/share/driftwood"), 0700u);
    // A folder that is already there counts as success, so callers need not look first.
    EXPECT_TRUE(files::ensureDir(old + "/share/driftwood"));
    std::ofstream(dir.file("plain")) << "x";
    // A plain file in the middle of the path cannot be made into a folder, so the call fails.
    EXPECT_FALSE(files::ensureDir(dir.file("plain/sub")));
}

TEST(PathsTest, AtomicWriteReplacesWholeFileAndLeavesNoTemporary) {
    TempDir dir;
    const std::string f = dir.file("map.sav");
    ASSERT_TRUE(files::writeAtomic(f, "first"));
    ASSERT_TRUE(files::writeAtomic(f, "second version"));
    EXPECT_EQ(files::readAll(f).value(), "second version");
    // Any temporary file left by either write would raise the count to 2.
    int count = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path)) {
        (void)e;
        ++count;
    }
    EXPECT_EQ(count, 1);
    std::string err;
    // The missing parent folders are not created: the write fails and fills in the message.
    EXPECT_FALSE(files::writeAtomic(dir.file("no/such/dir/x"), "x", &err));
    EXPECT_FALSE(err.empty());
}

TEST(JsonTest, KeepsKeyOrderEscapesAndParsesBack) {
    Json j = Json::object();
    // Set before "a" on purpose: the text must keep the order of setting, not sort the keys.
    j.set("b", Json(1));
    j.set("a", Json("引号\"\n"));
    Json arr = Json::array();
    arr.push(Json(1.5));
    arr.push(Json(true));
    arr.push(Json());
    j.set("list", arr);
    const std::string text = j.dump();
    EXPECT_EQ(text, "{\"b\":1,\"a\":\"引号\\\"\\n\",\"list\":[1.5,true,null]}");
    auto back = Json::parse(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->at("a").asString(), "引号\"\n");
    EXPECT_EQ(back->at("list")[0].asNumber(), 1.5);
    EXPECT_FALSE(Json::parse("{\"a\":"));
    EXPECT_FALSE(Json::parse(std::string(1000, '[')));
    // Every bracket is closed here, so the refusal comes from a limit on nesting and not from a
    // syntax error.
    EXPECT_FALSE(Json::parse(std::string(1000, '[') + std::string(1000, ']')));
}

// Fractions are written with six significant digits, so 1.0 / 3 gives 0.333333, 123456.7 gives
// 123457 and 99.9999999 rounds up to 100. Whole numbers come out in full, as 3e9 does. The int64
// case is 2^53 + 1, which a double cannot hold, so integers must not pass through one. JSON has no
// form for NaN or infinity, hence null.
TEST(JsonTest, NumbersKeepTheirFormat) {
    struct Case {
        Json value;
        const char* text;
    };
    const Case cases[] = {
        {Json(0), "0"},
        {Json(-1), "-1"},
        {Json(2.0), "2"},
        {Json(0.5), "0.5"},
        {Json(1.0 / 3), "0.333333"},
        {Json(0.1f), "0.1"},
        {Json(-123.456f), "-123.456"},
        {Json(99.9999999), "100"},
        {Json(123456.7), "123457"},
        {Json(1e-5), "1e-05"},
        {Json(-2.5e-5f), "-2.5e-05"},
        {Json(0.0001), "0.0001"},
        {Json(3e9), "3000000000"},
        {Json(int64_t{9007199254740993}), "9007199254740993"},
        {Json(std::nan("")), "null"},
        {Json(-std::numeric_limits<double>::infinity()), "null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value.dump(), c.text);
}

TEST(JsonTest, TextThatIsNotUtf8StillMakesValidJson) {
    Json j = Json::object();
    // The literal is split because a hex escape takes every hex digit after it and would swallow
    // the "cd".
    j.set("id", Json(std::string("ab\xff\xfe") + "cd\xe6\xbc"));
    const std::string text = j.dump();
    // The bytes ff and fe get one replacement character each, while e6 bc, the start of a
    // three-byte character cut off by the end, gets a single one for both.
    EXPECT_EQ(text, "{\"id\":\"ab\uFFFD\uFFFDcd\uFFFD\"}");
    auto back = Json::parse(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(back->at("id").asString(), "ab\uFFFD\uFFFDcd\uFFFD");
}

TEST(LaunchOptionsTest, ParsesTheCommandLineAndRejectsBadValues) {
    std::string err;
    auto o = parseLaunchOptions({"--headless", "--data-dir", "/tmp/d", "--seed", "42", "--script", "s.txt"},
                                "/usr/bin/driftwood", err);
    ASSERT_TRUE(o) << err;
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->dataDir, "/tmp/d");
    EXPECT_EQ(o->seed.value(), 42u);
    EXPECT_EQ(o->scriptPath, "s.txt");
    EXPECT_EQ(o->logLevel, LogLevel::Info);
    // --data-dir keeps every kind of file in the one folder.
    EXPECT_EQ(o->configDir + o->cacheDir + o->stateDir, "/tmp/d/tmp/d/tmp/d");

    // A value after an equals sign is the same value.
    o = parseLaunchOptions({"--data-dir=/tmp/e", "--master-port=2000", "--master-ip=127.0.0.2",
                            "--log-level=debug", "--width=800", "--height", "600"},
                           "d", err);
    ASSERT_TRUE(o) << err;
    EXPECT_EQ(o->dataDir, "/tmp/e");
    EXPECT_EQ(o->masterPort, 2000);
    EXPECT_EQ(o->masterIp, "127.0.0.2");
    EXPECT_EQ(o->logLevel, LogLevel::Debug);
    // Checks both sizes in one number: 800 * 10000 + 600 = 8000600.
    EXPECT_EQ(o->width * 10000 + o->height, 8000600);

    struct Bad {
        std::vector<std::string> args;
        const char* says;
    };
    // Each bad command line must give a message that starts with the program's name, says which
    // option is wrong and points to --help. The name is "driftwood" even though "d" is passed as
    // the program path.
    for (const Bad& b :
         std::vector<Bad>{{{"--seed", "x"}, "--seed: needs a non-negative whole number, not 'x'"},
                          {{"--seed=-1"}, "--seed"},
                          {{"--headless"}, "--headless needs --script FILE"},
                          {{"--bogus"}, "--bogus"},
                          {{"--master-port=0"}, "--master-port: needs a port number"},
                          {{"--width=20"}, "--width: needs a size in pixels"},
                          {{"--log-level=loud"}, "--log-level: needs debug, info"},
                          {{"--data-dir"}, "--data-dir"}}) {
        err.clear();
        EXPECT_FALSE(parseLaunchOptions(b.args, "d", err)) << b.says;
        EXPECT_EQ(err.rfind("driftwood: ", 0), 0u) << err;
        EXPECT_NE(err.find(b.says), std::string::npos) << err;
        EXPECT_NE(err.find("Try 'driftwood --help'"), std::string::npos) << err;
    }
    o = parseLaunchOptions({"--help"}, "d", err);
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->showHelp);
    EXPECT_NE(launchUsage().find("--log-level LEVEL"), std::string::npos) << launchUsage();
    o = parseLaunchOptions({"--version"}, "d", err);
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->showVersion);
}

}  // namespace

// The calls and the levels are named one step apart: trace() lines need level Debug, while debug()
// lines are already written at Info and carry no prefix. Whatever the level holds back from the
// file must still be found by contains().
TEST(LogTest, EachLevelWritesWhatIsAtOrAboveItAndTheDumpKeepsEverything) {
    struct Case {
        LogLevel level;
        std::vector<const char*> written;
    };
    const std::vector<Case> cases = {
        {LogLevel::Debug, {"debug: datagram", "ordinary", "warning: odd", "error: bad"}},
        {LogLevel::Info, {"ordinary", "warning: odd", "error: bad"}},
        {LogLevel::Warning, {"warning: odd", "error: bad"}},
        {LogLevel::Error, {"error: bad"}},
        {LogLevel::Off, {}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string f = dir.file("driftwood.log");
        {
            Log log;
            log.setLevel(c.level);
            log.openFile(f);
            log.note("header line");
            log.trace("datagram");
            log.debug("ordinary");
            log.warning("odd");
            log.error("bad");
            for (const char* kept : {"datagram", "ordinary", "odd", "bad"})
                EXPECT_TRUE(log.contains(kept)) << kept;
        }
        // Read only after the block above has destroyed the log and so finished with its file.
        std::vector<std::string> lines;
        std::istringstream in(files::readAll(f).value());
        // The time stamp with its space is 24 characters, and substr throws on a shorter line, so
        // every line in the file must carry one.
        for (std::string l; std::getline(in, l);)
            lines.push_back(l.substr(24));  // after "2026-05-01 14:03:07.250 "
        // Stops here if the first two lines are missing, since the comparison below starts at
        // begin() + 2.
        ASSERT_GE(lines.size(), 2u) << logLevelName(c.level);
        // The run's header and the notes come whatever the level.
        EXPECT_EQ(lines[0].rfind("driftwood ", 0), 0u);
        EXPECT_EQ(lines[1], "header line");
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
                  std::vector<std::string>(c.written.begin(), c.written.end()))
            << logLevelName(c.level);
    }
    // Each name must survive the trip to a level and back; an unknown name gives no level.
    for (const char* name : {"debug", "info", "warning", "error", "off"})
        EXPECT_STREQ(logLevelName(parseLogLevel(name).value()), name);
    EXPECT_FALSE(parseLogLevel("verbose"));
}

TEST(LogTest, AFileAtItsCapMovesOnAndTheRunGoesOnInAFreshOneWithTheHeader) {
    TempDir dir;
    const std::string f = dir.file("driftwood.log");
    // A file from an earlier run is already in place when the log opens.
    std::ofstream(f) << "the run before\n";
    {
        Log log;
        log.openFile(f, 2000);
        // Asked through the class and not the object, while the log is still open.
        EXPECT_EQ(std::string(Log::currentFilePath()), f);
        for (int i = 0; i < 100; ++i)
            log.debug("line " + std::to_string(i) + std::string(60, '.'));
    }
    auto text = [&](const std::string& p) { return files::readAll(p).value_or(""); };
    // 100 lines of about 90 bytes fill five files of 2000 bytes: the last four stay.
    EXPECT_FALSE(std::filesystem::exists(f + ".4"));
    const std::string now = text(f), before = text(f + ".1");
    EXPECT_NE(now.find("line 99."), std::string::npos);
    // The header follows the 24 characters of the time stamp, so the fresh file starts with it.
    EXPECT_EQ(now.find("driftwood "), 24u) << now;
    EXPECT_NE(
        now.find(
            "continued: the log reached 2000 bytes, the earlier lines of this run are in driftwood.log.1"),
        std::string::npos)
        << now;
    for (const std::string& p : {f, f + ".1", f + ".2", f + ".3"})
        EXPECT_LE(text(p).size(), 2000u) << p;
    // No line is lost between one file and the next.
    const size_t lastBefore = before.rfind("line ");
    ASSERT_NE(lastBefore, std::string::npos);
    const int n = std::stoi(before.substr(lastBefore + 5));
    EXPECT_NE(now.find("line " + std::to_string(n + 1) + "."), std::string::npos) << now;
}
