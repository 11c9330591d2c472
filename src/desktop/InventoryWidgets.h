#pragma once
// The slot widgets, grids, amount fields and window frame the inventory screens are drawn with
// (InventoryView.cpp, CraftingView.cpp, ItemShopView.cpp, MoveItemsView.cpp), and their entry points.
#include <imgui.h>

#include "desktop/Theme.h"
#include "screens/UIInventory.h"

namespace invview {

// A colour with its opacity multiplied by a.
inline ImU32 fade(ImU32 c, float a) {
    ImVec4 v = ImGui::ColorConvertU32ToFloat4(c);
    v.w *= a < 0.f ? 0.f : (a > 1.f ? 1.f : a);
    return ImGui::ColorConvertFloat4ToU32(v);
}

// What a pointer did to a slot this frame.
struct SlotInput {
    bool clicked = false;  // pressed and released on it without dragging
    bool pressed = false;
    bool hovered = false;
};

// Draws one item slot widget at the cursor (size in pixels) as a button and records its screen
// rectangle; taps reach the widget's own handlers. `dragSource` lets an inventory slot start a
// drag to the quick bar.
SlotInput slotWidget(ItemInfoBox& w, ImVec2 sizePx, const char* id, bool dragSource = false);
// The picture of a slot (also the floating copy of a drag).
void drawSlot(ImDrawList* dl, const ItemInfoBox& w, ImVec2 min, ImVec2 max, float alpha = 1.f);
// A grid of slots filling the current window's width with cells of about cellUnits; the slot of
// the `chosen` kind is outlined.
void slotGrid(UIInventory::Widgets& list, float cellUnits, const char* id, bool dragSource = false,
              ItemType chosen = ItemType::None);
// An amount field with minus and plus buttons; returns nothing, calls the handlers.
void amountField(const char* id, UIInputField& field, void (*minus)(UIInventory&), void (*plus)(UIInventory&),
                 void (*typed)(UIInventory&, const std::string&), UIInventory& ui);
// The close button in a window's top right corner, kCloseButtonUnits wide.
constexpr float kCloseButtonUnits = 96.f;
bool closeButton();
// A window of the item screens, centred above the quick bar (which stays in reach), with its
// title and, if asked, the close button; `closed` tells that the button was pressed. Returns
// whether to draw the contents; pair with theme::endPanel in every case.
bool beginItemWindow(const char* id, const char* title, float maxWidthUnits, bool withClose, bool& closed);

void drawCrafting(UIInventory& ui);
void drawItemShop(UIInventory& ui);
void drawMoveItems(UIInventory& ui);

}  // namespace invview
