// The controls window: every action with its key and its controller button; a row's button waits
// for the next press, which becomes that action's key.
#include <imgui.h>

#include <algorithm>
#include <vector>

#include "desktop/DrawnTexts.h"
#include "desktop/GameScreenDrawing.h"
#include "desktop/Widgets.h"
#include "engine/Tr.h"

namespace gameui {

namespace {

// The widest label of a column as shown now (its language, its font): the buttons start after it.
float labelColumnWidth(const std::vector<ControlsWindow::Row>& rows) {
    float widest = 0.f;
    for (const ControlsWindow::Row& r : rows)
        widest = std::max(widest, ImGui::CalcTextSize(r.label.c_str()).x);
    return widest + ImGui::GetStyle().ItemSpacing.x + theme::px(6.f);
}

// One row's label and binding button; a press of the button makes the row wait for a key.
void bindingRow(ControlsWindow& w, const ControlsWindow::Row& row, bool pad, bool holdOff, float labelW) {
    const bool isWaiting =
        w.WaitingAction() == row.action &&
        w.WaitingDevice() == (pad ? ControlsWindow::Device::Pad : ControlsWindow::Device::Keys);
    ImGui::PushID(static_cast<int>(row.action) + (pad ? 1000 : 0));
    theme::rowLabel(row.label.c_str(), labelW / theme::scale());
    ImGui::PushStyleColor(ImGuiCol_Button, isWaiting ? theme::Accent : theme::Button);
    const char* shown = row.binding.text.c_str();
    const bool clicked = drawn::Button(shown, ImVec2(ImGui::GetContentRegionAvail().x, theme::px(30.f)));
    widgets::noteItem("button", row.label + (pad ? "/pad" : "/key"), shown,
                      ImGui::GetItemRectSize().x - 2.f * ImGui::GetStyle().FramePadding.x);
    ImGui::PopStyleColor();
    // The press that just ended a wait must not start the next one on the row under it.
    if (clicked && !holdOff) pad ? w.BeginPadRebind(row.action) : w.BeginRebind(row.action);
    ImGui::PopID();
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
        theme::panelTitle(tr("按键设置"), true);
        const float listH = ImGui::GetContentRegionAvail().y - theme::px(150.f);
        ImGui::BeginChild("##bindings", ImVec2(0.f, std::max(theme::px(120.f), listH)), false);
        // Keys on the left, controller buttons on the right, scrolled together.
        if (ImGui::BeginTable("##columns", 2,
                              ImGuiTableFlags_SizingStretchSame | ImGuiTableFlags_PadOuterX)) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            drawn::TextColored(theme::colv(theme::Gold), tr("键盘和鼠标"));
            ImGui::TableNextColumn();
            drawn::TextColored(theme::colv(theme::Gold), tr("手柄"));
            const float keyLabelW = labelColumnWidth(w.KeyRows), padLabelW = labelColumnWidth(w.PadRows);
            const size_t n = std::max(w.KeyRows.size(), w.PadRows.size());
            for (size_t i = 0; i < n; ++i) {
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                if (i < w.KeyRows.size()) bindingRow(w, w.KeyRows[i], false, holdOff, keyLabelW);
                ImGui::TableNextColumn();
                if (i < w.PadRows.size()) bindingRow(w, w.PadRows[i], true, holdOff, padLabelW);
            }
            ImGui::EndTable();
        }
        ImGui::EndChild();

        // What to press, or what the last press did; the fixed keys when there is nothing to say.
        if (!w.StatusText.text.empty())
            theme::textCentered(w.StatusText.text.c_str(), theme::Gold);
        else
            theme::textCentered(tr("固定按键：Esc 菜单　F11 全屏　手柄开始键 菜单"), theme::TextDim);
        bool invert = w.InvertYToggle.isOn;
        if (theme::checkbox(tr("反转 Y 轴（鼠标和手柄）"), invert)) w.SetInvertY(invert);
        const float half = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) * 0.5f;
        if (theme::bigButton(tr("恢复默认"), ImVec2(half / theme::scale(), 44.f))) w.ResetToDefaults();
        ImGui::SameLine();
        if (theme::bigButton(tr("关闭"), ImVec2(0.f, 44.f))) ui.menus.HideControlWindow();
    }
    theme::endPanel();
    if (holdOff && !ended && !ImGui::IsAnyMouseDown()) holdOff = false;
}

}  // namespace gameui
