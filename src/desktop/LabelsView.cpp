// The floating labels of the raft devices: a wooden plaque with a gold rim for a label that can be
// tapped, a translucent sea-blue tag for a hint. Each hangs over its device with a small pointer
// down to it, grows as the player comes near and fades out toward the edge of its reach.
#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "desktop/DrawnTexts.h"
#include "desktop/GameScreenDrawing.h"
#include "desktop/GameUI.h"
#include "desktop/Theme.h"
#include "devices/DeviceLabel.h"
#include "engine/Engine.h"
#include "engine/Tr.h"

namespace gameui {

namespace {

// Caption size in reference units at the label's full scale (the label's own scale already
// carries the screen's).
constexpr float kButtonFontUnits = 56.f;
constexpr float kHintFontUnits = 46.f;

struct Placed {
    DeviceLabel* label;
    ImVec2 min, max;  // the plaque, in display pixels
    ImVec2 tip;       // where the pointer ends (the anchor point)
    float fontPx;
    float alpha;
};

Placed placeLabel(DeviceLabel* b, const Engine& e, const ImVec2& display) {
    Placed p{};
    p.label = b;
    // The game counts pixels from the bottom-left of its own screen size; ImGui from the top-left of
    // the display.
    const float sx = display.x / static_cast<float>(std::max(1, e.render.screenWidth));
    const float sy = display.y / static_cast<float>(std::max(1, e.render.screenHeight));
    const ImVec2 anchor(b->screenPos.x * sx, display.y - b->screenPos.y * sy);
    p.fontPx = (b->bIsHintOnly ? kHintFontUnits : kButtonFontUnits) * b->scale * sy;
    ImFont* f = theme::font(theme::FontSize::Large);
    if (!f) f = ImGui::GetFont();
    const ImVec2 ts = f->CalcTextSizeA(p.fontPx, 1e9f, 0.f, b->text().c_str());
    const ImVec2 pad(p.fontPx * 0.6f, p.fontPx * 0.32f);
    const float pointer = p.fontPx * 0.35f;
    // The plaque sits above its anchor so that the pointer touches the device.
    p.tip = anchor;
    p.max = ImVec2(anchor.x + ts.x * 0.5f + pad.x, anchor.y - pointer);
    p.min = ImVec2(anchor.x - ts.x * 0.5f - pad.x, p.max.y - ts.y - pad.y * 2.f);
    // Fully opaque until the last third of its reach, then fading out with its size.
    const Vec3 cam = e.mainCamera ? e.mainCamera->transform()->position() : Vec3(0.f);
    const float near = 1.f - math::distance(cam, b->p) / std::max(0.01f, b->fadeEndDist);
    p.alpha = std::clamp(near * 3.f, 0.f, 1.f);
    return p;
}

// Moves a plaque off the HUD's panels by the shortest way that stays on screen; its pointer still
// ends at the device. Without this the quick bar and the build panel hide the labels of devices
// at an ordinary standing distance, and take their clicks.
void keepClearOfPanels(Placed& p, const std::vector<ScreenRect>& panels, const ImVec2& display) {
    const float gap = p.fontPx * 0.2f;
    for (int pass = 0; pass < 3; ++pass) {
        bool moved = false;
        for (const ScreenRect& r : panels) {
            if (!r.overlaps({p.min.x, p.min.y, p.max.x, p.max.y})) continue;
            const float w = p.max.x - p.min.x, h = p.max.y - p.min.y;
            const ImVec2 shifts[] = {ImVec2(0.f, r.y0 - gap - p.max.y), ImVec2(0.f, r.y1 + gap - p.min.y),
                                     ImVec2(r.x0 - gap - p.max.x, 0.f), ImVec2(r.x1 + gap - p.min.x, 0.f)};
            const ImVec2* best = nullptr;
            for (const ImVec2& d : shifts) {
                const float x = p.min.x + d.x, y = p.min.y + d.y;
                if (x < 0.f || y < 0.f || x + w > display.x || y + h > display.y) continue;
                if (!best || std::abs(d.x) + std::abs(d.y) < std::abs(best->x) + std::abs(best->y)) best = &d;
            }
            if (!best) continue;
            p.min = ImVec2(p.min.x + best->x, p.min.y + best->y);
            p.max = ImVec2(p.max.x + best->x, p.max.y + best->y);
            moved = true;
        }
        if (!moved) break;
    }
}

ImU32 fade(ImU32 c, float a) {
    ImVec4 v = ImGui::ColorConvertU32ToFloat4(c);
    v.w *= a;
    return ImGui::ColorConvertFloat4ToU32(v);
}

void drawPlaque(ImDrawList* dl, const Placed& p, bool highlighted, bool pressed) {
    const DeviceLabel& b = *p.label;
    const float r = (p.max.y - p.min.y) * 0.35f;
    const float rim = std::max(1.f, p.fontPx * 0.07f);
    // A plaque moved below its device points up from its top edge.
    const bool below = p.tip.y < p.min.y;
    const ImVec2 mid((p.min.x + p.max.x) * 0.5f, below ? p.min.y : p.max.y);
    const float half = p.fontPx * 0.28f;
    // A soft shadow under it keeps it readable over bright sky and sea.
    dl->AddRectFilled(ImVec2(p.min.x + rim, p.min.y + rim * 2.f), ImVec2(p.max.x + rim, p.max.y + rim * 2.f),
                      fade(theme::TextShadow, p.alpha * 0.6f), r);
    ImU32 fill, edge, text;
    if (b.bIsHintOnly) {
        fill = theme::PanelFill;
        edge = theme::PanelRim;
        text = theme::Text;
    } else {
        fill = pressed ? theme::ButtonActive : (highlighted ? theme::ButtonHover : theme::Button);
        edge = theme::Gold;
        text = theme::Text;
    }
    const float inset = below ? 1.f : -1.f;
    dl->AddTriangleFilled(ImVec2(mid.x - half, mid.y + inset), ImVec2(mid.x + half, mid.y + inset), p.tip,
                          fade(edge, p.alpha));
    dl->AddRectFilled(p.min, p.max, fade(fill, p.alpha), r);
    dl->AddRect(p.min, p.max, fade(edge, p.alpha), r, 0, b.bIsHintOnly ? rim * 0.7f : rim);
    ImFont* f = theme::font(theme::FontSize::Large);
    if (!f) f = ImGui::GetFont();
    const ImVec2 ts = f->CalcTextSizeA(p.fontPx, 1e9f, 0.f, b.text().c_str());
    const ImVec2 at((p.min.x + p.max.x - ts.x) * 0.5f, (p.min.y + p.max.y - ts.y) * 0.5f);
    theme::shadowText(dl, at, fade(text, p.alpha), b.text().c_str(), f, p.fontPx);
}

}  // namespace

namespace {
bool gLabelAimed = false;
}  // namespace

bool labelUnderCrosshair() {
    return gLabelAimed;
}

void drawLabels(Engine& e) {
    const ImGuiIO& io = ImGui::GetIO();
    std::vector<Placed> shown;
    for (DeviceLabel* b : e.scene.findObjectsOfType<DeviceLabel>(false)) {
        if (b->scale <= 0.f || !b->b.active || b->text().empty() || b->gameObject()->isPendingDestroy())
            continue;
        shown.push_back(placeLabel(b, e, io.DisplaySize));
        keepClearOfPanels(shown.back(), hudPanelsLastFrame(), io.DisplaySize);
    }
    // Far ones first, so the nearest is drawn on top and takes the tap.
    std::sort(shown.begin(), shown.end(),
              [](const Placed& a, const Placed& b) { return a.label->scale < b.label->scale; });

    // With the pointer captured for looking, the crosshair in the middle of the screen points at
    // labels and the left button presses the one under it.
    const bool captured = SDL_GetRelativeMouseMode() == SDL_TRUE;
    const ImVec2 centre(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f);
    const Placed* aimed = nullptr;
    if (captured)
        for (const Placed& p : shown)
            if (!p.label->bIsHintOnly && p.label->isTappable() && centre.x >= p.min.x &&
                centre.x <= p.max.x && centre.y >= p.min.y && centre.y <= p.max.y)
                aimed = &p;

    std::vector<DeviceLabel*> clicked;
    for (const Placed& p : shown) {
        const bool tappable = !p.label->bIsHintOnly && p.label->isTappable() && !captured;
        ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                                 ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoFocusOnAppearing;
        // Hints and hidden labels let taps through to the world.
        if (!tappable) flags |= ImGuiWindowFlags_NoInputs;
        const std::string id = "##label3d" + std::to_string(reinterpret_cast<uintptr_t>(p.label));
        ImGui::SetNextWindowPos(p.min);
        ImGui::SetNextWindowSize(ImVec2(p.max.x - p.min.x, p.max.y - p.min.y));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.f);
        ImGui::Begin(id.c_str(), nullptr, flags);
        bool hovered = &p == aimed, pressed = false;
        if (tappable) {
            if (ImGui::InvisibleButton("##tap", ImVec2(p.max.x - p.min.x, p.max.y - p.min.y)))
                clicked.push_back(p.label);
            hovered = ImGui::IsItemHovered();
            pressed = ImGui::IsItemActive();
        }
        // The pointer reaches below the window; draw on the foreground of this window's list
        // without clipping it away.
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->PushClipRectFullScreen();
        drawPlaque(dl, p, hovered, pressed);
        dl->PopClipRect();
        ImGui::End();
        ImGui::PopStyleVar(2);
    }
    gLabelAimed = aimed != nullptr;
    if (aimed && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) clicked.push_back(aimed->label);
    // Taps go out after drawing: a device's answer may remove its label.
    for (DeviceLabel* b : clicked)
        b->MyOnClick();
}

}  // namespace gameui
