#include "screens/UIInventory.h"

#include <algorithm>

#include "building/BuildSystem.h"
#include "building/Buildable.h"
#include "core/AdvertBridge.h"
#include "core/CreateMonoGO.h"
#include "engine/Engine.h"
#include "engine/Tr.h"
#include "items/CraftSystem.h"
#include "items/InventorySystem.h"
#include "player/PlayerSystem.h"
#include "screens/UIGamePlayMain.h"
#include "screens/UIGameScreens.h"

namespace {

// Without a player this answers None, which is also what the hands slot holds, so the hands are
// lit in that case.
ItemType activeItem() {
    return PlayerSystem::Singleton ? PlayerSystem::Singleton->getActiveItem() : ItemType::None;
}
}  // namespace

UIInventory::~UIInventory() = default;

// The widget comes back without its data drawn. Callers first fill the fields of their own role,
// such as craftableDef or NeededCountForCraft, and then call UpdateData themselves.
std::unique_ptr<ItemInfoBox> UIInventory::makeWidget(ItemInfoBoxType role, ItemType item, float scale,
                                                     bool drag, bool tap) {
    auto w = std::make_unique<ItemInfoBox>(role, item);
    w->scale = scale;
    w->dragEnabled = drag;
    w->tapEnabled = tap;
    return w;
}

// Answers false when there is no game screen, so ShowInventory and OpenCraftWindow stop before
// opening anything.
bool UIInventory::inPlayMode() const {
    return UIGamePlayMain::Singleton && UIGamePlayMain::Singleton->menus.IsGameMenuMode;
}

void UIInventory::showHud(bool shown) {
    if (UIGamePlayMain::Singleton) UIGamePlayMain::Singleton->hud.Hud.active = shown;
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void UIInventory::Awake() {
    UIGameScreens::install();
    Singleton = this;
}

// May run more than once: the old bar is dropped and rebuilt with empty slots, and the refresh
// timer is replaced.
void UIInventory::Init() {
    ItemInfoBox::IsDraggingAnyItem = false;
    Singleton = this;
    QuickInventoryItems.clear();
    for (int i = 0; i < quickInvSlotsNum; ++i) {
        auto w = makeWidget(ItemInfoBoxType::QuickInventory, ItemType::None, 0.9f, true, true);
        // Slot 0 stands for the bare hands. It holds None like an empty slot, so this flag is what
        // tells the two apart in the colouring and refresh loops.
        w->areQuickInvHands = i == 0;
        w->UpdateData();
        QuickInventoryItems.push_back(std::move(w));
    }
    WindowQuickInventory.active = false;
    CraftWindowSubwindowInfo.active = false;
    // autoTimer_ is about to be overwritten. Without the cancel, a second Init would leave the
    // earlier repeating timer running beside the new one.
    engine().timers.cancel(autoTimer_);
    autoTimer_ = engine().timers.invokeRepeating(
        autoUpdateSeconds, autoUpdateSeconds,
        [this] {
            // If another controller has taken over as Singleton, this one's timer still ticks but
            // does nothing.
            if (Singleton == this) AutoUpdater();
        },
        this);
}

void UIInventory::Start() {
    ensureStarted();
}

// The flag is set before the lists are built, so a later or nested call returns at once and the
// lists are made a single time.
void UIInventory::ensureStarted() {
    if (started_) return;
    started_ = true;
    BuildCraftingList();
    InitItemShop();
}

void UIInventory::Update() {
    // The quick bar's light follows the item in hand every frame, the inventory open or not (the
    // number keys pick slots then too); only a drag's red and green stand until it ends.
    if (!ItemInfoBox::IsDraggingAnyItem) {
        LightUsingItemInQuickInv();
        if (pageRefreshAfterDrag_) {
            pageRefreshAfterDrag_ = false;
            if (IsInventoryOpened) SetInventoryPage(page);
        }
    }
    // Keys, the on-screen arrows and the pad's shoulders all change the selection in the build
    // system; the panel catches up in the same frame whichever was used.
    if (Window_Buildable.active)
        if (const BuildSystem* bs = BuildSystem::Singleton)
            if (const Buildable* b = bs->getActiveBuildable();
                b && (bs->getCurrentBuildableIndex() != shownBuildIndex_ ||
                      static_cast<int>(b->type) != shownBuildType_))
                ReRenderBuildableWindow();
    // The chest went (the shark, a new map): its window would show stacks that no longer exist.
    if (IsMovingItemsWindowOpened && !movingItemsSource()) HideAllWindows();
}

void UIInventory::OnMapLoaded() {
    WindowQuickInventory.active = true;
}

void UIInventory::OnSlotRegistered() {
    if (!IsInventoryOpened) return;
    // Laying the page out again destroys the widget being dragged, which ends the drag: a plank
    // drifting into reach must not snatch the player's drag away. The page waits for the drop.
    if (ItemInfoBox::IsDraggingAnyItem) {
        pageRefreshAfterDrag_ = true;
        return;
    }
    SetInventoryPage(page);
}

void UIInventory::OnMenuOpened() {
    HideAllWindows();
    // Has to follow HideAllWindows, which switches the quick bar on.
    WindowQuickInventory.active = false;
}

void UIInventory::OnMenuClosed() {
    WindowQuickInventory.active = true;
}

// ---------------------------------------------------------------------------------------------
// Windows

void UIInventory::ShowInventory() {
    if (IsInventoryOpened) return;
    HideAllWindows();
    InventorySelectedItemWindow.active = false;
    // The other windows are already closed by now, so a call outside play mode still closes them
    // but opens nothing.
    if (!inPlayMode()) return;
    ADSS::Get()->ShowAD_Inventory();
    WindowInventory.active = true;
    ButtonCloseInventoryWindows.active = true;
    SetInventoryPage(page);
    // Set before UpdateInventoryItemsColor, which returns at once while this flag is false and
    // would leave the active item unmarked until the next timer tick.
    IsInventoryOpened = true;
    UpdateInventoryItemsColor();
    LightUsingItemInQuickInv();
    showHud(false);
}

void UIInventory::HideInventory() {
    IsInventoryOpened = false;
    ButtonCloseInventoryWindows.active = false;
    WindowInventory.active = false;
    // The widgets are destroyed but the page number is kept, so the next ShowInventory returns to
    // the same page, or to the last one if the inventory has shrunk.
    RemoveAllInventoryItems();
    showHud(true);
}

void UIInventory::ToggleInventoryShow() {
    if (IsInventoryOpened)
        HideInventory();
    else
        ShowInventory();
}

void UIInventory::OpenCraftWindow() {
    if (IsCraftOpened) return;
    HideAllWindows();
    if (!inPlayMode()) return;
    ADSS::Get()->ShowAD_Craft();
    CraftWindow.active = true;
    ButtonCloseInventoryWindows.active = true;
    IsCraftOpened = true;
    showHud(false);
    // Colours the recipes now; otherwise they would keep their old colours until the next
    // AutoUpdater tick.
    UpdateCraftableItems();
}

void UIInventory::CloseCraftWindow() {
    CraftWindow.active = false;
    IsCraftOpened = false;
    ButtonCloseInventoryWindows.active = false;
    showHud(true);
}

void UIInventory::ToggleCraftShow() {
    if (IsCraftOpened)
        CloseCraftWindow();
    else
        OpenCraftWindow();
}

// Runs every closer whether or not its window is open, so it can be called in any state. It ends
// with the HUD and the quick bar shown, and a caller that wants either hidden must do so
// afterwards.
void UIInventory::HideAllWindows() {
    WindowQuickInventory.active = true;
    CloseMovingItemsWindow();
    CloseCraftWindow();
    HideInventory();
    if (UIGamePlayMain::Singleton) UIGamePlayMain::Singleton->goldShop.CloseGoldPurchables();
    HideItemShop();
    ButtonCloseInventoryWindows.active = false;
    showHud(true);
}

void UIInventory::Clicked_CloseInvWindows() {
    HideAllWindows();
}

bool UIInventory::IsAnyImportantWindowOpen() const {
    // The chest window and the build panel do not count here.
    return IsItemShopVisible || IsCraftOpened || IsInventoryOpened;
}

// ---------------------------------------------------------------------------------------------
// Inventory pages

int UIInventory::inventoryPageCount() const {
    const int n = InventorySystem::Singleton ? static_cast<int>(InventorySystem::Singleton->slots.size()) : 0;
    // Rounds up, so a part-filled page counts: 13 slots at 12 per page give (13 + 11) / 12 = 2. A
    // page size of zero or less gives 0 instead of dividing by it.
    return itemsPerPage > 0 ? (n + itemsPerPage - 1) / itemsPerPage : 0;
}

// Takes a zero-based page. A negative one is ignored, and one past the end becomes the last page:
// with 13 slots and 12 per page, a request for 5 gives label min(6, 2) = 2 and shown 1. The
// widgets are rebuilt on each call, so pointers to the old ones must not be kept.
void UIInventory::SetInventoryPage(int requestedPage) {
    if (requestedPage < 0) return;
    const int pages = inventoryPageCount();
    const int label = pages == 0 ? 1 : std::min(requestedPage + 1, pages);
    const int shown = pages == 0 ? 0 : label - 1;
    BackPage.interactable = shown != 0;
    NextPage.interactable = pages != label;

    RemoveAllInventoryItems();
    if (const InventorySystem* inv = InventorySystem::Singleton) {
        const size_t first = static_cast<size_t>(itemsPerPage) * static_cast<size_t>(shown);
        // The last page may be short: for page 1 of 13 slots the range is 12 up to min(13, 24) =
        // 13, which is one widget.
        const size_t last = std::min(inv->slots.size(), first + static_cast<size_t>(itemsPerPage));
        for (size_t i = first; i < last; ++i) {
            auto w = makeWidget(ItemInfoBoxType::Inventory, inv->slots[i].type, 1.f, true, true);
            w->UpdateData();
            InventoryItems.push_back(std::move(w));
        }
    }
    page = shown;
    PageNum.text = std::to_string(label) + "/" + std::to_string(pages);
}

void UIInventory::NextInventoryPage() {
    // Past the last page SetInventoryPage falls back to the last one.
    SetInventoryPage(page + 1);
}

void UIInventory::BackInventoryPage() {
    // From page 0 this asks for -1, which SetInventoryPage ignores.
    SetInventoryPage(page - 1);
}

void UIInventory::RefreshInventoryPage() {
    SetInventoryPage(page);
}

void UIInventory::RemoveAllInventoryItems() {
    // Each widget ends its own drag as it goes; move the list out first so that clean-up never
    // walks a list that is being emptied.
    Widgets old;
    old.swap(InventoryItems);
    old.clear();
}

void UIInventory::OnSelectedItemInInv(ItemInfoBox* item) {
    if (!item) return;
    InventorySelectedItemWindow.active = true;
    InventorySelectedItem = item->HoldingItemType;
    InventorySelectedItemName.text = item->Name.text;
    InventorySelectedItemDesc.text = item->Desc;
}

void UIInventory::Retext() {
    for (Widgets* list : {&QuickInventoryItems, &InventoryItems, &CraftableItems, &RequiredItemsToCraftList,
                          &Window_Buildable_Reqs, &MovingItemsLefts, &MovingItemsRights, &BuyableItems})
        for (const auto& w : *list)
            if (w) w->Retext();
    if (InventorySelectedItemWindow.active) {
        InventorySelectedItemName.text = ItemInfoBox::DisplayName(InventorySelectedItem);
        InventorySelectedItemDesc.text = ItemInfoBox::DisplayDesc(InventorySelectedItem);
    }
    if (CraftWindowSubwindowInfo.active) {
        CraftableItemInfo.text = ItemInfoBox::DisplayName(SelectedCraftableItem);
        CraftableItemDesc.text = ItemInfoBox::DisplayDesc(SelectedCraftableItem);
    }
    if (WindowItemShopInfo.active) {
        ItemShop_ItemName.text = ItemInfoBox::DisplayName(ItemShop_SelectedItemType);
        ItemShop_ItemDesc.text = ItemInfoBox::DisplayDesc(ItemShop_SelectedItemType);
        UpdateBuyableInfo();
    }
    if (Window_Buildable.active) ReRenderBuildableWindow();
}

// ---------------------------------------------------------------------------------------------
// Quick bar

void UIInventory::API_ResetUIQuickInventory() {
    // Empties the slots in place instead of making new widgets, so pointers handed out by
    // RaycastInterface stay valid.
    for (size_t i = 0; i < QuickInventoryItems.size(); ++i) {
        ItemInfoBox& w = *QuickInventoryItems[i];
        w.HoldingItemType = ItemType::None;
        w.State = ItemInfoBoxType::QuickInventory;
        w.areQuickInvHands = i == 0;
        w.UpdateData();
    }
}

// Asking for None matches any empty slot, and the hands slot as well.
bool UIInventory::IsItemOfTypeInQuickInv(ItemType type) const {
    for (const auto& w : QuickInventoryItems)
        if (w->HoldingItemType == type) return true;
    return false;
}

void UIInventory::LightUsingItemInQuickInv() {
    const ItemType active = activeItem();
    for (const auto& w : QuickInventoryItems) {
        // Empty slots are dimmed and skipped before the comparison. Otherwise an active item of
        // None would light each of them along with the hands.
        if (w->HoldingItemType == ItemType::None && !w->areQuickInvHands) {
            w->setBackgroundOpacity(0.5f);
            continue;
        }
        if (w->HoldingItemType == active)
            w->BgImg.color = ItemInfoBox::kHighlight;
        else
            w->BgImg.color = ItemInfoBox::kWhite;
    }
}

void UIInventory::OnStartedDraggingInventoryItem(ItemInfoBox* draggableItem) {
    DraggingInvItem = draggableItem;
}

void UIInventory::OnEndDraggingInventoryItem() {
    DraggingInvItem = nullptr;
}

void UIInventory::ColourQuickBarForDrag(ItemType dragged) {
    // An item that is already on the bar turns the slots red, any other turns them green. The
    // hands stay white in both cases.
    const bool already = IsItemOfTypeInQuickInv(dragged);
    for (const auto& w : QuickInventoryItems) {
        if (w->areQuickInvHands)
            w->setBackgroundColorKeepOpacity(ItemInfoBox::kWhite);
        else
            w->setBackgroundColorKeepOpacity(already ? ItemInfoBox::kRed : ItemInfoBox::kGreen);
    }
}

void UIInventory::ResetQuickBarColours() {
    for (const auto& w : QuickInventoryItems) {
        if (w->areQuickInvHands) continue;
        w->BgImg.color = ItemInfoBox::kWhite;
        // The opacity comes after the colour because assigning the whole colour would overwrite
        // it. The highlight of the active item is put back last, by the call below the loop.
        w->setBackgroundOpacity(w->HoldingItemType == ItemType::None ? 0.5f : 1.f);
    }
    LightUsingItemInQuickInv();
}

// Tests the quick bar's widgets and no other window's; a hidden bar gives no hits. The pointers
// are borrowed from QuickInventoryItems and end when Init rebuilds the bar.
std::vector<ItemInfoBox*> UIInventory::RaycastInterface(const Vec2& pointer) const {
    std::vector<ItemInfoBox*> hits;
    if (!WindowQuickInventory.active) return hits;
    for (const auto& w : QuickInventoryItems)
        if (w->raycastTarget && w->rect.contains(pointer)) hits.push_back(w.get());
    return hits;
}

// Slot 1 is the hands, at index 0. When n is out of range, out is left untouched.
bool UIInventory::quickBarItem(int n, ItemType& out) const {
    if (n < 1 || n > static_cast<int>(QuickInventoryItems.size())) return false;
    out = QuickInventoryItems[static_cast<size_t>(n - 1)]->HoldingItemType;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Crafting

void UIInventory::BuildCraftingList() {
    CraftableItems.clear();
    if (!CraftSystem::Singleton) return;
    for (const CraftableDef& def : CraftSystem::Singleton->defs) {
        auto w = makeWidget(ItemInfoBoxType::CraftableItem, def.createdType, 1.f, false, true);
        // The widget keeps its recipe, so ShowInfoCraftableItem and UpdateCraftableItems work from
        // it without going back to the craft system.
        w->craftableDef = def;
        w->UpdateData();
        CraftableItems.push_back(std::move(w));
    }
}

void UIInventory::ShowInfoCraftableItem(ItemInfoBox* item) {
    if (!item) return;
    CraftableItemInfo.text = item->Name.text;
    RequiredItemsToCraftList.clear();
    CraftWindowSubwindowInfo.active = true;
    CraftableItemDesc.text = item->Desc;
    // This is the choice that CraftSelectedCraftableItem uses later; the button itself passes no
    // item.
    SelectedCraftableItem = item->HoldingItemType;
    const CraftableDef& def = item->craftableDef;
    // Types and counts are parallel lists, so the loop stops at the end of the shorter one.
    for (size_t i = 0; i < def.reqTypes.size() && i < def.reqCnts.size(); ++i) {
        auto w = makeWidget(ItemInfoBoxType::CraftInfo, def.reqTypes[i], 0.8f, false, false);
        w->NeededCountForCraft = def.reqCnts[i];
        w->UpdateData();
        RequiredItemsToCraftList.push_back(std::move(w));
    }
}

void UIInventory::CraftSelectedCraftableItem() {
    if (CraftSystem::Singleton) CraftSystem::Singleton->craft_item(SelectedCraftableItem);
}

// ---------------------------------------------------------------------------------------------
// Build requirements

void UIInventory::ShowBuildableWindow() {
    Window_Buildable.active = true;
}

void UIInventory::HideBuildableWindow() {
    Window_Buildable.active = false;
}

void UIInventory::ReRenderBuildableWindow() {
    Window_Buildable_Reqs.clear();
    const BuildSystem* bs = BuildSystem::Singleton;
    const Buildable* b = bs ? bs->getActiveBuildable() : nullptr;
    if (!b) return;
    shownBuildIndex_ = bs->getCurrentBuildableIndex();
    shownBuildType_ = static_cast<int>(b->type);
    // TRANSLATORS: the build panel's title: the element, its place in the list and the list's length.
    Buidlable_Window_Building_Item_Name.text =
        tr("{element} ({i}/{count})", {{"element", CreateMonoGO::ToCH2(b->type)},
                                       {"i", bs->getCurrentBuildableIndex() + 1},
                                       {"count", bs->getAvailableBuildables()}});
    for (size_t i = 0; i < b->reqTypes.size() && i < b->reqCnts.size(); ++i) {
        auto w = makeWidget(ItemInfoBoxType::CraftInfo, b->reqTypes[i], 0.8f, false, false);
        w->raycastTarget = false;
        w->NeededCountForCraft = b->reqCnts[i];
        w->UpdateData();
        Window_Buildable_Reqs.push_back(std::move(w));
    }
}

void UIInventory::OnClickedNextBuildable() {
    // Only redraws; it does not move the selection, which the build system holds.
    ReRenderBuildableWindow();
}

// ---------------------------------------------------------------------------------------------
// Periodic refresh

void UIInventory::AutoUpdater() {
    // Hidden windows are skipped, but the quick bar is refreshed on every tick because its slots
    // must empty when their items run out.
    if (IsInventoryOpened) UpdateInventoryItemsCount();
    UpdateQuickInventoryItemsCount();
    if (IsCraftOpened) UpdateRequiredCraftItems();
    if (IsInventoryOpened) UpdateInventoryItemsColor();
    if (IsCraftOpened) UpdateCraftableItems();
    if (Window_Buildable.active) UpdateBuildableInfo();
}

void UIInventory::UpdateInventoryItemsCount() {
    for (const auto& w : InventoryItems)
        w->UpdateCount();
}

void UIInventory::UpdateQuickInventoryItemsCount() {
    const InventorySystem* inv = InventorySystem::Singleton;
    for (const auto& w : QuickInventoryItems) {
        if (w->areQuickInvHands) continue;
        const ItemType t = w->HoldingItemType;
        // An item whose inventory slot is gone leaves the bar, and its place becomes an empty
        // slot. Without an inventory system any held item counts as gone.
        if (t == ItemType::None || (inv && inv->findSlot(t))) {
            w->UpdateCount();
        } else {
            w->HoldingItemType = ItemType::None;
            w->UpdateData();
        }
    }
}

void UIInventory::UpdateRequiredCraftItems() {
    for (const auto& w : RequiredItemsToCraftList)
        w->UpdateCount();
}

void UIInventory::UpdateInventoryItemsColor() {
    if (!IsInventoryOpened) return;
    const ItemType active = activeItem();
    for (const auto& w : InventoryItems)
        w->setBackgroundColorKeepOpacity(w->HoldingItemType == active ? ItemInfoBox::kHighlight
                                                                      : ItemInfoBox::kWhite);
}

void UIInventory::UpdateCraftableItems() {
    const InventorySystem* inv = InventorySystem::Singleton;
    for (const auto& w : CraftableItems) {
        bool all = true;
        const CraftableDef& d = w->craftableDef;
        // One missing requirement is enough for red: needing 3 and 2 while holding 3 and 1 fails
        // at the second. A recipe with no requirements stays green.
        for (size_t i = 0; i < d.reqTypes.size() && i < d.reqCnts.size(); ++i)
            if (!inv || !inv->hasItem(d.reqTypes[i], d.reqCnts[i])) {
                all = false;
                break;
            }
        w->setBackgroundColorKeepOpacity(all ? ItemInfoBox::kGreen : ItemInfoBox::kRed);
    }
}

void UIInventory::UpdateBuildableInfo() {
    // Refreshes the widgets already there; a change of the selected element goes through
    // ReRenderBuildableWindow instead.
    for (const auto& w : Window_Buildable_Reqs)
        w->UpdateData();
}
