// The moving-items window between the inventory and a chest: selection, amounts, and moving.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/Chest.h"
#include "items/InventorySystem.h"
#include "screens/UIGamePlayMain.h"
#include "screens/UIInventory.h"
#include "support/GameFixture.h"

namespace {

// A store that moves whatever it is asked to, and remembers the requests.
class RecordingStore : public IChestStore {
public:
    // Shown in this order on the window's right side.
    std::vector<InventorySlot> items;
    // One entry per request, such as "add Plank 120". It is written before the accept check, so
    // refused requests are listed too.
    std::vector<std::string> calls;
    // When false, both requests are refused before either side has changed.
    bool accept = true;
    const std::vector<InventorySlot>& getItems() const override { return items; }
    // The store itself takes the items out of the player's inventory; the window only asks. Each
    // accepted call appends a new stack, with no merging and no size limit.
    bool tryAddItem(ItemType t, int n) override {
        calls.push_back("add " + std::string(itemTypeName(t)) + " " + std::to_string(n));
        if (!accept) return false;
        InventorySystem::Singleton->takeFunds(t, n);
        items.push_back({t, n});
        return true;
    }
    // Takes from the first stack of the kind and removes that stack once it is used up. The
    // inventory receives the full n whatever the stack held, so a test must not ask for more than
    // is there.
    bool takeItem(ItemType t, int n) override {
        calls.push_back("take " + std::string(itemTypeName(t)) + " " + std::to_string(n));
        if (!accept) return false;
        for (auto it = items.begin(); it != items.end(); ++it)
            if (it->type == t) {
                it->count -= n;
                if (it->count <= 0) items.erase(it);
                // The loop must end here, because erase has made the iterator invalid.
                break;
            }
        InventorySystem::Singleton->addItem(t, n, true);
        return true;
    }
};

// Starts each test in a fresh chest map with 150 planks added to the player's inventory and a
// store holding 3 ropes and 7 scrap. The window is given a plain pointer to the store, which the
// fixture owns.
class MoveItemsTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        frames(2);
        run("new-map chest\nframes 2\n");
        InventorySystem::Singleton->addItem(ItemType::Plank, 150, true);
        store.items = {{ItemType::Rope, 3}, {ItemType::Scrap, 7}};
    }
    UIInventory& ui() { return *UIInventory::Singleton; }
    std::string notification() {
        const UIGamePlayMain& g = *UIGamePlayMain::Singleton;
        return g.IsNotificationShown() ? g.NotificationText.text : "";
    }
    // Returns the first widget of the kind, or null if there is none. The list keeps ownership, so
    // the pointer is good only while the widget stays in the list.
    ItemInfoBox* find(UIInventory::Widgets& side, ItemType t) {
        for (auto& w : side)
            if (w->HoldingItemType == t) return w.get();
        return nullptr;
    }
    // Turns a side into texts such as "Rope 3", in widget order, so one comparison covers kinds,
    // counts and order.
    std::vector<std::string> side(const UIInventory::Widgets& list) {
        std::vector<std::string> out;
        for (const auto& w : list)
            out.push_back(std::string(itemTypeName(w->HoldingItemType)) + " " + w->Num.text);
        return out;
    }
    RecordingStore store;
};

TEST_F(MoveItemsTest, OpeningShowsBothSidesDimmedAndHidesTheQuickBar) {
    // Opened first so that the check below shows the moving window closing it.
    ui().ShowInventory();
    ui().OpenMovingItemsWindowEx(&store);
    EXPECT_TRUE(ui().IsMovingItemsWindowOpened);
    EXPECT_TRUE(ui().MovingItemsWindow.active);
    EXPECT_FALSE(ui().IsInventoryOpened);
    EXPECT_FALSE(ui().WindowQuickInventory.active);
    EXPECT_FALSE(UIGamePlayMain::Singleton->hud.Hud.active);
    EXPECT_FALSE(ui().IsAnyImportantWindowOpen()) << "the chest's window lets the player keep moving";
    EXPECT_EQ(side(ui().MovingItemsRights), (std::vector<std::string>{"Rope 3", "Scrap 7"}));
    EXPECT_EQ(side(ui().MovingItemsLefts), (std::vector<std::string>{"Hook 1", "Plank 150"}));
    for (const auto* list : {&ui().MovingItemsLefts, &ui().MovingItemsRights})
        for (const auto& w : *list) {
            EXPECT_FLOAT_EQ(w->groupAlpha, 0.6f);
            EXPECT_FLOAT_EQ(w->scale, 0.8f);
            EXPECT_FALSE(w->dragEnabled);
        }
    // Opening again changes nothing, not even the amount.
    ui().MovingItems_IncreseAmount();
    ui().OpenMovingItemsWindowEx(&store);
    // The single increase took the amount from 1 to 2; setting the window up afresh would have
    // lost it.
    EXPECT_EQ(ui().MovingItems_ItemAmount, 2);
    // Closing through the close button brings the quick bar back.
    ui().Clicked_CloseInvWindows();
    EXPECT_FALSE(ui().IsMovingItemsWindowOpened);
    EXPECT_TRUE(ui().WindowQuickInventory.active);
    EXPECT_TRUE(ui().MovingItemsLefts.empty());
}

TEST_F(MoveItemsTest, MovingNeedsAWidgetOfTheRightSide) {
    ui().OpenMovingItemsWindowEx(&store);
    ui().MovingItems_Clicked_MoveToRight();
    EXPECT_EQ(notification(), "选择任意道具！");
    // Hidden each time because the same text is expected again; otherwise the old notification
    // would satisfy the next check.
    UIGamePlayMain::Singleton->HideNotification();
    find(ui().MovingItemsRights, ItemType::Rope)->OnClicked();
    EXPECT_FLOAT_EQ(find(ui().MovingItemsRights, ItemType::Rope)->groupAlpha, 1.f);
    EXPECT_FLOAT_EQ(find(ui().MovingItemsRights, ItemType::Scrap)->groupAlpha, 0.6f);
    // The selected rope is already on the right, so it cannot be moved there. The plank below is
    // the mirror case.
    ui().MovingItems_Clicked_MoveToRight();
    EXPECT_EQ(notification(), "选择任意道具！");
    UIGamePlayMain::Singleton->HideNotification();
    find(ui().MovingItemsLefts, ItemType::Plank)->OnClicked();
    ui().MovingItems_Clicked_MoveToLeft();
    EXPECT_EQ(notification(), "选择任意道具！");
    // The window turned all three clicks down itself, without asking the store.
    EXPECT_TRUE(store.calls.empty());
}

TEST_F(MoveItemsTest, ASuccessfulMoveClearsTheSelectionAndShowsTheNewCounts) {
    ui().OpenMovingItemsWindowEx(&store);
    find(ui().MovingItemsLefts, ItemType::Plank)->OnClicked();
    // 120 of the 150 planks go, which leaves 30 on the left.
    ui().MovingItems_OnItemAmountChangedFromUI("120");
    ui().MovingItems_Clicked_MoveToRight();
    EXPECT_EQ(store.calls, (std::vector<std::string>{"add Plank 120"}));
    EXPECT_EQ(ui().MovingItemsSelected, nullptr);
    EXPECT_EQ(side(ui().MovingItemsLefts), (std::vector<std::string>{"Hook 1", "Plank 30"}));
    EXPECT_EQ(side(ui().MovingItemsRights), (std::vector<std::string>{"Rope 3", "Scrap 7", "Plank 120"}));

    find(ui().MovingItemsRights, ItemType::Scrap)->OnClicked();
    // Seven is the whole stack, so scrap disappears from the right and joins the end of the left.
    ui().MovingItems_OnItemAmountChangedFromUI("7");
    ui().MovingItems_Clicked_MoveToLeft();
    EXPECT_EQ(side(ui().MovingItemsRights), (std::vector<std::string>{"Rope 3", "Plank 120"}));
    EXPECT_EQ(side(ui().MovingItemsLefts), (std::vector<std::string>{"Hook 1", "Plank 30", "Scrap 7"}));

    // A refusal (the chest's own text) leaves the window as it was, selection included.
    store.accept = false;
    // Kept from before the refused move, so the last check asks for this very widget and not just
    // for some rope.
    ItemInfoBox* rope = find(ui().MovingItemsRights, ItemType::Rope);
    rope->OnClicked();
    ui().MovingItems_Clicked_MoveToLeft();
    EXPECT_EQ(ui().MovingItemsSelected, rope);
}

TEST_F(MoveItemsTest, TheAmountStaysWithinOneAndAMillion) {
    ui().OpenMovingItemsWindowEx(&store);
    struct Case {
        const char* typed;
        int amount;
    };
    // The rows run in order and share the amount: "letters" is not a number and keeps the 1000000
    // of the row before.
    const Case cases[] = {{"0", 1}, {"-5", 1}, {"2000000", 1000000}, {"letters", 1000000}, {"25", 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ui().MovingItems_OnItemAmountChangedFromUI(c.typed);
        EXPECT_EQ(ui().MovingItems_ItemAmount, c.amount);
        // This differs from the shop, where a typed "0" becomes "1" in the field. Here only the
        // amount is corrected.
        EXPECT_EQ(ui().MovingItems_AmountInput.text, c.typed) << "the field keeps what was typed";
    }
    ui().MovingItems_OnItemAmountChangedFromUI("1");
    ui().MovingItems_DecreseAmount();
    EXPECT_EQ(ui().MovingItems_ItemAmount, 1);
    EXPECT_EQ(ui().MovingItems_AmountInput.text, "1");
    // Unlike typing, the buttons write the amount back into the field.
    ui().MovingItems_IncreseAmount();
    EXPECT_EQ(ui().MovingItems_AmountInput.text, "2");
}

TEST_F(MoveItemsTest, NotInPlayTheWindowStaysShut) {
    run("pause\n");
    // The store is a valid one, so the pause is what keeps the window shut.
    ui().OpenMovingItemsWindowEx(&store);
    EXPECT_FALSE(ui().IsMovingItemsWindowOpened);
    EXPECT_FALSE(ui().MovingItemsWindow.active);
}

TEST_F(MoveItemsTest, AChestHoldsEightStacksOfAHundredAndTheWindowShowsItsRefusals) {
    Chest* chest = eng().scene.createObject("TestChest")->addComponent<Chest>();
    frames(1);
    ui().OpenMovingItemsWindowEx(chest);
    ASSERT_TRUE(ui().IsMovingItemsWindowOpened);
    // Selects a widget, types the amount and presses the button for the direction. The side passed
    // in must match toChest, or the window refuses the move. A missing widget ends only this
    // lambda, not the test.
    auto move = [&](UIInventory::Widgets& side, ItemType t, const std::string& amount, bool toChest) {
        ItemInfoBox* w = find(side, t);
        ASSERT_NE(w, nullptr) << itemTypeName(t);
        w->OnClicked();
        ui().MovingItems_OnItemAmountChangedFromUI(amount);
        toChest ? ui().MovingItems_Clicked_MoveToRight() : ui().MovingItems_Clicked_MoveToLeft();
    };
    // 150 planks do not fit in one stack of 100, so they take two.
    move(ui().MovingItemsLefts, ItemType::Plank, "150", true);
    EXPECT_EQ(side(ui().MovingItemsRights), (std::vector<std::string>{"Plank 100", "Plank 50"}));
    EXPECT_EQ(notification(), "你移动了150 木板到箱子");
    // 120 is more than either stack holds, so the request draws on both: 150 - 120 = 30, left as
    // one stack.
    move(ui().MovingItemsRights, ItemType::Plank, "120", false);
    EXPECT_EQ(side(ui().MovingItemsRights), (std::vector<std::string>{"Plank 30"}));
    EXPECT_EQ(side(ui().MovingItemsLefts), (std::vector<std::string>{"Hook 1", "Plank 120"}));
    move(ui().MovingItemsRights, ItemType::Plank, "50", false);
    EXPECT_EQ(notification(), "这个箱子里没有足够的物品。 \n有30个道具，\n你想拿50个。");
    // The player has 120 planks at this point, so 500 is refused.
    move(ui().MovingItemsLefts, ItemType::Plank, "500", true);
    EXPECT_EQ(notification(), "您的库存中没有足够的物品。");
    EXPECT_NE(ui().MovingItemsSelected, nullptr) << "a refusal keeps the selection";

    // Fill the seven free stacks with other kinds: then even one more plank has no room.
    const ItemType kinds[] = {ItemType::Rope,  ItemType::Scrap,  ItemType::Leaves, ItemType::Nails,
                              ItemType::Seeds, ItemType::Potato, ItemType::Hook};
    for (ItemType t : kinds)
        InventorySystem::Singleton->addItem(t, 100, true);
    // The items went straight into the inventory, so the left side is drawn again before their
    // widgets are looked up.
    ui().MovingItems_FetchAndRenderLeft();
    for (ItemType t : kinds)
        move(ui().MovingItemsLefts, t, "100", true);
    // One stack of 30 planks and seven full stacks of other kinds.
    ASSERT_EQ(ui().MovingItemsRights.size(), 8u);
    // The plank stack holds 30 and has room for 70. A request for 71 is refused as a whole, with
    // nothing moved, while 70 fills the stack to exactly 100.
    move(ui().MovingItemsLefts, ItemType::Plank, "71", true);
    EXPECT_EQ(notification(), "箱子里没有足够的空闲槽位。 \n你应该再建一个。");
    move(ui().MovingItemsLefts, ItemType::Plank, "70", true);
    EXPECT_EQ(side(ui().MovingItemsRights).front(), "Plank 100");

    // A chest that is destroyed while its window is open takes its window with it.
    Destroy(chest->gameObject());
    frames(2);
    EXPECT_FALSE(ui().IsMovingItemsWindowOpened);
    // The widgets must go too, as the chest they were drawn from no longer exists.
    EXPECT_TRUE(ui().MovingItemsRights.empty());
    EXPECT_TRUE(ui().WindowQuickInventory.active);
}

}  // namespace
