/*
 * Checks a key-value settings store kept in an SQLite file, using real files in a temporary
 * folder. Each test opens a store, and most then open the same file through another handle to see
 * what truly reached the disk. A damaged file must be moved aside and replaced, a locked one must
 * stay in place while writes wait in memory, and a path that cannot be opened must still give a
 * store that works for the run. The log text tells these cases apart, so the tests match on its
 * phrases.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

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
        // SQLite expects its own header at the start of a file, so this text is refused as no
        // database. An empty file would not do here, since SQLite takes that as a new database.
        f << "this is not a database, just some bytes that used to be one..........................";
    }
    Log log;
    Prefs p;
    p.open(dir.file("prefs.db"), &log);
    // The whole recovery gives a single message, the one that says where the file went.
    EXPECT_EQ(log.recent().size(), 1u);
    EXPECT_TRUE(log.contains("moved to"));
    p.setInt("gold_amount", 3);
    // The first handle is still open, so the value must already be in the new file.
    Prefs again;
    again.open(dir.file("prefs.db"), &log);
    EXPECT_EQ(again.getInt("gold_amount"), 3);
    bool aside = false;
    for (auto& e : std::filesystem::directory_iterator(dir.path))
        aside |= e.path().filename().string().rfind("prefs.db.corrupt-", 0) == 0;
    EXPECT_TRUE(aside);
}

}  // namespace

namespace {

// A second connection to the store, as another program would hold it.
struct OtherProgram {
    // sqlite3_open normally sets the handle even when it fails, and closing a null one does
    // nothing, so the destructor needs no check.
    sqlite3* db = nullptr;
    explicit OtherProgram(const std::string& path) { sqlite3_open(path.c_str(), &db); }
    ~OtherProgram() { sqlite3_close(db); }
    // Runs the statements in turn and stops at the first error, so SQLITE_OK means that all of
    // them ran.
    int exec(const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }
};

// Calling rfind from position 0 can match only at the start of a name, which makes this a prefix
// test.
bool movedAside(const TempDir& dir) {
    for (auto& e : std::filesystem::directory_iterator(dir.path))
        if (e.path().filename().string().rfind("prefs.db.corrupt-", 0) == 0) return true;
    return false;
}

TEST(PrefsTest, AStoreLockedAtStartIsReadOnceFreeAndNeverMovedAside) {
    TempDir dir;
    Log log;
    {
        Prefs p;
        p.open(dir.file("prefs.db"), &log);
        p.setInt("gold_amount", 1500);
    }
    OtherProgram other(dir.file("prefs.db"));
    // The transaction stays open across exec calls, so the lock lasts until the COMMIT below. The
    // update changes no value.
    ASSERT_EQ(other.exec("BEGIN EXCLUSIVE; UPDATE prefs SET value = value WHERE key = 'gold_amount';"),
              SQLITE_OK);
    Prefs p;
    p.openBusyTimeoutMs = 50;
    std::vector<std::string> failed;
    p.setWriteFailureHandler([&](const std::string& k) { failed.push_back(k); });
    p.open(dir.file("prefs.db"), &log);
    EXPECT_TRUE(log.contains("locked by another program"));
    EXPECT_FALSE(log.contains("damaged"));
    EXPECT_FALSE(movedAside(dir));
    // A write meanwhile waits; it is not stored over values not yet read, and one of a key the
    // file holds (made from the default) gives way to the file's value.
    p.setFloat("sensivity", 0.5f);
    // The file has not been read, so getInt gives 0 and this asks for 10, while the file holds
    // 1500.
    p.setInt("gold_amount", p.getInt("gold_amount") + 10);
    EXPECT_TRUE(p.isUnsaved("sensivity"));
    EXPECT_FALSE(p.retryUnsavedWrites());
    // The failed retry adds no second report: each key is told once, in the order of the writes.
    EXPECT_EQ(failed, (std::vector<std::string>{"sensivity", "gold_amount"}));

    ASSERT_EQ(other.exec("COMMIT;"), SQLITE_OK);
    // With the lock gone, the file is read first. It has no sensivity, so the waiting 0.5 is
    // stored; it has gold_amount, so 1500 wins over the waiting 10.
    EXPECT_TRUE(p.retryUnsavedWrites());
    EXPECT_EQ(p.getInt("gold_amount"), 1500);
    Prefs again;
    again.open(dir.file("prefs.db"), &log);
    EXPECT_EQ(again.getInt("gold_amount"), 1500);
    EXPECT_FLOAT_EQ(again.getFloat("sensivity"), 0.5f);
}

TEST(PrefsTest, AWriteDuringALockIsKeptToldOnceAndStoredLater) {
    TempDir dir;
    Log log;
    Prefs p;
    std::vector<std::string> failed;
    p.setWriteFailureHandler([&](const std::string& k) { failed.push_back(k); });
    // Here the file is read before the lock comes, so a waiting value is newer than the stored one
    // and must win.
    p.open(dir.file("prefs.db"), &log);
    p.setInt("gold_amount", 10);
    OtherProgram other(dir.file("prefs.db"));
    ASSERT_EQ(other.exec("BEGIN EXCLUSIVE; UPDATE prefs SET value = value;"), SQLITE_OK);
    p.setInt("gold_amount", 20);
    p.setInt("gold_amount", 30);
    EXPECT_TRUE(p.hasUnsavedWrites());
    EXPECT_EQ(p.getInt("gold_amount"), 30);
    EXPECT_EQ(failed, std::vector<std::string>{"gold_amount"});
    EXPECT_FALSE(p.retryUnsavedWrites());
    ASSERT_EQ(other.exec("COMMIT;"), SQLITE_OK);
    EXPECT_TRUE(p.retryUnsavedWrites());
    EXPECT_FALSE(p.hasUnsavedWrites());
    Prefs again;
    again.open(dir.file("prefs.db"), &log);
    EXPECT_EQ(again.getInt("gold_amount"), 30);
    EXPECT_FALSE(movedAside(dir));
}

// The quick check passes a file whose index disagrees with its table; every write to it fails.
TEST(PrefsTest, AFileFailingTheFullCheckIsMovedAsideWithItsValuesSaved) {
    TempDir dir;
    {
        OtherProgram make(dir.file("prefs.db"));
        // Each text primary key gets an automatic index. The last statement points the index of
        // prefs at the one of other, so it lists a, b, c and d while the table holds gold_amount
        // and sensivity.
        ASSERT_EQ(make.exec("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);"
                            "CREATE TABLE other(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);"
                            "INSERT INTO prefs VALUES('gold_amount', 0, 1500), ('sensivity', 1, 0.35);"
                            "INSERT INTO other VALUES('a', 0, 1), ('b', 0, 2), ('c', 0, 3), ('d', 0, 4);"
                            "PRAGMA writable_schema=ON;"
                            "UPDATE sqlite_master SET rootpage = (SELECT rootpage FROM sqlite_master WHERE "
                            "name = 'sqlite_autoindex_other_1') WHERE name = 'sqlite_autoindex_prefs_1';"),
                  SQLITE_OK);
    }
    Log log;
    Prefs p;
    p.open(dir.file("prefs.db"), &log);
    EXPECT_TRUE(log.contains("moved to"));
    EXPECT_TRUE(movedAside(dir));
    // Only the index is wrong; the table's rows are sound and can be carried into the new file.
    EXPECT_EQ(p.getInt("gold_amount"), 1500);
    p.setInt("gold_amount", 1510);
    EXPECT_FALSE(p.hasUnsavedWrites());
    Prefs again;
    again.open(dir.file("prefs.db"), &log);
    EXPECT_EQ(again.getInt("gold_amount"), 1510);
    EXPECT_FLOAT_EQ(again.getFloat("sensivity"), 0.35f);
}

TEST(PrefsTest, AFolderThatCannotHoldTheStoreIsNoDamage) {
    TempDir dir;
    Log log;
    Prefs p;
    // SQLite creates a missing file but not a missing folder, so this open has to fail.
    p.open(dir.file("missing/prefs.db"), &log);
    EXPECT_TRUE(log.contains("cannot be stored"));
    EXPECT_FALSE(log.contains("damaged"));
    p.setInt("gold_amount", 4);
    EXPECT_EQ(p.getInt("gold_amount"), 4);
}

}  // namespace
