// The room's world on its own: what the server owns, without sockets.
#include <gtest/gtest.h>

#include <algorithm>

#include "LobbyHarness.h"
#include "lobby/Password.h"
#include "lobby/RoomWorld.h"

using lobby::RoomWorld;
using wire::UpdateRecord;
using wire::UpdateType;

TEST(RoomWorld, FirstDebrisTravelsWithTheMap) {
    RoomWorld w(7);
    ASSERT_TRUE(w.load(lobbytest::sampleMapFile()));
    lobby::WorldEvents ev;
    w.spawnFirstItems(1000, ev);
    EXPECT_EQ(ev.size(), 15u);
    // None of it so far downstream that it sinks at once.
    lobby::WorldEvents none;
    w.advance(0.1f, 1100, none);
    EXPECT_TRUE(none.empty());
    const MapReadResult r = decodeMap(w.mapFileNow());
    ASSERT_FALSE(r.stoppedEarly);
    ASSERT_TRUE(r.map.floating.has_value());
    EXPECT_EQ(r.map.floating->size(), 15u);
    // Spawn ids are unique even within one wave, so that one taker takes one item.
    for (size_t i = 1; i < ev.size(); ++i)
        EXPECT_GT(ev[i].spawnId, ev[i - 1].spawnId);
}

namespace {

UpdateRecord chestMove(UpdateType t, ItemType item, int count) {
    UpdateRecord r;
    r.ut = t;
    r.itemType = static_cast<uint8_t>(item);
    r.count = count;
    r.pos = {2, 0.5f, 2};  // the sample map's chest
    return r;
}

std::vector<wire::ChestSlot> slots(std::initializer_list<std::pair<ItemType, int>> l) {
    std::vector<wire::ChestSlot> out;
    for (auto [t, n] : l)
        out.push_back({static_cast<uint8_t>(t), static_cast<uint16_t>(n)});
    return out;
}

}  // namespace

TEST(RoomWorld, ChestRules) {
    const ItemType P = ItemType::Plank, R = ItemType::Rope;
    RoomWorld w;
    ASSERT_TRUE(w.load(lobbytest::sampleMapFile()));
    // 150 planks make two stacks, and leave room for 650 more.
    lobby::ChestAnswer a = w.chestRequest(chestMove(UpdateType::TryToAddItems, P, 150));
    ASSERT_TRUE(a.accepted);
    EXPECT_EQ(a.forSender.ut, UpdateType::TakeItem);
    EXPECT_EQ(a.forAll.chest, slots({{P, 100}, {P, 50}}));
    EXPECT_FALSE(w.chestRequest(chestMove(UpdateType::TryToAddItems, P, 651)).accepted);
    // Taking 120 from (100, 50) empties the last stack first.
    a = w.chestRequest(chestMove(UpdateType::TryToTakeItems, P, 120));
    ASSERT_TRUE(a.accepted);
    EXPECT_EQ(a.forSender.ut, UpdateType::GiveItem);
    EXPECT_EQ(a.forSender.count, 120);
    EXPECT_EQ(a.forAll.chest, slots({{P, 30}}));
    // Taking more than the chest holds changes nothing.
    EXPECT_FALSE(w.chestRequest(chestMove(UpdateType::TryToTakeItems, P, 31)).accepted);
    EXPECT_EQ(w.map().objects[0].chest, (std::vector<MapStack>{{P, 30}}));
    // Eight full stacks of another kind: no room for a single rope.
    w.chestRequest(chestMove(UpdateType::TryToTakeItems, P, 30));
    ASSERT_TRUE(w.chestRequest(chestMove(UpdateType::TryToAddItems, P, 800)).accepted);
    EXPECT_FALSE(w.chestRequest(chestMove(UpdateType::TryToAddItems, R, 1)).accepted);
    // No chest there, no such kind, nothing to move.
    UpdateRecord elsewhere = chestMove(UpdateType::TryToTakeItems, P, 1);
    elsewhere.pos = {2.5f, 0.5f, 2};
    EXPECT_FALSE(w.chestRequest(elsewhere).accepted);
    EXPECT_FALSE(w.chestRequest(chestMove(UpdateType::TryToTakeItems, ItemType::None, 1)).accepted);
    EXPECT_FALSE(w.chestRequest(chestMove(UpdateType::TryToTakeItems, P, 0)).accepted);
}

TEST(RoomWorld, DevicesFollowTheirChanges) {
    RoomWorld w;
    ASSERT_TRUE(w.load(lobbytest::sampleMapFile()));
    auto at = [](UpdateType t, float x, uint8_t item = 0) {
        UpdateRecord r;
        r.ut = t;
        r.pos = {x, 0.5f, x};
        r.itemType = item;
        return r;
    };
    w.apply(at(UpdateType::CookerStart, 4, static_cast<uint8_t>(ItemType::CodFish)));
    w.apply(at(UpdateType::SeedAdded, 5));
    w.apply(at(UpdateType::SeedAdded, 5));
    w.apply(at(UpdateType::PlantsTakenFromSeedBox, 5));  // no slot flagged
    lobby::WorldEvents ev;
    w.advance(29.5f, 30000, ev);
    EXPECT_TRUE(std::none_of(ev.begin(), ev.end(), [](auto& r) { return r.ut == UpdateType::CookerDone; }));
    w.advance(1, 31000, ev);
    const auto done =
        std::find_if(ev.begin(), ev.end(), [](auto& r) { return r.ut == UpdateType::CookerDone; });
    ASSERT_NE(done, ev.end());
    EXPECT_EQ(done->itemType, static_cast<uint8_t>(ItemType::CodFish));
    const SeedBoxBlock& seeds = w.map().objects[3].seedBox;
    EXPECT_EQ(seeds.slots[0].type, ItemType::Potato);
    EXPECT_EQ(seeds.slots[1].type, ItemType::Potato);
    EXPECT_EQ(seeds.slots[2].type, ItemType::None);
    EXPECT_FLOAT_EQ(seeds.slots[0].timeLeft, 210 - 30.5f);
    UpdateRecord take = at(UpdateType::PlantsTakenFromSeedBox, 5);
    take.flags = 0b010;
    w.apply(take);
    EXPECT_EQ(w.map().objects[3].seedBox.slots[0].type, ItemType::Potato);
    EXPECT_EQ(w.map().objects[3].seedBox.slots[1].type, ItemType::None);
    // Built twice, removed once: gone; an object placed where one of its kind stands is not doubled.
    UpdateRecord b;
    b.ut = UpdateType::BuildNew;
    b.buildType = static_cast<uint8_t>(BuildableType::Wall);
    b.x = 9;
    w.apply(b);
    w.apply(b);
    EXPECT_EQ(w.map().raft.size(), 5u);
    b.ut = UpdateType::BuildRem;
    w.apply(b);
    EXPECT_EQ(w.map().raft.size(), 4u);
    w.apply(at(UpdateType::ObjectNew, 4, static_cast<uint8_t>(ItemType::Cooker)));
    EXPECT_EQ(w.map().objects.size(), 5u);
    w.apply(at(UpdateType::ObjectRem, 4, static_cast<uint8_t>(ItemType::Cooker)));
    EXPECT_EQ(w.map().objects.size(), 4u);
}

TEST(Password, SaltedAndCompared) {
    const lobby::PasswordHash h = lobby::PasswordHash::make("pw");
    EXPECT_TRUE(h.matches("pw"));
    EXPECT_FALSE(h.matches("pW"));
    EXPECT_FALSE(h.matches(""));
    EXPECT_TRUE(lobby::PasswordHash::make("").matches(""));
    EXPECT_FALSE(lobby::PasswordHash::make("").matches("x"));
}
