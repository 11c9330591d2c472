#pragma once
// What the screens drew last frame, control by control, and the pop-up lists' own rules.
//
// Every control the screens draw notes itself here with its screen rectangle, the text it shows
// and the room that text has. The developer's `ui-rects` command writes the last frame's notes, so
// that a test can click a control where the game really drew it and check that no label runs out
// of its control.
#include <imgui.h>

#include <string>
#include <vector>

class Json;

namespace widgets {

struct Note {
    std::string window;  // the panel it lies in ("##options")
    std::string id;      // the control's label in the originals, or its id ("画质", "画质/2")
    std::string kind;    // button, dropdown, option, slider, checkbox, slot, label, title, text, input
    std::string text;    // what it shows, in the shown language
    ImVec2 min, max;     // pixels from the top-left of the window's drawable
    float textWidth = 0.f;
    // The width the text may take inside the control; 0 when the text wraps or is not measured.
    float room = 0.f;
    bool focused = false;  // the keys' and the pad's place (shown or not)
};

// At the start of the screens' frame: this frame's notes begin, last frame's are kept.
void beginFrame();
void note(Note n);
// The last ImGui item as a control: its rectangle, the shown text measured in the current font
// (the part before "##"), and the room for it.
void noteItem(const char* kind, const std::string& id, const std::string& shown, float room);
// A text line drawn at a pixel position without an ImGui item (the HUD's labels, slot names).
void noteText(const char* kind, const std::string& id, const std::string& shown, ImVec2 min, ImVec2 max,
              float textWidth, float room);
// The panel the notes of the current ImGui window belong to.
std::string currentPanel();
const std::vector<Note>& lastFrame();
// Last frame's notes as JSON: {"widgets": [{window, id, kind, text, rect [x0, y0, x1, y1], textWidth,
// room, focused}]}.
Json lastFrameJson();

// ---- Pop-ups (the drop-down lists) ----
// A drop-down's box: a click on it while its list is open closes the list, as on any desktop.
void notePopupOwner(ImGuiID popupId, ImVec2 min, ImVec2 max);
// Right after ImGui's new frame, before anything is drawn: a click outside every open list closes
// them and still reaches what it landed on; Esc closes the lists and is theirs alone (the menus
// do not also see it); a list whose owner was not drawn goes with it.
void beforeScreens();
// After everything is drawn: the open lists go in front of every panel, so they are seen and
// take the pointer.
void afterScreens();

}  // namespace widgets
