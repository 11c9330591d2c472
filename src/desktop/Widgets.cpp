#include "desktop/Widgets.h"

#include <imgui_internal.h>

#include <cfloat>
#include <map>
#include <utility>

#include "engine/Json.h"

namespace widgets {

namespace {

std::vector<Note> gThis, gLast;
std::map<ImGuiID, ImRect> gOwnersThis, gOwnersLast;
bool gOpenAtEnd = false;

float visibleTextWidth(const std::string& s) {
    return ImGui::CalcTextSize(s.c_str(), nullptr, true).x;
}

std::string beforeHashes(const std::string& s) {
    const size_t at = s.find("##");
    return at == std::string::npos ? s : s.substr(0, at);
}

}  // namespace

void beginFrame() {
    gLast.swap(gThis);
    gThis.clear();
}

void note(Note n) {
    gThis.push_back(std::move(n));
}

std::string currentPanel() {
    const ImGuiWindow* w = ImGui::GetCurrentContext() ? ImGui::GetCurrentWindowRead() : nullptr;
    if (!w) return "";
    // A child window belongs to the panel it is drawn in.
    while (w->ParentWindow && (w->Flags & ImGuiWindowFlags_ChildWindow) &&
           !(w->Flags & ImGuiWindowFlags_Popup))
        w = w->ParentWindow;
    return w->Name ? w->Name : "";
}

void noteItem(const char* kind, const std::string& id, const std::string& shown, float room) {
    Note n;
    n.window = currentPanel();
    n.id = id;
    n.kind = kind;
    n.text = beforeHashes(shown);
    n.min = ImGui::GetItemRectMin();
    n.max = ImGui::GetItemRectMax();
    n.textWidth = visibleTextWidth(shown);
    n.room = room;
    n.focused = ImGui::IsItemFocused();
    note(std::move(n));
}

void noteText(const char* kind, const std::string& id, const std::string& shown, ImVec2 min, ImVec2 max,
              float textWidth, float room) {
    Note n;
    n.window = currentPanel();
    n.id = id;
    n.kind = kind;
    n.text = shown;
    n.min = min;
    n.max = max;
    n.textWidth = textWidth;
    n.room = room;
    note(std::move(n));
}

const std::vector<Note>& lastFrame() {
    return gLast;
}

Json lastFrameJson() {
    Json list = Json::array();
    for (const Note& n : gLast) {
        Json w = Json::object();
        w.set("window", n.window);
        w.set("id", n.id);
        w.set("kind", n.kind);
        w.set("text", n.text);
        Json r = Json::array();
        for (float v : {n.min.x, n.min.y, n.max.x, n.max.y})
            r.push(v);
        w.set("rect", std::move(r));
        w.set("textWidth", n.textWidth);
        w.set("room", n.room);
        w.set("focused", n.focused);
        list.push(std::move(w));
    }
    Json out = Json::object();
    out.set("widgets", std::move(list));
    return out;
}

// ---------------------------------------------------------------------------------------------
// Pop-ups

void notePopupOwner(ImGuiID popupId, ImVec2 min, ImVec2 max) {
    gOwnersThis[popupId] = ImRect(min, max);
}

void beforeScreens() {
    ImGuiContext& g = *GImGui;
    gOwnersLast.swap(gOwnersThis);
    gOwnersThis.clear();
    ImGuiIO& io = ImGui::GetIO();
    // Esc belongs to the open list: it closes it, and the window under it stays. The toolkit's own
    // navigation may already have closed the list this frame; the key is taken all the same.
    const int esc = ImGui::GetKeyIndex(ImGuiKey_Escape);
    if (gOpenAtEnd && esc >= 0 && ImGui::IsKeyPressed(esc, false)) {
        if (!g.OpenPopupStack.empty()) ImGui::ClosePopupToLevel(0, true);
        // Held from now on, as far as this frame's readers know: nobody else sees the press.
        io.KeysDownDuration[esc] = FLT_MIN;
    }
    if (g.OpenPopupStack.empty()) return;
    // A list whose box was not drawn last frame went with its window.
    for (int i = 0; i < g.OpenPopupStack.Size; ++i) {
        const ImGuiPopupData& p = g.OpenPopupStack[i];
        if (p.Window && !p.Window->WasActive) {
            ImGui::ClosePopupToLevel(i, true);
            break;
        }
    }
    if (g.OpenPopupStack.empty()) return;
    for (int b = 0; b < 3; ++b) {
        if (!io.MouseClicked[b]) continue;
        const ImVec2 at = io.MouseClickedPos[b];
        bool onList = false;
        for (const ImGuiPopupData& p : g.OpenPopupStack) {
            if (p.Window && p.Window->WasActive && p.Window->Rect().Contains(at)) onList = true;
            // A click on the box of the open list closes it through the toolkit, as a toggle.
            if (auto o = gOwnersLast.find(p.PopupId); o != gOwnersLast.end() && o->second.Contains(at))
                onList = true;
        }
        // Anywhere else the lists close before the screens are drawn, so the control under the
        // pointer takes the click as if no list had been open.
        if (!onList) {
            ImGui::ClosePopupToLevel(0, true);
            break;
        }
    }
}

void afterScreens() {
    ImGuiContext& g = *GImGui;
    // Panels are raised as they are drawn; the lists opened from them go over all of them.
    for (const ImGuiPopupData& p : g.OpenPopupStack)
        if (p.Window && p.Window->Active) ImGui::BringWindowToDisplayFront(p.Window);
    gOpenAtEnd = !g.OpenPopupStack.empty();
}

}  // namespace widgets
