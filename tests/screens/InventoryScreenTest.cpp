// The quick bar, the inventory pages, crafting and the build-requirements panel, in the whole game.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "building/BuildSystem.h"
#include "content/ControlsContent.h"
#include "core/CreateMonoGO.h"
#include "items/CraftSystem.h"
#include "items/InventorySystem.h"
#include "player/KeyboardController.h"
#include "player/PlayerSystem.h"
#include "screens/UIGamePlayMain.h"
#include "screens/UIInventory.h"
#include "support/GameFixture.h"

namespace {

// Exercises the quick bar, inventory pages, item dragging, crafting window and build panel against
// the running game. The tests open a map, change InventorySystem or the widgets, then read the
// texts, colours and flags that follow. Input comes two ways: direct calls to the widgets' pointer
// handlers, and script commands passed to run. Some results appear at once and others after a
// refresh, so a test steps frames before checking those. Quick bar slots need rectangles from
// layOutQuickBar before a drop can land on one, and inventory widgets can be looked up only while
// their window is open.
bool sameColour(const Vec4& a, const Vec4& b) {
    // Opacity (w) is left out on purpose: an empty slot is white at half opacity and must still
    // match kWhite. Tests that care about opacity check w by itself.
    return std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f && std::abs(a.z - b.z) < 1e-4f;
}

class InventoryScreensTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        frames(2);
    }
    UIInventory& ui() { return *UIInventory::Singleton; }
    UIGamePlayMain& game() { return *UIGamePlayMain::Singleton; }
    InventorySystem& inv() { return *InventorySystem::Singleton; }
    ItemType active() { return PlayerSystem::Singleton->getActiveItem(); }
    // A hidden notice reads as an empty string, so text left over from an earlier notice cannot
    // satisfy a check.
    std::string notification() { return game().IsNotificationShown() ? game().NotificationText.text : ""; }
    // Returns void because ASSERT_TRUE can be used only in a function that does. With a map
    // running the flag is true, whatever its name suggests.
    void newMap() {
        run("new-map screens\nframes 2\n");
        ASSERT_TRUE(game().menus.IsGameMenuMode);
    }
    // Gives n kinds (planks first) so that the inventory has exactly n slots.
    void fillSlots(int n) {
        inv().deleteAllItems();
        // Skipping Barrel moves k on but not made, so n kinds are still added. The loop counts
        // kinds given, not enum values passed.
        for (int k = 1, made = 0; made < n; ++k) {
            const auto t = static_cast<ItemType>(k);
            if (t == ItemType::Barrel) continue;
            // Kind k is added k times, so the stacks differ in size as well as in kind.
            inv().addItem(t, k, true);
            ++made;
        }
    }
    ItemInfoBox& quick(size_t i) { return *ui().QuickInventoryItems.at(i); }
    // Lays the quick bar out as the view would, so that drops can find their slot.
    void layOutQuickBar() {
        for (size_t i = 0; i < ui().QuickInventoryItems.size(); ++i) {
            const float x = 100.f * static_cast<float>(i);
            // Slots are 90 wide at a pitch of 100, which leaves a gap of 10 between neighbours.
            // Slot 2 covers x 200 to 290 and y 500 to 590.
            quick(i).rect = {{x, 500.f}, {x + 90.f, 590.f}};
        }
    }
    // The middle of the slot, well clear of the gaps: for slot 2 this is (245, 545). It is
    // meaningful only after layOutQuickBar.
    Vec2 overSlot(size_t i) { return (quick(i).rect.min + quick(i).rect.max) * 0.5f; }
    // Searches the page now shown, not the whole inventory, and gives null when the kind is not on
    // it. Closing the window empties the list, so look a widget up again after reopening rather
    // than keeping the pointer.
    ItemInfoBox* invWidget(ItemType t) {
        for (auto& w : ui().InventoryItems)
            if (w->HoldingItemType == t) return w.get();
        return nullptr;
    }
    // Sends one complete drag in the order the window's pointer would: press, begin, move,
    // release, end. The drop is decided by the position given to OnEndDrag, which comes after the
    // release.
    void drag(ItemInfoBox& src, const Vec2& to) {
        src.OnPointerDown();
        src.OnBeginDrag({300.f, 200.f});
        src.OnDrag(to);
        src.OnPointerUp();
        src.OnEndDrag(to);
    }
    // The hands slot holds no item, so index 0 reads None just as an empty slot does.
    std::vector<ItemType> quickBarKinds() {
        std::vector<ItemType> out;
        for (auto& w : ui().QuickInventoryItems)
            out.push_back(w->HoldingItemType);
        return out;
    }
};

TEST_F(InventoryScreensTest, PagesHoldTwelveSlotsAndTheLabelCountsFromOne) {
    newMap();
    ui().ShowInventory();
    ASSERT_TRUE(ui().IsInventoryOpened);
    // requested is a page index from 0, while label shows the page from 1; back and next are
    // whether those buttons can be pressed.
    struct Case {
        int slots;
        int requested;
        std::string label;
        size_t widgets;
        bool back, next;
    };
    // Pages are the slots divided by twelve, rounded up. Thirteen slots make two pages, so a
    // request for index 7 ends at index 1, reads 2/2 and shows the one slot left over. Thirty
    // slots make three, and index 1 is a full middle page with both buttons live.
    const Case cases[] = {
        {0, 0, "1/0", 0, false, true},  // an empty inventory still reads as page 1
        {0, 1, "1/0", 0, false, true},  // and its next button shows the same empty page
        {12, 0, "1/1", 12, false, false}, {13, 0, "1/2", 12, false, true}, {13, 1, "2/2", 1, true, false},
        {13, 7, "2/2", 1, true, false},  // beyond the last page: the last page
        {30, 1, "2/3", 12, true, true},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since the rows share the same checks.
        SCOPED_TRACE(std::to_string(c.slots) + " slots, page " + std::to_string(c.requested));
        fillSlots(c.slots);
        // The window stays open while the inventory is refilled, so this call is what brings the
        // label, widgets and buttons up to date for the row.
        ui().SetInventoryPage(c.requested);
        EXPECT_EQ(ui().PageNum.text, c.label);
        EXPECT_EQ(ui().InventoryItems.size(), c.widgets);
        EXPECT_EQ(ui().BackPage.interactable, c.back);
        EXPECT_EQ(ui().NextPage.interactable, c.next);
    }
    // The second page starts at the thirteenth slot, in slot order.
    fillSlots(13);
    ui().SetInventoryPage(1);
    // Index 1 times twelve slots gives slot index 12, the first one that did not fit on page one.
    EXPECT_EQ(ui().InventoryItems.at(0)->HoldingItemType, inv().slots.at(12).type);
    // A negative request is ignored; back from the first page does nothing.
    ui().SetInventoryPage(-1);
    EXPECT_EQ(ui().page, 1);
    // Two calls from index 1: the first reaches 0 and the second has to stay there.
    ui().BackInventoryPage();
    ui().BackInventoryPage();
    EXPECT_EQ(ui().page, 0);
    EXPECT_EQ(ui().PageNum.text, "1/2");
}

TEST_F(InventoryScreensTest, WidgetsShowNamesCountsAndRequirementColours) {
    newMap();
    // The quick bar: the hands slot and five empty slots at half opacity.
    ASSERT_EQ(ui().QuickInventoryItems.size(), 6u);
    EXPECT_EQ(quick(0).Name.text, "手");
    EXPECT_EQ(quick(0).icon, "hand");
    EXPECT_TRUE(quick(0).areQuickInvHands);
    for (size_t i = 1; i < 6; ++i) {
        EXPECT_EQ(quick(i).Name.text, "物品槽");
        EXPECT_EQ(quick(i).icon, "free_slot");
        EXPECT_FLOAT_EQ(quick(i).BgImg.color.w, 0.5f);
        EXPECT_FALSE(quick(i).areQuickInvHands);
    }
    inv().addItem(ItemType::Plank, 7, true);
    ui().ShowInventory();
    // Looked up after ShowInventory, as the widgets exist while the window is open.
    ItemInfoBox* plank = invWidget(ItemType::Plank);
    ASSERT_NE(plank, nullptr);
    EXPECT_EQ(plank->Name.text, "木板");
    EXPECT_EQ(plank->Num.text, "7");
    EXPECT_FALSE(plank->Desc.empty());

    // A requirement shows have/need, red while short and green once met.
    ItemInfoBox need(ItemInfoBoxType::CraftInfo, ItemType::Plank);
    // The needed count goes in before UpdateData, which builds both the have/need text and the
    // colour from it.
    need.NeededCountForCraft = 8;
    need.UpdateData();
    EXPECT_EQ(need.Num.text, "7/8");
    EXPECT_TRUE(sameColour(need.BgImg.color, ItemInfoBox::kRed));
    inv().addItem(ItemType::Plank, 1, true);
    // UpdateCount alone must refresh the text and the colour. Seven planks plus one makes 8/8, so
    // having exactly the needed number already counts as met.
    need.UpdateCount();
    EXPECT_EQ(need.Num.text, "8/8");
    EXPECT_TRUE(sameColour(need.BgImg.color, ItemInfoBox::kGreen));
    // A kind the player does not hold counts as zero instead of leaving the text blank.
    ItemInfoBox none(ItemInfoBoxType::CraftInfo, ItemType::Nails);
    none.NeededCountForCraft = 2;
    none.UpdateData();
    EXPECT_EQ(none.Num.text, "0/2");

    // Shop and recipe widgets show no count; a kind without a display name shows its readable name.
    ItemInfoBox shop(ItemInfoBoxType::BuyableItem, ItemType::FloatingWoodenBox);
    shop.UpdateData();
    EXPECT_EQ(shop.Num.text, "");
    EXPECT_EQ(shop.Name.text, "Floating Wooden Box");
    ItemInfoBox right(ItemInfoBoxType::MovingItemsRightSide, ItemType::Plank);
    // The custom count wins over the stock: the inventory holds 8 planks here, yet the widget
    // shows 42.
    right.CustomItemCount = 42;
    right.UpdateData();
    EXPECT_EQ(right.Num.text, "42");
}

TEST_F(InventoryScreensTest, DraggingFillsTheQuickBarOnceAndNeverTheHandsSlot) {
    newMap();
    inv().addItem(ItemType::Plank, 5, true);
    inv().addItem(ItemType::Rope, 2, true);
    ui().ShowInventory();
    layOutQuickBar();
    // auto makes a copy, not a reference, so this keeps the slots as they were before the drags
    // for the comparison at the end.
    const auto before = inv().slots;

    drag(*invWidget(ItemType::Plank), overSlot(2));
    EXPECT_EQ(quick(2).HoldingItemType, ItemType::Plank);
    EXPECT_EQ(quick(2).Name.text, "木板");
    EXPECT_EQ(quick(2).Num.text, "5");

    // A second drag of the same item: every slot but the hands is red, and the drop does nothing.
    ItemInfoBox& plank = *invWidget(ItemType::Plank);
    // Begun by hand instead of through drag(), so that the state in the middle of the drag can be
    // checked before the drop.
    plank.OnBeginDrag({300.f, 200.f});
    EXPECT_TRUE(ItemInfoBox::IsDraggingAnyItem);
    EXPECT_NE(ui().DraggingInvItem, nullptr);
    // The copy that follows the pointer is half transparent and takes no pointer hits, and the
    // widget it came from is dimmed too.
    EXPECT_FLOAT_EQ(ui().DraggingInvItem->groupAlpha, 0.5f);
    EXPECT_FALSE(ui().DraggingInvItem->raycastTarget);
    EXPECT_FLOAT_EQ(plank.BgImg.color.w, 0.5f);
    EXPECT_TRUE(sameColour(quick(0).BgImg.color, ItemInfoBox::kWhite));
    for (size_t i = 1; i < 6; ++i)
        EXPECT_TRUE(sameColour(quick(i).BgImg.color, ItemInfoBox::kRed)) << i;
    // Hovering a slot mid-drag dims it; leaving restores it.
    quick(4).OnPointerOver();
    EXPECT_FLOAT_EQ(quick(4).BgImg.color.w, 0.5f);
    quick(4).OnPointerOverLeft();
    EXPECT_FLOAT_EQ(quick(4).BgImg.color.w, 1.f);
    plank.OnEndDrag(overSlot(4));
    // The whole bar is compared, so a plank that landed in slot 4 or vanished from slot 2 would
    // both show.
    EXPECT_EQ(quickBarKinds(), (std::vector<ItemType>{ItemType::None, ItemType::None, ItemType::Plank,
                                                      ItemType::None, ItemType::None, ItemType::None}));
    // The drag is over: no copy, slots back to white (empty ones at half opacity).
    EXPECT_FALSE(ItemInfoBox::IsDraggingAnyItem);
    EXPECT_EQ(ui().DraggingInvItem, nullptr);
    EXPECT_FLOAT_EQ(plank.BgImg.color.w, 1.f);
    EXPECT_FLOAT_EQ(quick(4).BgImg.color.w, 0.5f);

    // A new item is coloured green while dragged; dropped on the hands slot it changes nothing.
    ItemInfoBox& rope = *invWidget(ItemType::Rope);
    rope.OnBeginDrag({300.f, 200.f});
    // Rope is not on the bar yet, so slots are offered in green, where planks, already in slot 2,
    // turned them red.
    EXPECT_TRUE(sameColour(quick(3).BgImg.color, ItemInfoBox::kGreen));
    rope.OnEndDrag(overSlot(0));
    EXPECT_EQ(quick(0).HoldingItemType, ItemType::None);
    EXPECT_TRUE(quick(0).areQuickInvHands);
    // Dropped on a filled slot it replaces that slot's item; outside the bar it does nothing.
    drag(*invWidget(ItemType::Rope), {2000.f, 2000.f});
    EXPECT_FALSE(ui().IsItemOfTypeInQuickInv(ItemType::Rope));
    drag(*invWidget(ItemType::Rope), overSlot(2));
    EXPECT_EQ(quick(2).HoldingItemType, ItemType::Rope);
    // Planks lose their place on the bar but stay in the inventory: a slot names a kind and does
    // not hold the stack.
    EXPECT_FALSE(ui().IsItemOfTypeInQuickInv(ItemType::Plank));

    // The inventory itself never changes by dragging.
    ASSERT_EQ(inv().slots.size(), before.size());
    // The size is asserted first, so indexing both lists with the same i stays in range.
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(inv().slots[i].count, before[i].count);
    // Only inventory widgets can be dragged.
    quick(2).OnBeginDrag({0.f, 0.f});
    EXPECT_FALSE(ItemInfoBox::IsDraggingAnyItem);
    EXPECT_EQ(ui().DraggingInvItem, nullptr);
}

TEST_F(InventoryScreensTest, ClosingTheWindowMidDragEndsTheDrag) {
    newMap();
    inv().addItem(ItemType::Plank, 5, true);
    ui().ShowInventory();
    layOutQuickBar();
    // No OnEndDrag follows, so closing the window is the only thing that can finish this drag.
    invWidget(ItemType::Plank)->OnBeginDrag({1.f, 1.f});
    invWidget(ItemType::Plank)->OnDrag({2.f, 2.f});
    ASSERT_TRUE(ItemInfoBox::IsDraggingAnyItem);
    ui().HideInventory();
    // The flag is shared by the whole class and not kept per widget, so it would stay set after
    // this widget is gone unless closing clears it.
    EXPECT_FALSE(ItemInfoBox::IsDraggingAnyItem);
    EXPECT_EQ(ui().DraggingInvItem, nullptr);
    // Slots are at full opacity during a drag; an empty one back at one half shows that the bar
    // was recoloured as well.
    EXPECT_FLOAT_EQ(quick(1).BgImg.color.w, 0.5f);
}

TEST_F(InventoryScreensTest, TapsPickTheItemInHandAndLightIt) {
    newMap();
    inv().addItem(ItemType::Plank, 5, true);
    ui().ShowInventory();
    layOutQuickBar();
    // Filling the slot needs the inventory open, but picking from the bar does not, so the window
    // is closed before the taps.
    drag(*invWidget(ItemType::Plank), overSlot(1));
    ui().HideInventory();

    quick(1).OnClicked();
    EXPECT_EQ(active(), ItemType::Plank);
    EXPECT_TRUE(sameColour(quick(1).BgImg.color, ItemInfoBox::kHighlight));
    EXPECT_FLOAT_EQ(quick(1).BgImg.color.w, 1.f);
    EXPECT_TRUE(sameColour(quick(0).BgImg.color, ItemInfoBox::kWhite));

    // The hands slot puts the hands away and is lit itself.
    quick(0).OnClicked();
    EXPECT_EQ(active(), ItemType::None);
    EXPECT_TRUE(sameColour(quick(0).BgImg.color, ItemInfoBox::kHighlight));
    EXPECT_TRUE(sameColour(quick(1).BgImg.color, ItemInfoBox::kWhite));
    EXPECT_FLOAT_EQ(quick(3).BgImg.color.w, 0.5f) << "an empty slot stays at half opacity";

    // Tapping an empty slot explains itself with a notice.
    quick(3).OnClicked();
    EXPECT_EQ(notification(), "此物品槽为空。\n将库存中的任意物品拖到此处！");

    // In the inventory window: the tapped item is held, lit, and described.
    ui().ShowInventory();
    // The hook comes with the new map; this test adds only planks.
    invWidget(ItemType::Hook)->OnClicked();
    EXPECT_EQ(active(), ItemType::Hook);
    EXPECT_TRUE(sameColour(invWidget(ItemType::Hook)->BgImg.color, ItemInfoBox::kHighlight));
    EXPECT_TRUE(sameColour(invWidget(ItemType::Plank)->BgImg.color, ItemInfoBox::kWhite));
    EXPECT_TRUE(ui().InventorySelectedItemWindow.active);
    EXPECT_EQ(ui().InventorySelectedItemName.text, "钩");
    EXPECT_EQ(ui().InventorySelectedItemDesc.text, invWidget(ItemType::Hook)->Desc);
    // The number keys pick the quick bar's slots (scancode 31 is the key 2).
    run("key-down 31\nframes 1\nkey-up 31\nframes 1\n");
    EXPECT_EQ(active(), ItemType::Plank);
    ItemType k = ItemType::None;
    // quickBarItem counts from 1 like the number keys, so 2 means slot index 1, where the planks
    // are. With six slots, 7 is out of range and gives false.
    EXPECT_TRUE(ui().quickBarItem(2, k));
    EXPECT_EQ(k, ItemType::Plank);
    EXPECT_FALSE(ui().quickBarItem(7, k));
}

TEST_F(InventoryScreensTest, OneQuickBarSlotIsLitTheOneInHandAlsoWhileTheInventoryIsOpen) {
    newMap();
    inv().addItem(ItemType::Plank, 5, true);
    ui().ShowInventory();
    layOutQuickBar();
    drag(*invWidget(ItemType::Plank), overSlot(1));
    // Returns the indices of the highlighted slots, so comparing with a one-element list proves
    // both which slot is lit and that no other is.
    auto lit = [&] {
        std::vector<int> on;
        for (int i = 0; i < static_cast<int>(ui().QuickInventoryItems.size()); ++i)
            if (sameColour(quick(i).BgImg.color, ItemInfoBox::kHighlight)) on.push_back(i);
        return on;
    };
    // Keys 2 and 1 (scancodes 31 and 30) with the window still open: the light follows at once.
    run("key-down 31\nframes 1\nkey-up 31\nframes 1\n");
    EXPECT_EQ(active(), ItemType::Plank);
    EXPECT_EQ(lit(), std::vector<int>{1});
    run("key-down 30\nframes 1\nkey-up 30\nframes 1\n");
    EXPECT_EQ(active(), ItemType::None);
    EXPECT_EQ(lit(), std::vector<int>{0});
    // A drag colours the bar for the drop; the light waits for it to end.
    invWidget(ItemType::Hook)->OnBeginDrag({1.f, 1.f});
    run("frames 2\n");
    EXPECT_TRUE(lit().empty());
    EXPECT_TRUE(sameColour(quick(2).BgImg.color, ItemInfoBox::kGreen));
    // Ends the drag without a drop, so the bar's contents stay the same and only the colours have
    // to recover.
    invWidget(ItemType::Hook)->CleanupDraggableInst();
    run("frames 1\n");
    // The light returns to slot 0 because the hands were empty before the drag and still are.
    EXPECT_EQ(lit(), std::vector<int>{0});
}

TEST_F(InventoryScreensTest, ANewStackDuringADragWaitsForTheDrop) {
    newMap();
    inv().addItem(ItemType::Plank, 5, true);
    ui().ShowInventory();
    layOutQuickBar();
    // This reference is used again after frames have run, so the widget has to survive them.
    // Laying the page out again during the drag would leave it dangling.
    ItemInfoBox& planks = *invWidget(ItemType::Plank);
    planks.OnBeginDrag({1.f, 1.f});
    planks.OnDrag({2.f, 2.f});
    // Leaves drift into reach mid-drag: a new stack, and the page would be laid out again.
    inv().addItem(ItemType::Leaves, 2, true);
    run("frames 2\n");
    // Asserted, not expected, so the test stops before touching planks if the drag was cut short.
    ASSERT_TRUE(ItemInfoBox::IsDraggingAnyItem) << "the new stack ended the drag";
    // The drop, as the window's pointer makes it.
    planks.OnPointerUp();
    planks.OnEndDrag(overSlot(1));
    EXPECT_EQ(quick(1).HoldingItemType, ItemType::Plank);
    // Then the page shows the new stack.
    run("frames 1\n");
    EXPECT_NE(invWidget(ItemType::Leaves), nullptr);
}

TEST_F(InventoryScreensTest, AUsedUpItemLeavesTheQuickBarWithinHalfASecond) {
    newMap();
    inv().addItem(ItemType::Plank, 2, true);
    ui().ShowInventory();
    layOutQuickBar();
    drag(*invWidget(ItemType::Plank), overSlot(1));
    ui().HideInventory();
    ASSERT_EQ(quick(1).HoldingItemType, ItemType::Plank);
    inv().takeFunds(ItemType::Plank, 1);
    // The bar follows the stock on a periodic refresh and not at the moment of spending, so enough
    // frames are run for one to happen.
    frames(31);
    EXPECT_EQ(quick(1).Num.text, "1") << "the count follows";
    inv().takeFunds(ItemType::Plank, 1);
    frames(31);
    // At a count of zero the slot forgets its kind and takes back its empty name and half opacity,
    // instead of showing 0.
    EXPECT_EQ(quick(1).HoldingItemType, ItemType::None);
    EXPECT_EQ(quick(1).Name.text, "物品槽");
    EXPECT_FLOAT_EQ(quick(1).BgImg.color.w, 0.5f);
}

TEST_F(InventoryScreensTest, WindowsOpenOnlyInPlayAndOneAtATime) {
    // Before any map the game is not in play: opening only closes the others.
    ui().ShowInventory();
    ui().OpenCraftWindow();
    ui().ShowItemShop();
    EXPECT_FALSE(ui().IsInventoryOpened || ui().IsCraftOpened || ui().IsItemShopVisible);
    EXPECT_FALSE(ui().IsAnyImportantWindowOpen());

    newMap();
    EXPECT_TRUE(ui().WindowQuickInventory.active);
    ui().ToggleInventoryShow();
    EXPECT_TRUE(ui().IsInventoryOpened);
    EXPECT_TRUE(ui().ButtonCloseInventoryWindows.active);
    // The HUD gives way to an open window and comes back when the windows close.
    EXPECT_FALSE(game().hud.Hud.active);
    EXPECT_TRUE(ui().IsAnyImportantWindowOpen());
    ui().ToggleCraftShow();
    EXPECT_FALSE(ui().IsInventoryOpened);
    EXPECT_TRUE(ui().IsCraftOpened);
    // Switching to crafting must also drop the inventory's widgets, not just hide their window.
    EXPECT_TRUE(ui().InventoryItems.empty());
    ui().ToggleItemShop();
    EXPECT_FALSE(ui().IsCraftOpened);
    EXPECT_TRUE(ui().IsItemShopVisible);
    ui().Clicked_CloseInvWindows();
    EXPECT_FALSE(ui().IsAnyImportantWindowOpen());
    EXPECT_FALSE(ui().ButtonCloseInventoryWindows.active);
    EXPECT_TRUE(game().hud.Hud.active);

    // The game menu closes every window and the quick bar; back in play the bar returns.
    ui().ShowInventory();
    run("pause\n");
    EXPECT_FALSE(ui().IsInventoryOpened);
    EXPECT_FALSE(ui().WindowQuickInventory.active);
    run("resume\n");
    EXPECT_TRUE(ui().WindowQuickInventory.active);
}

TEST_F(InventoryScreensTest, TheCraftingListShowsEveryRecipeAndWhatItNeeds) {
    newMap();
    const auto& defs = CraftSystem::Singleton->defs;
    // The list is filled as soon as the map is ready, before the crafting window is opened, and
    // keeps the order of the definitions.
    ASSERT_EQ(ui().CraftableItems.size(), defs.size());
    for (size_t i = 0; i < defs.size(); ++i) {
        EXPECT_EQ(ui().CraftableItems[i]->HoldingItemType, defs[i].createdType);
        EXPECT_FALSE(ui().CraftableItems[i]->dragEnabled);
    }
    const CraftableDef* chest = CraftSystem::Singleton->findDefForItem(ItemType::Chest);
    ASSERT_NE(chest, nullptr);
    // Start from nothing and give exactly what the chest needs, so that crafting one uses up the
    // stock and the colours have to flip.
    inv().deleteAllItems();
    for (size_t i = 0; i < chest->reqTypes.size(); ++i)
        inv().addItem(chest->reqTypes[i], chest->reqCnts[i], true);
    ui().OpenCraftWindow();
    ItemInfoBox* widget = nullptr;
    for (auto& w : ui().CraftableItems)
        if (w->HoldingItemType == ItemType::Chest) widget = w.get();
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(sameColour(widget->BgImg.color, ItemInfoBox::kGreen));
    widget->OnClicked();
    EXPECT_EQ(ui().SelectedCraftableItem, ItemType::Chest);
    EXPECT_TRUE(ui().CraftWindowSubwindowInfo.active);
    EXPECT_EQ(ui().CraftableItemInfo.text, "箱子");
    ASSERT_EQ(ui().RequiredItemsToCraftList.size(), chest->reqTypes.size());
    for (size_t i = 0; i < chest->reqTypes.size(); ++i) {
        const ItemInfoBox& r = *ui().RequiredItemsToCraftList[i];
        EXPECT_EQ(r.HoldingItemType, chest->reqTypes[i]);
        EXPECT_FLOAT_EQ(r.scale, 0.8f);
        EXPECT_FALSE(r.tapEnabled);
        // Have and need are equal here, so a need of 4 would read 4/4.
        EXPECT_EQ(r.Num.text, std::to_string(chest->reqCnts[i]) + "/" + std::to_string(chest->reqCnts[i]));
    }
    ui().CraftSelectedCraftableItem();
    EXPECT_EQ(inv().getItemCount(ItemType::Chest), 1);
    // The refresh turns the spent requirements and the recipe red.
    frames(31);
    EXPECT_TRUE(sameColour(widget->BgImg.color, ItemInfoBox::kRed));
    EXPECT_TRUE(sameColour(ui().RequiredItemsToCraftList[0]->BgImg.color, ItemInfoBox::kRed));
    EXPECT_EQ(ui().RequiredItemsToCraftList[0]->Num.text, "0/" + std::to_string(chest->reqCnts[0]));
}

TEST_F(InventoryScreensTest, TheBuildPanelNamesTheElementAndItsPlaceInTheList) {
    newMap();
    BuildSystem& bs = *BuildSystem::Singleton;
    run("give Hammer 1\nhold Hammer\nframes 3\n");
    ASSERT_TRUE(ui().Window_Buildable.active);
    const Buildable* b = bs.getActiveBuildable();
    ASSERT_NE(b, nullptr);
    // The index counts from 0 and the label from 1: index 0 in a list of ten reads (1/10).
    EXPECT_EQ(ui().Buidlable_Window_Building_Item_Name.text,
              CreateMonoGO::ToCH2(b->type) + " (" + std::to_string(bs.getCurrentBuildableIndex() + 1) + "/" +
                  std::to_string(bs.getAvailableBuildables()) + ")");
    ASSERT_EQ(ui().Window_Buildable_Reqs.size(), b->reqTypes.size());
    for (const auto& w : ui().Window_Buildable_Reqs) {
        EXPECT_EQ(w->State, ItemInfoBoxType::CraftInfo);
        EXPECT_FALSE(w->raycastTarget);
    }
    // Tapping the hands slot puts the hammer away, and the panel closes with it.
    run("tap-item quickbar 0\nframes 3\n");
    EXPECT_FALSE(ui().Window_Buildable.active);
}

TEST_F(InventoryScreensTest, TheBuildPanelFollowsEveryChangeOfSelection) {
    newMap();
    BuildSystem& bs = *BuildSystem::Singleton;
    run("give Hammer 1\nhold Hammer\nframes 3\n");
    KeyboardController& keys = *KeyboardController::Singleton;
    // Presses a pad button through the binding table instead of a fixed action, so changed
    // bindings are followed. A button bound to several actions runs them one after another.
    auto pad = [&](controls::PadButton button) {
        for (const controls::PadBinding& b : controls::padButtonMap())
            if (b.button == button) {
                keys.actionDown(b.action);
                frames(1);
                keys.actionUp(b.action);
            }
    };
    // The steps build on each other: each index assumes that the step before it worked. From 0
    // they go 1, 2, 1, 0, then wrap back to 9 and forward to 0 in the list of ten, then 1 and 0.
    // Turning the element leaves the index alone.
    struct Step {
        const char* how;
        std::function<void()> act;
        int index;  // 0-based place in the list afterwards
    } steps[] = {
        {"E", [&] { run("key-down 8\nframes 1\nkey-up 8\n"); }, 1},
        {"E", [&] { run("key-down 8\nframes 1\nkey-up 8\n"); }, 2},
        {"Q", [&] { run("key-down 20\nframes 1\nkey-up 20\n"); }, 1},
        {"arrow <", [&] { game().Clicked_SetBuildingElementPrev(); }, 0},
        {"arrow <", [&] { game().Clicked_SetBuildingElementPrev(); }, 9},
        {"arrow >", [&] { game().Clicked_SetBuildingElement(); }, 0},
        {"right shoulder", [&] { pad(controls::PadButton::RightShoulder); }, 1},
        {"left shoulder", [&] { pad(controls::PadButton::LeftShoulder); }, 0},
        {"R (same element, turned)", [&] { run("rotate-down\nframes 1\nrotate-up\n"); }, 0},
    };
    for (const Step& s : steps) {
        s.act();
        // One more frame lets the panel catch up; the key steps also end with a release that has
        // had no frame yet.
        frames(1);
        // Stops at the first wrong index, because the rows after it would fail for no reason of
        // their own.
        ASSERT_EQ(bs.getCurrentBuildableIndex(), s.index) << s.how;
        const Buildable* b = bs.getActiveBuildable();
        ASSERT_NE(b, nullptr) << s.how;
        EXPECT_EQ(ui().Buidlable_Window_Building_Item_Name.text,
                  CreateMonoGO::ToCH2(b->type) + " (" + std::to_string(s.index + 1) + "/10)")
            << s.how;
        ASSERT_EQ(ui().Window_Buildable_Reqs.size(), b->reqTypes.size()) << s.how;
        for (size_t i = 0; i < b->reqTypes.size(); ++i) {
            // Kinds and needed counts are both compared, so a panel still showing the previous
            // element's requirements is caught even when the number of rows is the same.
            EXPECT_EQ(ui().Window_Buildable_Reqs[i]->HoldingItemType, b->reqTypes[i]) << s.how;
            EXPECT_EQ(ui().Window_Buildable_Reqs[i]->NeededCountForCraft, b->reqCnts[i]) << s.how;
        }
    }
}

TEST_F(InventoryScreensTest, TheQuickBarIsSavedWithTheMapAndAResetEmptiesIt) {
    run("new-map keep\nframes 2\ngive Plank 5\ngive Rope 1\ninventory open\ndrag-to-quickbar Plank 3\n"
        "drag-to-quickbar Rope 1\npause\n");
    ASSERT_EQ(quick(3).HoldingItemType, ItemType::Plank);
    // The game is stopped and started again so that the bar has to come from the saved map and not
    // from memory.
    stopGame();
    startGame();
    frames(2);
    // The dump is read from the script's output. Text that does not parse becomes an empty Json
    // instead of a dereferenced null.
    const Json j = [&] {
        const std::string out = run("load-map keep\nframes 2\ndump -\n");
        auto p = Json::parse(out);
        return p ? *p : Json();
    }();
    const Json& q = j.at("quickbar");
    ASSERT_EQ(q.size(), 6u);
    EXPECT_EQ(q[0].asString(), "None");
    EXPECT_EQ(q[1].asString(), "Rope");
    EXPECT_EQ(q[3].asString(), "Plank");
    EXPECT_TRUE(quick(0).areQuickInvHands);
    // The count is shown again as well as the kind, so the loaded slot is tied to the loaded stock
    // of five planks.
    EXPECT_EQ(quick(3).Num.text, "5");
    // The reset empties the six slots, yet the first keeps its role and name as the hands slot.
    ui().API_ResetUIQuickInventory();
    EXPECT_EQ(quickBarKinds(), std::vector<ItemType>(6, ItemType::None));
    EXPECT_EQ(quick(0).Name.text, "手");
}

}  // namespace
