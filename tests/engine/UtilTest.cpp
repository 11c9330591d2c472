#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>

#include "engine/Json.h"
#include "engine/LaunchOptions.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Random.h"
#include "support/EngineFixture.h"

namespace {

TEST(RandomTest, IntRangesExcludeTheUpperBoundFloatRangesIncludeBothEnds) {
    Random r(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i)
        seen.insert(r.range(0, 3));
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(r.range(5, 5), 5);
    float lo = 1, hi = 0;
    for (int i = 0; i < 200000; ++i) {
        const float v = r.range(0.f, 1.f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GE(lo, 0.f);
    EXPECT_LE(hi, 1.f);
    Random a(99), b(99);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(a.range(0, 1000), b.range(0, 1000));
}

TEST(PathsTest, DataDirFollowsXdgAndPlainNamesAreChecked) {
    setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
    EXPECT_EQ(Paths::defaultDataDir(), "/tmp/xdg-test/driftwood");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/sailor", 1);
    EXPECT_EQ(Paths::defaultDataDir(), "/home/sailor/.local/share/driftwood");
    // Each kind in its own folder; a relative XDG variable does not count.
    setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    setenv("XDG_CACHE_HOME", "relative/cache", 1);
    unsetenv("XDG_STATE_HOME");
    const Paths p = Paths::xdgDefaults();
    EXPECT_EQ(p.configDir, "/tmp/cfg/driftwood");
    EXPECT_EQ(p.cacheDir, "/home/sailor/.cache/driftwood");
    EXPECT_EQ(p.stateDir, "/home/sailor/.local/state/driftwood");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CACHE_HOME");
    for (const char* bad : {"", ".", "..", "a/b", "..\\x", "../x"})
        EXPECT_FALSE(files::isPlainFileName(bad)) << bad;
    EXPECT_FALSE(files::isPlainFileName(std::string("a\0b", 3)));
    for (const char* good : {"my raft", "木筏", "..a", "a.sav"})
        EXPECT_TRUE(files::isPlainFileName(good)) << good;
}

TEST(PathsTest, AtomicWriteReplacesWholeFileAndLeavesNoTemporary) {
    TempDir dir;
    const std::string f = dir.file("map.sav");
    ASSERT_TRUE(files::writeAtomic(f, "first"));
    ASSERT_TRUE(files::writeAtomic(f, "second version"));
    EXPECT_EQ(files::readAll(f).value(), "second version");
    int count = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path)) {
        (void)e;
        ++count;
    }
    EXPECT_EQ(count, 1);
    std::string err;
    EXPECT_FALSE(files::writeAtomic(dir.file("no/such/dir/x"), "x", &err));
    EXPECT_FALSE(err.empty());
}

TEST(JsonTest, KeepsKeyOrderEscapesAndParsesBack) {
    Json j = Json::object();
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
    EXPECT_FALSE(Json::parse(std::string(1000, '[') + std::string(1000, ']')));
}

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
    j.set("id", Json(std::string("ab\xff\xfe") + "cd\xe6\xbc"));
    const std::string text = j.dump();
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
    // --data-dir keeps every kind of file in the one folder.
    EXPECT_EQ(o->configDir + o->cacheDir + o->stateDir, "/tmp/d/tmp/d/tmp/d");
    EXPECT_FALSE(parseLaunchOptions({"--seed", "x"}, "d", err));
    EXPECT_FALSE(parseLaunchOptions({"--headless"}, "d", err));
    EXPECT_FALSE(parseLaunchOptions({"--bogus"}, "d", err));
    EXPECT_NE(err.find("--bogus"), std::string::npos);
}

}  // namespace

TEST(LogTest, ChattyLinesReachTheFileOnlyWhenTurnedOn) {
    TempDir dir;
    const std::string f = dir.file("driftwood.log");
    {
        Log log;
        log.openFile(f);
        log.debug("an ordinary line");
        log.trace("datagram 1");
        log.setTraceEnabled(true);
        log.trace("datagram 2");
        EXPECT_TRUE(log.contains("datagram 1"));
        EXPECT_TRUE(log.contains("datagram 2"));
    }
    const std::string text = files::readAll(f).value();
    EXPECT_NE(text.find("an ordinary line"), std::string::npos);
    EXPECT_EQ(text.find("datagram 1"), std::string::npos);
    EXPECT_NE(text.find("datagram 2"), std::string::npos);
}
