// The item shop: every ordinary item kind; the chosen one's description, amount and price in gold.
#include <imgui.h>

#include <algorithm>

#include "desktop/DrawnTexts.h"
#include "desktop/InventoryWidgets.h"
#include "engine/Tr.h"
#include "screens/UIGamePlayMain.h"

namespace invview {

// The grid on the left and the details on the right share no local state: a tap reaches the slot's
// own handlers through slotGrid, and the right column shows whatever ui then holds. A press on the
// close button skips the contents for that frame, and HideItemShop runs only after endPanel, so
// the window is not hidden halfway through its own drawing.
void drawItemShop(UIInventory& ui) {
    if (!ui.WindowItemShop.active) return;
    bool closed = false;
    if (beginItemWindow("##itemshop", tr("道具商店"), 820.f, true, closed) && !closed) {
        const float infoW = theme::px(300.f);
        // SameLine puts ItemSpacing.x between the two children, so the gap is taken off here;
        // otherwise the right column would stick out by that much.
        const float listW = ImGui::GetContentRegionAvail().x - infoW - ImGui::GetStyle().ItemSpacing.x;
        ImGui::BeginChild("##buyables", ImVec2(listW, 0.f), false);
        // The selected type counts only while the details are active, so no slot is outlined
        // beside the hint to tap an item.
        slotGrid(ui.BuyableItems, 86.f, "##buy", false,
                 ui.WindowItemShopInfo.active ? ui.ItemShop_SelectedItemType : ItemType::None);
        ImGui::EndChild();
        ImGui::SameLine();
        ImGui::BeginChild("##buyinfo", ImVec2(infoW, 0.f), false);
        const ImVec2 wp = ImGui::GetWindowPos();
        theme::drawPanelRect(ImGui::GetWindowDrawList(), wp,
                             ImVec2(wp.x + ImGui::GetWindowWidth(), wp.y + ImGui::GetWindowHeight()), 0.9f,
                             true);
        ImGui::Indent(theme::px(10.f));
        ImGui::Dummy(ImVec2(0.f, theme::px(4.f)));
        // The purse, so the price can be compared at a glance.
        {
            ImDrawList* dl = ImGui::GetWindowDrawList();
            const ImVec2 p = ImGui::GetCursorScreenPos();
            theme::drawCoin(dl, ImVec2(p.x + theme::px(11.f), p.y + theme::px(12.f)), theme::px(10.f));
            ImGui::SetCursorScreenPos(ImVec2(p.x + theme::px(28.f), p.y));
            // With no game screen there is no gold text to show; NewLine still ends the line the
            // coin stands on.
            if (const UIGamePlayMain* game = UIGamePlayMain::Singleton)
                theme::textLine(game->hud.GoldAmountLabel.text.c_str(), theme::Gold);
            else
                ImGui::NewLine();
        }
        if (!ui.WindowItemShopInfo.active) {
            ImGui::Dummy(ImVec2(0.f, theme::px(10.f)));
            theme::textWrapped(tr("点一下物品，看看它的价格。"), theme::TextDim);
        } else {
            theme::pushFont(theme::FontSize::Large);
            theme::textLine(ui.ItemShop_ItemName.text.c_str(), theme::Gold);
            theme::popFont();
            ImGui::PushTextWrapPos(ImGui::GetWindowWidth() - theme::px(12.f));
            drawn::TextColored(theme::colv(theme::Text), ui.ItemShop_ItemDesc.text.c_str());
            ImGui::PopTextWrapPos();
            // Pins the amount and the price 222 units above the bottom, unless the description
            // reaches lower. At scale 1 in a column 500 high they start at 278, but after a
            // description ending at 300 they start at 308.
            ImGui::SetCursorPosY(std::max(ImGui::GetCursorPosY() + theme::px(8.f),
                                          ImGui::GetWindowHeight() - theme::px(222.f)));
            theme::textLine(tr("数量"), theme::TextDim);
            amountField(
                "##shopamount", ui.ItemShop_Amount, [](UIInventory& u) { u.ItemShopDecreseAmount(); },
                [](UIInventory& u) { u.ItemShopIncreseAmount(); },
                [](UIInventory& u, const std::string& t) { u.OnItemAmountChangedFromUI(t); }, ui);
            ImGui::Dummy(ImVec2(0.f, theme::px(4.f)));
            ImDrawList* dl = ImGui::GetWindowDrawList();
            const ImVec2 p = ImGui::GetCursorScreenPos();
            theme::drawCoin(dl, ImVec2(p.x + theme::px(13.f), p.y + theme::px(16.f)), theme::px(12.f));
            ImGui::SetCursorScreenPos(ImVec2(p.x + theme::px(32.f), p.y));
            theme::pushFont(theme::FontSize::Large);
            theme::textLine(ui.ItemShop_GoldTxt.text.c_str(), theme::Gold);
            theme::popFont();
            ImGui::Dummy(ImVec2(0.f, theme::px(4.f)));
            // infoW is in pixels while bigButton takes reference units, hence the division by the
            // scale: 300 - 30 gives a button 270 units wide.
            if (theme::bigButton(tr("购买"), ImVec2(infoW / theme::scale() - 30.f, 52.f),
                                 theme::ButtonKind::Gold))
                ui.RequestBuyActualBuyableItem();
        }
        ImGui::Unindent(theme::px(10.f));
        ImGui::EndChild();
    }
    theme::endPanel();
    if (closed) ui.HideItemShop();
}

}  // namespace invview
