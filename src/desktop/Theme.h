#pragma once
#include <imgui.h>

#include <string>
#include <vector>

#include "core/UIElements.h"
#include "kinds/ItemType.h"

// The shared look of every game screen: sea-blue translucent rounded panels with a driftwood
// rim, big touch-friendly buttons, cream text with a soft shadow, gold for money. Screens lay
// themselves out in reference units (the canvas of the interface scale, 800 x 600 at scale 0)
// and the theme turns them into pixels, so every screen grows and shrinks together.
namespace theme {

// ---- Colours (from the game's palette) ----
ImU32 col(float r, float g, float b, float a = 1.f);
ImVec4 colv(ImU32 c);
extern const ImU32 PanelFill;     // deep sea, translucent
extern const ImU32 PanelFillDim;  // a panel inside a panel
extern const ImU32 PanelRim;      // pale driftwood
extern const ImU32 Text;          // cream
extern const ImU32 TextDim;
extern const ImU32 TextShadow;
extern const ImU32 Gold;
extern const ImU32 Danger;  // red warnings, low stats
extern const ImU32 Good;    // green: allowed, claimed
extern const ImU32 Accent;  // sea-green highlight of a chosen entry
extern const ImU32 Button;  // wood
extern const ImU32 ButtonHover;
extern const ImU32 ButtonActive;
extern const ImU32 ButtonDisabled;
extern const ImU32 Health, Food, Drink;  // the stat bars

// ---- Interface scale ----
// The canvas: (800 + 200 g) x (600 + 200 g) reference units for the stored GUI scale g, matched
// to the screen's height (or its width, for a window narrower than that shape), so the canvas is
// at least that large. Set once per frame by the game screens.
void setCanvas(float screenW, float screenH, float refW, float refH);
float scale();            // pixels per reference unit
ImVec2 canvasSize();      // the screen in reference units (width follows the screen's aspect)
float px(float units);    // reference units to pixels
ImVec2 px(ImVec2 units);  // a position or size in reference units to pixels

// ---- Fonts ----
// Sizes in reference units; the atlas holds each at the current scale's pixel size.
enum class FontSize { Small, Body, Large, Title, Count };
float fontUnits(FontSize s);
ImFont* font(FontSize s);
void setFont(FontSize s, ImFont* f);
// Pushes the font (null-safe); pair with popFont.
void pushFont(FontSize s);
void popFont();

// The ImGui style of the game (rounding, padding, colours) at the current scale.
void applyStyle();

// ---- Panels ----
// A borderless, immovable ImGui window drawn as a rounded translucent panel at a reference
// position and size. alpha fades the whole panel. Always pair with endPanel.
bool beginPanel(const char* id, ImVec2 posUnits, ImVec2 sizeUnits, float alpha = 1.f, bool inputs = true);
void endPanel();
// The same, centred on the canvas.
bool beginCenteredPanel(const char* id, ImVec2 sizeUnits, float alpha = 1.f);
// A panel of the HUD (the stats, gold, quick bar and the like): drawn as any panel, but not a
// window, which the messages keep off.
bool beginHudPanel(const char* id, ImVec2 posUnits, ImVec2 sizeUnits, float alpha = 1.f, bool inputs = true);
// The windows drawn so far this frame, in pixels; cleared by beginScreens.
struct PanelRect {
    ImVec2 min, max;
    bool overlaps(ImVec2 a, ImVec2 b) const {
        return min.x < b.x && a.x < max.x && min.y < b.y && a.y < max.y;
    }
};
const std::vector<PanelRect>& windowsThisFrame();
void beginScreens();
// The strip at the top of the screen that the windows over play leave free for the messages
// (the notification and the shark's warning line), in reference units.
constexpr float kMessageBandUnits = 100.f;
// A panel's rounded background drawn into any draw list (rect in pixels).
void drawPanelRect(ImDrawList* dl, ImVec2 min, ImVec2 max, float alpha = 1.f, bool dim = false);
// A window title inside a panel: large font, centred, with a thin rim line under it. Wide windows
// put it at the start of the line instead, clear of the notification box at the top centre, and
// keep `reserveRightUnits` at the end of the line free for a close button.
void panelTitle(const char* text, bool atStart = false, float reserveRightUnits = 0.f);

// ---- Buttons ----
enum class ButtonKind { Normal, Primary, Gold, Danger };
// A big rounded button (size in reference units; 0 width = the rest of the line). Keyboard and
// controller focus show as a light rim. Returns true when clicked.
bool bigButton(const char* label, ImVec2 sizeUnits = {0.f, 0.f}, ButtonKind kind = ButtonKind::Normal,
               bool enabled = true);
// A round on-screen control button (play controls) in a window of its own, named by id; reports
// press and release separately.
struct HoldState {
    bool pressed = false;   // went down this frame
    bool released = false;  // went up this frame
    bool held = false;
};
HoldState roundButton(const char* id, ImVec2 centerUnits, float radiusUnits, const char* label,
                      float alpha = 0.55f);

// ---- Rows of settings ----
// A row's label, with the row's control starting `controlAtUnits` from the window's left.
void rowLabel(const char* label, float controlAtUnits);
// A drop-down list filling the rest of the line: the box shows the chosen option; its list opens
// over every panel and is picked from with the pointer, the arrows and Return, or the pad. `id`
// names it (the row's label). Returns true with `chosen` when an option was picked.
bool dropdown(const char* id, const UIDropdown& d, int& chosen, float widthPx = -1.f);
// A check box with its label after it; true when the player toggled it.
bool checkbox(const char* label, bool& on);
// A slider filling `widthPx` (-1: the rest of the line); true while it moves.
bool slider(const char* id, float& v, float min, float max, const char* fmt, float widthPx = -1.f);

// ---- Text ----
// Text with a soft drop shadow at a pixel position.
void shadowText(ImDrawList* dl, ImVec2 pos, ImU32 color, const char* text, ImFont* f = nullptr,
                float sizePx = 0.f);
// Wrapped, centred lines in the current window.
void textCentered(const char* text, ImU32 color = 0);
// One line at the cursor, not wrapped (names, amounts, headings); noted with the room left on it.
void textLine(const char* text, ImU32 color);
void textWrapped(const char* text, ImU32 color = 0);

// ---- Item icons ----
// A small flat picture of the item kind inside the pixel rectangle (the shared look of all item
// slots). alpha dims it (empty or unaffordable slots).
void drawItemIcon(ImDrawList* dl, ItemType type, ImVec2 min, ImVec2 max, float alpha = 1.f);
// The gold coin used next to prices.
void drawCoin(ImDrawList* dl, ImVec2 center, float radiusPx, float alpha = 1.f);

}  // namespace theme
