// The quick bar with its highlight and drag-and-drop from the inventory, the paged inventory, the
// build-requirements panel, the new-item column and the buttons that open the item windows. The
// windows of crafting, the item shop and the chest live in files of their own.
#include "desktop/InventoryView.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "desktop/DrawnTexts.h"
#include "desktop/GameUI.h"
#include "desktop/InventoryWidgets.h"
#include "desktop/Widgets.h"
#include "engine/Engine.h"
#include "engine/Tr.h"
#include "screens/UIGamePlayMain.h"
#include "screens/UINewItemQueue.h"

namespace invview {

namespace {

using theme::FontSize;

// In canvas units, not pixels. It stays 0 on a frame where the panel is not drawn; otherwise it is
// 224: top 100 plus height 62 + 62.
float gBuildPanelBottom = 0.f;  // this frame's, for buildPanelBottom()

// Alpha is left out on purpose of the comparison: drawSlot reads a slot's state from the hue of
// its background, and bg.w only fades it.
bool sameRgb(const Vec4& a, const Vec4& b) {
    return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f && std::fabs(a.z - b.z) < 1e-3f;
}

// The pointer's press on an inventory slot, until it turns into a drag or a tap.
struct PendingDrag {
    bool active = false;
    bool dragging = false;
    // Only good until the drag starts; from then on dragSource finds the widget through its
    // floating copy. Index and type are kept instead of a pointer, so a list that changed between
    // frames can be noticed.
    size_t index = 0;
    ItemType type = ItemType::None;
    ImVec2 start{0, 0};
};
PendingDrag gDrag;

Vec2 toVec(ImVec2 p) {
    return Vec2(p.x, p.y);
}

// The inventory widget the pending press belongs to, if it still exists.
ItemInfoBox* dragSource(UIInventory& ui) {
    if (!gDrag.active) return nullptr;
    if (gDrag.dragging) {
        // During a drag the slot's position no longer matters: the source is whichever widget owns
        // the copy that DraggingInvItem points to. The null check comes first so that widgets
        // without a copy never match a null DraggingInvItem.
        for (auto& w : ui.InventoryItems)
            if (w->DraggableInst && w->DraggableInst.get() == ui.DraggingInvItem) return w.get();
        return nullptr;
    }
    // Both tests are needed. The list may have become shorter since the press, or the same index
    // may now show another item, for example after a page turn; either way the press no longer has
    // a source.
    if (gDrag.index < ui.InventoryItems.size() &&
        ui.InventoryItems[gDrag.index]->HoldingItemType == gDrag.type)
        return ui.InventoryItems[gDrag.index].get();
    return nullptr;
}

// Moves the pending press on: past a few pixels it becomes a drag; the release drops it (or taps).
void stepDrag(UIInventory& ui) {
    if (!gDrag.active) return;
    ItemInfoBox* src = dragSource(ui);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const bool released = !ImGui::IsMouseDown(ImGuiMouseButton_Left);
    // With no widget left to receive them, no pointer or drag handlers are called; the press is
    // simply forgotten.
    if (!src) {
        gDrag = {};
        return;
    }
    if (!gDrag.dragging) {
        const float dx = mouse.x - gDrag.start.x, dy = mouse.y - gDrag.start.y;
        // Squared lengths avoid a root. At scale 1 the limit is 64: a move of (6, 6) gives 72 and
        // starts a drag, (5, 6) gives 61 and is still a tap.
        if (dx * dx + dy * dy > theme::px(8.f) * theme::px(8.f)) {
            src->OnBeginDrag(toVec(mouse));
            // The widget may refuse the drag by leaving DraggableInst null. While the button is
            // held the press then stays pending and OnBeginDrag is tried again next frame; if the
            // button is already up, control goes on to the release below, so a move this long
            // never counts as a tap.
            gDrag.dragging = src->DraggableInst != nullptr;
            if (!gDrag.dragging && !released) return;
        } else if (released) {
            // Released within the limit: this is the tap. slotWidget leaves these two calls out
            // for a drag source, so they have to be made here.
            src->OnPointerUp();
            src->OnClicked();
            gDrag = {};
            return;
        } else {
            return;
        }
    }
    if (released) {
        src->OnPointerUp();
        // The drop is handled while the quick slots still carry the hover state that quickBar set
        // this frame. Only afterwards are they told that the pointer has left, so the order of
        // these two steps matters.
        src->OnEndDrag(toVec(mouse));
        for (auto& q : ui.QuickInventoryItems)
            if (q->pointerInside) q->OnPointerOverLeft();
        gDrag = {};
        return;
    }
    src->OnDrag(toVec(mouse));
}

void drawFloatingCopy(UIInventory& ui) {
    const ItemInfoBox* copy = ui.DraggingInvItem;
    if (!copy) return;
    const float s = theme::px(78.f);
    // The copy's position is its centre in screen pixels, hence the half side taken off. The
    // foreground draw list puts it above every window, including the quick bar it is dropped on.
    const ImVec2 p(copy->position.x - s * 0.5f, copy->position.y - s * 0.5f);
    drawSlot(ImGui::GetForegroundDrawList(), *copy, p, ImVec2(p.x + s, p.y + s), copy->groupAlpha);
}

// The quick bar: bottom centre, between the touch pad and the use buttons.
void quickBar(UIInventory& ui) {
    if (!ui.WindowQuickInventory.active || !ui.QuickInvWindow.active || ui.QuickInventoryItems.empty()) {
        for (auto& w : ui.QuickInventoryItems)
            w->rect = {};
        return;
    }
    const ImVec2 c = theme::canvasSize();
    const float left = 200.f, right = c.x - 240.f;
    const float n = static_cast<float>(ui.QuickInventoryItems.size());
    const float gap = 8.f, pad = 10.f;
    const float slot =
        std::clamp((std::min(right - left, 560.f) - 2.f * pad - gap * (n - 1.f)) / n, 44.f, 78.f);
    const float width = slot * n + gap * (n - 1.f) + 2.f * pad;
    float x = c.x * 0.5f - width * 0.5f;
    if (x < left && c.x * 0.5f + width * 0.5f < right) x = left;
    const float y = c.y - slot - 2.f * pad - 10.f;
    const ImVec2 q0 = theme::px(ImVec2(x, y)), q1 = theme::px(ImVec2(x + width, y + slot + 2.f * pad));
    noteHudPanel({q0.x, q0.y, q1.x, q1.y});
    if (theme::beginHudPanel("##quickbar", ImVec2(x, y), ImVec2(width, slot + 2.f * pad), 0.85f)) {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(theme::px(gap), 0.f));
        ImGui::SetCursorScreenPos(theme::px(ImVec2(x + pad, y + pad)));
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        for (size_t i = 0; i < ui.QuickInventoryItems.size(); ++i) {
            ItemInfoBox& w = *ui.QuickInventoryItems[i];
            if (i > 0) ImGui::SameLine();
            const std::string id = "##quick" + std::to_string(i);
            const SlotInput in = slotWidget(w, theme::px(ImVec2(slot, slot)), id.c_str());
            // While a drag runs the source holds the pointer, so hovering is worked out by hand.
            const bool inside = w.rect.contains(toVec(mouse));
            if (inside != w.pointerInside) inside ? w.OnPointerOver() : w.OnPointerOverLeft();
            // The number key of the slot, in the corner.
            char key[4];
            std::snprintf(key, sizeof key, "%d", static_cast<int>(i + 1));
            ImDrawList* dl = ImGui::GetWindowDrawList();
            theme::shadowText(dl, ImVec2(w.rect.min.x + theme::px(5.f), w.rect.min.y + theme::px(2.f)),
                              theme::TextDim, key, theme::font(FontSize::Small),
                              theme::px(theme::fontUnits(FontSize::Small)));
            (void)in;
        }
        ImGui::PopStyleVar();
    }
    theme::endPanel();
}

// Buttons for the item windows, under the stat bars (keys I, C and B do the same).
void windowButtons(UIInventory& ui, UIGamePlayMain& game) {
    if (!game.hud.Hud.active || !game.menus.gameStared || !ui.WindowQuickInventory.active) return;
    if (theme::beginHudPanel("##invbuttons", ImVec2(16.f, 140.f), ImVec2(170.f, 176.f), 0.8f)) {
        if (theme::bigButton(tr("背包  I"), ImVec2(0.f, 46.f))) ui.ToggleInventoryShow();
        if (theme::bigButton(tr("制作  C"), ImVec2(0.f, 46.f))) ui.ToggleCraftShow();
        if (theme::bigButton(tr("道具商店  B"), ImVec2(0.f, 46.f), theme::ButtonKind::Gold))
            ui.ToggleItemShop();
    }
    theme::endPanel();
}

void inventoryWindow(UIInventory& ui) {
    if (!ui.WindowInventory.active) return;
    bool closed = false;
    if (beginItemWindow("##inventory", tr("背包"), 700.f, ui.ButtonCloseInventoryWindows.active, closed) &&
        !closed) {
        const float infoW = theme::px(220.f);
        const float gridW = ImGui::GetContentRegionAvail().x - infoW - ImGui::GetStyle().ItemSpacing.x;
        const float footer = theme::px(56.f);
        ImGui::BeginChild("##invgrid", ImVec2(gridW, ImGui::GetContentRegionAvail().y - footer), false,
                          ImGuiWindowFlags_NoScrollbar);
        if (ui.InventoryItems.empty()) {
            ImGui::Dummy(ImVec2(0, theme::px(60.f)));
            theme::textCentered(tr("你的库存是空的。\n用钩子把漂浮的物品拉上来！"), theme::TextDim);
        }
        // Four columns and three rows: one page.
        const float gap = ImGui::GetStyle().ItemSpacing.x;
        const float cell =
            std::min((gridW - gap * 3.f) / 4.f, (ImGui::GetContentRegionAvail().y - gap * 2.f) / 3.f);
        for (size_t i = 0; i < ui.InventoryItems.size(); ++i) {
            if (i % 4 != 0) ImGui::SameLine();
            const std::string id = "##inv" + std::to_string(i);
            ItemInfoBox& w = *ui.InventoryItems[i];
            const SlotInput in = slotWidget(w, ImVec2(cell, cell), id.c_str(), true);
            if (in.pressed && !gDrag.active) {
                w.OnPointerDown();
                gDrag.active = true;
                gDrag.dragging = false;
                gDrag.index = i;
                gDrag.type = w.HoldingItemType;
                gDrag.start = ImGui::GetIO().MousePos;
            }
        }
        ImGui::EndChild();
        ImGui::SameLine();
        ImGui::BeginChild("##invinfo", ImVec2(infoW, ImGui::GetContentRegionAvail().y - footer), false);
        if (ui.InventorySelectedItemWindow.active) {
            theme::pushFont(FontSize::Large);
            theme::textLine(ui.InventorySelectedItemName.text.c_str(), theme::Gold);
            theme::popFont();
            theme::textWrapped(ui.InventorySelectedItemDesc.text.c_str());
        } else {
            theme::textWrapped(tr("点一下物品就能拿在手里。把它拖到下面的物品槽里，就能随时取用。"),
                               theme::TextDim);
        }
        ImGui::EndChild();

        // Page buttons.
        const float bw = 110.f;
        ImGui::SetCursorPosX((ImGui::GetWindowWidth() - theme::px(bw * 2.f + 90.f)) * 0.5f);
        if (theme::bigButton("<", ImVec2(bw, 46.f), theme::ButtonKind::Normal, ui.BackPage.interactable))
            ui.BackInventoryPage();
        ImGui::SameLine();
        const ImVec2 p = ImGui::GetCursorScreenPos();
        ImGui::Dummy(theme::px(ImVec2(90.f - ImGui::GetStyle().ItemSpacing.x * 2.f / theme::scale(), 46.f)));
        {
            ImFont* f = theme::font(FontSize::Large);
            const float fs = theme::px(theme::fontUnits(FontSize::Large));
            const ImVec2 ts = f ? f->CalcTextSizeA(fs, 1e9f, 0.f, ui.PageNum.text.c_str()) : ImVec2();
            const float boxW = ImGui::GetItemRectSize().x;
            theme::shadowText(ImGui::GetWindowDrawList(),
                              ImVec2(p.x + (boxW - ts.x) * 0.5f, p.y + (theme::px(46.f) - ts.y) * 0.5f),
                              theme::Text, ui.PageNum.text.c_str(), f, fs);
        }
        ImGui::SameLine();
        if (theme::bigButton(">", ImVec2(bw, 46.f), theme::ButtonKind::Normal, ui.NextPage.interactable))
            ui.NextInventoryPage();
    }
    theme::endPanel();
    if (closed) ui.Clicked_CloseInvWindows();
}

// What the hammer's next element costs, while building.
void buildPanel(UIInventory& ui) {
    if (!ui.Window_Buildable.active) return;
    const ImVec2 c = theme::canvasSize();
    const size_t n = ui.Window_Buildable_Reqs.size();
    const float cell = 62.f, gap = 6.f;
    const float width = std::max(250.f, static_cast<float>(n) * (cell + gap) + 24.f);
    // Below the notification box, above the crosshair.
    const float top = 100.f, height = cell + 62.f;
    gBuildPanelBottom = top + height;
    const ImVec2 b0 = theme::px(ImVec2((c.x - width) * 0.5f, top)),
                 b1 = theme::px(ImVec2((c.x + width) * 0.5f, top + height));
    noteHudPanel({b0.x, b0.y, b1.x, b1.y});
    if (theme::beginHudPanel("##buildreqs", ImVec2((c.x - width) * 0.5f, top), ImVec2(width, height), 0.9f,
                             false)) {
        theme::textCentered(ui.Buidlable_Window_Building_Item_Name.text.c_str(), theme::Gold);
        const float rowW = static_cast<float>(n) * cell + static_cast<float>(n > 0 ? n - 1 : 0) * gap;
        ImGui::SetCursorPosX((ImGui::GetWindowWidth() - theme::px(rowW)) * 0.5f);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        ImVec2 p = ImGui::GetCursorScreenPos();
        for (const auto& w : ui.Window_Buildable_Reqs) {
            drawSlot(dl, *w, p, ImVec2(p.x + theme::px(cell), p.y + theme::px(cell)));
            p.x += theme::px(cell + gap);
        }
    }
    theme::endPanel();
}

// The rows of what just entered the inventory, at the right edge below the gold.
void newItems() {
    const UINewItemQueue* q = UINewItemQueue::Singleton;
    if (!q || q->column.empty()) return;
    const ImVec2 c = theme::canvasSize();
    // A window of its own in the HUD's layer: the item windows and menus drawn later cover it.
    const float top = 150.f;
    ImGui::SetNextWindowPos(theme::px(ImVec2(c.x - 190.f, top)));
    ImGui::SetNextWindowSize(theme::px(ImVec2(190.f, 42.f * static_cast<float>(q->column.size()) + 8.f)));
    ImGui::Begin("##newitems", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoNav |
                     ImGuiWindowFlags_NoFocusOnAppearing);
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImFont* f = theme::font(FontSize::Body);
    const float fs = theme::px(theme::fontUnits(FontSize::Body));
    float y = top;
    for (const NewQueueItem* row : q->column) {
        const float a = std::clamp(row->cnvsGroup, 0.f, 1.f);
        const ImVec2 p0 = theme::px(ImVec2(c.x - 180.f, y)), p1 = theme::px(ImVec2(c.x - 12.f, y + 36.f));
        theme::drawPanelRect(dl, p0, p1, 0.85f * a, true);
        const float ty = p0.y + (p1.y - p0.y - fs) * 0.5f;
        const std::string& name = row->Name.text;
        const ImVec2 ts = f ? f->CalcTextSizeA(fs, 1e9f, 0.f, row->Num.text.c_str()) : ImVec2();
        // A long name is set a little smaller rather than run into its count.
        const float room = p1.x - p0.x - theme::px(30.f) - ts.x;
        const float nameW = f ? f->CalcTextSizeA(fs, 1e9f, 0.f, name.c_str()).x : 0.f;
        const float ns = nameW > room && nameW > 0.f ? std::max(fs * 0.7f, fs * room / nameW) : fs;
        theme::shadowText(dl, ImVec2(p0.x + theme::px(12.f), ty + (fs - ns) * 0.5f), fade(theme::Text, a),
                          name.c_str(), f, ns);
        widgets::noteText("label", name, name, p0, p1, nameW * ns / fs, room);
        theme::shadowText(dl, ImVec2(p1.x - ts.x - theme::px(12.f), ty), fade(theme::Good, a),
                          row->Num.text.c_str(), f, fs);
        y += 42.f;
    }
    ImGui::End();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared slot drawing

namespace {

// How a slot's name fits under its icon: one line when it can, else two (split at a blank, or
// between any two characters of a name without blanks), and smaller only when two lines of the
// slot's text size still run out.
struct SlotName {
    std::vector<std::string> lines;
    float size = 0.f;
    float width = 0.f;  // the widest line
};

SlotName layoutSlotName(ImFont* f, const char* text, float size, float maxW) {
    SlotName n;
    n.size = size;
    auto width = [&](const std::string& t) { return f->CalcTextSizeA(size, 1e9f, 0.f, t.c_str()).x; };
    const std::string all(text);
    n.width = width(all);
    n.lines = {all};
    if (n.width <= maxW) return n;
    // Where a line may break: after a blank, or (no blank in the name) at any character.
    std::vector<size_t> cuts;
    for (size_t i = 1; i < all.size(); ++i)
        if (all[i] == ' ') cuts.push_back(i);
    if (cuts.empty())
        for (size_t i = 1; i < all.size(); ++i)
            if ((static_cast<unsigned char>(all[i]) & 0xC0) != 0x80) cuts.push_back(i);
    float best = n.width;
    for (size_t c : cuts) {
        std::string a = all.substr(0, c), b = all.substr(c);
        while (!b.empty() && b.front() == ' ')
            b.erase(b.begin());
        const float wide = std::max(width(a), width(b));
        if (wide < best) {
            best = wide;
            n.lines = {a, b};
        }
    }
    n.width = best;
    if (best > maxW) {
        // Smaller, down to two thirds, before anything is cut off.
        n.size = std::max(size * 2.f / 3.f, size * maxW / best);
        n.width = best * n.size / size;
    }
    return n;
}

}  // namespace

void drawSlot(ImDrawList* dl, const ItemInfoBox& w, ImVec2 min, ImVec2 max, float alpha) {
    const float r = theme::px(10.f);
    const Vec4& bg = w.BgImg.color;
    const float a = std::clamp(alpha, 0.f, 1.f);
    const bool white = sameRgb(bg, ItemInfoBox::kWhite);
    const bool lit = sameRgb(bg, ItemInfoBox::kHighlight);
    dl->AddRectFilled(min, max, theme::col(0.02f, 0.08f, 0.12f, 0.55f * a * (0.4f + 0.6f * bg.w)), r);
    // The model's background colour tints the slot: faintly when white, clearly when it means something.
    dl->AddRectFilled(min, max, theme::col(bg.x, bg.y, bg.z, (white ? 0.13f : 0.34f) * bg.w * a), r);
    dl->AddRect(min, max,
                lit ? theme::col(bg.x, bg.y, bg.z, 0.95f * a)
                    : theme::col(1.f, 1.f, 1.f, (white ? 0.22f : 0.5f) * bg.w * a),
                r, 0, theme::px(lit ? 3.f : 1.5f));

    const float side = max.y - min.y;
    const bool hasName = !w.Name.text.empty();
    ImFont* small = theme::font(FontSize::Small);
    const SlotName name =
        hasName && small
            ? layoutSlotName(small, w.Name.text.c_str(),
                             std::min(theme::px(theme::fontUnits(FontSize::Small)), side * 0.24f),
                             max.x - min.x - theme::px(6.f))
            : SlotName{};
    const float nameH =
        hasName ? std::min(name.size * static_cast<float>(name.lines.size()) + theme::px(4.f), side * 0.45f)
                : 0.f;
    const ImVec2 iconMin(min.x + side * 0.14f, min.y + side * 0.08f);
    const ImVec2 iconMax(max.x - side * 0.14f, max.y - nameH - side * 0.04f);
    if (w.icon == "free_slot") {
        // An empty slot: a faint plus where an item would go.
        const ImVec2 cc((iconMin.x + iconMax.x) * 0.5f, (iconMin.y + iconMax.y) * 0.5f);
        const float s = (iconMax.y - iconMin.y) * 0.22f;
        const ImU32 pc = theme::col(1.f, 1.f, 1.f, 0.3f * a);
        dl->AddLine(ImVec2(cc.x - s, cc.y), ImVec2(cc.x + s, cc.y), pc, theme::px(2.5f));
        dl->AddLine(ImVec2(cc.x, cc.y - s), ImVec2(cc.x, cc.y + s), pc, theme::px(2.5f));
    } else if (w.HoldingItemType == ItemType::None) {
        // The hands slot: an open palm.
        const ImVec2 cc((iconMin.x + iconMax.x) * 0.5f, (iconMin.y + iconMax.y) * 0.5f + side * 0.04f);
        const float s = (iconMax.y - iconMin.y) * 0.24f;
        const ImU32 skin = theme::col(0.93f, 0.76f, 0.6f, a);
        dl->AddRectFilled(ImVec2(cc.x - s, cc.y - s * 0.2f), ImVec2(cc.x + s, cc.y + s * 1.1f), skin,
                          s * 0.5f);
        for (int k = 0; k < 4; ++k) {
            const float fx = cc.x - s + s * 0.5f * static_cast<float>(k) + s * 0.05f;
            dl->AddRectFilled(ImVec2(fx, cc.y - s * 1.2f), ImVec2(fx + s * 0.4f, cc.y), skin, s * 0.2f);
        }
        dl->AddRectFilled(ImVec2(cc.x + s * 0.8f, cc.y - s * 0.1f), ImVec2(cc.x + s * 1.45f, cc.y + s * 0.4f),
                          skin, s * 0.2f);
    } else {
        theme::drawItemIcon(dl, w.HoldingItemType, iconMin, iconMax, a);
    }

    if (hasName && small) {
        const float maxW = max.x - min.x - theme::px(6.f);
        widgets::noteText("slot-name", w.Name.text, w.Name.text, min, max, name.width, maxW);
        dl->PushClipRect(min, max, true);
        float y = max.y - nameH;
        for (const std::string& line : name.lines) {
            const float lw = small->CalcTextSizeA(name.size, 1e9f, 0.f, line.c_str()).x;
            const float x = lw <= maxW ? min.x + (max.x - min.x - lw) * 0.5f : min.x + theme::px(3.f);
            theme::shadowText(dl, ImVec2(x, y), fade(theme::Text, a), line.c_str(), small, name.size);
            y += name.size;
        }
        dl->PopClipRect();
    }
    if (!w.Num.text.empty()) {
        ImFont* f = theme::font(FontSize::Body);
        const float ns = std::min(theme::px(theme::fontUnits(FontSize::Body)), side * 0.28f);
        const ImVec2 ts = f ? f->CalcTextSizeA(ns, 1e9f, 0.f, w.Num.text.c_str()) : ImVec2();
        const ImVec2 at(max.x - ts.x - theme::px(6.f), min.y + theme::px(3.f));
        dl->AddRectFilled(ImVec2(at.x - theme::px(4.f), at.y), ImVec2(max.x - theme::px(2.f), at.y + ts.y),
                          theme::col(0.f, 0.f, 0.f, 0.35f * a), theme::px(6.f));
        theme::shadowText(dl, at, fade(theme::Gold, a), w.Num.text.c_str(), f, ns);
    }
}

SlotInput slotWidget(ItemInfoBox& w, ImVec2 sizePx, const char* id, bool isDragSource) {
    SlotInput in;
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const ImVec2 size(sizePx.x * w.scale, sizePx.y * w.scale);
    const ImVec2 offset((sizePx.x - size.x) * 0.5f, (sizePx.y - size.y) * 0.5f);
    ImGui::InvisibleButton(id, sizePx);
    widgets::noteItem("slot", id, w.Name.text, 0.f);
    const ImVec2 min(p.x + offset.x, p.y + offset.y), max(min.x + size.x, min.y + size.y);
    w.rect = {Vec2(min.x, min.y), Vec2(max.x, max.y)};
    in.hovered = ImGui::IsItemHovered();
    in.pressed = ImGui::IsItemActivated();
    const bool released = ImGui::IsItemDeactivated();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const bool lift = in.hovered && w.tapEnabled;
    // The quick bar has one outline, on the slot of the item in hand: the pointer lightens a slot
    // instead of outlining it, and the slot last clicked keeps no outline of its own.
    const bool quick = w.State == ItemInfoBoxType::QuickInventory;
    drawSlot(dl, w, min, max, w.groupAlpha);
    // Each outline drawn is noted (the lit one by drawSlot's colour), for the tests to count.
    bool outlined = sameRgb(w.BgImg.color, ItemInfoBox::kHighlight);
    if (lift && quick) {
        dl->AddRectFilled(min, max, theme::col(1.f, 1.f, 1.f, 0.12f), theme::px(10.f));
    } else if (lift) {
        dl->AddRect(min, max, theme::col(1.f, 1.f, 1.f, 0.35f), theme::px(10.f), 0, theme::px(2.f));
        outlined = true;
    }
    // Keys and pads show where they are; a click's focus shows nothing.
    if (!quick && ImGui::IsItemFocused() && !GImGui->NavDisableHighlight) {
        dl->AddRect(min, max, theme::col(1.f, 0.95f, 0.7f, 0.8f), theme::px(10.f), 0, theme::px(2.5f));
        outlined = true;
    }
    if (outlined) widgets::noteText("outline", id, w.Name.text, min, max, 0.f, 0.f);
    if (isDragSource) return in;  // the drag step decides between a tap and a drag
    if (in.pressed) w.OnPointerDown();
    if (released) {
        w.OnPointerUp();
        // A controller's press on the focused slot counts as hovering it.
        in.clicked = in.hovered;
        if (in.clicked) w.OnClicked();
    }
    return in;
}

void slotGrid(UIInventory::Widgets& list, float cellUnits, const char* id, bool isDragSource,
              ItemType chosen) {
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    const float avail = ImGui::GetContentRegionAvail().x;
    // One gap is added to the width because the last column has none after it. With 400 available,
    // cells of 78 and gap 8: 408 / 86 gives 4 columns, and the cells are then stretched to (400 -
    // 24) / 4 - 0.5 = 93.5. At least one column is kept, which also protects the division and the
    // modulo below. The half pixel is slack against rounding past the edge.
    const int cols = std::max(1, static_cast<int>((avail + gap) / (theme::px(cellUnits) + gap)));
    const float cell = (avail - gap * static_cast<float>(cols - 1)) / static_cast<float>(cols) - 0.5f;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i % static_cast<size_t>(cols) != 0) ImGui::SameLine();
        const std::string wid = std::string(id) + std::to_string(i);
        // The rim below uses the rectangle of the last item, which is this slot's button, so no
        // other item may be submitted in between. It follows the unscaled cell.
        slotWidget(*list[i], ImVec2(cell, cell), wid.c_str(), isDragSource);
        // The chosen entry keeps a gold rim, whatever colour its slot has.
        if (chosen != ItemType::None && list[i]->HoldingItemType == chosen)
            ImGui::GetWindowDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), theme::Gold,
                                                theme::px(10.f), 0, theme::px(3.f));
    }
}

void amountField(const char* id, UIInputField& field, void (*minus)(UIInventory&), void (*plus)(UIInventory&),
                 void (*typed)(UIInventory&, const std::string&), UIInventory& ui) {
    // Keeps the buttons and "##amount" of one field apart from those of another in the same
    // window.
    ImGui::PushID(id);
    theme::pushFont(FontSize::Large);  // the signs alone are small marks in the body font
    const bool less = theme::bigButton("-", ImVec2(52.f, 46.f));
    theme::popFont();
    // Runs before the text is copied below, so the lowered amount shows in this same frame; the
    // effect of plus shows in the next one.
    if (less) minus(ui);
    ImGui::SameLine();
    char buf[32];
    // Filled again from the model each frame and cut to 31 characters. While the field is being
    // edited ImGui works on its own copy, so this does not overwrite the typing.
    std::snprintf(buf, sizeof buf, "%s", field.text.c_str());
    ImGui::SetNextItemWidth(theme::px(110.f));
    theme::pushFont(FontSize::Large);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, theme::px(ImVec2(10.f, 8.f)));
    // True on each edit, not only on Enter. The decimal filter also lets through '.', signs, '*'
    // and '/', and the text may be empty, so typed has to cope with more than whole numbers.
    if (ImGui::InputText("##amount", buf, sizeof buf, ImGuiInputTextFlags_CharsDecimal)) typed(ui, buf);
    ImGui::PopStyleVar();
    theme::popFont();
    ImGui::SameLine();
    theme::pushFont(FontSize::Large);
    const bool more = theme::bigButton("+", ImVec2(52.f, 46.f));
    theme::popFont();
    if (more) plus(ui);
    ImGui::PopID();
}

bool beginItemWindow(const char* id, const char* title, float maxWidthUnits, bool withClose, bool& closed) {
    const ImVec2 c = theme::canvasSize();
    // Between the messages' strip at the top and the quick bar, which stays in reach below.
    const float top = theme::kMessageBandUnits + 4.f;
    const ImVec2 size(std::min(c.x - 40.f, maxWidthUnits), std::min(c.y - top - 122.f, 470.f));
    const ImVec2 pos((c.x - size.x) * 0.5f, std::max(top, (c.y - 130.f - size.y) * 0.5f));
    if (!theme::beginPanel(id, pos, size)) return false;
    theme::panelTitle(title, true, withClose ? kCloseButtonUnits + 10.f : 0.f);
    ImGui::SameLine();
    closed = withClose && closeButton();
    ImGui::Dummy(ImVec2(0.f, theme::px(2.f)));  // the contents keep off the title's line
    return true;
}

bool closeButton() {
    const float w = kCloseButtonUnits;
    // Level with the title and clear of the rim line under it.
    ImGui::SetCursorPos(ImVec2(ImGui::GetWindowWidth() - theme::px(w) - ImGui::GetStyle().WindowPadding.x,
                               ImGui::GetStyle().WindowPadding.y - theme::px(4.f)));
    return theme::bigButton(tr("关闭"), ImVec2(w, 36.f), theme::ButtonKind::Danger);
}

}  // namespace invview

// The value changes during drawInventoryScreens: a caller that runs earlier in the frame still
// sees the previous frame's.
float buildPanelBottom() {
    return invview::gBuildPanelBottom;
}

void drawInventoryScreens(Engine& /*engine*/) {
    // Reset before the early return, so the value does not outlive the panel when the UI objects
    // are gone or the panel is hidden.
    invview::gBuildPanelBottom = 0.f;
    UIInventory* ui = UIInventory::Singleton;
    UIGamePlayMain* game = UIGamePlayMain::Singleton;
    if (!ui || !game) return;
    // The HUD's own parts first, so that every window drawn later covers them; the menus hide them.
    if (game->hud.Hud.active) {
        if (!ui->IsAnyImportantWindowOpen()) invview::buildPanel(*ui);
        invview::newItems();
    }
    invview::windowButtons(*ui, *game);
    invview::inventoryWindow(*ui);
    invview::drawCrafting(*ui);
    invview::drawItemShop(*ui);
    invview::drawMoveItems(*ui);
    invview::quickBar(*ui);
    // Must follow inventoryWindow, which records the press, and quickBar, which brings
    // pointerInside up to date for a drop. The floating copy comes after it, so it is drawn at
    // this frame's position and no longer appears once the drag has ended.
    invview::stepDrag(*ui);
    invview::drawFloatingCopy(*ui);
}
