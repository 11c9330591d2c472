// The controls window: every action with its key and its controller button; a row's button waits
// for the next press, which becomes that action's key.
#include <imgui.h>

#include <algorithm>

#include "view/GameUIParts.h"

namespace gameui {

namespace {

// One list of rows; true when a row's button was pressed (that row then waits for a press).
void bindingRows(ControlsWindow& w, std::vector<ControlsWindow::Row>& rows, bool pad, bool holdOff) {
    const auto waiting = w.WaitingAction();
    const bool thisList =
        w.WaitingDevice() == (pad ? ControlsWindow::Device::Pad : ControlsWindow::Device::Keys);
    for (const ControlsWindow::Row& row : rows) {
        ImGui::PushID(static_cast<int>(row.action));
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(row.label.c_str());
        ImGui::SameLine(theme::px(110.f));
        const bool isWaiting = thisList && waiting == row.action;
        ImGui::PushStyleColor(ImGuiCol_Button, isWaiting ? theme::Accent : theme::Button);
        const bool clicked = ImGui::Button(row.binding.text.c_str(),
                                           ImVec2(ImGui::GetContentRegionAvail().x, theme::px(30.f)));
        ImGui::PopStyleColor();
        // The press that just ended a wait must not start the next one on the row under it.
        if (clicked && !holdOff) pad ? w.BeginPadRebind(row.action) : w.BeginRebind(row.action);
        ImGui::PopID();
    }
}

}  // namespace

void drawControlsWindow(UIGamePlayMain& ui) {
    ControlsWindow& w = ui.controls;
    // A wait ended by a mouse button: its release (and a controller's activation in the same
    // frame) would press the row under it; the rows let presses go until the buttons are up.
    static bool holdOff = false;
    const bool ended = w.TakeWaitEnded();
    if (ended) holdOff = true;

    const ImVec2 c = theme::canvasSize();
    const ImVec2 size(std::min(c.x - 40.f, 780.f), std::min(c.y - 40.f, 560.f));
    if (theme::beginCenteredPanel("##controls", size)) {
        theme::panelTitle("按键设置", true);
        const float listH = ImGui::GetContentRegionAvail().y - theme::px(150.f);
        ImGui::BeginChild("##bindings", ImVec2(0.f, std::max(theme::px(120.f), listH)), false);
        const float colW = (ImGui::GetContentRegionAvail().x - theme::px(24.f)) * 0.5f;
        ImGui::BeginChild("##keys", ImVec2(colW, 0.f), false, ImGuiWindowFlags_AlwaysAutoResize);
        ImGui::TextColored(theme::colv(theme::Gold), "%s", "键盘和鼠标");
        bindingRows(w, w.KeyRows, false, holdOff);
        ImGui::EndChild();
        ImGui::SameLine(0.f, theme::px(24.f));
        ImGui::BeginChild("##pad", ImVec2(colW, 0.f), false, ImGuiWindowFlags_AlwaysAutoResize);
        ImGui::TextColored(theme::colv(theme::Gold), "%s", "手柄");
        bindingRows(w, w.PadRows, true, holdOff);
        ImGui::EndChild();
        ImGui::EndChild();

        // What to press, or what the last press did; the fixed keys when there is nothing to say.
        if (!w.StatusText.text.empty())
            theme::textCentered(w.StatusText.text.c_str(), theme::Gold);
        else
            theme::textCentered("Esc 菜单　I 库存　C 制作　B 物品商店　F11 全屏", theme::TextDim);
        bool invert = w.InvertYToggle.isOn;
        if (ImGui::Checkbox("反转 Y 轴（鼠标和手柄）", &invert)) w.SetInvertY(invert);
        const float half = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) * 0.5f;
        if (theme::bigButton("恢复默认", ImVec2(half / theme::scale(), 44.f))) w.ResetToDefaults();
        ImGui::SameLine();
        if (theme::bigButton("关闭", ImVec2(0.f, 44.f))) ui.menus.HideControlWindow();
    }
    theme::endPanel();
    if (holdOff && !ended && !ImGui::IsAnyMouseDown()) holdOff = false;
}

}  // namespace gameui
