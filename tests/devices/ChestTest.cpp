// The chest: its limits of 8 stacks of 100, moving items in and out through the moving-items
// window, its refusals, its label and its saved contents.
#include "devices/Chest.h"
#include "devices/DeviceTestSupport.h"
#include "formats/map/MapData.h"
#include "screens/UIInventory.h"

namespace {

// Places a chest on a deck and turns its contents and the game's achievements into values that can
// be compared.
class ChestTest : public DeviceGameFixture {
protected:
    // Gives null when the chest could not be placed, so callers assert on the result first.
    Chest* placeChest(const std::string& map = "Chests") {
        GameObject* o = placeOnDeck(map, "Chest");
        return o ? o->getComponent<Chest>() : nullptr;
    }
    // Copies the slots in order, so one comparison covers kinds, counts, the split into stacks and
    // their sequence.
    static std::vector<std::pair<ItemType, int>> stacks(const Chest& c) {
        std::vector<std::pair<ItemType, int>> out;
        for (const InventorySlot& s : c.items)
            out.emplace_back(s.type, s.count);
        return out;
    }
    bool achieved(const std::string& name) {
        const Json a = dump().at("achievements");
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].asString() == name) return true;
        return false;
    }
};

using Stacks = std::vector<std::pair<ItemType, int>>;

// Goes through the window as a player would: tap the label, pick an item, set the amount, then
// move it. The amount applies to the item picked just before, so the order of the script lines
// matters.
TEST_F(ChestTest, APlayerStores150PlanksAndTakes120BackThroughTheWindow) {
    Chest* chest = placeChest();
    ASSERT_TRUE(chest);
    run("give Plank 150\nframes 2\n");
    // Counted after the give rather than taken as 150, so planks the player already had do not
    // upset the later checks.
    const int planks = count(ItemType::Plank);
    run("tap-label\n");
    UIInventory& ui = *UIInventory::Singleton;
    ASSERT_TRUE(ui.IsMovingItemsWindowOpened);

    run("tap-item left Plank\nmove-items amount 150\nmove-items to-chest\n");
    // 150 does not fit in one stack of 100, so it is split into 100 and 50.
    EXPECT_EQ(stacks(*chest), (Stacks{{ItemType::Plank, 100}, {ItemType::Plank, 50}}));
    EXPECT_EQ(notification(), "你移动了150 木板到箱子");
    EXPECT_EQ(count(ItemType::Plank), planks - 150);
    // Six of the eight slots are free, worth 600. Planks can also fill the 50 left in their second
    // stack, which makes 650; rope cannot, so it gets 600.
    EXPECT_EQ(chest->calculateAvailablePlaceFor(ItemType::Plank), 650);
    EXPECT_EQ(chest->calculateAvailablePlaceFor(ItemType::Rope), 600);
    EXPECT_TRUE(achieved("HideAnyItemInChest"));
    ASSERT_EQ(ui.MovingItemsRights.size(), 2u);

    // The newest stack is emptied first.
    run("tap-item right 0\nmove-items amount 120\nmove-items to-inventory\n");
    // 120 is taken as the whole newest stack of 50 and then 70 from the older one, which leaves
    // 30.
    EXPECT_EQ(stacks(*chest), (Stacks{{ItemType::Plank, 30}}));
    EXPECT_EQ(count(ItemType::Plank), planks - 30);
    // The window's right-hand list has to follow the chest: the emptied stack loses its entry and
    // the other shows its new count.
    EXPECT_EQ(ui.MovingItemsRights.size(), 1u);
    EXPECT_EQ(ui.MovingItemsRights[0]->CustomItemCount, 30);
    EXPECT_EQ(notification(), "你从箱子拿了 120个木板");
}

TEST_F(ChestTest, EveryRefusalLeavesChestAndInventoryAsTheyWere) {
    Chest* chest = placeChest();
    ASSERT_TRUE(chest);
    run("give Plank 30\ngive Rope 5\nframes 1\n");
    // Taken before 30 planks go into the chest, which is why the loop expects `planks - 30`.
    const int planks = count(ItemType::Plank);
    ASSERT_TRUE(chest->tryAddItem(ItemType::Plank, 30));
    const Stacks before = stacks(*chest);

    // Each row is one refused move: `add` selects putting in or taking out, and `text` is the
    // notice expected.
    struct Case {
        const char* what;
        bool add;
        ItemType type;
        int amount;
        std::string text;  // empty: refused without a word
    };
    const Case cases[] = {
        {"more than the inventory holds", true, ItemType::Rope, 6, "您的库存中没有足够的物品。"},
        {"a kind not in the inventory", true, ItemType::Nails, 1, "您的库存中没有足够的物品。"},
        {"more than the chest holds", false, ItemType::Plank, 31,
         "这个箱子里没有足够的物品。 \n有30个道具，\n你想拿31个。"},
        {"a kind not in the chest", false, ItemType::Rope, 1,
         "这个箱子里没有足够的物品。 \n有0个道具，\n你想拿1个。"},
        {"nothing at all", true, ItemType::None, 5, ""},
        {"a negative amount in", true, ItemType::Rope, -5, ""},
        {"a negative amount out", false, ItemType::Plank, -5, ""},
        {"zero out", false, ItemType::Plank, 0, ""},
    };
    for (const Case& c : cases) {
        // A marker notice is shown first. If it is still there after the call, the refusal was
        // silent; otherwise it must have been replaced by the expected text.
        UIGamePlayMain::API_ShowNotification("-");
        const bool moved = c.add ? chest->tryAddItem(c.type, c.amount) : chest->takeItem(c.type, c.amount);
        EXPECT_FALSE(moved) << c.what;
        EXPECT_EQ(notification(), c.text.empty() ? "-" : c.text) << c.what;
        // Contents and both inventory counts are checked after each row, so a move that was
        // refused but partly carried out would show up.
        EXPECT_EQ(stacks(*chest), before) << c.what;
        EXPECT_EQ(count(ItemType::Plank), planks - 30) << c.what;
        EXPECT_EQ(count(ItemType::Rope), 5) << c.what;
    }
}

TEST_F(ChestTest, AChestOfEightFullStacksRefusesAnyAmountOfAnotherKind) {
    Chest* chest = placeChest();
    ASSERT_TRUE(chest);
    // Eight different kinds at 100 each fill every slot to its limit, leaving neither a free slot
    // nor room in a stack.
    const ItemType kinds[] = {ItemType::Plank, ItemType::Leaves, ItemType::Scrap, ItemType::Rope,
                              ItemType::Nails, ItemType::Potato, ItemType::Seeds, ItemType::Torch};
    for (ItemType k : kinds) {
        run("give " + std::string(itemTypeName(k)) + " 100\n");
        ASSERT_TRUE(chest->tryAddItem(k, 100)) << itemTypeName(k);
    }
    EXPECT_EQ(chest->items.size(), 8u);
    run("give Hook 1\ngive Plank 1\n");
    // Hook would need a new slot, while Plank has a stack that is already full; both must be
    // refused with the same notice.
    for (ItemType k : {ItemType::Hook, ItemType::Plank}) {
        EXPECT_FALSE(chest->tryAddItem(k, 1));
        EXPECT_EQ(notification(), "箱子里没有足够的空闲槽位。 \n你应该再建一个。");
        EXPECT_EQ(chest->calculateAvailablePlaceFor(k), 0);
    }
    // Room in a stack of its own kind is used before a new stack is opened.
    ASSERT_TRUE(chest->takeItem(ItemType::Leaves, 40));
    run("give Leaves 40\n");
    EXPECT_TRUE(chest->tryAddItem(ItemType::Leaves, 40));
    // Leaves were stored second, so they are at index 1. Taking 40 left 60 there, and the 40 put
    // back bring it to 100 without opening a ninth stack.
    EXPECT_EQ(chest->items[1].count, 100);
    EXPECT_EQ(chest->items.size(), 8u);
}

TEST_F(ChestTest, TheContentsAreSavedWithTheMapAndNothingEmptyIsReadBack) {
    Chest* chest = placeChest("ChestSave");
    ASSERT_TRUE(chest);
    run("give Plank 150\ngive Rope 3\n");
    ASSERT_TRUE(chest->tryAddItem(ItemType::Plank, 150));
    ASSERT_TRUE(chest->tryAddItem(ItemType::Rope, 3));
    std::vector<MapStack> saved;
    chest->writeTo(saved);
    EXPECT_EQ(saved,
              (std::vector<MapStack>{{ItemType::Plank, 100}, {ItemType::Plank, 50}, {ItemType::Rope, 3}}));
    // Opening the menu saves the map, and that save is what load-map reads after the restart.
    run("pause\nresume\n");

    startGame();
    run("load-map ChestSave\nframes 2\n");
    ASSERT_EQ(PlayerSystem::Singleton->createdObjects.size(), 1u);
    // The chest is looked up again because the game has been started afresh; the checks from here
    // on use `loaded`.
    Chest* loaded = PlayerSystem::Singleton->createdObjects[0]->getComponent<Chest>();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(stacks(*loaded), (Stacks{{ItemType::Plank, 100}, {ItemType::Plank, 50}, {ItemType::Rope, 3}}));
    ASSERT_TRUE(loaded->but);

    // Emptied first, so that what is compared next comes from readFrom alone.
    loaded->items.clear();
    // The entry of kind None and the one with a count of zero are dropped, and the other two keep
    // their order.
    loaded->readFrom({{ItemType::Nails, 4}, {ItemType::None, 9}, {ItemType::Rope, 0}, {ItemType::Plank, 2}});
    EXPECT_EQ(stacks(*loaded), (Stacks{{ItemType::Nails, 4}, {ItemType::Plank, 2}}));
    EXPECT_TRUE(eng().log.contains("箱子：：读取自：有人试图实例化ItemType.None"));

    // Kinds and counts are parallel arrays with a length of 3. The middle pair has no kind and is
    // skipped with its count of 3, while 7 and 9 stay with rope and planks. The stacks read before
    // are replaced, not added to.
    loaded->setChestState({static_cast<uint8_t>(ItemType::Rope), 0, static_cast<uint8_t>(ItemType::Plank)},
                          {7, 3, 9}, 3);
    EXPECT_EQ(stacks(*loaded), (Stacks{{ItemType::Rope, 7}, {ItemType::Plank, 9}}));
    EXPECT_TRUE(eng().log.contains("SetChestState: someone tried to instance the ItemType.None"));
}

}  // namespace
