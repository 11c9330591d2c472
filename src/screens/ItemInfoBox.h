#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/UIElements.h"
#include "engine/Math.h"
#include "items/CraftableDef.h"
#include "kinds/ItemType.h"

// The role of an item slot widget; it decides what the widget shows and what a tap does.
enum class ItemInfoBoxType : int32_t {
    Default = 0,
    Inventory = 1,
    QuickInventory = 2,
    CraftInfo = 3,
    CraftableItem = 4,
    BuyableItem = 5,
    MovingItemsLeftSide = 6,
    MovingItemsRightSide = 7,
};

const char* itemInfoBoxTypeName(ItemInfoBoxType t);

// A rectangle on the screen in pixels, where the view last drew a widget. Taps and drops are
// hit-tested against it.
struct UIRect {
    Vec2 min{0.f};
    Vec2 max{0.f};
    bool contains(const Vec2& p) const { return p.x >= min.x && p.y >= min.y && p.x < max.x && p.y < max.y; }
};

// The item slot widget of every inventory screen: icon, background (its colour carries the
// highlights), count and name lines. Plain state; the view draws it and forwards pointer events.
class ItemInfoBox {
public:
    // Highlight green of the chosen item, and the plain colours of the slots.
    static constexpr Vec4 kHighlight{184.f / 255.f, 1.f, 178.f / 255.f, 1.f};
    static constexpr Vec4 kRed{1.f, 0.f, 0.f, 1.f};
    static constexpr Vec4 kGreen{0.f, 1.f, 0.f, 1.f};
    static constexpr Vec4 kWhite{1.f, 1.f, 1.f, 1.f};

    UIImage Img;
    std::string icon;  // identifier of the icon in IconData
    UIImage BgImg;
    UIText Num;
    UIText Name;
    ItemInfoBoxType State = ItemInfoBoxType::Default;
    ItemType HoldingItemType = ItemType::None;
    std::string Desc;
    // The floating copy while this widget is being dragged.
    std::unique_ptr<ItemInfoBox> DraggableInst;
    static bool IsDraggingAnyItem;
    bool areQuickInvHands = false;
    CraftableDef craftableDef;
    int NeededCountForCraft = 0;
    int CustomItemCount = 0;

    // ---- The widget object ----
    bool dragEnabled = true;     // the event-trigger component is present
    bool tapEnabled = true;      // its button is enabled
    bool raycastTarget = true;   // pointer rays stop on it
    float scale = 1.f;           // local scale in its container
    float groupAlpha = 1.f;      // the canvas group's opacity (the floating copy, the moving-items sides)
    UIRect rect;                 // where the view drew it this frame
    Vec2 position{0.f};          // the floating copy follows the pointer (pixels)
    bool pointerInside = false;  // the pointer is over the widget

    ItemInfoBox() = default;
    ItemInfoBox(ItemInfoBoxType role, ItemType item) : State(role), HoldingItemType(item) {}
    ItemInfoBox(const ItemInfoBox&) = delete;
    ItemInfoBox& operator=(const ItemInfoBox&) = delete;
    // Destroying a widget ends a drag it started.
    ~ItemInfoBox();

    // Name, count and icon, then the description.
    void UpdateData();
    void UpdateName();
    // The name and the description again in the language shown now (nothing else changes).
    void Retext();
    void UpdateCount();
    void UpdateIcon();

    void OnClicked();
    void OnPointerDown();
    void OnPointerUp();
    void OnBeginDrag(const Vec2& pointer);
    void OnDrag(const Vec2& pointer);
    void OnEndDrag(const Vec2& pointer);
    void OnPointerOver();
    void OnPointerOverLeft();
    void CleanupDraggableInst();

    // A copy of the widget as it looks now, without its own floating copy.
    std::unique_ptr<ItemInfoBox> copyWidget() const;

    // The name shown for a kind: its display name, or the readable enumeration name.
    static std::string DisplayName(ItemType t);
    // The kind's description, "" for kinds without one.
    static std::string DisplayDesc(ItemType t);
    void setBackgroundOpacity(float a) { BgImg.color.w = a; }
    void setBackgroundColorKeepOpacity(const Vec4& c) { BgImg.color = Vec4(c.x, c.y, c.z, BgImg.color.w); }
};
