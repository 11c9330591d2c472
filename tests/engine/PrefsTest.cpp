#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/Log.h"
#include "engine/Prefs.h"
#include "support/EngineFixture.h"

namespace {

TEST(PrefsTest, UnwrittenKeysReadZeroAndWritesAreDurableAtOnce) {
    TempDir dir;
    Log log;
    {
        Prefs p;
        p.open(dir.file("prefs.db"), &log);
        EXPECT_EQ(p.getInt("gold_amount"), 0);
        EXPECT_EQ(p.getFloat("sensivity"), 0.f);
        EXPECT_EQ(p.getString("multiplayer_name"), "");
        p.setInt("gold_amount", 25);
        p.setFloat("sensivity", 0.35f);
        p.setString("multiplayer_name", "水手");
        // A second handle sees the writes before the first one closes.
        Prefs other;
        other.open(dir.file("prefs.db"), &log);
        EXPECT_EQ(other.getInt("gold_amount"), 25);
        EXPECT_FLOAT_EQ(other.getFloat("sensivity"), 0.35f);
        EXPECT_EQ(other.getString("multiplayer_name"), "水手");
        // A key read as the wrong type gives the default.
        EXPECT_EQ(other.getInt("sensivity"), 0);
    }
    EXPECT_FALSE(log.contains("damaged"));
}

TEST(PrefsTest, CorruptStoreIsMovedAsideAndAFreshOneStarts) {
    TempDir dir;
    {
        std::ofstream f(dir.file("prefs.db"), std::ios::binary);
        f << "this is not a database, just some bytes that used to be one..........................";
    }
    Log log;
    Prefs p;
    p.open(dir.file("prefs.db"), &log);
    EXPECT_EQ(log.recent().size(), 1u);
    EXPECT_TRUE(log.contains("moved to"));
    p.setInt("gold_amount", 3);
    Prefs again;
    again.open(dir.file("prefs.db"), &log);
    EXPECT_EQ(again.getInt("gold_amount"), 3);
    bool aside = false;
    for (auto& e : std::filesystem::directory_iterator(dir.path))
        aside |= e.path().filename().string().rfind("prefs.db.corrupt-", 0) == 0;
    EXPECT_TRUE(aside);
}

}  // namespace
