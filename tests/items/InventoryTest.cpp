// The inventory's rules: adding, refusing, taking, counting, the missing-items text, the refresh.
#include <gtest/gtest.h>

#include <limits>

#include "ItemTestSupport.h"
#include "items/InventorySystem.h"
#include "support/GameFixture.h"

class InventoryTest : public GameFixture {
protected:
    InventorySystem& inv() { return *InventorySystem::Singleton; }
    // Lists the kinds in slot order, so that tests can compare the order as well as the contents.
    std::vector<ItemType> slotKinds() {
        std::vector<ItemType> k;
        for (auto& s : inv().slots)
            k.push_back(s.type);
        return k;
    }
};

TEST_F(InventoryTest, AddingCreatesOneSlotPerKindAndAnnouncesOnlyNewSlots) {
    ASSERT_NE(InventorySystem::Singleton, nullptr);
    // The counter has to be in place before the first add, as it only hears events raised after
    // its installation.
    SlotEventCounter* events = SlotEventCounter::install(eng());
    EXPECT_EQ(inv().addItem(ItemType::Plank, 5, false), 5);
    EXPECT_EQ(events->slotRegistered, 1);
    // addItem returns the new total of the kind, 5 + 3 = 8, and not the amount added. Topping up a
    // slot raises no event.
    EXPECT_EQ(inv().addItem(ItemType::Plank, 3, false), 8);
    EXPECT_EQ(events->slotRegistered, 1);
    // Passing true as the last argument doesn't hold back the slot event: the count reaches 2
    // through this add, since the plank below already has its slot.
    EXPECT_EQ(inv().addItem(ItemType::Scrap, 2, true), 2);
    EXPECT_EQ(inv().addItem(ItemType::Plank, 1, false), 9);
    EXPECT_EQ(events->slotRegistered, 2);
    EXPECT_EQ(slotKinds(), (std::vector<ItemType>{ItemType::Plank, ItemType::Scrap}));
    // The text has one line per slot in slot order, each ending in a line break, and the screen's
    // label has to match it.
    EXPECT_EQ(inv().generateInventoryText(), "9 Plank\n2 Scrap\n");
    EXPECT_EQ(UIGamePlayMain::Singleton->InventoryText.text, "9 Plank\n2 Scrap\n");
}

TEST_F(InventoryTest, NothingBarrelsAndZeroCountsAreRefused) {
    SlotEventCounter* events = SlotEventCounter::install(eng());
    // A refused add returns 0, opens no slot and raises no event.
    EXPECT_EQ(inv().addItem(ItemType::Barrel, 1, false), 0);
    EXPECT_EQ(inv().addItem(ItemType::None, 4, false), 0);
    EXPECT_EQ(inv().addItem(ItemType::Rope, 0, false), 0);
    EXPECT_TRUE(inv().slots.empty());
    EXPECT_EQ(events->slotRegistered, 0);
}

TEST_F(InventoryTest, TakingMoreThanHeldTakesWhatThereIsAndDropsTheSlot) {
    inv().addItem(ItemType::Leaves, 1, true);
    inv().addItem(ItemType::Plank, 4, true);
    // The form for a single kind takes at most what is held and returns that amount. Asked for 10
    // of 4 planks, it gives 4, and a slot that reaches zero is removed.
    EXPECT_EQ(inv().takeFunds(ItemType::Plank, 10), 4);
    EXPECT_EQ(inv().findSlot(ItemType::Plank), nullptr);
    EXPECT_EQ(inv().takeFunds(ItemType::Leaves, 1), 1);
    EXPECT_EQ(inv().takeFunds(ItemType::Nails, 2), 0);
    EXPECT_TRUE(inv().slots.empty());
}

// A map file may hold any count; the stack stops at the end of the range instead of wrapping.
TEST_F(InventoryTest, CountsStopAtTheEndsOfTheirRange) {
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    EXPECT_EQ(inv().addItem(ItemType::Plank, kMax, true), kMax);
    EXPECT_EQ(inv().addItem(ItemType::Plank, 1, true), kMax);
    // Only a count of zero is refused. A negative one opens a slot, which the next steps need.
    EXPECT_EQ(inv().addItem(ItemType::Rope, kMin, true), kMin);
    const std::vector<ItemType> kinds = {ItemType::Rope};
    const std::vector<int> counts = {1};
    // The list form subtracts without checking what is held. One less than the smallest int
    // doesn't fit, so the count stays where it is.
    inv().takeFunds(kinds, counts);
    EXPECT_EQ(inv().getItemCount(ItemType::Rope), kMin);
    // A negative requirement is met by holding nothing, so no text results.
    EXPECT_EQ(inv().formatNeedString(std::vector<ItemType>{ItemType::Nails}, std::vector<int>{kMin + 1}), "");
    // The shortfall is 2147483647 + 2147483648 = 4294967295, which an int can't hold, so the
    // difference has to be worked out in a wider type.
    EXPECT_EQ(inv().formatNeedString(std::vector<ItemType>{ItemType::Rope}, std::vector<int>{kMax}),
              "你需要 4294967295 绳索。");
}

TEST_F(InventoryTest, KindsKeepTheirPlaceUntilTheyRunOut) {
    inv().addItem(ItemType::Scrap, 1, true);
    inv().addItem(ItemType::Plank, 2, true);
    inv().addItem(ItemType::Rope, 1, true);
    // Taking the last scrap removes the first slot and the others move up. Scrap added again later
    // goes to the end, while topping up planks leaves them in place.
    inv().takeFunds(ItemType::Scrap, 1);
    inv().addItem(ItemType::Plank, 1, true);
    inv().addItem(ItemType::Scrap, 1, true);
    EXPECT_EQ(slotKinds(), (std::vector<ItemType>{ItemType::Plank, ItemType::Rope, ItemType::Scrap}));
}

TEST_F(InventoryTest, RequirementListsSkipNothingEntriesAndNameWhatIsMissing) {
    inv().addItem(ItemType::Plank, 1, true);
    // An entry of None is skipped whatever its count, so the 99 neither blocks the purchase nor
    // shows in the text. Missing are 4 - 1 = 3 planks and 2 ropes.
    const std::vector<ItemType> types{ItemType::Plank, ItemType::None, ItemType::Rope};
    const std::vector<int> cnts{4, 99, 2};
    EXPECT_FALSE(inv().canBuy(types, cnts));
    EXPECT_EQ(inv().formatNeedString(types, cnts), kNeedPlanksAndRopes);

    // The stock now equals the requirement exactly, 4 planks and 2 ropes, so taking the list below
    // leaves no slot behind.
    inv().addItem(ItemType::Plank, 3, true);
    inv().addItem(ItemType::Rope, 2, true);
    EXPECT_TRUE(inv().canBuy(types, cnts));
    EXPECT_EQ(inv().formatNeedString(types, cnts), "");
    EXPECT_TRUE(inv().hasItem(ItemType::None, 1000));
    EXPECT_TRUE(inv().hasItem(ItemType::Rope, 2));
    EXPECT_FALSE(inv().hasItem(ItemType::Rope, 3));

    inv().takeFunds(types, cnts);
    EXPECT_TRUE(inv().slots.empty());
}

TEST_F(InventoryTest, TakingAListWithoutCheckingCanLeaveANegativeSlot) {
    inv().addItem(ItemType::Scrap, 1, true);
    // Unlike the single-kind form, this one doesn't stop at zero: 1 - 3 leaves -2, and a slot goes
    // only at exactly zero. Callers have to ask canBuy first.
    inv().takeFunds(std::vector<ItemType>{ItemType::Scrap, ItemType::Nails}, std::vector<int>{3, 0});
    ASSERT_NE(inv().findSlot(ItemType::Scrap), nullptr);
    EXPECT_EQ(inv().getItemCount(ItemType::Scrap), -2);
    EXPECT_EQ(inv().findSlot(ItemType::Nails), nullptr);  // its count stayed 0
}

TEST_F(InventoryTest, EmptyingClearsEverySlotAndTellsTheScreens) {
    inv().addItem(ItemType::Plank, 3, true);
    inv().addItem(ItemType::Hook, 1, true);
    // Installed after the adds, the counter sees only the emptying, which raises one event for
    // both slots together.
    SlotEventCounter* events = SlotEventCounter::install(eng());
    inv().deleteAllItems();
    EXPECT_TRUE(inv().slots.empty());
    EXPECT_EQ(events->slotRegistered, 1);
    EXPECT_EQ(UIGamePlayMain::Singleton->InventoryText.text, "");
}

TEST_F(InventoryTest, PlanksAndManyKindsCompleteAchievements) {
    auto reported = [&] { return eng().gameServices->reported(); };
    // Fetches the reported list anew on each call, so every check sees the state after the latest
    // add.
    auto has = [&](const std::string& id) {
        auto r = reported();
        return std::find(r.begin(), r.end(), id) != r.end();
    };
    // 99 planks stop one short of the threshold, and the single plank below reaches it. The total
    // held counts, not the size of one add.
    inv().addItem(ItemType::Plank, 99, true);
    EXPECT_TRUE(has("zov.achievment.firstplank"));
    EXPECT_FALSE(has("zov.achievment.get100planks"));
    inv().addItem(ItemType::Plank, 1, true);
    EXPECT_TRUE(has("zov.achievment.get100planks"));

    // Together with the planks these make four kinds, one short of five. Nails then complete the
    // set.
    const ItemType more[] = {ItemType::Scrap, ItemType::Leaves, ItemType::Rope};
    for (ItemType t : more)
        inv().addItem(t, 1, true);
    EXPECT_FALSE(has("zov.achievment.5itemsinventory"));
    inv().addItem(ItemType::Nails, 1, true);
    EXPECT_TRUE(has("zov.achievment.5itemsinventory"));
    EXPECT_FALSE(has("zov.achievment.pickup20items"));
    // The values 5 to 24 are 20 kinds, of which Rope is already held. Up to 19 new ones join the
    // five, making 24 slots at most, enough for the threshold of 20.
    for (int k = 5; k <= 19 + 5; ++k)
        inv().addItem(static_cast<ItemType>(k), 1, true);
    EXPECT_GE(inv().slots.size(), 20u);
    EXPECT_TRUE(has("zov.achievment.pickup20items"));
}

TEST_F(InventoryTest, ScriptGivesAndDumpsInSlotOrder) {
    // The refused barrel leaves no entry and doesn't end the script, so the dump shows two kinds
    // in the order they were given.
    const std::string out = run("give Rope 2\ngive Plank 7\ngive Barrel 1\ndump -\n");
    auto j = Json::parse(out);
    ASSERT_TRUE(j);
    const Json& inv = j->at("inventory");
    ASSERT_EQ(inv.size(), 2u);
    EXPECT_EQ(inv[0].at("type").asString(), "Rope");
    EXPECT_EQ(inv[0].at("count").asInt(), 2);
    EXPECT_EQ(inv[1].at("type").asString(), "Plank");
    EXPECT_EQ(inv[1].at("count").asInt(), 7);

    std::string o, err;
    // A misspelt kind, by contrast, ends the run with status 2, and the error text repeats the
    // word.
    EXPECT_EQ(runStatus("give Planks 2\n", o, err), 2);
    EXPECT_NE(err.find("Planks"), std::string::npos);
}
