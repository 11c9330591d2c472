// Opening barrels and floating boxes: each roll's amounts, the gold chance, the order of additions.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>

#include "ItemTestSupport.h"
#include "core/DataSystem.h"
#include "engine/Random.h"
#include "items/ContainerLoot.h"
#include "items/InventorySystem.h"
#include "support/GameFixture.h"

namespace {
// Starts out inverted, with lo far above hi, so the first value added sets both ends.
struct Range {
    int lo = 1 << 30, hi = -(1 << 30);
    void add(int v) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
};
}  // namespace

TEST(ContainerLootTest, EachRollGivesItsOwnRangesAndGoldIsRare) {
    // Ranges seen over many rolls, per roll: scrap, leaves, potatoes, ropes, seeds, planks.
    std::map<int, std::array<Range, 6>> seen;
    // The fixed seed makes every run draw the same numbers, so the bounds below cannot fail by
    // chance from one run to the next.
    Random rnd(42);
    int golden = 0;
    const int n = 40000;
    for (int i = 0; i < n; ++i) {
        const ContainerLoot l = rollContainerLoot(rnd);
        // The entry is created on first use. A roll outside 0 to 6 would therefore add a key and
        // show up in the size check.
        auto& r = seen[l.roll];
        r[0].add(l.scrap);
        r[1].add(l.leaves);
        r[2].add(l.potatoes);
        r[3].add(l.ropes);
        r[4].add(l.seeds);
        r[5].add(l.planks);
        if (l.gold) {
            EXPECT_EQ(l.gold, 2);
            ++golden;
        }
    }
    // {lo, hi} per column, for rolls 0 to 6.
    const std::array<std::array<std::pair<int, int>, 5>, 7> expected = {{
        {{{0, 2}, {0, 2}, {0, 2}, {0, 2}, {0, 0}}},
        {{{1, 3}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {{{0, 0}, {0, 0}, {1, 2}, {0, 0}, {0, 0}}},
        {{{0, 0}, {1, 3}, {0, 0}, {0, 0}, {0, 0}}},
        {{{0, 0}, {0, 0}, {0, 0}, {1, 2}, {0, 0}}},
        {{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 2}}},
        {{{0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}}},
    }};
    // This must come before the loop, because seen[roll] would create a missing entry and hide
    // that the roll did not occur.
    ASSERT_EQ(seen.size(), 7u);
    for (int roll = 0; roll < 7; ++roll) {
        SCOPED_TRACE(roll);
        for (int c = 0; c < 5; ++c) {
            EXPECT_EQ(seen[roll][c].lo, expected[roll][c].first) << "column " << c;
            EXPECT_EQ(seen[roll][c].hi, expected[roll][c].second) << "column " << c;
        }
        // Planks come with every roll, always 1 or 2, which is why the table above has no column
        // for them.
        EXPECT_EQ(seen[roll][5].lo, 1);
        EXPECT_EQ(seen[roll][5].hi, 2);
    }
    // 6 draws in 1000 (0 to 5) give gold.
    EXPECT_GT(golden, n * 6 / 1000 / 2);
    // About 40000 * 6 / 1000 = 240 golden containers are expected, and anything between 120 and
    // 480 passes.
    EXPECT_LT(golden, n * 6 / 1000 * 2);
}

class ContainerPickupTest : public GameFixture {};

TEST_F(ContainerPickupTest, OpeningAddsTheRolledLootInOrderAndGivesTheGold) {
    InventorySystem& inv = *InventorySystem::Singleton;
    // The order in which the items are added. It differs from the column order of the table above,
    // and want below has to list its amounts in this same order.
    const std::vector<ItemType> order{ItemType::Scrap,  ItemType::Plank, ItemType::Leaves,
                                      ItemType::Potato, ItemType::Rope,  ItemType::Seeds};
    for (int i = 0; i < 400; ++i) {
        // Starting from an empty inventory makes the slots show this container's loot and nothing
        // else.
        inv.deleteAllItems();
        Item* barrel = spawnFloating(eng(), i % 2 ? "FloatingBarrel" : "FloatingWoodenBox", {0, 0, 30});
        ASSERT_NE(barrel, nullptr);
        // Roll the same draws on a copy of the game's random source to know what is inside.
        Random copy = eng().random;
        // The copy is taken after the spawn and directly before the pick-up. Any draw from the
        // game's source between the two would shift the sequence, and the prediction would no
        // longer match.
        const ContainerLoot l = rollContainerLoot(copy);
        const int goldBefore = DataSystem::API_GetGold();
        inv.pickupItem(barrel);
        const int want[] = {l.scrap, l.planks, l.leaves, l.potatoes, l.ropes, l.seeds};
        // A kind with amount 0 must not leave an empty slot, so it is left out here too.
        std::vector<ItemType> expectKinds;
        for (size_t k = 0; k < order.size(); ++k)
            if (want[k]) expectKinds.push_back(order[k]);
        std::vector<ItemType> kinds;
        // Read in slot order, so the comparison checks the sequence of additions as well as the
        // kinds.
        for (auto& s : inv.slots)
            kinds.push_back(s.type);
        ASSERT_EQ(kinds, expectKinds) << "roll " << l.roll;
        for (size_t k = 0; k < order.size(); ++k)
            EXPECT_EQ(inv.getItemCount(order[k]), want[k]);
        EXPECT_EQ(DataSystem::API_GetGold() - goldBefore, l.gold);
        // The item is switched off at once, while its object is only marked for destruction. That
        // is why the pointer can still be used for the second pick-up below.
        EXPECT_FALSE(barrel->enabled());
        EXPECT_TRUE(barrel->gameObject()->isPendingDestroy());
        // A second pick-up of the same object (hook and nearness in one frame) adds nothing.
        const auto slotsBefore = inv.slots.size();
        inv.pickupItem(barrel);
        EXPECT_EQ(inv.slots.size(), slotsBefore);
        // Runs a frame so that the used container is cleared away before the next one is spawned.
        frames(1);
    }
}

TEST_F(ContainerPickupTest, OtherKindsCountOnce) {
    Item* plank = spawnFloating(eng(), "FloatingPlank", {0, 0, 30});
    ASSERT_NE(plank, nullptr);
    // Taken before the pick-up, because the plank pointer cannot be relied on after the frame. The
    // reference turns false once the object is gone.
    Ref<GameObject> obj(plank->gameObject());
    InventorySystem::Singleton->pickupItem(plank);
    EXPECT_EQ(InventorySystem::Singleton->getItemCount(ItemType::Plank), 1);
    frames(1);
    EXPECT_FALSE(obj);
}
