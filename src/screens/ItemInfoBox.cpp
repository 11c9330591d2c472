/*
 * Runs one item slot widget: it turns a role (State) and an item kind (HoldingItemType) into name,
 * count, icon and background colour, and answers taps and drags by role. UpdateData rebuilds what
 * is shown; the counts come from InventorySystem and the texts from ItemSystem. A drag goes
 * through OnBeginDrag, OnDrag and OnEndDrag: the first makes a floating copy, the second moves it,
 * the third destroys it and writes the item into the quick slot under the pointer. The static
 * IsDraggingAnyItem is shared by all widgets, and CleanupDraggableInst is the common way out of a
 * drag.
 */
#include "screens/ItemInfoBox.h"

#include "engine/Engine.h"
#include "engine/StaticReset.h"
#include "engine/Tr.h"
#include "items/IconData.h"
#include "items/InventorySystem.h"
#include "items/ItemSystem.h"
#include "items/ReadableName.h"
#include "player/PlayerSystem.h"
#include "screens/UIGamePlayMain.h"
#include "screens/UIInventory.h"

// OnDrag sets it and CleanupDraggableInst clears it; while it is true, OnBeginDrag refuses to
// start another drag on any widget.
bool ItemInfoBox::IsDraggingAnyItem = false;

namespace {
const StaticReset kRegistered([] { ItemInfoBox::IsDraggingAnyItem = false; });

// Without an inventory system the count is 0, so a recipe line then reads like "0/3".
int inventoryCount(ItemType t) {
    return InventorySystem::Singleton ? InventorySystem::Singleton->getItemCount(t) : 0;
}

void makeActive(ItemType t) {
    if (PlayerSystem::Singleton) PlayerSystem::Singleton->chooseActiveItem(t);
}

void refreshHighlights() {
    if (UIInventory* ui = UIInventory::Singleton) {
        ui->LightUsingItemInQuickInv();
        ui->UpdateInventoryItemsColor();
    }
}
}  // namespace

const char* itemInfoBoxTypeName(ItemInfoBoxType t) {
    switch (t) {
        case ItemInfoBoxType::Default:
            return "Default";
        case ItemInfoBoxType::Inventory:
            return "Inventory";
        case ItemInfoBoxType::QuickInventory:
            return "QuickInventory";
        case ItemInfoBoxType::CraftInfo:
            return "CraftInfo";
        case ItemInfoBoxType::CraftableItem:
            return "CraftableItem";
        case ItemInfoBoxType::BuyableItem:
            return "BuyableItem";
        case ItemInfoBoxType::MovingItemsLeftSide:
            return "MovingItemsLeftSide";
        case ItemInfoBoxType::MovingItemsRightSide:
            return "MovingItemsRightSide";
    }
    return "";
}

// The drag flag is static, so a widget that died in mid-drag without this cleanup would leave it
// true and block later drags. The floating copy has no copy of its own, so destroying it does not
// come back here.
ItemInfoBox::~ItemInfoBox() {
    (void)kRegistered;
    // Only a widget that is mid-drag has anything to undo; the rest leave the quick bar alone.
    if (DraggableInst) CleanupDraggableInst();
}

// Falls back to the spaced enumeration name both when the kind has no info and when its info has
// an empty name. Translation happens on each call, which is what lets Retext follow a language
// change.
std::string ItemInfoBox::DisplayName(ItemType t) {
    if (auto info = ItemSystem::API_GetItemInfo(t); info && !info->Name.empty())
        return tr(info->Name.c_str());
    return HELPER_FormatFixEnumStringToSpaced(itemTypeName(t));
}

std::string ItemInfoBox::DisplayDesc(ItemType t) {
    auto info = ItemSystem::API_GetItemInfo(t);
    return info ? tr(info->Desc.c_str()) : "";
}

// UpdateName must run before UpdateCount: it paints the background white, and UpdateCount then
// tints it red or green for CraftInfo. The other way round the tint would be lost.
void ItemInfoBox::UpdateData() {
    UpdateName();
    UpdateCount();
    UpdateIcon();
    Desc = DisplayDesc(HoldingItemType);
}

void ItemInfoBox::UpdateName() {
    // White has opacity 1, so this also undoes an earlier dimming; a free quick slot is dimmed
    // again just below.
    BgImg.color = kWhite;
    if (State == ItemInfoBoxType::QuickInventory && HoldingItemType == ItemType::None && !areQuickInvHands)
        setBackgroundOpacity(0.5f);
    Retext();
}

void ItemInfoBox::Retext() {
    if (State == ItemInfoBoxType::QuickInventory && HoldingItemType == ItemType::None) {
        // TRANSLATORS: the quick bar's first slot, the empty hand; the others are free slots.
        Name.text = areQuickInvHands ? tr("手") : tr("物品槽");
    } else {
        Name.text = DisplayName(HoldingItemType);
    }
    Desc = DisplayDesc(HoldingItemType);
}

void ItemInfoBox::UpdateCount() {
    if (HoldingItemType == ItemType::None || State == ItemInfoBoxType::CraftableItem ||
        State == ItemInfoBoxType::BuyableItem) {
        Num.text.clear();
        return;
    }
    if (State == ItemInfoBoxType::CraftInfo) {
        const int have = inventoryCount(HoldingItemType);
        Num.text = std::to_string(have) + "/" + std::to_string(NeededCountForCraft);
        // The comparison is strict, so having exactly enough counts as enough: 2 of 5 gives "2/5"
        // on red, 5 of 5 gives "5/5" on green.
        setBackgroundColorKeepOpacity(have < NeededCountForCraft ? kRed : kGreen);
        return;
    }
    // The right side shows the amount stored in the widget itself, not what the inventory holds.
    if (State == ItemInfoBoxType::MovingItemsRightSide) {
        Num.text = std::to_string(CustomItemCount);
        return;
    }
    Num.text = std::to_string(inventoryCount(HoldingItemType));
}

void ItemInfoBox::UpdateIcon() {
    const IconData* icons = IconData::Singleton;
    if (State == ItemInfoBoxType::QuickInventory && HoldingItemType == ItemType::None && !areQuickInvHands) {
        // A free slot has its own icon; without this branch, kind None would get the same icon as
        // the empty hand.
        icon = icons ? icons->free_slot : "free_slot";
        return;
    }
    if (icons)
        icon = icons->iconFor(HoldingItemType);
    else
        icon = HoldingItemType == ItemType::None ? "hand" : std::string(itemTypeName(HoldingItemType));
}

void ItemInfoBox::OnClicked() {
    if (!tapEnabled) return;
    UIInventory* ui = UIInventory::Singleton;
    switch (State) {
        case ItemInfoBoxType::QuickInventory:
            if (HoldingItemType != ItemType::None) {
                makeActive(HoldingItemType);
            } else if (areQuickInvHands) {
                // Kind None is passed on purpose here: tapping the hand slot makes the empty hand
                // the active item.
                makeActive(ItemType::None);
            } else {
                UIGamePlayMain::API_ShowNotification(tr("此物品槽为空。\n将库存中的任意物品拖到此处！"));
            }
            refreshHighlights();
            break;
        case ItemInfoBoxType::Inventory:
            makeActive(HoldingItemType);
            refreshHighlights();
            if (ui) ui->OnSelectedItemInInv(this);
            break;
        case ItemInfoBoxType::CraftableItem:
            if (ui) ui->ShowInfoCraftableItem(this);
            break;
        case ItemInfoBoxType::BuyableItem:
            if (ui) ui->OnSelectedBuyableItem(this);
            break;
        case ItemInfoBoxType::MovingItemsLeftSide:
        case ItemInfoBoxType::MovingItemsRightSide:
            if (ui) ui->MovingItems_OnSelected(this);
            break;
        case ItemInfoBoxType::Default:
        case ItemInfoBoxType::CraftInfo:
            break;
    }
}

void ItemInfoBox::OnPointerDown() {
    if (dragEnabled) CleanupDraggableInst();
}

void ItemInfoBox::OnPointerUp() {
    if (dragEnabled) CleanupDraggableInst();
}

void ItemInfoBox::OnBeginDrag(const Vec2& pointer) {
    // Only inventory slots can be dragged, one at a time; quick slots serve as drop targets.
    if (!dragEnabled || State != ItemInfoBoxType::Inventory || IsDraggingAnyItem || DraggableInst) return;
    // The copy is taken before this widget is dimmed below, so it keeps the full background and
    // gets its transparency from groupAlpha instead.
    DraggableInst = copyWidget();
    DraggableInst->scale = 1.f;
    DraggableInst->groupAlpha = 0.5f;
    // The copy sits right under the pointer, so it must not stop the rays meant for the slots
    // beneath it.
    DraggableInst->raycastTarget = false;
    DraggableInst->dragEnabled = false;
    setBackgroundOpacity(0.5f);
    if (UIInventory* ui = UIInventory::Singleton) {
        ui->OnStartedDraggingInventoryItem(DraggableInst.get());
        ui->ColourQuickBarForDrag(HoldingItemType);
    }
    // Places the copy at once and sets IsDraggingAnyItem, so DraggableInst has to exist before
    // this call.
    OnDrag(pointer);
}

void ItemInfoBox::OnDrag(const Vec2& pointer) {
    if (!dragEnabled) return;
    if (!DraggableInst) {
        CleanupDraggableInst();
        return;
    }
    // Counted anew on each move, since the inventory can change during the drag.
    DraggableInst->UpdateCount();
    DraggableInst->position = pointer;
    IsDraggingAnyItem = true;
}

void ItemInfoBox::OnEndDrag(const Vec2& pointer) {
    if (!dragEnabled) return;
    // The drag ends first, whatever the drop hits. The loop below needs only this widget's own
    // HoldingItemType, which outlives the copy.
    CleanupDraggableInst();
    UIInventory* ui = UIInventory::Singleton;
    if (!ui) return;
    // The test for an item already in the quick bar is repeated for each hit, so when two slots
    // lie under the pointer the first takes the item and the second is skipped.
    for (ItemInfoBox* hit : ui->RaycastInterface(pointer)) {
        if (hit->State != ItemInfoBoxType::QuickInventory || hit->areQuickInvHands) continue;
        // An item sits in the quick bar at most once.
        if (ui->IsItemOfTypeInQuickInv(HoldingItemType)) continue;
        hit->HoldingItemType = HoldingItemType;
        hit->UpdateData();
    }
    ui->LightUsingItemInQuickInv();
}

void ItemInfoBox::OnPointerOver() {
    pointerInside = true;
    if (IsDraggingAnyItem && State == ItemInfoBoxType::QuickInventory && !areQuickInvHands)
        setBackgroundOpacity(0.5f);
}

void ItemInfoBox::OnPointerOverLeft() {
    pointerInside = false;
    if (IsDraggingAnyItem && State == ItemInfoBoxType::QuickInventory && !areQuickInvHands)
        setBackgroundOpacity(1.f);
}

// Also runs when no drag is under way, as OnPointerDown and OnPointerUp call it each time; then it
// just resets opacity, flag and quick bar colours.
void ItemInfoBox::CleanupDraggableInst() {
    setBackgroundOpacity(1.f);
    IsDraggingAnyItem = false;
    UIInventory* ui = UIInventory::Singleton;
    if (ui) ui->ResetQuickBarColours();
    if (DraggableInst) {
        // The inventory screen is told while the copy it points at still exists. The comparison
        // leaves its pointer alone if it refers to another widget's copy.
        if (ui && ui->DraggingInvItem == DraggableInst.get()) ui->OnEndDraggingInventoryItem();
        DraggableInst.reset();
    }
}

// The copy constructor is deleted, so the fields are copied by hand, and a new field that affects
// the look or behaviour must be added here too. DraggableInst stays empty and pointerInside starts
// false.
std::unique_ptr<ItemInfoBox> ItemInfoBox::copyWidget() const {
    auto c = std::make_unique<ItemInfoBox>(State, HoldingItemType);
    c->Img = Img;
    c->icon = icon;
    c->BgImg = BgImg;
    c->Num = Num;
    c->Name = Name;
    c->Desc = Desc;
    c->areQuickInvHands = areQuickInvHands;
    c->craftableDef = craftableDef;
    c->NeededCountForCraft = NeededCountForCraft;
    c->CustomItemCount = CustomItemCount;
    c->dragEnabled = dragEnabled;
    c->tapEnabled = tapEnabled;
    c->raycastTarget = raycastTarget;
    c->scale = scale;
    c->groupAlpha = groupAlpha;
    c->rect = rect;
    c->position = position;
    return c;
}
