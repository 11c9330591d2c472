// Creating, loading and automatically saving maps; coming back after a death; the map commands.
#include <filesystem>
#include <functional>

#include "items/InventorySystem.h"
#include "persistence/MapGameFixture.h"
#include "persistence/MapWorld.h"
#include "player/PlayerLifeFunctionsSystem.h"
#include "score/PurseAndDate.h"

namespace {

// Adds nothing to the fixture; the derived name gives these tests a suite of their own.
class MapSystemTest : public MapGameFixture {};

// Reads the live inventory, while countIn reads a decoded save. Tests use the gap between the two
// to tell what the game holds from what has reached the disk.
int count(ItemType t) {
    return InventorySystem::Singleton->getItemCount(t);
}

// Gives the size of the first stack of the type, not a sum over several, and 0 when there is none.
int countIn(const MapReadResult& r, ItemType t) {
    for (const MapStack& s : r.map.inventory)
        if (s.type == t) return s.count;
    return 0;
}

}  // namespace

// The file is decoded with no pause and no wait in between, so the save must come from creating
// the map itself.
TEST_F(MapSystemTest, ANewMapIsSavedAtOnceWithTheStartRaftAndListedWithBlanks) {
    run("new-map my_raft\n");
    const MapReadResult r = decodeFile("my_raft.sav");
    ASSERT_FALSE(r.stoppedEarly);
    EXPECT_EQ(r.map.version, 2);
    EXPECT_EQ(r.map.playerPos, (MapVec3{0, 2, 0}));
    EXPECT_EQ(r.map.inventory, (std::vector<MapStack>{{ItemType::Hook, 1}}));
    EXPECT_EQ(r.map.activeItem, ItemType::Hook);
    EXPECT_EQ(r.map.health.cur, 100);
    EXPECT_EQ(r.map.food.cur, 100);
    EXPECT_EQ(r.map.drink.cur, 100);
    // Vectors compare element by element, so the order of the four floors counts as well as their
    // places.
    const std::vector<MapElement> start = {{BuildableType::Floor, 0, 0, 0, 0},
                                           {BuildableType::Floor, 1, 0, 0, 0},
                                           {BuildableType::Floor, 1, 0, 1, 0},
                                           {BuildableType::Floor, 0, 0, 1, 0}};
    EXPECT_EQ(r.map.raft, start);
    EXPECT_TRUE(r.map.objects.empty());

    const Json d = dump();
    EXPECT_EQ(d.at("map").at("id").asString(), "my_raft");
    EXPECT_TRUE(d.at("map").at("ready").asBool());
    EXPECT_EQ(ds().getSavesList(), std::vector<std::string>{"my_raft"});
}

TEST_F(MapSystemTest, TheScreensRefuseEmptyTakenAndUnsafeNames) {
    run("new-map taken\n");
    // Taken before any plank is given, as the reference for the byte comparison after the loop.
    const auto before = fileBytes("taken.sav");
    struct Case {
        std::string script;
        bool notified;
    };
    for (const Case& c : std::vector<Case>{{"new-map taken", true},
                                           {"new-map", true},
                                           {"new-map ../escape", true},
                                           {"new-map a/b", true},
                                           {"new-map a\\b", true},
                                           {"new-map ..", true},
                                           // a map that could be played but never saved
                                           {"new-map " + std::string(201, 'a'), true}}) {
        // Makes the map in play differ from its file, so a save slipped in by a refused name would
        // change the bytes of taken.sav.
        run("give Plank 1\n");
        // Both the notification and its text are cleared, so whatever is found after the script
        // was said for this name and not for the one before.
        UIGamePlayMain::API_HideNotification();
        if (UIGamePlayMain::Singleton) UIGamePlayMain::Singleton->NotificationText.text.clear();
        run(c.script + "\n");
        EXPECT_FALSE(notification().empty()) << c.script;
        EXPECT_EQ(*MapSystem::curMapID, "taken") << c.script;
    }
    EXPECT_EQ(fileBytes("taken.sav"), before);
    // Where "../escape" would land if the name were joined to the data folder unchecked.
    EXPECT_FALSE(files::exists(data_->path + "/../escape.sav"));
    EXPECT_EQ(ds().getSavesList(), std::vector<std::string>{"taken"});

    // The longest name allowed still saves, backups and all.
    const std::string longest(MapSystem::kMaxMapNameBytes, 'b');
    // Two saves happen here, one on creation and one on pausing. The .bak suffix makes the file
    // name longer still, so the limit has to leave room for it.
    run("new-map " + longest + "\ngive Plank 1\npause\n");
    EXPECT_EQ(*MapSystem::curMapID, longest);
    EXPECT_EQ(countIn(decodeFile(longest + ".sav"), ItemType::Plank), 1);
    EXPECT_TRUE(files::exists(path(longest + ".sav.bak")));
}

TEST_F(MapSystemTest, TheAutomaticSaveRunsEveryMinuteAndWaitsWhileAMapLoads) {
    // Thirty seconds fall short of the minute, so the file is still the one from creation, without
    // the nails.
    run("new-map auto\ngive Nails 3\nseconds 30\n");
    EXPECT_EQ(countIn(decodeFile("auto.sav"), ItemType::Nails), 0);
    // 30 + 31 = 61 seconds, just past the minute.
    run("seconds 31\n");
    EXPECT_EQ(countIn(decodeFile("auto.sav"), ItemType::Nails), 3);

    // Puts the game in the state of a load under way. The save is then asked for directly rather
    // than by the timer: 5 nails are held, but the file must keep its 3.
    MapSystem::bMapReady = false;
    run("give Nails 2\n");
    ms().autoSaveGame();
    EXPECT_TRUE(logHas("NOT SAVING BECAUSE MAP IS CHANGING"));
    EXPECT_EQ(countIn(decodeFile("auto.sav"), ItemType::Nails), 3);
}

TEST_F(MapSystemTest, LoadingAMapByNameRestoresItAndAnotherMapsFileIsUntouched) {
    // Pausing is what writes the items to the file; resuming lets time run again before the next
    // map is made.
    run("new-map first\ngive Plank 4\npause\nresume\n");
    run("new-map second\ngive Rope 2\npause\nresume\n");
    run("load-map first\n");
    EXPECT_EQ(*MapSystem::curMapID, "first");
    EXPECT_TRUE(MapSystem::bMapReady);
    EXPECT_EQ(count(ItemType::Plank), 4);
    // Loading replaces the inventory rather than adding to it, so the rope of the second map must
    // be gone.
    EXPECT_EQ(count(ItemType::Rope), 0);
    EXPECT_EQ(countIn(decodeFile("second.sav"), ItemType::Rope), 2);

    std::string out, err;
    // The script command answers a map that does not exist with status 2 and leaves the map in
    // play alone.
    EXPECT_EQ(runStatus("load-map third\n", out, err), 2);
    EXPECT_EQ(*MapSystem::curMapID, "first");
    // Without a file the map system stays on the map in play, whose saves keep their own name.
    ms().API_LoadMap("third");
    EXPECT_EQ(*MapSystem::curMapID, "first");
    EXPECT_TRUE(MapSystem::bMapReady);
    ms().autoSaveGame();
    EXPECT_FALSE(files::exists(path("third.sav")));
}

// The screens show the loading screen before they ask for the map; a map whose file has gone
// must not leave it up for good.
TEST_F(MapSystemTest, AMapWhoseFileWentMeanwhileLeavesNoEndlessLoadingScreen) {
    run("new-map kept\npause\nresume\n");
    UIGamePlayMain& ui = *UIGamePlayMain::Singleton;
    // In play: the game goes on with the map in play.
    ui.API_LoadMapNice("gone");
    EXPECT_FALSE(ui.MapLoadingScreen.active);
    EXPECT_EQ(notification(), ms().missingMapNotification);
    EXPECT_EQ(*MapSystem::curMapID, "kept");
    EXPECT_TRUE(MapSystem::bMapReady);

    // From the map list before any map is in play: back to the list, without the lost map.
    writeBytes("other.sav", fileBytes("kept.sav"));
    MapSystem::bMapReady = false;
    ui.ShowLocalMaps();
    // Removed only after the list was shown, so the list still offers a map that can no longer be
    // loaded.
    std::filesystem::remove(path("other.sav"));
    ui.API_LoadMapNice("other");
    EXPECT_FALSE(ui.MapLoadingScreen.active);
    EXPECT_TRUE(ui.WindowGameList.active);
    // One entry, the kept map, proves the list was built anew and not just shown again.
    EXPECT_EQ(ui.ScrollView_GameList.size(), 1u);
    EXPECT_FALSE(MapSystem::bMapReady);
    EXPECT_FALSE(ms().missingMapNotification.empty());
}

TEST_F(MapSystemTest, AMapWithoutAHookGetsOneOnLoading) {
    run("new-map hookless\n");
    // Overwrites the file of the map just made with one that has no hook. The two planks show
    // afterwards that the inventory came from this file and not from the new map.
    MapData m = smallMap();
    m.inventory = {{ItemType::Plank, 2}};
    writeBytes("hookless.sav", encodeMap(m));
    run("load-map hookless\n");
    EXPECT_EQ(count(ItemType::Hook), 1);
    EXPECT_EQ(count(ItemType::Plank), 2);
}

TEST_F(MapSystemTest, PauseStopsGameTimeAndSavesResumeStartsIt) {
    run("pause\n");
    EXPECT_EQ(Main::FixedTimeScale, 1.f);  // no map yet: the menu does not touch the time scale
    // The first resume closes the menu opened without a map. The second pause has a map behind it,
    // so it both stops time and writes the planks.
    run("resume\nnew-map paused\ngive Plank 5\npause\n");
    EXPECT_EQ(Main::FixedTimeScale, 0.f);
    EXPECT_EQ(countIn(decodeFile("paused.sav"), ItemType::Plank), 5);
    run("resume\n");
    EXPECT_EQ(Main::FixedTimeScale, 1.f);
}

TEST_F(MapSystemTest, TheAppGoingToTheBackgroundSaves) {
    run("new-map background\ngive Rope 6\napp-pause on\n");
    EXPECT_EQ(countIn(decodeFile("background.sav"), ItemType::Rope), 6);
    // The rope is added while the app is in the background: 7 are held, yet the file keeps 6,
    // because coming back does not save.
    run("give Rope 1\napp-pause off\n");
    EXPECT_EQ(countIn(decodeFile("background.sav"), ItemType::Rope), 6);
}

TEST_F(MapSystemTest, BothWaysBackAfterDeath) {
    run("new-map death\ngive Plank 8\n");
    PlayerLifeFunctionsSystem& life = *PlayerLifeFunctionsSystem::Singleton;
    struct Case {
        bool nice;
        float drinkBefore, foodBefore;
        float drink, food;
        int planks;
    };
    // Low values are raised and higher ones are left alone: the nice way lifts drink 10 to 25 and
    // food 10 to 30, but keeps 70 and 90. The other way lifts drink to 40 and takes the inventory.
    // The nice rows must come first, since they expect the 8 planks that the later rows lose.
    for (const Case& c : std::vector<Case>{{true, 10, 10, 25, 30, 8},
                                           {true, 70, 90, 70, 90, 8},
                                           {false, 10, 10, 40, 30, 0},
                                           {false, 80, 50, 80, 50, 0}}) {
        life.health.cur = 0;
        life.drink.cur = c.drinkBefore;
        life.food.cur = c.foodBefore;
        if (c.nice)
            ms().restorePlayerNiceAfterDeath();
        else
            ms().restorePlayerAfterDeath();
        EXPECT_EQ(life.health.cur, 50);
        EXPECT_EQ(life.drink.cur, c.drink);
        EXPECT_EQ(life.food.cur, c.food);
        EXPECT_EQ(count(ItemType::Plank), c.planks);
        EXPECT_EQ(count(ItemType::Hook), 1);
    }
    // Dying with an empty inventory gives back exactly one hook.
    InventorySystem::Singleton->deleteAllItems();
    ms().restorePlayerAfterDeath();
    EXPECT_EQ(InventorySystem::Singleton->slots.size(), 1u);
    EXPECT_EQ(count(ItemType::Hook), 1);
}

TEST_F(MapSystemTest, AMapFromARoomIsNeverSavedByAnyPathWhileTheOwnersMapIs) {
    // Every way a save is asked for: the minute's timer, the app going to the background, the
    // game menu opening, the app quitting.
    struct Path {
        const char* what;
        std::function<void()> ask;
    };
    const Path paths[] = {
        {"the automatic save's timer", [&] { run("frames 190 0.33\n"); }},
        {"the app paused", [&] { run("app-pause on\nframes 1\napp-pause off\n"); }},
        {"the game menu", [&] { run("pause\nframes 1\nresume\n"); }},
        {"quitting", [&] { ms().OnApplicationQuit(); }},
    };
    MapData m = smallMap();
    // The stream carries eight bytes ahead of the encoded map.
    std::vector<uint8_t> stream(8, 0);
    const auto file = encodeMap(m);
    stream.insert(stream.end(), file.begin(), file.end());
    for (const Path& p : paths) {
        // A room's map, as a guest downloads it: it is not this player's to keep.
        run("new-map host\n");
        ms().API_LoadMap(std::span<const uint8_t>(stream));
        // Without an ID there is no file name to save under; this is what sets a room's map apart
        // from the player's own.
        EXPECT_FALSE(MapSystem::curMapID.has_value());
        // The 7 planks come from smallMap and prove that the room's map really replaced the new
        // one.
        EXPECT_EQ(count(ItemType::Plank), 7);
        p.ask();
        // The name a save would get if the missing ID were taken for an empty one.
        EXPECT_FALSE(std::filesystem::exists(data_->file(".sav"))) << p.what;
        EXPECT_EQ(ds().getSavesList(), std::vector<std::string>{"host"}) << p.what;

        // The player's own map is saved the same way.
        run("load-map host\ngive Plank 3\n");
        p.ask();
        // Exactly 3: had the room's map leaked into host.sav, its 7 planks would make this 10.
        EXPECT_EQ(countIn(decodeFile("host.sav"), ItemType::Plank), 3) << p.what;
        // Frees the name for the next round, as new-map refuses one that is taken.
        std::filesystem::remove(data_->file("host.sav"));
    }
}

TEST_F(MapSystemTest, HeadlessMapPicturesAreADebugLine) {
    // Going to the background asks for a map picture too. With no renderer this ends in a log
    // line, though the picture folder is still there.
    run("new-map picture\napp-pause on\n");
    EXPECT_TRUE(eng().log.contains("TakeMapScreenshoot: no renderer"));
    EXPECT_TRUE(files::exists(path("mapimgs")));
}
