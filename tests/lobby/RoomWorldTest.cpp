// The room's world on its own: what the server owns, and what it takes of the changes devices
// send, without sockets.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

#include "LobbyHarness.h"
#include "lobby/Password.h"
#include "lobby/RoomWorld.h"

using lobby::RoomWorld;
using rules::Refusal;
using wire::UpdateRecord;
using wire::UpdateType;

// The world spawns its first items, then writes itself out as a map file, and the file must hold
// the same fifteen. A device that downloads the map thus finds them there without having seen the
// spawn events.
TEST(RoomWorld, FirstDebrisTravelsWithTheMap) {
    RoomWorld w(7);
    ASSERT_TRUE(w.load(lobbytest::sampleMapFile()));
    lobby::WorldEvents ev;
    w.spawnFirstItems(1000, ev);
    EXPECT_EQ(ev.size(), 15u);
    // None of it so far downstream that it sinks at once.
    lobby::WorldEvents none;
    // The step and the clock agree: 0.1 s after the spawn at 1000 ms is 1100. The separate list
    // keeps the spawn events in ev untouched for the id check at the end.
    w.advance(0.1f, 1100, none);
    EXPECT_TRUE(none.empty());
    const std::vector<uint8_t> file = w.mapFileNow();
    const MapReadResult r = decodeMap(file);
    // floating is optional in the format, so both checks come before the count: the file was read
    // to its end, and the block is there at all.
    ASSERT_FALSE(r.stoppedEarly);
    ASSERT_TRUE(r.map.floating.has_value());
    EXPECT_EQ(r.map.floating->size(), 15u);
    EXPECT_FALSE(checkMapFile(file).damaged()) << checkMapFile(file).damage;
    // Spawn ids are unique even within one wave, so that one taker takes one item.
    for (size_t i = 1; i < ev.size(); ++i)
        EXPECT_GT(ev[i].spawnId, ev[i - 1].spawnId);
}

namespace {

// A request to move items in or out of the one chest. count stays a signed int so that the tests
// can ask for zero or a negative number.
UpdateRecord chestMove(UpdateType t, ItemType item, int count) {
    UpdateRecord r;
    r.ut = t;
    r.itemType = static_cast<uint8_t>(item);
    r.count = count;
    r.pos = {2, 0.5f, 2};  // the sample map's chest
    return r;
}

// The expected contents of a chest as they travel in a record. They are compared as a vector, so
// the order of the stacks counts: (100, 50) is not (50, 100).
std::vector<wire::ChestSlot> slots(std::initializer_list<std::pair<ItemType, int>> l) {
    std::vector<wire::ChestSlot> out;
    for (auto [t, n] : l)
        out.push_back({static_cast<uint8_t>(t), static_cast<uint16_t>(n)});
    return out;
}

// A record aimed at a device by its position alone. Devices in these tests differ in x and z, so y
// is fixed; an item is named only where the change needs one, as with CookerStart.
UpdateRecord at(UpdateType t, float x, float z, ItemType item = ItemType::None) {
    UpdateRecord r;
    r.ut = t;
    r.pos = {x, 0.5f, z};
    r.itemType = static_cast<uint8_t>(item);
    return r;
}

// What a record list says, as "BuildRem Wall 1,0,1 r0; BuildNew Floor 1,0,1 r0".
std::string said(const lobby::WorldEvents& fix) {
    // An empty list gives an empty string, which the case tables below use for "no correction". A
    // buildable without a name is printed as its number, as in "BuildRem 200 2,0,0 r0", and an
    // item only when the record carries one.
    std::string s;
    for (const UpdateRecord& r : fix) {
        s += (s.empty() ? "" : "; ") + wire::updateTypeName(r.ut);
        if (r.ut == UpdateType::BuildNew || r.ut == UpdateType::BuildRem)
            s += " " + std::string(buildableTypeName(static_cast<BuildableType>(r.buildType))) +
                 (buildableTypeName(static_cast<BuildableType>(r.buildType)).empty()
                      ? std::to_string(r.buildType)
                      : "") +
                 " " + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.z) + " r" +
                 std::to_string(r.rotIndex);
        else if (r.itemType)
            s += " " + std::string(itemTypeName(static_cast<ItemType>(r.itemType)));
        if (r.ut == UpdateType::PlantsTakenFromSeedBox) s += " " + std::to_string(r.flags);
    }
    return s;
}

// Everything that stands in one cell, sorted by name, so that a test does not depend on the order
// in which the raft stores it.
std::string cell(const RoomWorld& w, int x, int y, int z) {
    std::vector<std::string> s;
    for (const MapElement& e : w.raft().at(x, y, z))
        s.push_back(std::string(buildableTypeName(e.type)) + " r" + std::to_string(e.rot));
    std::sort(s.begin(), s.end());
    std::string out;
    for (const auto& e : s)
        out += (out.empty() ? "" : ", ") + e;
    return out;
}

}  // namespace

// One chest is followed through a chain of requests, each starting from what the one before left,
// so a step moved or dropped changes the numbers after it. An accepted request answers twice:
// forSender settles the sender's own items, and forAll carries the whole chest as it now is.
TEST(RoomWorld, ChestRules) {
    const ItemType P = ItemType::Plank, R = ItemType::Rope;
    RoomWorld w;
    ASSERT_TRUE(w.load(lobbytest::sampleMapFile()));
    // 150 planks make two stacks, and leave room for 650 more.
    lobby::ChestAnswer a = w.chestRequest(chestMove(UpdateType::TryToAddItems, P, 150));
    ASSERT_TRUE(a.accepted);
    EXPECT_EQ(a.forSender.ut, UpdateType::TakeItem);
    EXPECT_EQ(a.forAll.chest, slots({{P, 100}, {P, 50}}));
    // Eight stacks of 100 hold 800, and 800 - 150 = 650, so 651 is one too many. It is refused
    // whole, not filled up as far as it goes: the next step still finds (100, 50).
    EXPECT_EQ(w.chestRequest(chestMove(UpdateType::TryToAddItems, P, 651)).refusal, Refusal::Chest);
    // Taking 120 from (100, 50) empties the last stack first.
    a = w.chestRequest(chestMove(UpdateType::TryToTakeItems, P, 120));
    ASSERT_TRUE(a.accepted);
    EXPECT_EQ(a.forSender.ut, UpdateType::GiveItem);
    EXPECT_EQ(a.forSender.count, 120);
    // The last stack gives its 50 and the first the other 70, which leaves 100 - 70 = 30.
    EXPECT_EQ(a.forAll.chest, slots({{P, 30}}));
    // Taking more than the chest holds changes nothing.
    EXPECT_FALSE(w.chestRequest(chestMove(UpdateType::TryToTakeItems, P, 31)).accepted);
    EXPECT_EQ(w.objects()[0].chest, (std::vector<MapStack>{{P, 30}}));
    // Eight full stacks of another kind: no room for a single rope.
    w.chestRequest(chestMove(UpdateType::TryToTakeItems, P, 30));
    // Fits only because the take before it emptied the chest: 8 x 100 is exactly what it holds.
    ASSERT_TRUE(w.chestRequest(chestMove(UpdateType::TryToAddItems, P, 800)).accepted);
    EXPECT_FALSE(w.chestRequest(chestMove(UpdateType::TryToAddItems, R, 1)).accepted);
    // No chest there, no such kind, nothing or more than a chest holds to move.
    UpdateRecord elsewhere = chestMove(UpdateType::TryToTakeItems, P, 1);
    // Half a unit off in x is already no chest. The item and count are valid, so the refusal can
    // only come from the place.
    elsewhere.pos = {2.5f, 0.5f, 2};
    EXPECT_EQ(w.chestRequest(elsewhere).refusal, Refusal::NoDevice);
    // The place is right this time and the chest holds 800 planks, so what is refused is the value
    // itself: BadValue, not the Chest refusal that a sound request gets for lack of room.
    for (auto [item, n] : {std::pair{ItemType::None, 1},
                           {static_cast<ItemType>(200), 1},
                           {P, 0},
                           {P, -5},
                           {P, std::numeric_limits<int32_t>::max()}})
        EXPECT_EQ(w.chestRequest(chestMove(UpdateType::TryToTakeItems, item, n)).refusal, Refusal::BadValue)
            << static_cast<int>(item) << " x " << n;
}

// Changes to the raft are applied in order to one world, and each is checked twice: the reason for
// the refusal, and the records that bring the sender's raft back in line. Later cases stand on
// earlier ones, so the order of the table matters.
TEST(RoomWorld, TheRaftFollowsTheGamesRules) {
    RoomWorld w;
    ASSERT_TRUE(w.load(lobbytest::sampleMapFile()));  // floors at (0..1, 0, 0..1)
    const auto F = BuildableType::Floor, W = BuildableType::Wall, C = BuildableType::Floor_Catcher;
    struct Case {
        const char* what;
        UpdateRecord r;
        Refusal why;
        std::string fix;  // what the sender gets to undo its own change
    };
    // The correction takes away what the sender put down and then restores what really lies there.
    // Putting down exactly what is there already is refused without a correction, since removing
    // it would cost the sender an element that belongs there. The turned catcher at (3, 0, 1) lies
    // beside the floor accepted at (2, 0, 1), so only its rotation is at fault.
    const Case cases[] = {
        {"a wall on a floor", lobbytest::elementRecord(UpdateType::BuildNew, W, 1, 0, 1, 0), Refusal::None,
         ""},
        {"another turned", lobbytest::elementRecord(UpdateType::BuildNew, W, 1, 0, 1, 1), Refusal::None, ""},
        {"the same again, from another player", lobbytest::elementRecord(UpdateType::BuildNew, W, 1, 0, 1, 1),
         Refusal::Occupied, ""},
        {"a catcher where a floor lies", lobbytest::elementRecord(UpdateType::BuildNew, C, 1, 0, 1, 0),
         Refusal::Occupied, "BuildRem Floor_Catcher 1,0,1 r0; BuildNew Floor 1,0,1 r0"},
        {"a floor turned otherwise on a floor", lobbytest::elementRecord(UpdateType::BuildNew, F, 0, 0, 0, 2),
         Refusal::Occupied, "BuildRem Floor 0,0,0 r2; BuildNew Floor 0,0,0 r0"},
        {"a floor at the grid's end", lobbytest::elementRecord(UpdateType::BuildNew, F, 32767, 0, 32767, 0),
         Refusal::OutOfReach, "BuildRem Floor 32767,0,32767 r0"},
        {"a floor with nothing beside it", lobbytest::elementRecord(UpdateType::BuildNew, F, 4, 0, 4, 0),
         Refusal::Unsupported, "BuildRem Floor 4,0,4 r0"},
        {"a floor beside the raft", lobbytest::elementRecord(UpdateType::BuildNew, F, 2, 0, 1, 0),
         Refusal::None, ""},
        {"a catcher on a level above the sea", lobbytest::elementRecord(UpdateType::BuildNew, C, 3, 1, 1, 0),
         Refusal::Unsupported, "BuildRem Floor_Catcher 3,1,1 r0"},
        {"a catcher turned", lobbytest::elementRecord(UpdateType::BuildNew, C, 3, 0, 1, 1), Refusal::BadValue,
         "BuildRem Floor_Catcher 3,0,1 r1"},
        {"no kind of element",
         lobbytest::elementRecord(UpdateType::BuildNew, static_cast<BuildableType>(200), 2, 0, 0, 0),
         Refusal::BadValue, "BuildRem 200 2,0,0 r0"},
        {"the first wall taken away", lobbytest::elementRecord(UpdateType::BuildRem, W, 1, 0, 1, 0),
         Refusal::None, ""},
        {"taken away twice", lobbytest::elementRecord(UpdateType::BuildRem, W, 1, 0, 1, 0),
         Refusal::Unsupported, ""},
    };
    // fix is new for each case while the world is kept, so the text compared holds this case's
    // correction only.
    for (const Case& c : cases) {
        lobby::WorldEvents fix;
        EXPECT_EQ(w.apply(c.r, fix), c.why) << c.what;
        EXPECT_EQ(said(fix), c.fix) << c.what;
    }
    // A removal takes its own rotation only.
    EXPECT_EQ(cell(w, 1, 0, 1), "Floor r0, Wall r1");
    // Four floors from the sample map, the one added at (2, 0, 1), and the wall with rotation 1.
    EXPECT_EQ(w.raft().size(), 6u);

    // The last floor stays, and the sender gets it back.
    lobby::WorldEvents fix;
    // Five floors less these four leaves (0, 0, 1). All the removals share one fix, so the text
    // checked below also shows that the accepted ones added nothing to it.
    for (auto [x, z] : {std::pair{2, 1}, {0, 0}, {1, 0}, {1, 1}})
        EXPECT_EQ(w.apply(lobbytest::elementRecord(UpdateType::BuildRem, F, x, 0, z, 0), fix), Refusal::None);
    EXPECT_EQ(w.apply(lobbytest::elementRecord(UpdateType::BuildRem, F, 0, 0, 1, 0), fix),
              Refusal::LastFloor);
    EXPECT_EQ(said(fix), "BuildNew Floor 0,0,1 r0");
    EXPECT_FALSE(checkMapFile(w.mapFileNow()).damaged()) << checkMapFile(w.mapFileNow()).damage;
}

// First objects are placed, then devices are worked, all in one world. A refused change must leave
// the world as it was and give the sender the records that put its own copy right.
TEST(RoomWorld, ObjectsAndDevicesTakeOnlyWhatTheyCan) {
    RoomWorld w;
    ASSERT_TRUE(w.load(lobbytest::sampleMapFile()));
    UpdateRecord table;
    table.ut = UpdateType::ObjectNew;
    table.itemType = static_cast<uint8_t>(ItemType::Table);
    // A good table, with the unrotated quaternion. Each object case changes a copy of it, so a
    // refusal comes from what that case changed.
    table.pos = {0.5f, 0.15f, 0.5f};
    table.rot = {0, 0, 0, 1};
    struct Case {
        const char* what;
        std::function<void(UpdateRecord&)> change;
        Refusal why;
        std::string fix;
    };
    // A shift of 0.1 is still the same place, so the correction removes the sender's table and
    // puts back the one that stands. NaN compares false with everything, so a range check has to
    // be written so that it does not slip through; it must end as OutOfReach.
    const Case objects[] = {
        {"a table on the raft", [](UpdateRecord&) {}, Refusal::None, ""},
        {"a second one in its place", [](UpdateRecord& r) { r.pos.x += 0.1f; }, Refusal::Occupied,
         "ObjectRem Table; ObjectNew Table"},
        {"one far out at sea",
         [](UpdateRecord& r) {
             r.pos = {900, 0, 900};
         },
         Refusal::OutOfReach, "ObjectRem Table"},
        {"one at NaN", [](UpdateRecord& r) { r.pos.x = std::numeric_limits<float>::quiet_NaN(); },
         Refusal::OutOfReach, "ObjectRem Table"},
        {"one turned by no rotation", [](UpdateRecord& r) { r.pos.x = -1, r.rot = {}; }, Refusal::BadValue,
         "ObjectRem Table"},
        {"a kind nobody places", [](UpdateRecord& r) { r.itemType = static_cast<uint8_t>(ItemType::Plank); },
         Refusal::BadValue, ""},
    };
    for (const Case& c : objects) {
        UpdateRecord r = table;
        c.change(r);
        lobby::WorldEvents fix;
        EXPECT_EQ(w.apply(r, fix), c.why) << c.what;
        EXPECT_EQ(said(fix), c.fix) << c.what;
    }
    // The sample map's five objects and the one table accepted; the refused ones left nothing
    // behind.
    EXPECT_EQ(w.objects().size(), 6u);

    // The sample map's purifier at (3, 3), cooker at (4, 4), seed box at (5, 5), palm at (6, 6).
    const Case devices[] = {
        {"a purifier started", [](UpdateRecord& r) { r = at(UpdateType::PurifierStart, 3, 3); },
         Refusal::None, ""},
        {"started again", [](UpdateRecord& r) { r = at(UpdateType::PurifierStart, 3, 3); },
         Refusal::DeviceState, "WaterTakenFromPuri; PurifierStart"},
        {"its water taken before it is done",
         [](UpdateRecord& r) { r = at(UpdateType::WaterTakenFromPuri, 3, 3); }, Refusal::DeviceState,
         "WaterTakenFromPuri; PurifierStart"},
        {"a chest for the cooker to cook",
         [](UpdateRecord& r) { r = at(UpdateType::CookerStart, 4, 4, ItemType::Chest); },
         Refusal::NotAccepted, "FoodTakenFromCooker"},
        {"cod for it", [](UpdateRecord& r) { r = at(UpdateType::CookerStart, 4, 4, ItemType::CodFish); },
         Refusal::None, ""},
        {"a potato on the cooking cod",
         [](UpdateRecord& r) { r = at(UpdateType::CookerStart, 4, 4, ItemType::Potato); },
         Refusal::DeviceState, "CookerStart CodFish"},
        {"a cooker where none stands",
         [](UpdateRecord& r) { r = at(UpdateType::CookerStart, 9, 9, ItemType::Potato); }, Refusal::NoDevice,
         ""},
        {"a seed", [](UpdateRecord& r) { r = at(UpdateType::SeedAdded, 5, 5); }, Refusal::None, ""},
        {"its green plant harvested",
         [](UpdateRecord& r) {
             // SeedAdded names no slot here, so the correction rebuilds the whole box: 7 = 1 + 2 +
             // 4 clears three slots, three seeds fill them, and 6 = 2 + 4 empties the last two.
             // Only the first slot is left growing, as in the room.
             r = at(UpdateType::PlantsTakenFromSeedBox, 5, 5);
             r.flags = 1;
         },
         Refusal::DeviceState,
         "PlantsTakenFromSeedBox 7; SeedAdded; SeedAdded; SeedAdded; PlantsTakenFromSeedBox 6"},
        {"the palm felled five seconds early", [](UpdateRecord& r) { r = at(UpdateType::PalmKilled, 6, 6); },
         Refusal::None, ""},
        {"felled again", [](UpdateRecord& r) { r = at(UpdateType::PalmKilled, 6, 6); }, Refusal::DeviceState,
         "PalmKilled"},
    };
    // These cases lean on each other too: the second start is refused because of the first, and
    // the potato because the cod is cooking. Each change replaces the empty record entirely,
    // unlike the object cases, which alter a table.
    for (const Case& c : devices) {
        UpdateRecord r;
        c.change(r);
        lobby::WorldEvents fix;
        EXPECT_EQ(w.apply(r, fix), c.why) << c.what;
        EXPECT_EQ(said(fix), c.fix) << c.what;
    }
    // The purifier finishes on the room's clock, and tells everyone.
    lobby::WorldEvents ev;
    // ev is kept over both steps, 29.5 s and then 1 s, so the search after the second looks
    // through the events of all 30.5 s.
    w.advance(29.5f, 30000, ev);
    EXPECT_TRUE(std::none_of(ev.begin(), ev.end(), [](auto& r) { return r.ut == UpdateType::PurifierDone; }));
    w.advance(1, 31000, ev);
    const auto done =
        std::find_if(ev.begin(), ev.end(), [](auto& r) { return r.ut == UpdateType::CookerDone; });
    // Stops the test before the end iterator is read. The record also names the food, which must
    // be the cod and not the refused potato.
    ASSERT_NE(done, ev.end());
    EXPECT_EQ(done->itemType, static_cast<uint8_t>(ItemType::CodFish));
    const SeedBoxBlock& seeds = w.objects()[3].seedBox;
    EXPECT_EQ(seeds.slots[0].type, ItemType::Potato);
    // 210 - 30.5 = 179.5: the slot lost exactly the two steps, so neither the refused harvest nor
    // its correction touched its timer.
    EXPECT_FLOAT_EQ(seeds.slots[0].timeLeft, 210 - 30.5f);
    EXPECT_FALSE(checkMapFile(w.mapFileNow()).damaged());
}

// Each case takes a good map, spoils one thing, encodes it and expects load() to refuse it with a
// reason that says where the trouble is. The good map itself must load, which the end of the test
// shows.
TEST(RoomWorld, UploadsAreCheckedAsTheGameChecksItsOwnFiles) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<void(MapData&)> spoil;
        std::string why;  // the start of what load() says
    };
    const Case cases[] = {
        {"a chest at NaN", [&](MapData& m) { m.objects[0].pos.y = nan; },
         "implausible value: placed object 0"},
        {"a table at 1e30",
         [](MapData& m) {
             // The sample map has objects 0 to 4, so the one added here is the one named as object
             // 5.
             m.objects.push_back({});
             m.objects.back().kind = ItemType::Table;
             m.objects.back().pos.x = 1e30f;
         },
         "implausible value: placed object 5"},
        {"element type 200",
         [](MapData& m) {
             // Likewise the four floors are elements 0 to 3, and this is element 4.
             m.raft.push_back({static_cast<BuildableType>(200), 2, 0, 0, 0});
         },
         "implausible value: raft element 4"},
        {"item 999 in the inventory",
         [](MapData& m) {
             m.inventory.push_back({static_cast<ItemType>(999), 1});
         },
         "implausible value: inventory slot 1"},
        {"planks beyond counting in the inventory",
         [](MapData& m) {
             // A real kind of item, so the count alone is at fault; the reason names the slot but
             // not as an implausible value.
             m.inventory.push_back({ItemType::Plank, std::numeric_limits<int32_t>::max()});
         },
         "inventory slot 1"},
        {"a chest stack of 101",
         [](MapData& m) {
             // One more than the 100 that a stack holds in ChestRules.
             m.objects[0].chest = {{ItemType::Plank, 101}};
         },
         "placed object 0: the chest's stacks"},
        {"nine chest stacks",
         [](MapData& m) {
             // One stack more than the eight a chest has. Nine planks would fit in a single stack,
             // so it is the number of stacks that is refused, not the amount.
             m.objects[0].chest.assign(9, {ItemType::Plank, 1});
         },
         "placed object 0: the chest's stacks"},
        {"a chest cooking",
         [](MapData& m) {
             // The rule that refuses a chest as food in CookerStart holds for uploads as well, so
             // a file cannot bring in what a change could not.
             m.objects[2].cooker = {1, ItemType::Chest, 10};
         },
         "placed object 2: the cooker's food"},
        {"more elements than a shared world holds",
         [](MapData& m) {
             // Adds floors until the raft is one over the limit, 20001. The columns run from x = 2
             // to 201 and z grows by one every 200 floors (i = 199 is at 201, 0 and i = 200 at 2,
             // 1), so none overlaps another or the sample map's own, and only the number is wrong.
             for (int i = 0; m.raft.size() <= rules::kMaxSharedElements; ++i)
                 m.raft.push_back({BuildableType::Floor, 2 + i % 200, 0, i / 200, 0});
         },
         "20001 raft elements"},
    };
    for (const Case& c : cases) {
        // A new map for each case, so that one case's damage does not reach the next.
        MapData m = lobbytest::sampleMap();
        c.spoil(m);
        RoomWorld w;
        std::string why;
        EXPECT_FALSE(w.load(encodeMap(m), &why)) << c.what;
        // rfind with position 0 can match only at the very start, so this asks whether the reason
        // begins with the expected text; whatever follows may differ.
        EXPECT_EQ(why.rfind(c.why, 0), 0u) << c.what << ": " << why;
    }
    // A file the game saved, checksum and all, is a map like any other.
    RoomWorld w;
    std::string why;
    // The refused maps came from encodeMap, this one from encodeMapFile: load() has to take the
    // second form too.
    EXPECT_TRUE(w.load(encodeMapFile(lobbytest::sampleMap()), &why)) << why;
}

// The comparison is exact, down to the case of a letter, and a hash made from an empty password is
// no wildcard: it refuses "x". The test asks only matches(), so it does not depend on how the hash
// is stored.
TEST(Password, SaltedAndCompared) {
    const lobby::PasswordHash h = lobby::PasswordHash::make("pw");
    EXPECT_TRUE(h.matches("pw"));
    EXPECT_FALSE(h.matches("pW"));
    EXPECT_FALSE(h.matches(""));
    EXPECT_TRUE(lobby::PasswordHash::make("").matches(""));
    EXPECT_FALSE(lobby::PasswordHash::make("").matches("x"));
}
