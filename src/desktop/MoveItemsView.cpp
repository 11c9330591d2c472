// The chest's window: the inventory on the left, the chest on the right, the amount and the two
// move buttons between them.
#include <imgui.h>

#include <algorithm>

#include "desktop/InventoryWidgets.h"
#include "engine/Tr.h"

namespace invview {

void drawMoveItems(UIInventory& ui) {
    // Leaves before beginPanel, so there is no panel to end here.
    if (!ui.MovingItemsWindow.active) return;
    const ImVec2 c = theme::canvasSize();
    // Below the messages' strip: "moved 3 planks" must not cover the stacks.
    const float top = theme::kMessageBandUnits + 4.f;
    // In canvas units, which beginPanel turns into pixels. A canvas 800 wide gives min(760, 900) =
    // 760. The height stops 16 units short of the canvas's bottom even when the panel has to start
    // at top instead of being centred.
    const ImVec2 size(std::min(c.x - 40.f, 900.f), std::min(c.y - top - 16.f, 520.f));
    if (theme::beginPanel("##moveitems", ImVec2((c.x - size.x) * 0.5f, std::max(top, (c.y - size.y) * 0.5f)),
                          size)) {
        theme::panelTitle(tr("箱子"), true, kCloseButtonUnits + 10.f);
        ImGui::SameLine();
        if (closeButton()) {
            // This way out needs its own endPanel to match beginPanel; nothing below is drawn
            // after HideAllWindows.
            ui.HideAllWindows();
            theme::endPanel();
            return;
        }
        const float midW = theme::px(250.f);
        const float gap = ImGui::GetStyle().ItemSpacing.x;
        // Pixels, with one gap on each side of the middle column: at scale 1 a panel 760 wide has
        // 724 inside its padding, so each side gets (724 - 250 - 20) / 2 = 227.
        const float sideW = (ImGui::GetContentRegionAvail().x - midW - gap * 2.f) * 0.5f;
        auto side = [&](const char* id, const char* title, UIInventory::Widgets& list, const char* empty) {
            // Height 0 takes what is left of the panel. EndChild has to follow whatever BeginChild
            // returns.
            ImGui::BeginChild(id, ImVec2(sideW, 0.f), false);
            const ImVec2 wp = ImGui::GetWindowPos();
            theme::drawPanelRect(ImGui::GetWindowDrawList(), wp,
                                 ImVec2(wp.x + ImGui::GetWindowWidth(), wp.y + ImGui::GetWindowHeight()),
                                 0.9f, true);
            theme::textCentered(title, theme::Gold);
            if (list.empty()) theme::textCentered(empty, theme::TextDim);
            slotGrid(list, 76.f, id);
            ImGui::EndChild();
        };
        side("##left", tr("背包"), ui.MovingItemsLefts, tr("空"));
        ImGui::SameLine();
        ImGui::BeginChild("##movemid", ImVec2(midW, 0.f), false);
        ImGui::Dummy(ImVec2(0.f, theme::px(40.f)));
        theme::textCentered(tr("数量"), theme::TextDim);
        amountField(
            "##moveamount", ui.MovingItems_AmountInput, [](UIInventory& u) { u.MovingItems_DecreseAmount(); },
            [](UIInventory& u) { u.MovingItems_IncreseAmount(); },
            [](UIInventory& u, const std::string& t) { u.MovingItems_OnItemAmountChangedFromUI(t); }, ui);
        ImGui::Dummy(ImVec2(0.f, theme::px(20.f)));
        // Runs between the two grids: the left one is already drawn, so a change this click makes
        // to its list shows from the next frame.
        if (theme::bigButton(tr("放入箱子  >"), ImVec2(0.f, 56.f), theme::ButtonKind::Primary))
            ui.MovingItems_Clicked_MoveToRight();
        ImGui::Dummy(ImVec2(0.f, theme::px(8.f)));
        if (theme::bigButton(tr("<  取出"), ImVec2(0.f, 56.f), theme::ButtonKind::Primary))
            ui.MovingItems_Clicked_MoveToLeft();
        ImGui::EndChild();
        ImGui::SameLine();
        side("##right", tr("箱子"), ui.MovingItemsRights, tr("空"));
    }
    theme::endPanel();
}

}  // namespace invview
