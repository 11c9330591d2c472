// The crafting window: every recipe, green when it can be paid now and red when not; the chosen
// recipe's description and requirements, and the craft button.
#include <imgui.h>

#include <algorithm>

#include "desktop/DrawnTexts.h"
#include "desktop/InventoryWidgets.h"
#include "engine/Tr.h"

namespace invview {

// Draws the crafting window from the state held in UIInventory and hands the player's choices back
// to it. The recipe grid on the left takes whatever width the fixed information column leaves.
// That column shows a hint until CraftWindowSubwindowInfo is active, then the description, the
// required items and the craft button. A close request is only noted in a local flag while drawing
// and passed on once the panel has ended.
void drawCrafting(UIInventory& ui) {
    if (!ui.CraftWindow.active) return;
    bool closed = false;
    if (beginItemWindow("##crafting", tr("制作"), 800.f, ui.ButtonCloseInventoryWindows.active, closed) &&
        !closed) {
        const float infoW = theme::px(290.f);
        const float listW = ImGui::GetContentRegionAvail().x - infoW - ImGui::GetStyle().ItemSpacing.x;
        ImGui::BeginChild("##recipes", ImVec2(listW, 0.f), false);
        // The selection is passed on only while the information part is active, so a leftover
        // SelectedCraftableItem is not marked beside the hint.
        slotGrid(ui.CraftableItems, 84.f, "##recipe", false,
                 ui.CraftWindowSubwindowInfo.active ? ui.SelectedCraftableItem : ItemType::None);
        ImGui::EndChild();
        ImGui::SameLine();
        ImGui::BeginChild("##recipeinfo", ImVec2(infoW, 0.f), false);
        theme::drawPanelRect(ImGui::GetWindowDrawList(), ImGui::GetWindowPos(),
                             ImVec2(ImGui::GetWindowPos().x + ImGui::GetWindowWidth(),
                                    ImGui::GetWindowPos().y + ImGui::GetWindowHeight()),
                             0.9f, true);
        ImGui::Indent(theme::px(10.f));
        ImGui::Dummy(ImVec2(0.f, theme::px(4.f)));
        if (!ui.CraftWindowSubwindowInfo.active) {
            theme::textWrapped(tr("选择一个配方，看看需要什么。\n绿色的配方现在就能制作。"), theme::TextDim);
        } else {
            theme::pushFont(theme::FontSize::Large);
            theme::textLine(ui.CraftableItemInfo.text.c_str(), theme::Gold);
            theme::popFont();
            ImGui::PushTextWrapPos(ImGui::GetWindowWidth() - theme::px(12.f));
            drawn::TextColored(theme::colv(theme::Text), ui.CraftableItemDesc.text.c_str());
            ImGui::PopTextWrapPos();
            ImGui::Dummy(ImVec2(0.f, theme::px(6.f)));
            theme::textLine(tr("需要："), theme::TextDim);
            const float cell = 78.f;
            ImDrawList* dl = ImGui::GetWindowDrawList();
            ImVec2 p = ImGui::GetCursorScreenPos();
            const float x0 = p.x, x1 = ImGui::GetWindowPos().x + ImGui::GetWindowWidth() - theme::px(10.f);
            float rowBottom = p.y;
            for (const auto& w : ui.RequiredItemsToCraftList) {
                const float s = theme::px(cell * w->scale);
                // A slot that would cross the right edge starts a new row, but the first in a row
                // stays even if too wide. At scale 1 with 270 px of room, slots of 78 start at 0,
                // 84 and 168; a fourth at 252 would end at 330, so it wraps.
                if (p.x + s > x1 && p.x > x0) {
                    p.x = x0;
                    p.y += s + theme::px(6.f);
                }
                drawSlot(dl, *w, p, ImVec2(p.x + s, p.y + s));
                rowBottom = p.y + s;
                p.x += s + theme::px(6.f);
            }
            // The slots are placed by hand, so the layout cursor is moved below them; with no
            // requirements rowBottom is still the starting height.
            ImGui::SetCursorScreenPos(ImVec2(x0, rowBottom + theme::px(10.f)));
            if (theme::bigButton(trc("button", "制作"), ImVec2(infoW / theme::scale() - 30.f, 52.f),
                                 theme::ButtonKind::Primary))
                ui.CraftSelectedCraftableItem();
        }
        ImGui::Unindent(theme::px(10.f));
        ImGui::EndChild();
    }
    // Runs even when beginItemWindow returned false or reported a close.
    theme::endPanel();
    if (closed) ui.Clicked_CloseInvWindows();
}

}  // namespace invview
