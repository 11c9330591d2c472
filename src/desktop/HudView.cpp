// The heads-up display: the three stat bars (pulsing red when low), the gold counter, the hold
// circle and the item line, and the on-screen controls of a touch screen.
#include <SDL.h>
#include <imgui.h>

#include <cmath>

#include "desktop/DrawnTexts.h"
#include "desktop/GameScreenDrawing.h"
#include "desktop/GameUI.h"
#include "desktop/Widgets.h"
#include "engine/Engine.h"
#include "engine/Tr.h"
#include "player/ArrayController.h"
#include "player/PlayerMovement.h"
#include "player/RaftJoystick.h"
#include "player/TouchInput.h"

namespace gameui {

namespace {

using theme::FontSize;

ImU32 lerpCol(ImU32 a, ImU32 b, float t) {
    const ImVec4 x = theme::colv(a), y = theme::colv(b);
    return ImGui::ColorConvertFloat4ToU32(
        ImVec4(x.x + (y.x - x.x) * t, x.y + (y.y - x.y) * t, x.z + (y.z - x.z) * t, x.w + (y.w - x.w) * t));
}

void statBar(ImDrawList* dl, ImVec2 posUnits, float frac, bool low, ImU32 color, const char* label, float t) {
    const ImVec2 p = theme::px(posUnits);
    const ImVec2 size = theme::px(ImVec2(190.f, 24.f));
    const float r = theme::px(12.f);
    const float pulse = low ? 0.5f + 0.5f * std::sin(t * 7.f) : 0.f;
    const ImVec2 bg0(p.x - theme::px(6.f), p.y - theme::px(5.f));
    const ImVec2 bg1(p.x + size.x + theme::px(6.f), p.y + size.y + theme::px(5.f));
    theme::drawPanelRect(dl, bg0, bg1, 0.9f);
    if (low)
        dl->AddRect(bg0, bg1, lerpCol(theme::Danger, IM_COL32(255, 255, 255, 255), pulse * 0.4f), r + 3.f, 0,
                    theme::px(2.f + 2.f * pulse));
    dl->AddRectFilled(p, ImVec2(p.x + size.x, p.y + size.y), theme::col(0.f, 0.f, 0.f, 0.35f), r);
    const float f = std::clamp(frac, 0.f, 1.f);
    if (f > 0.f) {
        const ImU32 c = low ? lerpCol(color, theme::Danger, pulse) : color;
        dl->AddRectFilled(p, ImVec2(p.x + std::max(size.x * f, r * 2.f), p.y + size.y), c, r);
        // A highlight along the top makes the bar read as glass.
        dl->AddRectFilled(ImVec2(p.x + r * 0.5f, p.y + theme::px(3.f)),
                          ImVec2(p.x + std::max(size.x * f - r * 0.5f, r), p.y + size.y * 0.4f),
                          theme::col(1.f, 1.f, 1.f, 0.18f), r * 0.5f);
    }
    ImFont* font = theme::font(FontSize::Body);
    const float fs = theme::px(theme::fontUnits(FontSize::Body));
    char buf[64];
    std::snprintf(buf, sizeof buf, low ? "%s  %d%%  !" : "%s  %d%%", label,
                  static_cast<int>(std::lround(f * 100.f)));
    // A low stat's label pulses too, toward white-hot, so the warning reads without colour vision.
    const ImU32 textCol = low ? lerpCol(theme::Text, IM_COL32(255, 255, 255, 255), pulse) : theme::Text;
    const ImVec2 tp(p.x + theme::px(12.f), p.y + (size.y - fs) * 0.5f);
    if (font)
        widgets::noteText("label", label, buf, p, ImVec2(p.x + size.x, p.y + size.y),
                          font->CalcTextSizeA(fs, 1e9f, 0.f, buf).x, size.x - theme::px(24.f));
    // A thin dark outline keeps the cream label readable on the bright bar colours.
    const float o = std::max(1.f, theme::px(1.f));
    for (const ImVec2 d : {ImVec2(-o, 0.f), ImVec2(o, 0.f), ImVec2(0.f, -o), ImVec2(0.f, o)})
        dl->AddText(font, fs, ImVec2(tp.x + d.x, tp.y + d.y), theme::col(0.05f, 0.05f, 0.08f, 0.45f), buf);
    theme::shadowText(dl, tp, textCol, buf, font, fs);
}

void holdCircle(ImDrawList* dl, float frac) {
    if (frac <= 0.001f) return;
    const ImVec2 c = theme::px(ImVec2(theme::canvasSize().x * 0.5f, theme::canvasSize().y * 0.5f));
    const float r = theme::px(26.f);
    dl->AddCircle(c, r, theme::col(0.f, 0.f, 0.f, 0.35f), 48, theme::px(7.f));
    const float a0 = -1.5707963f, a1 = a0 + 6.2831853f * std::clamp(frac, 0.f, 1.f);
    dl->PathArcTo(c, r, a0, a1, 48);
    dl->PathStroke(theme::Gold, 0, theme::px(5.f));
}

// Screen pixels from the top-left (the interface) to pixels from the bottom-left (touches).
Vec2 bottomLeft(ImVec2 p) {
    return Vec2(p.x, ImGui::GetIO().DisplaySize.y - p.y);
}
ImVec2 topLeft(const Vec2& p) {
    return ImVec2(p.x, ImGui::GetIO().DisplaySize.y - p.y);
}

bool inside(const Vec2& p, ImVec2 min, ImVec2 max) {
    const ImVec2 q = topLeft(p);
    return q.x >= min.x && q.x <= max.x && q.y >= min.y && q.y <= max.y;
}

// Which kind of input the player is using: a finger on the screen shows the touch buttons, a key,
// a click or a mouse movement without a finger hides them. Touches also move SDL's mouse, so the
// mouse counts only a moment after the last finger has lifted.
float gLastFingerTime = -100.f;

void noteInputKind(GameHud& hud) {
    const float now = static_cast<float>(ImGui::GetTime());
    bool finger = false;
    for (int i = 0; i < SDL_GetNumTouchDevices() && !finger; ++i)
        finger = SDL_GetNumTouchFingers(SDL_GetTouchDevice(i)) > 0;
    if (finger) {
        gLastFingerTime = now;
        hud.OnTouchInput();
        return;
    }
    const ImGuiIO& io = ImGui::GetIO();
    bool keys = false;
    for (int k = 0; k < IM_ARRAYSIZE(io.KeysDown) && !keys; ++k)
        keys = io.KeysDown[k] && io.KeysDownDuration[k] == 0.f;
    int dx = 0, dy = 0;
    SDL_GetRelativeMouseState(&dx, &dy);
    const bool mouse =
        now - gLastFingerTime > 0.5f &&
        (dx != 0 || dy != 0 || io.MouseDelta.x != 0.f || io.MouseDelta.y != 0.f ||
         ImGui::IsMouseClicked(ImGuiMouseButton_Left) || ImGui::IsMouseClicked(ImGuiMouseButton_Right));
    if (keys || mouse) hud.OnKeyboardOrMouseInput();
}

// A window that takes the touches on a control, so they do not reach the world.
void controlArea(const char* id, ImVec2 min, ImVec2 max) {
    ImGui::SetNextWindowPos(min);
    ImGui::SetNextWindowSize(ImVec2(max.x - min.x, max.y - min.y));
    ImGui::Begin(id, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoNav |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing);
    ImGui::End();
}

// The finger that holds the joystick, -1 when none does.
int gJoystickFinger = -1;

void joystick(ImVec2 c) {
    RaftJoystick* js = RaftJoystick::Singleton;
    if (!js) return;
    const ImVec2 centre = theme::px(ImVec2(110.f, c.y - 110.f));
    const float r = theme::px(72.f);
    const ImVec2 min(centre.x - r, centre.y - r), max(centre.x + r, centre.y + r);
    controlArea("##joystick", min, max);
    // The background's rectangle, as the joystick converts touches.
    js->bgPivotScreen = bottomLeft(centre);
    js->bgSize = Vec2(r * 2.f, r * 2.f);
    const Touch* held = nullptr;
    for (const Touch& t : TouchInput::touches) {
        if (gJoystickFinger < 0 && t.phase == TouchPhase::Began && inside(t.position, min, max))
            gJoystickFinger = t.fingerId;
        if (t.fingerId == gJoystickFinger) held = &t;
    }
    if (held && (held->phase == TouchPhase::Ended || held->phase == TouchPhase::Canceled)) {
        js->OnPointerUp();
        gJoystickFinger = -1;
    } else if (held) {
        js->OnDrag(held->position);
    } else {
        gJoystickFinger = -1;
    }
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    dl->AddCircleFilled(centre, r, theme::col(0.02f, 0.1f, 0.16f, 0.35f), 48);
    dl->AddCircle(centre, r, theme::col(1.f, 1.f, 1.f, held ? 0.6f : 0.35f), 48, theme::px(2.f));
    const ImVec2 knob(centre.x + js->knobAnchoredPosition.x, centre.y - js->knobAnchoredPosition.y);
    dl->AddCircleFilled(knob, r * 0.4f, theme::col(1.f, 1.f, 1.f, held ? 0.55f : 0.35f), 32);
    dl->AddCircle(knob, r * 0.4f, theme::PanelRim, 32, theme::px(2.f));
}

// Which finger holds each arrow (up, down, left, right), -1 for none.
int gArrowFinger[4] = {-1, -1, -1, -1};

void arrows(ImVec2 c) {
    ArrayController* ac = ArrayController::Singleton;
    if (!ac) return;
    const ImVec2 centre = theme::px(ImVec2(120.f, c.y - 120.f));
    const float o = theme::px(54.f), s = theme::px(25.f);
    const ImVec2 dirs[4] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    void (ArrayController::*const down[4])() = {
        &ArrayController::Array_Up_Down, &ArrayController::Array_Bottom_Down,
        &ArrayController::Array_Left_Down, &ArrayController::Array_Right_Down};
    void (ArrayController::*const up[4])() = {
        &ArrayController::Array_Up_Up, &ArrayController::Array_Bottom_Up, &ArrayController::Array_Left_Up,
        &ArrayController::Array_Right_Up};
    controlArea("##arrows", ImVec2(centre.x - o - s, centre.y - o - s),
                ImVec2(centre.x + o + s, centre.y + o + s));
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    for (int i = 0; i < 4; ++i) {
        const ImVec2& d = dirs[i];
        const ImVec2 q(centre.x + d.x * o, centre.y + d.y * o);
        const ImVec2 min(q.x - s, q.y - s), max(q.x + s, q.y + s);
        // A press lasts while its finger is down; sliding off does not let go.
        bool stillHeld = false;
        for (const Touch& t : TouchInput::touches) {
            const bool ends = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
            if (gArrowFinger[i] < 0 && t.phase == TouchPhase::Began && inside(t.position, min, max)) {
                gArrowFinger[i] = t.fingerId;
                (ac->*down[i])();
            }
            if (t.fingerId == gArrowFinger[i] && !ends) stillHeld = true;
        }
        if (gArrowFinger[i] >= 0 && !stillHeld) {
            gArrowFinger[i] = -1;
            (ac->*up[i])();
        }
        const bool held = gArrowFinger[i] >= 0;
        dl->AddRectFilled(min, max, theme::col(0.02f, 0.1f, 0.16f, held ? 0.7f : 0.45f), theme::px(8.f));
        dl->AddRect(min, max, theme::col(1.f, 1.f, 1.f, held ? 0.6f : 0.3f), theme::px(8.f), 0,
                    theme::px(2.f));
        const float a = s * 0.55f;
        dl->AddTriangleFilled(
            ImVec2(q.x + d.x * a, q.y + d.y * a),
            ImVec2(q.x - d.y * a * 0.8f - d.x * a * 0.5f, q.y + d.x * a * 0.8f - d.y * a * 0.5f),
            ImVec2(q.x + d.y * a * 0.8f - d.x * a * 0.5f, q.y - d.x * a * 0.8f - d.y * a * 0.5f),
            theme::col(1.f, 1.f, 1.f, held ? 0.9f : 0.6f));
    }
}

// The split-screen scheme's floating pad: the ring where the finger came down and the knob that
// follows it (full input 100 pixels out, as the movement counts).
void movePad() {
    const PlayerMovement* pm = PlayerMovement::Singleton;
    if (!pm || !pm->moveOutline.active) return;
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    const ImVec2 ring = topLeft(pm->moveOutlinePosition);
    dl->AddCircleFilled(ring, 100.f, theme::col(0.02f, 0.1f, 0.16f, 0.25f), 48);
    dl->AddCircle(ring, 100.f, theme::col(1.f, 1.f, 1.f, 0.4f), 48, 3.f);
    if (pm->movePad.active) {
        const ImVec2 knob = topLeft(pm->movePadPosition);
        dl->AddCircleFilled(knob, 38.f, theme::col(1.f, 1.f, 1.f, 0.4f), 32);
        dl->AddCircle(knob, 38.f, theme::PanelRim, 32, 2.5f);
    }
}

}  // namespace

void drawHud(Engine& e, UIGamePlayMain& ui) {
    const ImVec2 c = theme::canvasSize();
    const float t = static_cast<float>(e.time.realtimeSinceStartup);
    ImDrawList* bg = ImGui::GetBackgroundDrawList();

    // Stats, top left.
    if (ui.menus.gameStared) {
        const ImVec2 s0 = theme::px(ImVec2(16.f, 15.f)), s1 = theme::px(ImVec2(218.f, 125.f));
        noteHudPanel({s0.x, s0.y, s1.x, s1.y});
        statBar(bg, ImVec2(22.f, 20.f), ui.hud.FillHeart.fillAmount, ui.hud.lowHealth, theme::Health,
                tr("生命"), t);
        statBar(bg, ImVec2(22.f, 58.f), ui.hud.FillFood.fillAmount, ui.hud.lowFood, theme::Food, tr("食物"),
                t);
        statBar(bg, ImVec2(22.f, 96.f), ui.hud.FillDrink.fillAmount, ui.hud.lowDrink, theme::Drink, tr("水"),
                t);
    }

    // The centre: crosshair dot and the hold circle.
    const ImVec2 mid = theme::px(ImVec2(c.x * 0.5f, c.y * 0.5f));
    bg->AddCircleFilled(mid, theme::px(2.5f), theme::col(1.f, 1.f, 1.f, 0.7f));
    holdCircle(bg, ui.FracCircle.fillAmount);

    // The item line above the quick bar.
    ImFont* body = theme::font(FontSize::Body);
    const float bs = theme::px(theme::fontUnits(FontSize::Body));
    auto centred = [&](const std::string& s, float yUnits, ImU32 col) {
        if (s.empty() || !body) return;
        const ImVec2 ts = body->CalcTextSizeA(bs, 1e9f, 0.f, s.c_str());
        theme::shadowText(bg, ImVec2(mid.x - ts.x * 0.5f, theme::px(yUnits)), col, s.c_str(), body, bs);
    };
    // The plain inventory listing (InventoryText) stays a model value: the quick bar and the
    // inventory window show the same, readably.
    centred(ui.CurrentItemText.text, c.y - 150.f, theme::Gold);

    // Gold and the shop buttons, top right.
    const ImVec2 g0 = theme::px(ImVec2(c.x - 262.f, 14.f)), g1 = theme::px(ImVec2(c.x - 14.f, 120.f));
    noteHudPanel({g0.x, g0.y, g1.x, g1.y});
    if (theme::beginHudPanel("##gold", ImVec2(c.x - 262.f, 14.f), ImVec2(248.f, 106.f))) {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const ImVec2 p = ImGui::GetCursorScreenPos();
        theme::drawCoin(dl, ImVec2(p.x + theme::px(14.f), p.y + theme::px(15.f)), theme::px(13.f));
        ImGui::SetCursorScreenPos(ImVec2(p.x + theme::px(36.f), p.y));
        theme::pushFont(FontSize::Large);
        theme::textLine(ui.hud.GoldAmountLabel.text.c_str(), theme::Gold);
        theme::popFont();
        if (theme::bigButton(tr("商店"), ImVec2(100.f, 40.f), theme::ButtonKind::Gold))
            ui.goldShop.OpenGoldPurchables();
        ImGui::SameLine();
        if (theme::bigButton(tr("菜单"), ImVec2(0.f, 40.f))) pressMenu(ButtonType::Pause);
    }
    theme::endPanel();

    noteInputKind(ui.hud);
    const bool touchButtons = ui.hud.TouchButtonsShown;
    // On-screen controls, bottom right, for touches only: use and jump, and the build buttons.
    if (touchButtons && ui.hud.UseBtn.active) {
        const theme::HoldState use =
            theme::roundButton("##use", ImVec2(c.x - 82.f, c.y - 84.f), 52.f, tr("使用"));
        if (use.pressed) ui.Clicked_UseItemDown();
        if (use.released) ui.Clicked_UseItemUp();
    }
    const ImVec2 jumpAt(c.x - 190.f, c.y - 58.f);
    const float jumpR = 34.f;
    if (touchButtons) {
        const theme::HoldState jump = theme::roundButton("##jump", jumpAt, jumpR, tr("跳"));
        if (jump.pressed) ui.OnJumpBtnDown();
        if (jump.released) ui.OnJumpBtnUp();
    }
    if (PlayerMovement* pm = PlayerMovement::Singleton; pm && !touchButtons) {
        pm->jumpButtonMin = pm->jumpButtonMax = Vec2{0.f};
    } else if (pm) {
        // The split-screen scheme tests its touches against the jump button where it is drawn.
        const ImVec2 j0 = theme::px(ImVec2(jumpAt.x - jumpR, jumpAt.y + jumpR));
        const ImVec2 j1 = theme::px(ImVec2(jumpAt.x + jumpR, jumpAt.y - jumpR));
        pm->jumpButtonMin = bottomLeft(j0);
        pm->jumpButtonMax = bottomLeft(j1);
    }
    if (touchButtons && (ui.hud.NextRotBtn.active || ui.hud.ItemEditingRotButton.active)) {
        const theme::HoldState rot =
            theme::roundButton("##rot", ImVec2(c.x - 170.f, c.y - 150.f), 30.f, tr("旋转"));
        if (rot.pressed) ui.Clicked_RotateItemDown();
        if (rot.released) ui.Clicked_RotateItemUp();
    }
    if (touchButtons && ui.hud.NextItemBtn.active &&
        theme::roundButton("##next", ImVec2(c.x - 60.f, c.y - 190.f), 26.f, ">").pressed)
        ui.Clicked_SetBuildingElement();
    if (touchButtons && ui.hud.BtnBackBuildable.active &&
        theme::roundButton("##prev", ImVec2(c.x - 118.f, c.y - 200.f), 26.f, "<").pressed)
        ui.Clicked_SetBuildingElementPrev();

    // The chosen scheme's movement controls, bottom left.
    if (ui.hud.JoystickSystem.active) joystick(c);
    if (ui.hud.ArrayControlSystem.active) arrows(c);
    if (!ui.hud.JoystickSystem.active && !ui.hud.ArrayControlSystem.active) movePad();
}

}  // namespace gameui
