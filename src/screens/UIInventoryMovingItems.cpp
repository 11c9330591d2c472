// The chest's moving-items window: the inventory on the left, the chest's stacks on the right, and
// the amount to move.
#include <algorithm>

#include "engine/Tr.h"
#include "items/InventorySystem.h"
#include "screens/UIGamePlayMain.h"
#include "screens/UIInventory.h"

namespace {
// Group alpha of the stacks that are not selected; the selected one gets 1.
constexpr float kDimmed = 0.6f;
}

// Other methods ask here instead of reading MovingItemsSrc, since the raw pointer does not show
// that its chest was destroyed. A store that is not a Component has no handle to check, so its
// pointer is returned as it is and must outlive the window.
IChestStore* UIInventory::movingItemsSource() const {
    // A chest that was destroyed (a shark bite, a new map) leaves an empty handle behind.
    if (movingItemsSrcIsComponent_ && !movingItemsSrcAlive_) return nullptr;
    return MovingItemsSrc;
}

void UIInventory::OpenMovingItemsWindowEx(IChestStore* src) {
    if (IsMovingItemsWindowOpened) return;
    MovingItemsSrc = src;
    // Gives null both for a null store and for one that is not a Component; either way the handle
    // is left out of the check in movingItemsSource.
    auto* asComponent = dynamic_cast<Component*>(src);
    movingItemsSrcIsComponent_ = asComponent != nullptr;
    movingItemsSrcAlive_.reset(asComponent);
    MovingItems_ItemAmount = 1;
    MovingItems_UpdateFieldInput();
    MovingItems_RemoveInLeft();
    MovingItems_RemoveInRight();
    HideAllWindows();
    // HideAllWindows has just switched the quick bar on, so it can only be hidden after that call.
    // The same goes for the open flag and the HUD below, which CloseMovingItemsWindow resets on
    // the way.
    WindowQuickInventory.active = false;
    if (!inPlayMode()) return;
    MovingItemsWindow.active = true;
    IsMovingItemsWindowOpened = true;
    showHud(false);
    MovingItems_FetchAndRenderRight();
    MovingItems_FetchAndRenderLeft();
}

void UIInventory::CloseMovingItemsWindow() {
    MovingItems_RemoveInLeft();
    MovingItems_RemoveInRight();
    IsMovingItemsWindowOpened = false;
    MovingItemsWindow.active = false;
    showHud(true);
}

void UIInventory::MovingItems_RemoveInLeft() {
    for (const auto& w : MovingItemsLefts)
        if (w.get() == MovingItemsSelected) MovingItemsSelected = nullptr;
    MovingItemsLefts.clear();
}

void UIInventory::MovingItems_RemoveInRight() {
    for (const auto& w : MovingItemsRights)
        if (w.get() == MovingItemsSelected) MovingItemsSelected = nullptr;
    MovingItemsRights.clear();
}

void UIInventory::MovingItems_FetchAndRenderRight() {
    IChestStore* src = movingItemsSource();
    // With the chest gone the old widgets stay for the moment; Update sees the missing source and
    // closes the window.
    if (!src) return;
    MovingItems_RemoveInRight();
    for (const InventorySlot& s : src->getItems()) {
        auto w = makeWidget(ItemInfoBoxType::MovingItemsRightSide, s.type, 0.8f, false, true);
        // The count comes from the chest's own stack. The left side sets no such count, as its
        // widgets stand for the player's inventory.
        w->CustomItemCount = s.count;
        w->UpdateData();
        MovingItemsRights.push_back(std::move(w));
    }
    // New widgets start out dimmed, since none of them is selected yet.
    MovingItems_DeselectAllFromRight();
}

void UIInventory::MovingItems_FetchAndRenderLeft() {
    MovingItems_RemoveInLeft();
    if (const InventorySystem* inv = InventorySystem::Singleton)
        for (const InventorySlot& s : inv->slots) {
            auto w = makeWidget(ItemInfoBoxType::MovingItemsLeftSide, s.type, 0.8f, false, true);
            w->UpdateData();
            MovingItemsLefts.push_back(std::move(w));
        }
    MovingItems_DeselectAllFromLeft();
}

void UIInventory::MovingItems_DeselectAllFromLeft() {
    for (const auto& w : MovingItemsLefts)
        w->groupAlpha = kDimmed;
}

void UIInventory::MovingItems_DeselectAllFromRight() {
    for (const auto& w : MovingItemsRights)
        w->groupAlpha = kDimmed;
}

// Dims both sides first, so at most one stack across the two lists looks selected.
void UIInventory::MovingItems_OnSelected(ItemInfoBox* item) {
    MovingItems_DeselectAllFromLeft();
    MovingItems_DeselectAllFromRight();
    if (!item) return;
    item->groupAlpha = 1.f;
    MovingItemsSelected = item;
}

namespace {
// Both move buttons: a widget of the button's own side must be selected; after a move that the
// chest made at once, nothing is selected and both sides show the new counts.
template <class Move>
void moveSelected(UIInventory& ui, ItemInfoBoxType side, Move move) {
    const ItemInfoBox* sel = ui.MovingItemsSelected;
    IChestStore* src = ui.movingItemsSource();
    if (!sel || sel->State != side || !src) {
        UIGamePlayMain::API_ShowNotification(tr("选择任意道具！"));
        return;
    }
    if (move(*src, sel->HoldingItemType, ui.MovingItems_ItemAmount)) {
        ui.MovingItemsSelected = nullptr;
        ui.MovingItems_FetchAndRenderRight();
        ui.MovingItems_FetchAndRenderLeft();
    }
}
}  // namespace

void UIInventory::MovingItems_Clicked_MoveToRight() {
    moveSelected(*this, ItemInfoBoxType::MovingItemsLeftSide,
                 [](IChestStore& c, ItemType t, int n) { return c.tryAddItem(t, n); });
}

void UIInventory::MovingItems_Clicked_MoveToLeft() {
    moveSelected(*this, ItemInfoBoxType::MovingItemsRightSide,
                 [](IChestStore& c, ItemType t, int n) { return c.takeItem(t, n); });
}

void UIInventory::MovingItems_IncreseAmount() {
    // The amount is at most kMaxMoveAmount before the addition, so adding 1 cannot overflow, and
    // the clamp brings 1000001 back to 1000000.
    MovingItems_ItemAmount = MovingItems_ValidatemItemAmountNum(MovingItems_ItemAmount + 1);
    MovingItems_UpdateFieldInput();
}

void UIInventory::MovingItems_DecreseAmount() {
    // At 1 the subtraction gives 0 and the clamp returns 1, so the button has no effect there.
    MovingItems_ItemAmount = MovingItems_ValidatemItemAmountNum(MovingItems_ItemAmount - 1);
    MovingItems_UpdateFieldInput();
}

void UIInventory::MovingItems_OnItemAmountChangedFromUI(const std::string& newAmount) {
    MovingItems_AmountInput.text = newAmount;
    long long v = 0;
    // Text that is not a whole number, such as a half-typed entry, leaves the last valid amount in
    // force. A parsed 0 becomes 1 and 2500000 becomes 1000000; clamping happens in long long,
    // before the cast could cut off a large value.
    if (!parseWholeNumber(newAmount, v)) return;
    // The field keeps what was typed; only the amount is held within its bounds.
    MovingItems_ItemAmount = static_cast<int>(std::clamp<long long>(v, 1, kMaxMoveAmount));
}

int UIInventory::MovingItems_ValidatemItemAmountNum(int amount) {
    return std::clamp(amount, 1, kMaxMoveAmount);
}

void UIInventory::MovingItems_UpdateFieldInput() {
    // Overwrites whatever was typed with the amount in force, so after a step by button the field
    // and the amount agree.
    MovingItems_AmountInput.text = std::to_string(MovingItems_ItemAmount);
}
