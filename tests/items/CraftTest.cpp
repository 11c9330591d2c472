// Crafting: the recipe table, what a craft takes and gives, and its messages byte for byte.
#include <gtest/gtest.h>

#include "ItemTestSupport.h"
#include "items/CraftSystem.h"
#include "items/InventorySystem.h"
#include "support/GameFixture.h"

// Both accessors dereference Singleton unchecked, so the first test asserts that the craft system
// exists before it uses craft().
class CraftTest : public GameFixture {
protected:
    InventorySystem& inv() { return *InventorySystem::Singleton; }
    CraftSystem& craft() { return *CraftSystem::Singleton; }
};

TEST_F(CraftTest, TwentyRecipesInWindowOrder) {
    ASSERT_NE(CraftSystem::Singleton, nullptr);
    const ItemType order[] = {
        ItemType::Rope,   ItemType::EmptyMug,      ItemType::FishingRod, ItemType::WaterPurifier,
        ItemType::Cooker, ItemType::Axe,           ItemType::SeedPot,    ItemType::Hook,
        ItemType::Spear,  ItemType::Hammer,        ItemType::PalmBox,    ItemType::Crowbar,
        ItemType::Nails,  ItemType::Torch,         ItemType::Table,      ItemType::Chair,
        ItemType::Bench,  ItemType::StandingTorch, ItemType::Chest,      ItemType::Bed};
    // The loop below indexes defs by the length of order, so a table of another size must stop the
    // test here.
    ASSERT_EQ(craft().defs.size(), std::size(order));
    for (size_t i = 0; i < std::size(order); ++i) {
        EXPECT_EQ(craft().defs[i].createdType, order[i]) << i;
        // The two lists run in parallel: entry i of reqCnts is the amount of entry i of reqTypes.
        // For the chest that reads 1 rope, 8 planks, 4 nails and 4 scrap.
        EXPECT_EQ(craft().defs[i].reqTypes.size(), craft().defs[i].reqCnts.size());
    }
    const CraftableDef* chest = craft().findDefForItem(ItemType::Chest);
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(chest->reqTypes,
              (std::vector<ItemType>{ItemType::Rope, ItemType::Plank, ItemType::Nails, ItemType::Scrap}));
    EXPECT_EQ(chest->reqCnts, (std::vector<int>{1, 8, 4, 4}));
    // A kind without a recipe is answered with null, which callers have to check.
    EXPECT_EQ(craft().findDefForItem(ItemType::Plank), nullptr);
}

TEST_F(CraftTest, CraftingRopeTakesTwoLeavesAndSaysWhereItWent) {
    // Three leaves pay for one rope at two each. The single leaf left over is why canCraft turns
    // false at the end.
    inv().addItem(ItemType::Leaves, 3, true);
    EXPECT_TRUE(craft().canCraft(ItemType::Rope));
    EXPECT_TRUE(craft().craft_item(ItemType::Rope));
    EXPECT_EQ(inv().getItemCount(ItemType::Leaves), 1);
    EXPECT_EQ(inv().getItemCount(ItemType::Rope), 1);
    EXPECT_EQ(shownNotification(), kRopeCrafted);
    auto r = eng().gameServices->reported();
    EXPECT_NE(std::find(r.begin(), r.end(), "zov.achievent.craftfirstitem"), r.end());
    EXPECT_FALSE(craft().canCraft(ItemType::Rope));
}

TEST_F(CraftTest, FailuresNameTheKindAndWhatIsMissing) {
    struct Case {
        ItemType target;
        std::vector<std::pair<ItemType, int>> held;
        const char* message;
    };
    // Only what is short gets named. The table wants 8 nails and 5 are held, so 3 are missing,
    // while plank and rope suffice and go unmentioned. The rod wants 2 planks and 1 is held. Plank
    // has no recipe, so its message differs however many are held.
    const Case cases[] = {
        {ItemType::Table, {{ItemType::Plank, 20}, {ItemType::Rope, 1}, {ItemType::Nails, 5}}, kTableFails},
        {ItemType::FishingRod, {{ItemType::Plank, 1}}, kRodFailsWithOnePlank},
        {ItemType::Plank, {{ItemType::Plank, 50}}, kPlankNotCraftable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(itemTypeName(c.target)));
        // Items left from the previous case would change which ones are reported missing.
        inv().deleteAllItems();
        for (auto [t, n] : c.held)
            inv().addItem(t, n, true);
        // This is a copy, taken to show that a refused craft takes nothing, not even the
        // ingredients that were there.
        const auto before = inv().slots;
        EXPECT_FALSE(craft().craft_item(c.target));
        EXPECT_EQ(shownNotification(), c.message);
        ASSERT_EQ(inv().slots.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(inv().slots[i].count, before[i].count);
    }
}

TEST_F(CraftTest, ScriptCraftsThroughTheCraftOperation) {
    // Four leaves make two ropes. The third craft finds no leaves, yet the script goes on to the
    // dump, where the used-up leaves no longer have an entry.
    const std::string out = run("give Leaves 4\ncraft Rope\ncraft Rope\ncraft Rope\ndump -\n");
    auto j = Json::parse(out);
    ASSERT_TRUE(j);
    const Json& inv = j->at("inventory");
    ASSERT_EQ(inv.size(), 1u);
    EXPECT_EQ(inv[0].at("type").asString(), "Rope");
    EXPECT_EQ(inv[0].at("count").asInt(), 2);
    std::string o, err;
    // A kind name the script doesn't know ends the run with status 2, unlike a craft that merely
    // fails.
    EXPECT_EQ(runStatus("craft Robe\n", o, err), 2);
}
