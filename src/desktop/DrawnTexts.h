#pragma once
#include <imgui.h>

#include <string>
#include <vector>

// What the screens put on the screen in a frame, text by text, as the player reads them: every
// text the views draw goes through here (directly or through the theme's helpers), so that a
// script can check what is shown rather than what the models hold.
namespace drawn {

// A drawn text, [begin, end) or up to its end; each of its lines counts as one.
void text(const char* begin, const char* end = nullptr);
inline void text(const std::string& s) {
    text(s.data(), s.data() + s.size());
}
// A widget's label: what it shows is the part before ImGui's "##".
void label(const char* label);
// A new frame: the texts of the one before are let go.
void beginFrame();
// The texts of the frame drawn last, in drawing order.
const std::vector<std::string>& lastFrame();

// ImGui's text calls of the views, noting what they draw.
inline void TextUnformatted(const char* t, const char* end = nullptr) {
    text(t, end);
    ImGui::TextUnformatted(t, end);
}
inline void TextColored(const ImVec4& col, const char* t) {
    text(t);
    ImGui::TextColored(col, "%s", t);
}
inline bool Button(const char* lbl, const ImVec2& size = ImVec2(0, 0)) {
    label(lbl);
    return ImGui::Button(lbl, size);
}
inline bool Checkbox(const char* lbl, bool* v) {
    label(lbl);
    return ImGui::Checkbox(lbl, v);
}
inline bool Selectable(const char* lbl, bool selected, ImGuiSelectableFlags flags = 0,
                       const ImVec2& size = ImVec2(0, 0)) {
    label(lbl);
    return ImGui::Selectable(lbl, selected, flags, size);
}
inline bool BeginCombo(const char* lbl, const char* preview, ImGuiComboFlags flags = 0) {
    label(lbl);
    if (preview) text(preview);
    return ImGui::BeginCombo(lbl, preview, flags);
}
inline void AddText(ImDrawList* dl, ImFont* f, float size, const ImVec2& pos, ImU32 col, const char* begin,
                    const char* end = nullptr, float wrapWidth = 0.f) {
    text(begin, end);
    dl->AddText(f, size, pos, col, begin, end, wrapWidth);
}
inline void AddText(ImDrawList* dl, const ImVec2& pos, ImU32 col, const char* begin,
                    const char* end = nullptr) {
    text(begin, end);
    dl->AddText(pos, col, begin, end);
}

}  // namespace drawn
