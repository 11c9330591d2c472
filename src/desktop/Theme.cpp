/*
 * Gives the ImGui screens one look and one scale: sizes are written in canvas units and turned
 * into pixels by px(). setCanvas fixes that scale, and applyStyle has to run after it, and again
 * when it changes, because it stores pixel sizes in the ImGui style. Panels are begun and ended in
 * pairs, with the widgets between them; beginPanel also adds its rectangle to a list that
 * beginScreens empties for the next frame. Most widgets also report their text and the room it has
 * through widgets::note or noteItem. Scale, fonts and panel list are plain globals without
 * locking, so all of this belongs to the one thread that draws.
 */
#include "desktop/Theme.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "desktop/DrawnTexts.h"
#include "desktop/Widgets.h"
#include "kinds/Palette.h"

namespace theme {

ImU32 col(float r, float g, float b, float a) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(r, g, b, a));
}

ImVec4 colv(ImU32 c) {
    return ImGui::ColorConvertU32ToFloat4(c);
}

namespace {
// Uses only the colour part of c; the opacity comes from a.
ImU32 pal(const Vec4& c, float a) {
    return col(c.x, c.y, c.z, a);
}
// Scales the opacity the colour already has and does not replace it: PanelFillDim at 0.55 with a =
// 0.9 ends near 0.5. Values of a above 1 are clamped, so it can never make a colour more opaque.
ImU32 withAlpha(ImU32 c, float a) {
    ImVec4 v = colv(c);
    v.w *= std::clamp(a, 0.f, 1.f);
    return ImGui::ColorConvertFloat4ToU32(v);
}
}  // namespace

const ImU32 PanelFill = pal(palette::shade(palette::SeaDeep, 0.55f), 0.93f);
const ImU32 PanelFillDim = pal(palette::shade(palette::SeaDeep, 0.8f), 0.55f);
const ImU32 PanelRim = pal(palette::Driftwood, 0.85f);
const ImU32 Text = pal(palette::Cloth, 1.f);
const ImU32 TextDim = pal(palette::shade(palette::Cloth, 0.72f), 1.f);
const ImU32 TextShadow = col(0.02f, 0.06f, 0.1f, 0.7f);
const ImU32 Gold = pal(palette::FireYellow, 1.f);
const ImU32 Danger = pal(palette::FireRed, 1.f);
const ImU32 Good = pal(palette::LeafLight, 1.f);
const ImU32 Accent = pal(palette::SeaShallow, 1.f);
const ImU32 Button = pal(palette::WoodMid, 0.92f);
const ImU32 ButtonHover = pal(palette::WoodLight, 0.96f);
const ImU32 ButtonActive = pal(palette::WoodDark, 1.f);
const ImU32 ButtonDisabled = pal(palette::StoneDark, 0.7f);
const ImU32 Health = pal(palette::ClothRed, 1.f);
const ImU32 Food = pal(palette::FireOrange, 1.f);
const ImU32 Drink = pal(palette::Plastic, 1.f);

// ---------------------------------------------------------------------------------------------
// Canvas

namespace {
// Until the first setCanvas one unit is one pixel.
float gScale = 1.f;
ImVec2 gCanvas{800.f, 600.f};
// Indexed by FontSize and null until setFont is called. The pointers are only kept here; nothing
// in this code frees them.
ImFont* gFonts[static_cast<int>(FontSize::Count)] = {};
}  // namespace

// With a reference of 800 x 600, a 1600 x 900 screen gives min(1.5, 2) = 1.5 and a canvas of about
// 1067 x 600. A tall 900 x 1200 screen gives min(2, 1.125) = 1.125 and a canvas of 800 x 1067.
void setCanvas(float screenW, float screenH, float refW, float refH) {
    // Matched to the height, like the 3D labels' size (screen height / reference height); a window
    // narrower than the reference's shape is matched to its width instead, so that the canvas is
    // never narrower than the screens are laid out for.
    gScale = refH > 0.f && screenH > 0.f ? screenH / refH : 1.f;
    if (refW > 0.f && screenW > 0.f) gScale = std::min(gScale, screenW / refW);
    // The scale is above zero here even for a minimised window of size 0, because each ratio is
    // used only when both of its sides are positive.
    gCanvas = ImVec2(screenW / gScale, screenH / gScale);
}

float scale() {
    return gScale;
}

ImVec2 canvasSize() {
    return gCanvas;
}

float px(float units) {
    return units * gScale;
}

ImVec2 px(ImVec2 units) {
    return ImVec2(units.x * gScale, units.y * gScale);
}

// ---------------------------------------------------------------------------------------------
// Fonts

float fontUnits(FontSize s) {
    switch (s) {
        case FontSize::Small:
            return 15.f;
        case FontSize::Body:
            return 19.f;
        case FontSize::Large:
            return 26.f;
        case FontSize::Title:
            return 40.f;
        // Count is the length of the font table, not a size; it ends at the same 19 as Body.
        case FontSize::Count:
            break;
    }
    return 19.f;
}

// Null when no font was set for this size, so callers need a fallback, such as the current font.
ImFont* font(FontSize s) {
    return gFonts[static_cast<int>(s)];
}

void setFont(FontSize s, ImFont* f) {
    gFonts[static_cast<int>(s)] = f;
}

void pushFont(FontSize s) {
    // Pushes the current font again when none is set, so that popFont always has one to take off.
    ImGui::PushFont(font(s) ? font(s) : ImGui::GetFont());
}

void popFont() {
    ImGui::PopFont();
}

void applyStyle() {
    // Built from a fresh style and not from the live one, so running it again at another scale
    // leaves nothing of the old sizes behind. Colours not named below keep the dark defaults.
    ImGuiStyle st;
    ImGui::StyleColorsDark(&st);
    st.WindowBorderSize = 0.f;
    st.WindowRounding = px(14.f);
    st.ChildRounding = px(10.f);
    st.FrameRounding = px(10.f);
    st.PopupRounding = px(10.f);
    st.GrabRounding = px(10.f);
    st.ScrollbarRounding = px(8.f);
    st.TabRounding = px(8.f);
    st.WindowPadding = px(ImVec2(18.f, 16.f));
    st.FramePadding = px(ImVec2(12.f, 8.f));
    st.ItemSpacing = px(ImVec2(10.f, 10.f));
    st.ItemInnerSpacing = px(ImVec2(8.f, 6.f));
    st.ScrollbarSize = px(16.f);
    st.GrabMinSize = px(26.f);
    st.TouchExtraPadding = px(ImVec2(2.f, 2.f));
    st.FrameBorderSize = 0.f;
    st.PopupBorderSize = 0.f;
    // Rounded corners and round buttons a little coarser than the toolkit's default (0.3 px off
    // the true curve): no eye sees half a pixel, and a software renderer pays for every vertex.
    st.CircleTessellationMaxError = 0.6f;
    ImVec4* c = st.Colors;
    c[ImGuiCol_Text] = colv(Text);
    c[ImGuiCol_TextDisabled] = colv(TextDim);
    c[ImGuiCol_WindowBg] = colv(PanelFill);
    c[ImGuiCol_ChildBg] = colv(PanelFillDim);
    // Opaque: an open list reads over whatever lies under it.
    c[ImGuiCol_PopupBg] = colv(pal(palette::shade(palette::SeaDeep, 0.55f), 1.f));
    // FrameBg is the ground of text fields, sliders, checkboxes and the closed dropdown.
    c[ImGuiCol_FrameBg] = colv(withAlpha(pal(palette::SeaNight, 1.f), 0.75f));
    c[ImGuiCol_FrameBgHovered] = colv(withAlpha(pal(palette::SeaMid, 1.f), 0.8f));
    c[ImGuiCol_FrameBgActive] = colv(withAlpha(pal(palette::SeaShallow, 1.f), 0.8f));
    c[ImGuiCol_Button] = colv(Button);
    c[ImGuiCol_ButtonHovered] = colv(ButtonHover);
    c[ImGuiCol_ButtonActive] = colv(ButtonActive);
    c[ImGuiCol_Header] = colv(withAlpha(pal(palette::SeaMid, 1.f), 0.8f));
    c[ImGuiCol_HeaderHovered] = colv(withAlpha(pal(palette::SeaShallow, 1.f), 0.85f));
    c[ImGuiCol_HeaderActive] = colv(Accent);
    c[ImGuiCol_SliderGrab] = colv(pal(palette::WoodPale, 1.f));
    c[ImGuiCol_SliderGrabActive] = colv(Gold);
    c[ImGuiCol_CheckMark] = colv(Gold);
    c[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_ScrollbarGrab] = colv(withAlpha(PanelRim, 0.6f));
    c[ImGuiCol_ScrollbarGrabHovered] = colv(PanelRim);
    c[ImGuiCol_ScrollbarGrabActive] = colv(Gold);
    c[ImGuiCol_Separator] = colv(withAlpha(PanelRim, 0.5f));
    c[ImGuiCol_NavHighlight] = colv(Gold);
    c[ImGuiCol_Border] = colv(withAlpha(PanelRim, 0.6f));
    // Replaces the whole live style at once. Call it with no style variable or colour pushed: a
    // later pop would write an old value back over the new one.
    ImGui::GetStyle() = st;
}

// ---------------------------------------------------------------------------------------------
// Panels

namespace {
// NoBackground because beginAnyPanel paints the panel itself. NoDecoration also takes away the
// scrollbar, so a long list needs a child window of its own, as the room list has.
constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                                         ImGuiWindowFlags_NoBringToFrontOnFocus;
float gPanelAlpha[16];
int gPanelDepth = 0;
// Pixel rectangles of the panels begun since beginScreens, in drawing order; HUD panels are left
// out.
std::vector<PanelRect> gWindows;

bool beginAnyPanel(const char* id, ImVec2 posUnits, ImVec2 sizeUnits, float alpha, bool inputs, bool window);
}  // namespace

// The reference shows the live list, which grows while the screens are drawn and is complete only
// after the last beginPanel of the frame.
const std::vector<PanelRect>& windowsThisFrame() {
    return gWindows;
}

// Has to run once a frame before the first panel; otherwise the rectangles of earlier frames stay
// in the list.
void beginScreens() {
    gWindows.clear();
}

bool beginPanel(const char* id, ImVec2 posUnits, ImVec2 sizeUnits, float alpha, bool inputs) {
    return beginAnyPanel(id, posUnits, sizeUnits, alpha, inputs, true);
}

// Looks and behaves like beginPanel but is not entered in windowsThisFrame and is noted as "hud".
bool beginHudPanel(const char* id, ImVec2 posUnits, ImVec2 sizeUnits, float alpha, bool inputs) {
    return beginAnyPanel(id, posUnits, sizeUnits, alpha, inputs, false);
}

// Takes pixels, unlike the begin functions. Shadow, fill and rim are laid over each other in this
// order, and alpha scales the opacity each colour already has.
void drawPanelRect(ImDrawList* dl, ImVec2 min, ImVec2 max, float alpha, bool dim) {
    const float r = px(14.f);
    // A soft shadow under the panel lifts it off the sea.
    const ImVec2 off = px(ImVec2(0.f, 4.f));
    dl->AddRectFilled(ImVec2(min.x + off.x, min.y + off.y), ImVec2(max.x + off.x, max.y + off.y),
                      withAlpha(TextShadow, alpha * 0.5f), r);
    dl->AddRectFilled(min, max, withAlpha(dim ? PanelFillDim : PanelFill, alpha), r);
    // The rim is 2 units wide but never thinner than one pixel, so it stays visible on a small
    // canvas.
    dl->AddRect(min, max, withAlpha(PanelRim, alpha * 0.8f), r, 0, std::max(1.f, px(2.f)));
}

namespace {
// Begins the ImGui window, then paints the panel into its draw list before the caller adds
// anything, so the contents lie on top. Each call needs one endPanel, even when it returns false.
bool beginAnyPanel(const char* id, ImVec2 posUnits, ImVec2 sizeUnits, float alpha, bool inputs, bool window) {
    const ImVec2 pos = px(posUnits), size = px(sizeUnits);
    // Noted before Begin, so the rectangle is listed whatever Begin returns.
    if (window) gWindows.push_back({pos, ImVec2(pos.x + size.x, pos.y + size.y)});
    widgets::Note n;
    n.window = n.id = id;
    n.kind = window ? "window" : "hud";
    n.min = pos;
    n.max = ImVec2(pos.x + size.x, pos.y + size.y);
    widgets::note(std::move(n));
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGuiWindowFlags flags = kPanelFlags;
    // Without inputs, clicks and touches pass through to what lies under the panel.
    if (!inputs) flags |= ImGuiWindowFlags_NoInputs;
    const float a = std::clamp(alpha, 0.f, 1.f);
    // Set before Begin and taken off only in endPanel, so it fades all widgets in between. Colours
    // given straight to a draw list do not follow it, which is why drawPanelRect gets a as an
    // argument.
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, a);
    const bool open = ImGui::Begin(id, nullptr, flags);
    if (gPanelDepth < 16) gPanelAlpha[gPanelDepth] = a;
    ++gPanelDepth;
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    // Panels stack in the order they are drawn each frame, whatever was clicked last.
    ImGui::BringWindowToDisplayFront(w);
    // The window clips its contents inside the padding; the panel itself (rounded corners, rim,
    // shadow) is drawn to the full rectangle and a little below it.
    const ImVec2 max(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y);
    // The false replaces the window's clip rectangle instead of narrowing it. The 2 units around
    // hold the outer half of the rim, and the 8 below hold the shadow, which is moved down by 4.
    w->DrawList->PushClipRect(ImVec2(w->Pos.x - px(2.f), w->Pos.y - px(2.f)),
                              ImVec2(max.x + px(2.f), max.y + px(8.f)), false);
    drawPanelRect(w->DrawList, w->Pos, max, a);
    w->DrawList->PopClipRect();
    return open;
}
}  // namespace

void endPanel() {
    // Undone in the reverse order of beginAnyPanel: first the window, then the opacity pushed
    // before it.
    ImGui::End();
    ImGui::PopStyleVar();
    if (gPanelDepth > 0) --gPanelDepth;
}

// On an 800 x 600 canvas a panel of 460 x 230 starts at (170, 185). One larger than the canvas
// gets a negative start and sticks out equally on both sides.
bool beginCenteredPanel(const char* id, ImVec2 sizeUnits, float alpha) {
    const ImVec2 c = canvasSize();
    return beginPanel(id, ImVec2((c.x - sizeUnits.x) * 0.5f, (c.y - sizeUnits.y) * 0.5f), sizeUnits, alpha);
}

void panelTitle(const char* text, bool atStart, float reserveRightUnits) {
    pushFont(FontSize::Large);
    // The space the title may fill, for the note. reserveRightUnits only lowers this number for
    // something the caller puts beside the title; it moves nothing.
    const float room = ImGui::GetContentRegionAvail().x - (atStart ? px(6.f) : 0.f) - px(reserveRightUnits);
    if (atStart) {
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + px(6.f));
        drawn::TextColored(colv(Gold), text);
        widgets::noteItem("title", text, text, room);
    } else {
        textCentered(text, Gold);
    }
    popFont();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float w = ImGui::GetContentRegionAvail().x;
    // Under a centred title the line leaves a tenth free at each end: with w = 400 it runs from 40
    // to 360.
    const float from = atStart ? 0.f : 0.1f, to = atStart ? 1.f : 0.9f;
    dl->AddLine(ImVec2(p.x + w * from, p.y), ImVec2(p.x + w * to, p.y), withAlpha(PanelRim, 0.6f),
                std::max(1.f, px(1.5f)));
    ImGui::Dummy(ImVec2(0.f, px(10.f)));  // the contents keep off the line
}

// ---------------------------------------------------------------------------------------------
// Buttons

bool bigButton(const char* label, ImVec2 sizeUnits, ButtonKind kind, bool enabled) {
    // These are the colours of a Normal button; the other kinds replace all three.
    ImU32 base = Button, hover = ButtonHover, active = ButtonActive;
    switch (kind) {
        case ButtonKind::Normal:
            break;
        case ButtonKind::Primary:
            base = pal(palette::SeaShallow, 0.95f);
            hover = pal(palette::shade(palette::SeaShallow, 1.2f), 1.f);
            active = pal(palette::SeaMid, 1.f);
            break;
        case ButtonKind::Gold:
            base = pal(palette::shade(palette::FireYellow, 0.85f), 0.95f);
            hover = pal(palette::FireYellow, 1.f);
            active = pal(palette::FireOrange, 1.f);
            break;
        case ButtonKind::Danger:
            base = pal(palette::ClothRed, 0.95f);
            hover = pal(palette::shade(palette::ClothRed, 1.2f), 1.f);
            active = pal(palette::Ember, 1.f);
            break;
    }
    // After the switch, so that a disabled button looks the same for every kind and does not react
    // to the pointer.
    if (!enabled) base = hover = active = ButtonDisabled;
    ImVec2 size = px(sizeUnits);
    // A width of 0 or less fills the rest of the row, so in a row only the last button can use it.
    // A height of 0 or less means 48 units.
    if (size.x <= 0.f) size.x = ImGui::GetContentRegionAvail().x;
    if (size.y <= 0.f) size.y = px(48.f);
    const bool darkText = kind == ButtonKind::Gold && enabled;
    // Four colours and one variable are pushed from here; the pops at the end have to match these
    // counts.
    ImGui::PushStyleColor(ImGuiCol_Button, base);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, hover);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, active);
    ImGui::PushStyleColor(ImGuiCol_Text, darkText ? col(0.2f, 0.12f, 0.03f) : (enabled ? Text : TextDim));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, px(12.f));
    if (!enabled) ImGui::BeginDisabled();
    const char* shown = label;
    const bool clicked = drawn::Button(label, size);
    if (!enabled) ImGui::EndDisabled();
    widgets::noteItem("button", label, shown, size.x - 2.f * ImGui::GetStyle().FramePadding.x);
    // A light rim makes the button read as a raised plank.
    const ImVec2 mn = ImGui::GetItemRectMin(), mx = ImGui::GetItemRectMax();
    // Drawn after the button, over its face. The rectangle is that of the last item, so no other
    // widget may be submitted between the button and this.
    ImGui::GetWindowDrawList()->AddRect(mn, mx, col(1.f, 1.f, 1.f, enabled ? 0.18f : 0.06f), px(12.f), 0,
                                        std::max(1.f, px(1.5f)));
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(4);
    return clicked && enabled;
}

HoldState roundButton(const char* id, ImVec2 centerUnits, float radiusUnits, const char* label, float alpha) {
    HoldState s;
    const ImVec2 c = px(centerUnits);
    const float r = px(radiusUnits);
    // A window of its own, no larger than the button: the play area around it stays the world's
    // (touches there look and move).
    const float pad = px(4.f);
    // The pad of 4 units holds the shadow, which reaches 3 units below the circle, and the outer
    // half of the 2.5 unit rim.
    ImGui::SetNextWindowPos(ImVec2(c.x - r - pad, c.y - r - pad));
    ImGui::SetNextWindowSize(ImVec2((r + pad) * 2.f, (r + pad) * 2.f));
    // With the usual padding the window would clip the edge of the circle. Begin reads the value,
    // so it is popped straight after.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin(id, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoNav |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing);
    ImGui::PopStyleVar();
    ImGui::SetCursorScreenPos(ImVec2(c.x - r, c.y - r));
    // The touch area is the square around the circle, so its corners count too.
    ImGui::InvisibleButton("##button", ImVec2(r * 2.f, r * 2.f));
    // held lasts as long as the press; pressed and released are each true for a single frame, at
    // its start and its end. Holding goes on when the pointer slides off the button.
    s.held = ImGui::IsItemActive();
    s.pressed = ImGui::IsItemActivated();
    s.released = ImGui::IsItemDeactivated();
    const bool hover = ImGui::IsItemHovered();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // An alpha of 0.5 becomes 0.6 under the pointer and 0.7 while held. It can pass 1 for larger
    // values, so the later steps limit it.
    const float a = alpha * (s.held ? 1.4f : hover ? 1.2f : 1.f);
    dl->AddCircleFilled(ImVec2(c.x, c.y + px(3.f)), r, withAlpha(TextShadow, a * 0.6f), 40);
    dl->AddCircleFilled(c, r, withAlpha(s.held ? ButtonActive : PanelFill, std::min(a, 1.f)), 40);
    dl->AddCircle(c, r, withAlpha(PanelRim, std::min(a + 0.2f, 1.f)), 40, std::max(1.5f, px(2.5f)));
    if (label && *label) {
        ImFont* f = font(FontSize::Body) ? font(FontSize::Body) : ImGui::GetFont();
        const float size = px(fontUnits(FontSize::Body));
        const ImVec2 ts = f->CalcTextSizeA(size, 1e9f, 0.f, label);
        shadowText(dl, ImVec2(c.x - ts.x * 0.5f, c.y - ts.y * 0.5f), Text, label, f, size);
    }
    ImGui::End();
    return s;
}

// ---------------------------------------------------------------------------------------------
// Rows of settings

void rowLabel(const char* label, float controlAtUnits) {
    // Lowers the text to the middle of the taller control that follows in the row.
    ImGui::AlignTextToFramePadding();
    const char* shown = label;
    drawn::TextUnformatted(shown);
    // Measured from the window's left edge, as controlAtUnits is. At scale 1 a control at 120 with
    // the label starting at 18 and a spacing of 10 leaves the label 92.
    const float start = ImGui::GetItemRectMin().x - ImGui::GetWindowPos().x;
    widgets::noteItem("label", label, shown, px(controlAtUnits) - start - ImGui::GetStyle().ItemSpacing.x);
    // An offset from the window's edge and not from the label, so the controls of several rows
    // line up.
    ImGui::SameLine(px(controlAtUnits));
}

bool dropdown(const char* id, const UIDropdown& d, int& chosen, float widthPx) {
    const int n = static_cast<int>(d.options.size());
    // A value outside the list, and so any value of an empty list, shows as "-" instead of reading
    // past the options.
    const std::string preview =
        d.value >= 0 && d.value < n ? d.options[static_cast<size_t>(d.value)] : std::string("-");
    bool changed = false;
    // Keeps the fixed name "##combo" and the option indices apart between dropdowns; popped at the
    // end on every path.
    ImGui::PushID(id);
    const std::string panel = widgets::currentPanel();
    // The toolkit names a combo's list after the combo.
    const ImGuiID popupId = ImHashStr("##ComboPopup", 0, ImGui::GetID("##combo"));
    // CalcItemWidth below reads this width without using it up, so the box computed there matches
    // the one the combo draws.
    ImGui::SetNextItemWidth(widthPx);
    // The box, as the combo lays it out (once its list is open the last item is the list's).
    const ImVec2 boxMin = ImGui::GetCursorScreenPos();
    const ImVec2 boxMax(boxMin.x + ImGui::CalcItemWidth(), boxMin.y + ImGui::GetFrameHeight());
    // Tall enough for every option (the toolkit's default fits eight lines of text, not eight of
    // these taller rows); a list longer than most of the screen scrolls.
    const ImGuiStyle& st = ImGui::GetStyle();
    // Row height plus spacing, 44 units with this style. Three options need 3.5 * 44 + 32 = 186
    // units, the 32 being the padding; the list is cut at 80% of the screen's height.
    const float rowH = px(34.f) + st.ItemSpacing.y;
    const float listH = std::min((static_cast<float>(n) + 0.5f) * rowH + 2.f * st.WindowPadding.y,
                                 ImGui::GetIO().DisplaySize.y * 0.8f);
    // Applies to the next window, so it has to stand directly before BeginCombo. The list is at
    // least as wide as its box.
    ImGui::SetNextWindowSizeConstraints(ImVec2(boxMax.x - boxMin.x, 0.f), ImVec2(FLT_MAX, listH));
    const bool open = drawn::BeginCombo("##combo", preview.c_str());
    widgets::notePopupOwner(popupId, boxMin, boxMax);
    widgets::Note box;
    box.window = panel;
    box.id = id;
    box.kind = "dropdown";
    box.text = preview;
    box.min = boxMin;
    box.max = boxMax;
    box.textWidth = ImGui::CalcTextSize(preview.c_str()).x;
    // The arrow at the right is a square as high as the frame: a box 300 wide with a frame of 35
    // and a padding of 12 leaves 253 for the text.
    box.room = boxMax.x - boxMin.x - ImGui::GetFrameHeight() - st.FramePadding.x;
    widgets::note(std::move(box));
    if (open) {
        for (int i = 0; i < n; ++i) {
            const bool sel = i == d.value;
            const std::string& label = d.options[static_cast<size_t>(i)];
            // Ids by index, so two options with the same text stay separate.
            ImGui::PushID(i);
            const bool picked = drawn::Selectable(label.c_str(), sel, 0, ImVec2(0, px(34.f)));
            ImGui::PopID();
            if (picked) {
                // Only chosen is written, and only on a pick; d is left as it is, so the caller
                // has to store the new index. The loop goes on and draws the remaining options in
                // this frame too.
                chosen = i;
                changed = true;
            }
            if (sel) ImGui::SetItemDefaultFocus();
            // Only what can be seen of a scrolled list can be clicked.
            const ImRect seen = ImGui::GetCurrentWindow()->InnerClipRect;
            const ImVec2 mn = ImGui::GetItemRectMin(), mx = ImGui::GetItemRectMax();
            const float top = std::max(mn.y, seen.Min.y), bottom = std::min(mx.y, seen.Max.y);
            // At least three quarters of the row have to be in view: one 40 px high needs 30. The
            // test stands after the pick is handled, so it leaves out only the note and never a
            // click.
            if (bottom - top < (mx.y - mn.y) * 0.75f) continue;
            widgets::Note o;
            o.window = panel;
            o.id = std::string(id) + "/" + std::to_string(i);
            o.kind = "option";
            o.text = d.options[static_cast<size_t>(i)];
            o.min = mn;
            o.max = mx;
            o.textWidth = ImGui::CalcTextSize(o.text.c_str()).x;
            o.room = o.max.x - o.min.x;
            o.focused = ImGui::IsItemFocused();
            widgets::note(std::move(o));
        }
        // Called only when BeginCombo returned true, as ImGui requires.
        ImGui::EndCombo();
    }
    ImGui::PopID();
    return changed;
}

// Writes the new state straight into on, where dropdown leaves storing to its caller. The label
// serves as the id too, so two equal labels in one window need a PushID around them.
bool checkbox(const char* label, bool& on) {
    const char* shown = label;
    const bool changed = drawn::Checkbox(label, &on);
    // The label runs from beside the box to the end of the window's content.
    const float textAt =
        ImGui::GetItemRectMin().x + ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x;
    const float contentEnd = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    widgets::noteItem("checkbox", label, shown, contentEnd - textAt);
    return changed;
}

bool slider(const char* id, float& v, float min, float max, const char* fmt, float widthPx) {
    ImGui::PushID(id);
    ImGui::SetNextItemWidth(widthPx);
    const bool changed = ImGui::SliderFloat("##slider", &v, min, max, fmt);
    char value[32];
    // Repeats the slider's own formatting for the note, so fmt has to suit a single floating-point
    // value: "%.1f" with 2.5 gives "2.5". Anything longer than 31 characters is cut.
    std::snprintf(value, sizeof value, fmt && *fmt ? fmt : "%.0f", static_cast<double>(v));
    const float w = ImGui::GetItemRectSize().x;
    widgets::noteItem("slider", id, fmt && *fmt ? value : "", w - 2.f * ImGui::GetStyle().FramePadding.x);
    ImGui::PopID();
    return changed;
}

// ---------------------------------------------------------------------------------------------
// Text

void shadowText(ImDrawList* dl, ImVec2 pos, ImU32 color, const char* text, ImFont* f, float sizePx) {
    // A null font or a size of 0 or less means the current one. The size is in pixels, so callers
    // pass a fontUnits value through px first.
    if (!f) f = ImGui::GetFont();
    if (sizePx <= 0.f) sizePx = ImGui::GetFontSize();
    drawn::text(text);
    const float o = std::max(1.f, px(1.5f));
    // The shadow fades with the text: at half opacity its own 0.7 becomes 0.35. It is drawn first
    // so that the text covers it.
    const float a = colv(color).w;
    dl->AddText(f, sizePx, ImVec2(pos.x + o, pos.y + o), withAlpha(TextShadow, a), text);
    dl->AddText(f, sizePx, pos, color, text);
}

void textCentered(const char* text, ImU32 color) {
    // Line by line, each centred on the window's content width.
    const float w = ImGui::GetContentRegionAvail().x;
    const char* line = text;
    // "ab\ncd" takes two passes: the first stops at the line break, the second at the end of the
    // string. The test for the end comes after drawing, so an empty string still takes up one
    // line.
    while (true) {
        const char* end = line;
        while (*end && *end != '\n')
            ++end;
        const ImVec2 ts = ImGui::CalcTextSize(line, end);
        // A line of 100 in a width of 424 is moved in by 162. One wider than the window starts at
        // the left edge instead of before it.
        const float x = ImGui::GetCursorPosX() + std::max(0.f, (w - ts.x) * 0.5f);
        ImGui::SetCursorPosX(x);
        // A colour of 0 keeps the text colour in force; the pop below tests the same value to stay
        // in step.
        if (color) ImGui::PushStyleColor(ImGuiCol_Text, color);
        drawn::TextUnformatted(line, end);
        if (color) ImGui::PopStyleColor();
        widgets::noteItem("text", text, std::string(line, end), w);
        if (!*end) break;
        line = end + 1;
    }
}

void textLine(const char* text, ImU32 color) {
    const float room = ImGui::GetContentRegionAvail().x;
    const char* shown = text;
    // There is no special case for 0 here, unlike in textCentered: it would be a fully transparent
    // colour.
    drawn::TextColored(colv(color), shown);
    widgets::noteItem("text", text, shown, room);
}

void textWrapped(const char* text, ImU32 color) {
    if (color) ImGui::PushStyleColor(ImGuiCol_Text, color);
    // 0 wraps at the right edge of the window's content, wherever the text starts.
    ImGui::PushTextWrapPos(0.f);
    drawn::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    if (color) ImGui::PopStyleColor();
}

}  // namespace theme
