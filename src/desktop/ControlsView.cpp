// The controls window: every action with its key and its controller button; a row's button waits
// for the next press, which becomes that action's key.
#include <imgui.h>

#include <algorithm>

#include "desktop/GameScreenDrawing.h"
#include "desktop/Translate.h"
#include "desktop/Widgets.h"

namespace gameui {

namespace {

// One row's label and binding button; a press of the button makes the row wait for a key.
void bindingRow(ControlsWindow& w, const ControlsWindow::Row& row, bool pad, bool holdOff) {
    const bool isWaiting =
        w.WaitingAction() == row.action &&
        w.WaitingDevice() == (pad ? ControlsWindow::Device::Pad : ControlsWindow::Device::Keys);
    ImGui::PushID(static_cast<int>(row.action) + (pad ? 1000 : 0));
    theme::rowLabel(row.label.c_str(), 104.f);
    ImGui::PushStyleColor(ImGuiCol_Button, isWaiting ? theme::Accent : theme::Button);
    const std::string shown = i18n::buttonLabel(row.binding.text.c_str());
    const bool clicked =
        ImGui::Button(shown.c_str(), ImVec2(ImGui::GetContentRegionAvail().x, theme::px(30.f)));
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
        theme::panelTitle("按键设置", true);
        const float listH = ImGui::GetContentRegionAvail().y - theme::px(150.f);
        ImGui::BeginChild("##bindings", ImVec2(0.f, std::max(theme::px(120.f), listH)), false);
        // Keys on the left, controller buttons on the right, scrolled together.
        if (ImGui::BeginTable("##columns", 2,
                              ImGuiTableFlags_SizingStretchSame | ImGuiTableFlags_PadOuterX)) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextColored(theme::colv(theme::Gold), "%s", tr("键盘和鼠标"));
            ImGui::TableNextColumn();
            ImGui::TextColored(theme::colv(theme::Gold), "%s", tr("手柄"));
            const size_t n = std::max(w.KeyRows.size(), w.PadRows.size());
            for (size_t i = 0; i < n; ++i) {
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                if (i < w.KeyRows.size()) bindingRow(w, w.KeyRows[i], false, holdOff);
                ImGui::TableNextColumn();
                if (i < w.PadRows.size()) bindingRow(w, w.PadRows[i], true, holdOff);
            }
            ImGui::EndTable();
        }
        ImGui::EndChild();

        // What to press, or what the last press did; the fixed keys when there is nothing to say.
        if (!w.StatusText.text.empty())
            theme::textCentered(tr(w.StatusText.text), theme::Gold);
        else
            theme::textCentered("Esc 菜单　I 库存　C 制作　B 物品商店　F11 全屏", theme::TextDim);
        bool invert = w.InvertYToggle.isOn;
        if (theme::checkbox("反转 Y 轴（鼠标和手柄）", invert)) w.SetInvertY(invert);
        const float half = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) * 0.5f;
        if (theme::bigButton("恢复默认", ImVec2(half / theme::scale(), 44.f))) w.ResetToDefaults();
        ImGui::SameLine();
        if (theme::bigButton("关闭", ImVec2(0.f, 44.f))) ui.menus.HideControlWindow();
    }
    theme::endPanel();
    if (holdOff && !ended && !ImGui::IsAnyMouseDown()) holdOff = false;
}

}  // namespace gameui
