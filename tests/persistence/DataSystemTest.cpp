// Saving the world into a map file and rebuilding it from one, in the running game.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <thread>

#include "building/BuildSystem.h"
#include "engine/GameObject.h"
#include "formats/MapSamples.h"
#include "items/InventorySystem.h"
#include "items/ItemSystem.h"
#include "persistence/MapGameFixture.h"
#include "persistence/MapWorld.h"
#include "player/PlayerLifeFunctionsSystem.h"
#include "player/PlayerSystem.h"
#include "sound/SoundSystem.h"

namespace {

class DataSystemTest : public MapGameFixture {};

// Lists the kind in each inventory slot, in slot order and without counts, so comparing the result
// checks the order and also catches a slot too many or too few.
std::vector<ItemType> inventoryKinds() {
    std::vector<ItemType> out;
    for (const InventorySlot& s : InventorySystem::Singleton->slots)
        out.push_back(s.type);
    return out;
}

}  // namespace

TEST_F(DataSystemTest, ASavedWorldReadsBackTheSameAndSavesToTheSameBytes) {
    run("new-map round_trip\n"
        "give Plank 9\n"
        "give Rope 3\n"
        "give Hammer 1\n"
        "build-at Floor 2 0 0 0\n"
        "build-at Wall 2 0 0 3\n"
        "build-at Stairs 1 0 1 2\n"
        "hold Hammer\n"
        "aim 30 -10\n"
        "frames 2\n");
    PlayerLifeFunctionsSystem& life = *PlayerLifeFunctionsSystem::Singleton;
    // These numbers differ from what the spoiling step below leaves behind, so a field the read
    // forgets shows up. The fraction in 42.5 would also be lost if food were stored as a whole
    // number.
    life.health.cur = 61;
    life.food.cur = 42.5f;
    life.drink.max = 120;
    mapworld::setQuickBar({ItemType::None, ItemType::Hammer, ItemType::Plank});
    ds().save("round_trip.sav");
    const std::vector<uint8_t> first = fileBytes("round_trip.sav");
    const MapReadResult saved = decodeMap(first);
    ASSERT_FALSE(saved.stoppedEarly);

    // Guards the comparison of the view angles further down: after "aim 0 0" a saved angle of 0
    // would match even if the read never restored it.
    EXPECT_NE(saved.map.rotX, 0.f);

    // Spoil everything the file holds, then read it back.
    run("give Scrap 4\nbuild-at Floor 5 0 5 0\nhold Plank\naim 0 0\n");
    life.health.cur = 1;
    mapworld::setQuickBar({});
    // read() returns false when a map was loaded and true when it was refused. This is the
    // opposite of save(), which returns true once the file is written.
    EXPECT_FALSE(ds().read("round_trip.sav"));

    // Scrap was given after the save and must be gone, so a read replaces the inventory and does
    // not add to it.
    EXPECT_EQ(inventoryKinds(),
              (std::vector<ItemType>{ItemType::Hook, ItemType::Plank, ItemType::Rope, ItemType::Hammer}));
    EXPECT_EQ(InventorySystem::Singleton->getItemCount(ItemType::Plank), 9);
    EXPECT_EQ(mapworld::activeItem(), ItemType::Hammer);
    EXPECT_EQ(mapworld::quickBar()[1], ItemType::Hammer);
    EXPECT_EQ(mapworld::quickBar()[2], ItemType::Plank);
    EXPECT_FLOAT_EQ(mapworld::rotX(), saved.map.rotX);
    EXPECT_FLOAT_EQ(mapworld::rotY(), saved.map.rotY);
    EXPECT_FLOAT_EQ(life.health.cur, 61);
    EXPECT_FLOAT_EQ(life.food.cur, 42.5f);
    EXPECT_FLOAT_EQ(life.drink.max, 120);
    // The loop indexes both lists with the same i, so a difference in length has to end the test
    // here.
    ASSERT_EQ(BuildSystem::Singleton->build().size(), saved.map.raft.size());
    for (size_t i = 0; i < saved.map.raft.size(); ++i) {
        const Buildable* b = BuildSystem::Singleton->build()[i].get();
        EXPECT_EQ(b->type, saved.map.raft[i].type) << i;
        EXPECT_EQ(b->gridX, saved.map.raft[i].x) << i;
        EXPECT_EQ(b->rotIndex, saved.map.raft[i].rot) << i;
    }

    // Saving the world just read must give the same bytes, so neither loading nor saving may
    // reorder, round or drop a stored value.
    ds().save("round_trip.sav");
    EXPECT_EQ(fileBytes("round_trip.sav"), first);
}

TEST_F(DataSystemTest, OddButValidFilesLoadAsTheGameReadsThem) {
    struct Case {
        const char* what;
        MapData map;
        std::vector<ItemType> kinds;
        std::vector<ItemType> quick;
    };
    // Nine values for a bar of six: the first six are kept in place, None included, and Rope,
    // Spear and Hammer beyond them are dropped.
    MapData extraQuick = smallMap();
    extraQuick.quickBar = {ItemType::None, ItemType::Hook, ItemType::Plank, ItemType::None,  ItemType::None,
                           ItemType::None, ItemType::Rope, ItemType::Spear, ItemType::Hammer};
    // Of four stacks two survive: the Rope with count 0 and the Barrel take no slot, and Plank
    // moves up directly behind Hook.
    MapData zeroCount = smallMap();
    zeroCount.inventory = {
        {ItemType::Hook, 1}, {ItemType::Rope, 0}, {ItemType::Barrel, 2}, {ItemType::Plank, 3}};
    MapData version1 = smallMap();
    version1.version = kMapVersion1;
    const std::vector<Case> cases = {
        {"more quick-bar values than slots",
         extraQuick,
         {ItemType::Hook, ItemType::Plank},
         {ItemType::None, ItemType::Hook, ItemType::Plank, ItemType::None, ItemType::None, ItemType::None}},
        {"a stack of 0 and a barrel",
         zeroCount,
         {ItemType::Hook, ItemType::Plank},
         std::vector<ItemType>(6, ItemType::None)},
        {"version 1", version1, {ItemType::Hook, ItemType::Plank}, std::vector<ItemType>(6, ItemType::None)},
    };
    run("new-map odd\n");
    for (const Case& c : cases) {
        // encodeMap adds no checksum of its own, so these cases also show that a local file
        // without one still loads.
        writeBytes("odd.sav", encodeMap(c.map));
        EXPECT_FALSE(ds().read("odd.sav")) << c.what;
        EXPECT_EQ(inventoryKinds(), c.kinds) << c.what;
        EXPECT_EQ(mapworld::quickBar(), c.quick) << c.what;
        EXPECT_EQ(BuildSystem::Singleton->build().size(), 2u) << c.what;
    }
}

TEST_F(DataSystemTest, TrailingFloatingItemsSpawnFromARoomButALocalFileNeedsItsChecksum) {
    run("new-map floating\n");
    MapData m = smallMap();
    m.floating = std::vector<MapFloatingItem>{{7, {3, 0, 9}}, {8, {-2, 0, 12}}};
    // The filler is 0xEE here and 0 in the tests further down. readStream accepts both, so the
    // result does not hang on what these eight bytes hold.
    std::vector<uint8_t> stream(8, 0xEE);  // the lobby reply's header
    const std::vector<uint8_t> file = encodeMap(m);
    stream.insert(stream.end(), file.begin(), file.end());

    ItemSystem::Singleton->resetFloatingItems();
    frames(1);
    // The check is on the difference from this count, so debris that appeared during the frame
    // before does not disturb it.
    const size_t before = ItemSystem::Singleton->floatingItems().size();
    EXPECT_FALSE(ds().readStream(stream));
    EXPECT_EQ(ItemSystem::Singleton->floatingItems().size(), before + 2);

    // Four bytes after the objects are the checksum of a local file: with the right one it
    // loads (no debris), with four other bytes it is damage and is not loaded.
    MapData plain = smallMap();
    writeBytes("floating.sav", encodeMapFile(plain));
    frames(1);
    // Counted anew after another frame, because the number afloat can change while frames run. The
    // read that follows has none between it and its check.
    const size_t now = ItemSystem::Singleton->floatingItems().size();
    EXPECT_FALSE(ds().read("floating.sav"));
    EXPECT_TRUE(ds().lastReadLoaded);
    EXPECT_EQ(ItemSystem::Singleton->floatingItems().size(), now);
    // The four bytes stand where encodeMapFile would put the checksum, so they are read as one
    // that does not match and not as floating items.
    plain.trailing = {1, 2, 3, 4};
    writeBytes("floating.sav", encodeMap(plain));
    EXPECT_TRUE(ds().read("floating.sav"));
    // lastReadLoaded follows the latest read: it was true after the good file and has to fall back
    // to false after the damaged one.
    EXPECT_FALSE(ds().lastReadLoaded);
    EXPECT_TRUE(logHas("Read: floating.sav is damaged: the checksum does not match"));

    // Seven bytes are one short of the eight-byte header, so there is no map behind it to read and
    // the stream is refused.
    EXPECT_TRUE(ds().readStream(std::vector<uint8_t>(7, 0)));
}

TEST_F(DataSystemTest, ASaveDuringASaveIsRefusedAndAReadDuringASaveToo) {
    run("new-map busy\n");
    // new-map has already written the file, so there are bytes to compare with before the first
    // save of this test.
    const auto before = fileBytes("busy.sav");
    // This change is not saved yet. It makes a save that slips through visible in the bytes, and a
    // read that slips through visible in the plank count.
    run("give Plank 3\n");
    // Setting the shared flag by hand stands in for a save in progress. Both save() and read()
    // look at it, and it has to be cleared before the real save below.
    DataSystem::bIsBusyWriting = true;
    ds().save("busy.sav");
    EXPECT_TRUE(logHas("Save: busy.sav not saving because I am already saving"));
    EXPECT_TRUE(ds().read("busy.sav"));
    EXPECT_TRUE(logHas("Read: busy.sav not reading because i am writing"));
    EXPECT_EQ(InventorySystem::Singleton->getItemCount(ItemType::Plank), 3);
    DataSystem::bIsBusyWriting = false;
    EXPECT_EQ(fileBytes("busy.sav"), before);
    ds().save("busy.sav");
    // The same call goes through once the flag is clear, so nothing but the flag held it back.
    EXPECT_NE(fileBytes("busy.sav"), before);
    EXPECT_FALSE(DataSystem::bIsBusyWriting);
}

TEST_F(DataSystemTest, AMissingSystemRefusesTheSaveAndLeavesTheFile) {
    run("new-map missing\ngive Plank 2\n");
    const auto before = fileBytes("missing.sav");
    SoundSystem* sound = SoundSystem::Singleton;
    SoundSystem::Singleton = nullptr;
    ds().save("missing.sav");
    // Put back before the checks, so that nothing after the refused save runs against a null
    // Singleton.
    SoundSystem::Singleton = sound;
    EXPECT_TRUE(logHas("save: not saving missing.sav because SoundSystem is null"));
    // The refusal must leave the flag clear; if it stayed set, every later save would be turned
    // away as already saving.
    EXPECT_FALSE(DataSystem::bIsBusyWriting);
    EXPECT_EQ(fileBytes("missing.sav"), before);
}

TEST_F(DataSystemTest, ASaveKeepsThePreviousVersionBesideTheFile) {
    run("new-map kept\n");
    const auto first = fileBytes("kept.sav");
    run("give Plank 5\n");
    ds().save("kept.sav");
    EXPECT_EQ(fileBytes("kept.sav.bak"), first);
    EXPECT_NE(fileBytes("kept.sav"), first);
    // Neither the backup nor the temporary file shows up as a map.
    EXPECT_EQ(ds().getSavesList(), std::vector<std::string>{"kept"});
}

TEST_F(DataSystemTest, ASaveThatCannotBeWrittenTellsThePlayer) {
    run("new-map blocked\n");
    UIGamePlayMain::API_HideNotification();
    // Clears whatever was shown earlier, so the empty check after the good save speaks for that
    // save alone.
    UIGamePlayMain::Singleton->NotificationText.text.clear();
    EXPECT_TRUE(ds().save("blocked.sav"));
    EXPECT_TRUE(notification().empty());
    // A folder where the file should go: the rename over it fails as a full disk would.
    std::filesystem::create_directory(path("wall.sav"));
    EXPECT_FALSE(ds().save("wall.sav"));
    // Without this check the comparison on the next line would also pass if both texts were empty.
    EXPECT_FALSE(ds().saveFailedNotification.empty());
    EXPECT_EQ(notification(), ds().saveFailedNotification);
    EXPECT_FALSE(DataSystem::bIsBusyWriting);
}

TEST_F(DataSystemTest, ADamagedMapLoadsTheNewestGoodBackupAndNeverPushesItOut) {
    run("new-map damaged\ngive Plank 4\n");
    // Three saves, each with one more floor: the backups hold 4+1 and 4+2 elements, the file 4+3.
    for (int i = 0; i < 3; ++i) {
        BuildSystem::Singleton->spawnOnGrid(BuildableType::Floor, 2 + i, 0, 0, 0, false);
        // Each save moves the copies down by one. From 4 elements on, the file, .bak and .bak2
        // hold 5, 4 and nothing new, then 6, 5, 4, then 7, 6, 5.
        ds().save("damaged.sav");
    }
    EXPECT_EQ(decodeFile("damaged.sav.bak").map.raft.size(), 6u);
    EXPECT_EQ(decodeFile("damaged.sav.bak2").map.raft.size(), 5u);
    const std::vector<uint8_t> bak = fileBytes("damaged.sav.bak");
    std::vector<uint8_t> bytes = fileBytes("damaged.sav");
    // The cut also takes the checksum, which stands in the last four bytes, so the damage has to
    // be noticed without it.
    bytes.resize(bytes.size() - 10);  // the raft's last element is cut short
    writeBytes("damaged.sav", bytes);

    // Puts another map in play first, so the load has to replace a different world and a different
    // map ID.
    run("new-map other\n");
    run("load-map damaged\n");
    EXPECT_EQ(MapSystem::curMapID, "damaged");
    EXPECT_EQ(ds().lastLoadedBackup, "damaged.sav.bak");
    EXPECT_EQ(BuildSystem::Singleton->build().size(), 6u);
    EXPECT_NE(notification().find("第 1 份"), std::string::npos) << notification();
    // The damaged bytes are kept under a name of their own, so loading a backup does not destroy
    // what was left of the map.
    EXPECT_EQ(fileBytes("damaged.sav.damaged"), bytes);

    // The next save replaces the damaged file; the damaged one never becomes a backup.
    ms().autoSaveGame();
    EXPECT_TRUE(checkMapFile(fileBytes("damaged.sav")).hasChecksum);
    // Had the save rotated as usual, the good six-element copy would have been pushed out of .bak.
    // It must stay because the file it would make room for was damaged.
    EXPECT_EQ(fileBytes("damaged.sav.bak"), bak);
    EXPECT_EQ(fileBytes("damaged.sav.damaged"), bytes);

    // With the newest backup damaged as well, the next good one is taken.
    writeBytes("damaged.sav", bytes);
    std::vector<uint8_t> badBak = bak;
    // One flipped bit leaves the length as it was, so this damage does not show in the size the
    // way the cut file's does.
    badBak[100] ^= 0x10;
    writeBytes("damaged.sav.bak", badBak);
    EXPECT_FALSE(ds().read("damaged.sav"));
    EXPECT_EQ(ds().lastLoadedBackup, "damaged.sav.bak2");
    EXPECT_EQ(BuildSystem::Singleton->build().size(), 5u);
    // The name .damaged is already taken by the first copy, so the second one gets a number and
    // does not overwrite it.
    EXPECT_EQ(fileBytes("damaged.sav.damaged.1"), bytes);
}

TEST_F(DataSystemTest, WithoutAGoodCopyNothingIsLoadedAndNothingSavedOverIt) {
    // A damaged map with no backup, loaded from the main menu and from a map in play.
    const std::vector<uint8_t> zeros(8192, 0);
    writeBytes("zeros.sav", zeros);
    // First from the main menu, where there is no map in play to fall back on, so the game must
    // end up at the map list with no map ID set.
    run("load-map zeros\n");
    // The display raft behind the menu is not taken for the map: no map is in play.
    EXPECT_FALSE(MapSystem::bMapReady);
    EXPECT_FALSE(MapSystem::curMapID.has_value());
    EXPECT_TRUE(UIGamePlayMain::Singleton->WindowGameList.active);

    run("new-map keep\ngive Plank 3\n");
    run("load-map zeros\n");
    // In play, a failed load leaves the current map as it was: its ID, its ready state and its
    // inventory.
    EXPECT_EQ(MapSystem::curMapID, "keep");
    EXPECT_TRUE(MapSystem::bMapReady);
    EXPECT_EQ(InventorySystem::Singleton->getItemCount(ItemType::Plank), 3);
    EXPECT_EQ(notification(), ds().noGoodCopyNotification);
    // An autosave writes to the map named by curMapID. Had the failed load changed the ID, this
    // would write the world of "keep" over zeros.sav.
    ms().autoSaveGame();
    EXPECT_EQ(fileBytes("zeros.sav"), zeros);
    EXPECT_EQ(decodeFile("keep.sav").map.inventory.size(), 2u);
}

// A map from a room may hold values that are not numbers; a player put at NaN would be lost for
// good, since every later save writes the NaN back.
TEST_F(DataSystemTest, ValuesThatAreNotNumbersInAReceivedMapGetTheNewMapDefaults) {
    run("new-map nan\n");
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    MapData m = smallMap();
    m.playerPos = {nan, 2, 0};
    // A quaternion of length 0 describes no rotation and cannot be normalised, although each of
    // its numbers is finite.
    m.cameraRot = {0, 0, 0, 0};
    m.rotX = inf;
    // The first number is the maximum and the second the current value. They are repaired one by
    // one: the maximum becomes 100 while the good 80 stays.
    m.health = {nan, 80};
    // The current food of minus infinity is not bounded to 0 but replaced by the default, which is
    // why the saved file below is expected to hold about 100.
    m.food = {100, -inf};
    m.floating = std::vector<MapFloatingItem>{{7, {nan, 0, 0}}, {8, {1, 0, -20}}};
    std::vector<uint8_t> stream(8, 0);
    const std::vector<uint8_t> bytes = encodeMap(m);
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    EXPECT_FALSE(ds().readStream(stream));
    frames(2);
    EXPECT_TRUE(logHas("READ: values the game cannot use were replaced or bounded"));
    const Json d = dump();
    EXPECT_NEAR(d.at("player").at("pos")[0].asNumber(), 0.0, 0.01);
    EXPECT_EQ(d.at("player").at("healthMax").asNumber(), 100.0);
    EXPECT_EQ(d.at("player").at("health").asNumber(), 80.0);
    EXPECT_EQ(d.at("player").at("foodMax").asNumber(), 100.0);
    // Of the two floating entries only the one somewhere is spawned.
    int nearGoodEntry = 0;
    const Json& items = d.at("floating").at("items");
    for (size_t i = 0; i < items.size(); ++i) {
        const Json& p = items[i].at("pos");
        for (size_t k = 0; k < 3; ++k)
            EXPECT_TRUE(std::isfinite(p[k].asNumber()));
        // Other debris may be afloat, so the good entry is found by where it lies, x near 1 and z
        // near -20; its height is not compared.
        if (std::abs(p[0].asNumber() - 1) < 0.01 && std::abs(p[2].asNumber() + 20) < 0.1) ++nearGoodEntry;
    }
    EXPECT_EQ(nearGoodEntry, 1);

    // The repaired values must reach the file as well, or the next load would meet the bad ones
    // again.
    ds().save("nan.sav");
    const MapReadResult r = decodeFile("nan.sav");
    ASSERT_FALSE(r.stoppedEarly);
    for (float f : {r.map.playerPos.x, r.map.playerPos.y, r.map.playerPos.z, r.map.cameraRot.w, r.map.rotX,
                    r.map.health.max, r.map.food.cur})
        EXPECT_TRUE(std::isfinite(f));
    // The tolerance leaves room for what the two frames since the load may change.
    EXPECT_NEAR(r.map.food.cur, 100.f, 0.1f);
}

TEST_F(DataSystemTest, AFileCutInsideItsHeaderLeavesTheWorldAsItWas) {
    run("new-map header\ngive Plank 6\n");
    writeBytes("cut.sav", std::vector<uint8_t>{2, 0, 0, 0, 0, 0});
    // The planks and the four raft elements below are those from before the read, so it has to
    // give up before it clears anything.
    EXPECT_TRUE(ds().read("cut.sav"));
    EXPECT_EQ(InventorySystem::Singleton->getItemCount(ItemType::Plank), 6);
    EXPECT_EQ(BuildSystem::Singleton->build().size(), 4u);
}

TEST_F(DataSystemTest, AnObjectOfNoKnownKindIsLeftOutSoTheFileStaysReadable) {
    run("new-map unknown\n");
    GameObject* stray = eng().scene.createObject("not a device");
    // Entered straight into the list of placed objects that a save goes through, since no item
    // places such an object.
    PlayerSystem::Singleton->createdObjects.emplace_back(stray);
    ds().save("unknown.sav");
    const MapReadResult r = decodeFile("unknown.sav");
    // The object has to be left out together with its place in the count; a count of one without a
    // record would make the file end too early.
    EXPECT_FALSE(r.stoppedEarly);
    EXPECT_TRUE(r.map.objects.empty());
    EXPECT_TRUE(logHas("save: unknown.sav: left out placed object 0 of kind None"));
}

TEST_F(DataSystemTest, AnUnplaceableObjectRecordEndsTheReadThere) {
    run("new-map stops\n");
    MapData m = smallMap();
    MapObject bad;
    bad.kind = ItemType::Plank;
    m.objects.push_back(bad);
    // encodeMap would leave it out; write the record by hand after an empty object list.
    std::vector<uint8_t> bytes = encodeMap(m);
    const std::vector<uint8_t> record =
        hexBytes("01000000 | 0000803f 00000000 00000000 | 00000000 00000000 00000000 0000803f");
    // With an empty object list the count is the last four bytes, low byte first, so writing 1
    // here announces one record. This must come before the record is appended, as the last four
    // bytes are then part of the record.
    bytes[bytes.size() - 4] = 1;  // object count
    bytes.insert(bytes.end(), record.begin(), record.end());
    // From a room: a local file like this is damage and is not loaded at all.
    std::vector<uint8_t> stream(8, 0);
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    // The stream counts as failed, yet what stood before the record has been applied: the 7 planks
    // below come from the received map, as this new map was given none.
    EXPECT_TRUE(ds().readStream(stream));
    EXPECT_TRUE(logHas("READ: Failed to create object for Plank"));
    EXPECT_EQ(InventorySystem::Singleton->getItemCount(ItemType::Plank), 7);
}

TEST_F(DataSystemTest, NamesThatLeaveTheDataFolderAreNeitherWrittenNorRead) {
    run("new-map safe\n");
    for (const char* name : {"../outside.sav", "a/b.sav", "..", "."}) {
        ds().save(name);
        EXPECT_TRUE(ds().read(name)) << name;
        EXPECT_FALSE(ds().exists(name)) << name;
    }
    EXPECT_FALSE(files::exists(data_->path + "/../outside.sav"));
}

// Killing the game at any moment of a save leaves the old file or the new one, never a mix.
TEST_F(DataSystemTest, KillingTheGameDuringSavesNeverLeavesADamagedMap) {
    run("new-map killed\n");
    // Adds 40 floors in two rows of 20, at x 2 to 21, to the 4 elements of a new map. Each saved
    // file must therefore hold the 44 checked below.
    for (int i = 0; i < 40; ++i)
        BuildSystem::Singleton->spawnOnGrid(BuildableType::Floor, i % 20 + 2, 0, i / 20, 0, false);
    run("give Plank 50\n");
    ds().save("killed.sav");
    for (int round = 0; round < 6; ++round) {
        // Added before the fork, so the child starts with round + 1 nails. The parent does not
        // save inside this loop, so that number in the file proves this round's child wrote it.
        InventorySystem::Singleton->addItem(ItemType::Nails, 1, true);
        // The child works on a copy of the game's memory. The ropes it adds never reach the
        // parent, so each child counts them up from the same start.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves as fast as it can, each a little different, until it is killed.
            for (int i = 0;; ++i) {
                InventorySystem::Singleton->addItem(ItemType::Rope, 1, true);
                ds().save("killed.sav");
            }
        }
        // Kill it at a different moment of its saving each round, once it has saved at least once
        // (a busy machine may take a while to start it): its saves carry this round's nails.
        auto nailsSaved = [&] {
            // Reads the file while the child may be saving. This works because a save puts the
            // finished file in place by renaming it, so a reader does not see one half written.
            const MapReadResult now = decodeFile("killed.sav");
            for (const MapStack& st : now.map.inventory)
                if (st.type == ItemType::Nails) return st.count;
            return 0;
        };
        // Waits 5 seconds at most, 500 times 10 ms. If the child has not saved by then, the loop
        // ends and the nail check below fails instead of the test hanging.
        for (int wait = 0; wait < 500 && nailsSaved() != round + 1; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The delays are 3, 16, 29, 42, 55 and 68 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + round * 13));
        // SIGKILL cannot be caught, so the child gets no chance to finish or tidy up.
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone; before that it could still replace the file
        // between the reads below.
        waitpid(child, &status, 0);
        const MapReadResult r = decodeFile("killed.sav");
        ASSERT_FALSE(r.stoppedEarly) << "round " << round << ": " << r.error;
        EXPECT_EQ(r.map.raft.size(), 44u);
        // The child got saves through before it was killed.
        int ropes = 0;
        for (const MapStack& st : r.map.inventory)
            if (st.type == ItemType::Rope) ropes = st.count;
        EXPECT_GT(ropes, 0) << "round " << round;
        EXPECT_EQ(nailsSaved(), round + 1) << "round " << round;
    }
}

// Huge, NaN and negative values from a map file, a room's map or a script line never reach
// physics or the scene (Bullet's tree aborts on a coordinate near the float maximum).
TEST_F(DataSystemTest, ValuesFromOutsideAreBoundedBeforePhysicsAndTheScene) {
    run("new-map base\n");
    // 3e38 lies just under the largest float, about 3.4e38. It is finite, so a test for NaN and
    // infinity alone would let it through.
    const float huge = 3e38f, nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        // A plain function pointer takes only lambdas without captures, so the huge value and the
        // NaN are handed in as arguments.
        void (*change)(MapData&, float, float);
    };
    const Case cases[] = {
        {"a player at 3e38",
         [](MapData& m, float h, float) {
             m.playerPos = {h, 2, -h};
         }},
        {"a player at NaN", [](MapData& m, float, float n) { m.playerPos.y = n; }},
        {"a device at 3e38",
         [](MapData& m, float h, float) {
             MapObject o;
             o.kind = ItemType::Chest;
             o.pos = {h, 0, 0};
             // The chest carries a negative count too, so this case spoils both the position and
             // the contents of the device.
             o.chest = {{ItemType::Plank, -4}, {ItemType::Rope, 2}};
             m.objects.push_back(o);
         }},
        {"debris at 3e38",
         [](MapData& m, float h, float) {
             m.floating = std::vector<MapFloatingItem>{{3, {0, 0, h}}};
         }},
        {"negative counts and health",
         [](MapData& m, float, float) {
             m.inventory[1].count = -50;
             m.health.cur = -20;
         }},
        {"a raft element far off the grid", [](MapData& m, float, float) { m.raft[1].x = 2000000000; }},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh small map, so what one case spoils does not reach the
        // next.
        MapData m = smallMap();
        c.change(m, huge, nan);
        // As a local file it is damage and is not loaded at all.
        writeBytes("outside.sav", encodeMapFile(m));
        run("load-map outside\nframes 3\n");
        EXPECT_EQ(MapSystem::curMapID, "base") << c.what;
        // From a room it is loaded with every value bounded.
        std::vector<uint8_t> stream(8, 0);
        const std::vector<uint8_t> bytes = encodeMap(m);
        stream.insert(stream.end(), bytes.begin(), bytes.end());
        ms().API_LoadMap(stream);
        // The frames let the loaded values pass through physics and the scene before they are
        // looked at.
        frames(3);
        const Json d = dump();
        for (size_t k = 0; k < 3; ++k)
            EXPECT_LE(std::fabs(d.at("player").at("pos")[k].asNumber()), 1.0e5) << c.what;
        EXPECT_GE(d.at("player").at("health").asNumber(), 0.0) << c.what;
        for (const InventorySlot& s : InventorySystem::Singleton->slots)
            EXPECT_GE(s.count, 0) << c.what;
        for (GameObject* go : mapworld::placedObjects())
            EXPECT_LE(std::fabs(go->transform().position().x), 1.0e5f) << c.what;
        // Checks the case itself: the change must be one that findImplausibleValue reports, and it
        // returns an empty result for a map with nothing to report.
        EXPECT_FALSE(findImplausibleValue(decodeMap(std::span(bytes)).map).empty()) << c.what;
        // The next case expects "base" to be the map in play after its refused load, so the room's
        // map has to be left first.
        run("load-map base\nframes 2\n");
    }
    // Script lines with such numbers are refused before they move anything.
    for (const char* line : {"shark-at 3e38 0\n", "teleport 0 3e38 0\n", "build-at Floor 2000000 0 0 0\n",
                             "inventory-page 2147483647\n", "shark-at nan 0\n"}) {
        std::string out, err;
        EXPECT_EQ(runStatus(line, out, err), 2) << line;
    }
    run("load-map base\nframes 2\n");
}

TEST_F(DataSystemTest, GoldThatCannotBeStoredIsToldAndStoredOnceTheFileIsFree) {
    run("new-map purse\ngold 1500\n");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(eng().prefs.path().c_str(), &other), SQLITE_OK);
    // The exclusive transaction locks the file against the game's own connection. The update
    // writes every value back unchanged, so the stored gold is not touched.
    ASSERT_EQ(
        sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE prefs SET value = value;", nullptr, nullptr, nullptr),
        SQLITE_OK);
    run("gold -100\n");
    EXPECT_EQ(notification(), "金币未能保存，游戏会自动重试。");
    // The new amount, 1500 - 100, counts in the game at once even though the file still holds the
    // old one.
    EXPECT_EQ(DataSystem::API_GetGold(), 1400);
    ASSERT_EQ(sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // The retry happens as game time passes, so the game has to run on for a while after the lock
    // is released.
    run("seconds 3\n");
    EXPECT_FALSE(eng().prefs.hasUnsavedWrites());
    EXPECT_EQ(notification(), "金币已保存。");
    // A second Prefs object reads the amount from the file, where the game's own could answer from
    // memory.
    Prefs again;
    again.open(eng().prefs.path(), nullptr);
    EXPECT_EQ(again.getInt("gold_amount"), 1400);
}

// Smaller faults of saving and reading, each a case of its own.
TEST_F(DataSystemTest, SmallFaultsOfSavingAndReading) {
    struct Case {
        const char* what;
        std::function<void()> check;
    };
    // The cases run in this order in one game and share its data folder, so they use different
    // file names. The first one restarts the game.
    const std::vector<Case> cases = {
        {"temporary files of killed saves are removed at start",
         [this] {
             writeBytes(".killed.sav.tmp", {1, 2, 3});
             writeBytes("killed.sav.bak.tmp", {4});
             writeBytes("keep.tmp", {5});  // not ours: stays
             startGame();
             EXPECT_FALSE(files::exists(path(".killed.sav.tmp")));
             EXPECT_FALSE(files::exists(path("killed.sav.bak.tmp")));
             EXPECT_TRUE(files::exists(path("keep.tmp")));
         }},
        {"a save that fails keeps the file and every backup",
         [this] {
             run("new-map fails\n");
             // new-map wrote the first version, so two more saves are needed before both .bak and
             // .bak2 exist.
             ds().save("fails.sav");
             ds().save("fails.sav");
             const auto file = fileBytes("fails.sav"), bak = fileBytes("fails.sav.bak"),
                        bak2 = fileBytes("fails.sav.bak2");
             // An ASSERT inside a lambda leaves only that lambda; the remaining cases still run.
             ASSERT_FALSE(bak2.empty());
             // The temporary cannot be written: a folder stands in its place.
             std::filesystem::create_directory(path(".fails.sav.tmp"));
             run("give Plank 9\n");
             EXPECT_FALSE(ds().save("fails.sav"));
             EXPECT_EQ(fileBytes("fails.sav"), file);
             EXPECT_EQ(fileBytes("fails.sav.bak"), bak);
             EXPECT_EQ(fileBytes("fails.sav.bak2"), bak2);
             std::filesystem::remove(path(".fails.sav.tmp"));
         }},
        {"a map file beyond the size limit is refused without reading it, and moved aside",
         [this] {
             run("new-map big\n");
             ds().save("big.sav");
             ds().save("big.sav");
             {
                 std::ofstream f(path("big.sav"), std::ios::binary | std::ios::trunc);
                 // Seeking to the limit plus 1 and writing one byte gives a file of the limit plus
                 // 2 bytes, the size the log line must name, without writing out all that lies
                 // before.
                 f.seekp(static_cast<std::streamoff>(mapfile::kMaxMapFileBytes) + 1);
                 f.put(0);
             }
             // False, as for a good file, because a backup was loaded in its place.
             EXPECT_FALSE(ds().read("big.sav"));
             EXPECT_EQ(ds().lastLoadedBackup, "big.sav.bak");
             EXPECT_TRUE(logHas("Read: big.sav is damaged: it is " +
                                std::to_string(mapfile::kMaxMapFileBytes + 2) + " bytes, more than " +
                                std::to_string(mapfile::kMaxMapFileBytes)));
             // The file is moved and not copied, so its old name is free for the next save.
             EXPECT_FALSE(files::exists(path("big.sav")));
             EXPECT_TRUE(files::exists(path("big.sav.damaged")));
         }},
        {"a backup never rotates a damaged file in",
         [this] {
             run("new-map rot\n");
             ds().save("rot.sav");
             ds().save("rot.sav");
             const auto bak = fileBytes("rot.sav.bak");
             // Overwritten behind the game's back with no read in between, so the save itself has
             // to find out that the current file is not fit to become a backup.
             writeBytes("rot.sav", std::vector<uint8_t>(4096, 0));
             EXPECT_TRUE(ds().save("rot.sav"));
             EXPECT_EQ(fileBytes("rot.sav.bak"), bak);
             EXPECT_FALSE(checkMapFile(fileBytes("rot.sav")).damaged());
         }},
    };
    for (const Case& c : cases) {
        // The lambdas do not name their case, so the trace adds it to any failure reported inside
        // them.
        SCOPED_TRACE(c.what);
        c.check();
    }
}
