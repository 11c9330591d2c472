#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/IUIController.h"
#include "core/SceneSingleton.h"
#include "core/UIElements.h"
#include "core/ports/ChestStore.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Timers.h"
#include "kinds/ItemType.h"
#include "screens/ItemInfoBox.h"

// The screens of the player's items: the quick bar, the paged inventory, crafting, the
// build-requirements panel, the chest's moving-items window and the item shop. Every slot on them
// is an ItemInfoBox; the lists below are the widgets each window shows now, in order.
class UIInventory : public ComponentT<UIInventory, IUIController>, public SceneSingleton<UIInventory> {
public:
    using Widgets = std::vector<std::unique_ptr<ItemInfoBox>>;

    int quickInvSlotsNum = 6;
    int itemsPerPage = 12;
    int page = 0;
    bool IsInventoryOpened = false;
    bool IsCraftOpened = false;
    bool IsItemShopVisible = false;
    bool IsMovingItemsWindowOpened = false;
    ItemType SelectedCraftableItem = ItemType::None;

    Widgets QuickInventoryItems;
    Widgets InventoryItems;
    Widgets CraftableItems;
    Widgets RequiredItemsToCraftList;
    Widgets Window_Buildable_Reqs;
    // The floating copy of the current drag (owned by its source widget).
    ItemInfoBox* DraggingInvItem = nullptr;

    // ---- Windows and texts ----
    UIPanel WindowQuickInventory{true, {}};
    UIPanel QuickInvWindow{true, {}};
    UIPanel WindowInventory;
    UIPanel InventorySelectedItemWindow;
    UIPanel CraftWindow;
    UIPanel CraftWindowSubwindowInfo;
    UIPanel Window_Buildable;
    UIPanel WindowItemShop;
    UIPanel WindowItemShopInfo;
    UIPanel MovingItemsWindow;
    UIPanel ButtonCloseInventoryWindows;
    UIText PageNum;
    UIText InventorySelectedItemName;
    UIText InventorySelectedItemDesc;
    UIText CraftableItemInfo;
    UIText CraftableItemDesc;
    UIText Buidlable_Window_Building_Item_Name;
    UIButton BackPage;
    UIButton NextPage;

    // Seconds between the refreshes of counts, colours and the quick bar.
    float autoUpdateSeconds = 0.5f;

    UIInventory() = default;
    // A copy of the template carries its settings; widgets, windows and the chest are its own.
    UIInventory(const UIInventory& o)
        : ComponentT(o),
          SceneSingleton(o),
          quickInvSlotsNum(o.quickInvSlotsNum),
          itemsPerPage(o.itemsPerPage),
          autoUpdateSeconds(o.autoUpdateSeconds) {}
    UIInventory& operator=(const UIInventory&) = delete;
    ~UIInventory() override;
    void Awake() override;
    void Start() override;
    void Update() override;
    // The crafting list and the shop are made when the controller starts (after the systems have
    // their tables); a script line before the first frame makes them at once.
    void ensureStarted();

    void Init() override;
    void OnMapLoaded() override;
    void OnSlotRegistered() override;
    void OnMenuOpened() override;
    void OnMenuClosed() override;

    // ---- Windows ----
    void ShowInventory();
    void HideInventory();
    void ToggleInventoryShow();
    void OpenCraftWindow();
    void CloseCraftWindow();
    void ToggleCraftShow();
    void HideAllWindows();
    void Clicked_CloseInvWindows();
    bool IsAnyImportantWindowOpen() const;

    // ---- Inventory pages ----
    void SetInventoryPage(int requestedPage);
    void NextInventoryPage();
    void BackInventoryPage();
    void RefreshInventoryPage();
    void RemoveAllInventoryItems();
    // Pages of the inventory now (0 when it is empty).
    int inventoryPageCount() const;

    // ---- Quick bar ----
    const Widgets& GetQuickInvSlots() const { return QuickInventoryItems; }
    void API_ResetUIQuickInventory();
    bool IsItemOfTypeInQuickInv(ItemType type) const;
    void LightUsingItemInQuickInv();
    void OnStartedDraggingInventoryItem(ItemInfoBox* draggableItem);
    void OnEndDraggingInventoryItem();
    // The quick-bar colours while a drag is in progress, and back to normal after it.
    void ColourQuickBarForDrag(ItemType dragged);
    void ResetQuickBarColours();
    // The widgets that a pointer ray at this screen position hits, topmost first.
    std::vector<ItemInfoBox*> RaycastInterface(const Vec2& pointer) const;
    // The item of quick-bar slot n (1-based), or nothing when the bar is shorter.
    bool quickBarItem(int n, ItemType& out) const;

    // ---- Crafting ----
    void BuildCraftingList();
    void ShowInfoCraftableItem(ItemInfoBox* item);
    void CraftSelectedCraftableItem();

    // ---- Build requirements ----
    void ShowBuildableWindow();
    void HideBuildableWindow();
    void ReRenderBuildableWindow();
    void OnClickedNextBuildable();

    // ---- Periodic refresh ----
    void AutoUpdater();
    void UpdateInventoryItemsCount();
    void UpdateQuickInventoryItemsCount();
    void UpdateRequiredCraftItems();
    void UpdateInventoryItemsColor();
    void UpdateCraftableItems();
    void UpdateBuildableInfo();

    void OnSelectedItemInInv(ItemInfoBox* item);
    ItemType InventorySelectedItem = ItemType::None;  // the kind the inventory's info shows
    // Every name and description on the item windows again in the language shown now.
    void Retext();

    // ---- Moving items between the inventory and a chest (UIInventoryMovingItems.cpp) ----
    IChestStore* MovingItemsSrc = nullptr;
    Widgets MovingItemsLefts;
    Widgets MovingItemsRights;
    ItemInfoBox* MovingItemsSelected = nullptr;
    int MovingItems_ItemAmount = 1;
    UIInputField MovingItems_AmountInput;
    static constexpr int kMaxMoveAmount = 1000000;

    void OpenMovingItemsWindowEx(IChestStore* src);
    void CloseMovingItemsWindow();
    void MovingItems_FetchAndRenderLeft();
    void MovingItems_FetchAndRenderRight();
    void MovingItems_RemoveInLeft();
    void MovingItems_RemoveInRight();
    void MovingItems_DeselectAllFromLeft();
    void MovingItems_DeselectAllFromRight();
    void MovingItems_OnSelected(ItemInfoBox* item);
    void MovingItems_Clicked_MoveToRight();
    void MovingItems_Clicked_MoveToLeft();
    void MovingItems_IncreseAmount();
    void MovingItems_DecreseAmount();
    void MovingItems_OnItemAmountChangedFromUI(const std::string& newAmount);
    static int MovingItems_ValidatemItemAmountNum(int amount);
    void MovingItems_UpdateFieldInput();
    // The chest shown on the right, or none once it is gone.
    IChestStore* movingItemsSource() const;

    // ---- Item shop (UIInventoryShop.cpp) ----
    Widgets BuyableItems;  // the widgets in BuyableWindowContent
    ItemType ItemShop_SelectedItemType = ItemType::None;
    int ItemShop_ItemAmount = 1;
    int ItemShop_GoldPrice = 0;
    UIText ItemShop_ItemName;
    UIText ItemShop_ItemDesc;
    UIText ItemShop_GoldTxt;
    UIInputField ItemShop_Amount;

    void InitItemShop();
    void ShowItemShop();
    void HideItemShop();
    void ToggleItemShop();
    void OnSelectedBuyableItem(ItemInfoBox* item);
    void UpdateBuyableInfo();
    void ItemShopIncreseAmount();
    void ItemShopDecreseAmount();
    void OnItemAmountChangedFromUI(const std::string& newAmount);
    static int ValidateItemAmountNum(int amount);
    void RequestBuyActualBuyableItem();

    // A whole number as the amount fields read it; false for anything else.
    static bool parseWholeNumber(const std::string& text, long long& out);

private:
    static std::unique_ptr<ItemInfoBox> makeWidget(ItemInfoBoxType role, ItemType item, float scale,
                                                   bool drag, bool tap);
    bool inPlayMode() const;
    void showHud(bool shown);

    TimerId autoTimer_ = 0;
    bool started_ = false;
    // A new stack arrived during a drag: the page is laid out again once the drag ends.
    bool pageRefreshAfterDrag_ = false;
    // The element the build panel shows: the panel follows every change of selection.
    int shownBuildIndex_ = -1;
    int shownBuildType_ = -1;
    Ref<Component> movingItemsSrcAlive_;
    bool movingItemsSrcIsComponent_ = false;
};
