#pragma once
#include <string>
#include <vector>

class Engine;
struct ImVec2;

// The game's screens in the window: each frame the view reads the screen models (ui/) and draws
// them with ImGui in the shared look (Theme.h), calling the models' handlers on input. The window
// calls beforeFrame before ImGui's new frame (the font atlas follows the interface scale) and draw
// inside the frame.
namespace gameui {

// Finds the Chinese font (fontconfig) and remembers it; false with a message when there is none.
bool init(std::string* error = nullptr);
// Before ImGui::NewFrame: sets the canvas for the screen size and the player's interface scale,
// rebuilds the font atlas when the pixel sizes changed.
void beforeFrame(Engine& engine, int screenW, int screenH);
// Between the toolkit's back-end frame and its new frame: the display's real size in pixels (the
// window's own, whatever SDL believes), the pointer where the window's own events put it (when
// the back end sees the pointer at all), and the keys that walk the menus (arrows, Tab, Return;
// Esc closes an open list).
void afterBackendFrame(float displayW, float displayH, const ImVec2* pointer);
// Inside the ImGui frame: every screen, in drawing order.
void draw(Engine& engine);
// Frees the textures of map pictures (while the GL context still lives).
void shutdown();
// Whether a point (pixels from the top-left) lies on a control or window of the screens as they
// were last drawn: a touch there is the interface's, not the world's.
bool overInterface(float x, float y);
// Whether the crosshair lay on a device's button label when the screens were last drawn: with
// the pointer captured, the left click there is the label's, not the hand's.
bool labelUnderCrosshair();

}  // namespace gameui

// The inventory, quick bar, crafting, build-requirements, chest and item-shop screens
// (view/InventoryView.cpp). GameUI calls it after the HUD and before the game's windows.
void drawInventoryScreens(Engine& engine);
// Where the build-requirements panel ends (reference units from the top) when the last
// drawInventoryScreens showed it, else 0: the notification box keeps clear of it.
float buildPanelBottom();

// The HUD's panels (quick bar, build panel, gold, stats) in display pixels, noted as they are
// drawn. The device labels, drawn under them, keep clear of where they were last frame; the
// messages, drawn over everything, of where they are in this one.
struct ScreenRect {
    float x0, y0, x1, y1;
    bool overlaps(const ScreenRect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};
void noteHudPanel(const ScreenRect& r);
const std::vector<ScreenRect>& hudPanelsThisFrame();
const std::vector<ScreenRect>& hudPanelsLastFrame();
