// The game's own windows over play (gold shop, daily reward, sleeping, the revoke-death offer, the
// wait that stands in for a rewarded video) and
// the messages: the notification box, the large warning line and the damage flash.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "desktop/DrawnTexts.h"
#include "desktop/GameScreenDrawing.h"
#include "desktop/GameUI.h"
#include "desktop/Widgets.h"
#include "engine/Engine.h"
#include "engine/Tr.h"
#include "screens/UIInventory.h"

namespace gameui {

namespace {

using theme::ButtonKind;
using theme::FontSize;

ImU32 alphaOf(ImU32 c, float a) {
    ImVec4 v = theme::colv(c);
    v.w *= std::clamp(a, 0.f, 1.f);
    return ImGui::ColorConvertFloat4ToU32(v);
}

// Reads its state afresh from ui.goldShop on each call and hands clicks straight back to it;
// nothing is kept here between frames. endPanel stands outside the if because it is called
// whatever beginPanel returned, as ImGui's Begin and End are paired.
void goldShop(UIGamePlayMain& ui) {
    if (!ui.goldShop.Window_GoldPurchables.active) return;
    dimScreen("##shopdim", 0.35f);
    const ImVec2 c = theme::canvasSize();
    // Below the messages' strip: a purchase's notice must not cover the cards.
    const float top = theme::kMessageBandUnits + 4.f;
    // Panel sizes and positions are in canvas units, while theme::px gives pixels for the draw
    // calls. A canvas 1280 wide gives the full 780; one 700 wide gives 660.
    const ImVec2 size(std::min(c.x - 40.f, 780.f), std::min(c.y - top - 16.f, 520.f));
    if (theme::beginPanel("##goldshop", ImVec2((c.x - size.x) * 0.5f, std::max(top, (c.y - size.y) * 0.5f)),
                          size)) {
        theme::panelTitle(tr("金币商店"), true);
        theme::textLine(ui.hud.GoldAmountLabel.text.c_str(), theme::Gold);
        // SameLine's offset counts from the window's left edge, so the two buttons start about 300
        // units short of the right end of the gold line.
        ImGui::SameLine(ImGui::GetContentRegionAvail().x - theme::px(300.f));
        // Cooling down, the button says how long is left and does nothing.
        const bool ready = ui.goldShop.IsFreeGoldReady();
        const std::string freeLabel =
            ready ? std::string(tr("免费 +2 金币"))
                  : tr("{time} 后再领", {{"time", ui.goldShop.FreeGoldWaitText()}}) + "##free";
        if (theme::bigButton(freeLabel.c_str(), ImVec2(170.f, 40.f), ButtonKind::Gold, ready))
            ui.goldShop.TryRewardedAdForFreeGold();
        ImGui::SameLine();
        if (theme::bigButton(tr("关闭"), ImVec2(0.f, 40.f), ButtonKind::Danger))
            ui.goldShop.CloseGoldPurchables();
        // A child of size zero takes the rest of the panel and scrolls by itself, so the gold and
        // the buttons stay in view however many cards there are.
        ImGui::BeginChild("##entries", ImVec2(0.f, 0.f), false);
        const float gap = ImGui::GetStyle().ItemSpacing.x;
        // A row of n cards has only n - 1 gaps, hence the extra gap in the sum. With 740 pixels, a
        // gap of 8 and scale 1, 748 / 170 gives 4 columns, and each card is then widened to (740 -
        // 24) / 4 = 179. At least one column is kept, since cols is a divisor below.
        const int cols =
            std::max(1, static_cast<int>((ImGui::GetContentRegionAvail().x + gap) / theme::px(170.f)));
        const float w = (ImGui::GetContentRegionAvail().x - gap * static_cast<float>(cols - 1)) /
                        static_cast<float>(cols);
        const float h = theme::px(118.f);
        for (size_t i = 0; i < ui.goldShop.GoldShopItems.size(); ++i) {
            const UIExtrasItem& item = ui.goldShop.GoldShopItems[i];
            // Cards join the current line except the first of each row: with 4 columns, cards 0, 4
            // and 8 start new rows.
            if (i % static_cast<size_t>(cols) != 0) ImGui::SameLine();
            // The buttons below share the label "##buy"; the pushed index is what makes their ids
            // differ, even when two items have the same title.
            ImGui::PushID(static_cast<int>(i));
            // Taken before the button, which moves the cursor on. The invisible button claims the
            // space and the click, and the card is then painted by hand over the same rectangle.
            const ImVec2 p = ImGui::GetCursorScreenPos();
            const bool clicked = ImGui::InvisibleButton("##buy", ImVec2(w, h));
            widgets::noteItem("button", item.title, item.title, 0.f);
            const bool hover = ImGui::IsItemHovered() || ImGui::IsItemFocused();
            ImDrawList* dl = ImGui::GetWindowDrawList();
            dl->AddRectFilled(p, ImVec2(p.x + w, p.y + h), hover ? theme::ButtonHover : theme::PanelFillDim,
                              theme::px(12.f));
            dl->AddRect(p, ImVec2(p.x + w, p.y + h), alphaOf(theme::PanelRim, hover ? 1.f : 0.5f),
                        theme::px(12.f), 0, theme::px(2.f));
            ImFont* f = theme::font(FontSize::Body);
            const float fs = theme::px(theme::fontUnits(FontSize::Body));
            // Measured with the same wrap width as the drawing below, so a title that breaks into
            // two lines is centred by its widest line. Without a font the size counts as zero.
            const ImVec2 ts =
                f ? f->CalcTextSizeA(fs, w - theme::px(16.f), w - theme::px(16.f), item.title.c_str())
                  : ImVec2();
            drawn::AddText(dl, f, fs, ImVec2(p.x + (w - ts.x) * 0.5f, p.y + theme::px(16.f)), theme::Text,
                           item.title.c_str(), nullptr, w - theme::px(16.f));
            // The price plate at the bottom of the card.
            const ImVec2 q0(p.x + theme::px(14.f), p.y + h - theme::px(46.f)),
                q1(p.x + w - theme::px(14.f), p.y + h - theme::px(12.f));
            dl->AddRectFilled(q0, q1, theme::col(0.f, 0.f, 0.f, 0.3f), theme::px(10.f));
            const ImVec2 ps = f ? f->CalcTextSizeA(fs, 1e9f, 0.f, item.TxtWithAmount.text.c_str()) : ImVec2();
            // Coin and price are centred as one row: the coin is 18 units wide, the text begins 24
            // units in, and the 26 added here leaves 2 to spare.
            const float rowW = ps.x + theme::px(26.f);
            widgets::noteText("label", item.TxtWithAmount.text, item.TxtWithAmount.text, q0, q1, rowW,
                              q1.x - q0.x - theme::px(8.f));
            const float x0 = (q0.x + q1.x - rowW) * 0.5f;
            theme::drawCoin(dl, ImVec2(x0 + theme::px(9.f), (q0.y + q1.y) * 0.5f), theme::px(9.f));
            drawn::AddText(dl, f, fs, ImVec2(x0 + theme::px(24.f), (q0.y + q1.y - ps.y) * 0.5f), theme::Gold,
                           item.TxtWithAmount.text.c_str());
            // Requested after the last read of item, which is a reference into GoldShopItems; keep
            // drawing code for the card above this call.
            if (clicked) ui.goldShop.RequestPurchaseForGold(item);
            ImGui::PopID();
        }
        ImGui::EndChild();
    }
    theme::endPanel();
}

// Lays out one card for each entry of DailyRewards in a single row, then the claim text and the
// two buttons. The cards only show state; claiming goes through the button.
void dailyReward(DailyRewardsWindow& window) {
    if (!window.DailyRewardWindow.active) return;
    dimScreen("##dailydim", 0.5f);
    const ImVec2 c = theme::canvasSize();
    const ImVec2 size(std::min(c.x - 40.f, 720.f), 330.f);
    if (theme::beginCenteredPanel("##daily", size)) {
        theme::panelTitle(tr("每日奖励"));
        const float gap = ImGui::GetStyle().ItemSpacing.x;
        const int n = static_cast<int>(window.DailyRewards.size());
        // Unlike the shop, the row does not wrap: the cards get narrower as n grows. Seven cards
        // in 680 pixels with a gap of 8 are (680 - 48) / 7, about 90 pixels each. The two max
        // calls keep an empty list from dividing by zero or counting a negative gap.
        const float w = (ImGui::GetContentRegionAvail().x - gap * static_cast<float>(std::max(0, n - 1))) /
                        static_cast<float>(std::max(1, n));
        const float h = theme::px(150.f);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        for (int i = 0; i < n; ++i) {
            const DailyRewardItem& r = window.DailyRewards[static_cast<size_t>(i)];
            if (i) ImGui::SameLine();
            const ImVec2 p = ImGui::GetCursorScreenPos();
            // Reserves the card's space without taking input; draw list calls do not move the
            // layout cursor, so without it the cards would be painted on top of one another.
            ImGui::Dummy(ImVec2(w, h));
            // One alpha fades the card's fill, rim, texts and coin together. The checkmark below
            // does not use it and stays at full strength on a faded card.
            const float a = r.groupAlpha;
            // Compared by index, so a value outside the list highlights no card.
            const bool today = i == window.TodayDailyRewardItem;
            dl->AddRectFilled(p, ImVec2(p.x + w, p.y + h),
                              alphaOf(today ? theme::Accent : theme::PanelFillDim, a), theme::px(12.f));
            dl->AddRect(p, ImVec2(p.x + w, p.y + h), alphaOf(today ? theme::Gold : theme::PanelRim, a * 0.9f),
                        theme::px(12.f), 0, theme::px(today ? 3.f : 1.5f));
            ImFont* f = theme::font(FontSize::Body);
            const float fs = theme::px(theme::fontUnits(FontSize::Body));
            const ImVec2 ds = f ? f->CalcTextSizeA(fs, 1e9f, 0.f, r.TxtDay.text.c_str()) : ImVec2();
            drawn::AddText(dl, f, fs, ImVec2(p.x + (w - ds.x) * 0.5f, p.y + theme::px(10.f)),
                           alphaOf(theme::Text, a), r.TxtDay.text.c_str());
            widgets::noteText("label", r.TxtDay.text, r.TxtDay.text.c_str(), p, ImVec2(p.x + w, p.y + h),
                              ds.x, w - theme::px(8.f));
            theme::drawCoin(dl, ImVec2(p.x + w * 0.5f, p.y + h * 0.47f), theme::px(22.f), a);
            ImFont* fl = theme::font(FontSize::Large);
            const float ls = theme::px(theme::fontUnits(FontSize::Large));
            const ImVec2 as = fl ? fl->CalcTextSizeA(ls, 1e9f, 0.f, r.TxtAmount.text.c_str()) : ImVec2();
            drawn::AddText(dl, fl, ls, ImVec2(p.x + (w - as.x) * 0.5f, p.y + h - as.y - theme::px(10.f)),
                           alphaOf(theme::Gold, a), r.TxtAmount.text.c_str());
            widgets::noteText("label", r.TxtAmount.text, r.TxtAmount.text.c_str(), p,
                              ImVec2(p.x + w, p.y + h), as.x, w - theme::px(8.f));
            if (r.Checkmark.active) {
                // The tick is two strokes sharing their middle point. With s = 6 it runs from (-6,
                // 0) to (-1.2, 4.8) and up to (6, -4.8), relative to the centre of the disc.
                const ImVec2 m(p.x + w - theme::px(20.f), p.y + theme::px(20.f));
                dl->AddCircleFilled(m, theme::px(13.f), theme::Good, 20);
                const float s = theme::px(6.f);
                dl->AddLine(ImVec2(m.x - s, m.y), ImVec2(m.x - s * 0.2f, m.y + s * 0.8f), IM_COL32_WHITE,
                            theme::px(3.f));
                dl->AddLine(ImVec2(m.x - s * 0.2f, m.y + s * 0.8f), ImVec2(m.x + s, m.y - s * 0.8f),
                            IM_COL32_WHITE, theme::px(3.f));
            }
        }
        ImGui::Dummy(ImVec2(0.f, theme::px(4.f)));
        // The first element stands for the whole group; an empty list counts as not claimed yet.
        const bool after =
            !window.ElementsToShowAfterClaimed.empty() && window.ElementsToShowAfterClaimed[0].active;
        theme::textCentered(after ? tr("今天的奖励已领取，明天再来！") : tr("看一段短视频领取今天的金币"),
                            theme::TextDim);
        const float bw = 200.f;
        // Centres the pair of buttons with the gap between them: at scale 1, a window of 720 and a
        // gap of 8 give (720 - 400 - 8) / 2 = 156.
        ImGui::SetCursorPosX((ImGui::GetWindowWidth() - theme::px(bw * 2.f) - gap) * 0.5f);
        if (theme::bigButton(tr("领取"), ImVec2(bw, 48.f), ButtonKind::Gold, window.ClaimRwrd.interactable))
            window.ClaimReward();
        ImGui::SameLine();
        if (theme::bigButton(tr("关闭"), ImVec2(bw, 48.f))) window.HideDailyRewardsWindow();
    }
    theme::endPanel();
}

// The buttons that pay with the desktop's wait say how long it is.
int waitSeconds(const UIGamePlayMain& ui) {
    // The cast drops the fraction, so a wait of 7.9 seconds would be announced as 7.
    return static_cast<int>(ui.advertWait.waitSeconds);
}

// The slider runs from 0 to 1 and means nothing by itself here: the window object is told of each
// change, and this code only prints the time and price texts it holds.
void sleeping(UIGamePlayMain& ui, SleepWindow& window) {
    if (!window.SleepingWindow.active) return;
    dimScreen("##sleepdim", 0.5f);
    if (theme::beginCenteredPanel("##sleep", ImVec2(460.f, 320.f))) {
        theme::panelTitle(tr("睡觉"));
        theme::pushFont(FontSize::Large);
        theme::textCentered(window.SleepingTxtTime.text.c_str(), theme::Text);
        theme::popFont();
        float v = window.SleepingTimeSlider.value;
        // The slider edits a local copy. On a change the value is stored first, so the handler
        // finds the field and its argument in agreement. The time text above is already drawn by
        // then, so any change to it shows in the next frame.
        if (theme::slider("##hours", v, 0.f, 1.f, "")) {
            window.SleepingTimeSlider.value = v;
            window.OnSleepingTimeSliderChanged(v);
        }
        theme::textCentered(window.SleepingTxtPriceGold.text.c_str(), theme::Gold);
        ImGui::Dummy(ImVec2(0.f, theme::px(4.f)));
        // Half of the row for each button. The available width is in pixels and bigButton takes
        // units, hence the division by the scale: 420 pixels with a spacing of 8 at scale 1, and
        // 840 with 16 at scale 2, both give 206.
        const float w =
            (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) / theme::scale() * 0.5f;
        // The argument says how the sleep is paid for: 0 with gold, 1 with the wait.
        if (theme::bigButton(tr("用金币睡觉"), ImVec2(w, 50.f), ButtonKind::Gold)) window.RequestSleep(0);
        ImGui::SameLine();
        if (theme::bigButton(trn("等{n}秒睡觉", waitSeconds(ui)).c_str(), ImVec2(w, 50.f),
                             ButtonKind::Primary))
            window.RequestSleep(1);
        if (theme::bigButton(tr("不睡了"), ImVec2(0.f, 44.f))) window.HideSleepingWindow();
    }
    theme::endPanel();
}

// Offers only the two answers and no close button, so the player has to choose one. The wash goes
// to the background list, which lies behind the ImGui windows, and so does not tint the panel.
void revokeDeath(UIGamePlayMain& ui, DeathWindow& window) {
    if (!window.RevokeDeathWindow.active) return;
    dimScreen("##deathdim", 0.6f);
    // A red wash: the game stands still behind the offer.
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImGui::GetIO().DisplaySize,
                                                  alphaOf(theme::Danger, 0.25f));
    if (theme::beginCenteredPanel("##revoke", ImVec2(480.f, 210.f))) {
        theme::pushFont(FontSize::Title);
        theme::textCentered(tr("你已经死了"), theme::Danger);
        theme::popFont();
        theme::pushFont(FontSize::Large);
        theme::textCentered(window.RevokeWindowDeathReason.text.c_str(), theme::Text);
        theme::popFont();
        ImGui::Dummy(ImVec2(0.f, theme::px(10.f)));
        const float w =
            (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) / theme::scale() * 0.5f;
        if (theme::bigButton(trn("等{n}秒复活", waitSeconds(ui)).c_str(), ImVec2(w, 56.f),
                             ButtonKind::Primary))
            window.OnRevokeDeath_Response_Yes();
        ImGui::SameLine();
        if (theme::bigButton(tr("放弃"), ImVec2(w, 56.f), ButtonKind::Danger))
            window.OnRevokeDeath_Response_No();
    }
    theme::endPanel();
}

// The wait over the window that asked for it; the only way out early is its cancel button.
void advertWait(AdvertWaitWindow& window) {
    if (!window.WaitWindow.active) return;
    dimScreen("##waitdim", 0.55f);
    if (theme::beginCenteredPanel("##advertwait", ImVec2(420.f, 250.f))) {
        theme::panelTitle(tr("请稍候"));
        theme::textCentered(window.TxtTitle.text.c_str(), theme::TextDim);
        // The large font: the title font holds only the glyphs of the titles.
        theme::pushFont(FontSize::Large);
        theme::textCentered(window.TxtCountdown.text.c_str(), theme::Gold);
        theme::popFont();
        // The bar empties as the wait runs out.
        const float frac = window.waitSeconds > 0.f ? window.secondsLeft / window.waitSeconds : 0.f;
        const ImVec2 p = ImGui::GetCursorScreenPos();
        const float w = ImGui::GetContentRegionAvail().x, h = theme::px(10.f);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->AddRectFilled(p, ImVec2(p.x + w, p.y + h), theme::PanelFillDim, h * 0.5f);
        // The clamp keeps the bar inside its track when the time left falls below zero or exceeds
        // the whole wait. With 3 of 5 seconds left the fill covers 0.6 of the width.
        dl->AddRectFilled(p, ImVec2(p.x + w * std::clamp(frac, 0.f, 1.f), p.y + h), theme::Gold, h * 0.5f);
        // Moves the layout past the hand-drawn bar; without it the cancel button would land on top
        // of the bar.
        ImGui::Dummy(ImVec2(w, h + theme::px(8.f)));
        if (theme::bigButton(tr("取消"), ImVec2(0.f, 46.f), ButtonKind::Danger)) window.Cancel();
    }
    theme::endPanel();
}

}  // namespace

// Call once a frame, inside an ImGui frame. Each window function returns at once when its window
// is inactive, so the calls are unconditional apart from the death case.
void drawGameWindows(Engine& /*e*/, UIGamePlayMain& ui) {
    // Death stops everything: its offer is the only window until it is answered.
    if (ui.death.RevokeDeathWindow.active) {
        revokeDeath(ui, ui.death);
    } else {
        // Nothing here makes these three exclude one another: if several are active, they are all
        // drawn, in this order.
        goldShop(ui);
        dailyReward(ui.dailyReward);
        sleeping(ui, ui.sleep);
    }
    // Outside the branch because the wait can be started from the death offer as well as from the
    // other windows, and last so that it is laid over the one that asked.
    advertWait(ui.advertWait);
}

// Paints both full-screen effects on ImGui's background list, so they stay beneath its windows.
// The sleep fade comes first, and a damage flash during it is therefore still seen on top of the
// dark.
void drawDamageFlash(Engine& /*e*/, UIGamePlayMain& ui) {
    const ImVec2 d = ImGui::GetIO().DisplaySize;
    // Waking up: the night's dark lifts off the world, under the HUD.
    const float dark = ui.sleep.SleepFade.visibleAlpha();
    if (dark > 0.001f)
        ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), d, theme::col(0.f, 0.f, 0.02f, dark));
    // A red edge with a white wash that fades.
    const float flash = ui.FullScreenDamage.visibleAlpha();
    if (flash > 0.001f) {
        ImDrawList* bg = ImGui::GetBackgroundDrawList();
        // Both colours are the same red and differ only in alpha, so the gradient fades out
        // without drifting towards black.
        const ImU32 edge = alphaOf(theme::Danger, flash * 0.75f), clear = alphaOf(theme::Danger, 0.f);
        // The strips are 28% of the shorter side, the same on all four edges: about 202 pixels at
        // 1280 by 720.
        const float b = std::min(d.x, d.y) * 0.28f;
        // The corner colours go clockwise from the upper left, and each strip has its two edge
        // colours on the screen's border. The strips overlap in the corners, where the red is
        // therefore denser.
        bg->AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(d.x, b), edge, edge, clear, clear);
        bg->AddRectFilledMultiColor(ImVec2(0, d.y - b), d, clear, clear, edge, edge);
        bg->AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(b, d.y), edge, clear, clear, edge);
        bg->AddRectFilledMultiColor(ImVec2(d.x - b, 0), d, clear, edge, edge, clear);
        bg->AddRectFilled(ImVec2(0, 0), d, theme::col(1.f, 1.f, 1.f, flash * 0.12f));
    }
}

namespace {

// One line of a message: its text, font, size and colour.
struct MessageLine {
    // begin and end point into the text given to splitLines and own nothing: that text must
    // outlive the line and stay unchanged.
    const char* begin;
    // One past the last character, at a newline or the terminator, so the range must not be read
    // as a C string.
    const char* end;
    ImFont* font;
    // In pixels; also used as the line's height when the box is measured and filled.
    float size;
    ImU32 color;
    // Measured at that size, in pixels, for centring; 0 when there is no font.
    float width;
};

// Cuts the text at each newline and appends to out without clearing it. Empty pieces are kept: an
// empty text gives one empty line, and "a\n" gives two, so blank lines still take up height.
void splitLines(const char* text, ImFont* f, float size, ImU32 color, std::vector<MessageLine>& out) {
    const char* line = text;
    while (true) {
        const char* end = line;
        while (*end && *end != '\n')
            ++end;
        const float w = f ? f->CalcTextSizeA(size, 1e9f, 0.f, line, end).x : 0.f;
        out.push_back({line, end, f, size, color, w});
        if (!*end) break;
        line = end + 1;
    }
}

// The message box: a panel at (x-centre, top) holding the lines, each centred. Returns its rect.
ScreenRect messageBox(const char* id, float top, const std::vector<MessageLine>& lines, float alpha,
                      bool dismissable, UIGamePlayMain& ui) {
    const ImVec2 d = ImGui::GetIO().DisplaySize;
    const ImVec2 pad = theme::px(ImVec2(22.f, 14.f));
    float w = 0.f, h = 0.f;
    for (const MessageLine& l : lines) {
        w = std::max(w, l.width);
        h += l.size;
    }
    // The text is centred and the padding added around it. At scale 1 on a screen 1280 wide, lines
    // of 200 and 300 pixels, each 20 high, give a box of 344 by 68 starting at x = 468.
    const ImVec2 p0((d.x - w) * 0.5f - pad.x, top), p1(p0.x + w + pad.x * 2.f, p0.y + h + pad.y * 2.f);
    ImGui::SetNextWindowPos(p0);
    ImGui::SetNextWindowSize(ImVec2(p1.x - p0.x, p1.y - p0.y));
    // The ImGui window is only a frame for input and drawing order; its look comes from
    // drawPanelRect. It does not take the focus or keyboard navigation away from the window
    // underneath.
    ImGui::Begin(id, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoNav |
                     ImGuiWindowFlags_NoFocusOnAppearing);
    // Since the box does not take the focus on appearing, a focused window would otherwise cover
    // it; it is raised again on each call.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The final false replaces the window's own clip rectangle instead of intersecting with it,
    // which leaves 8 units below the box open to drawing.
    ImGui::PushClipRect(p0, ImVec2(p1.x, p1.y + theme::px(8.f)), false);
    theme::drawPanelRect(dl, p0, p1, alpha);
    ImGui::PopClipRect();
    float y = p0.y + pad.y;
    for (const MessageLine& l : lines) {
        // The copy supplies the terminator that the range lacks; the temporary lives until the
        // call returns.
        theme::shadowText(dl, ImVec2((d.x - l.width) * 0.5f, y), l.color, std::string(l.begin, l.end).c_str(),
                          l.font, l.size);
        y += l.size;
    }
    if (dismissable) {
        // The texts did not move the layout cursor, so it is set to the corner to make the whole
        // box the button. The click is handled after the lines are drawn, because they may point
        // into the notification's own text.
        ImGui::SetCursorScreenPos(p0);
        if (ImGui::InvisibleButton("##dismiss", ImVec2(p1.x - p0.x, p1.y - p0.y))) ui.HideNotification();
    }
    ImGui::End();
    const ScreenRect r{p0.x, p0.y, p1.x, p1.y};
    widgets::noteText("message", id, "", p0, p1, 0.f, 0.f);
    return r;
}

// True as soon as one of the frame's panels overlaps the rectangle, which is in screen pixels.
bool overAWindow(const ScreenRect& r) {
    for (const theme::PanelRect& w : theme::windowsThisFrame())
        if (w.overlaps(ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1))) return true;
    return false;
}

}  // namespace

// Works in three steps: decide which of the two messages is visible, find a free place for each,
// then draw them apart or, if either place lies over a window, together. Placement comes before
// any drawing because the choice depends on both rectangles.
void drawMessages(Engine& /*e*/, UIGamePlayMain& ui) {
    const ImVec2 d = ImGui::GetIO().DisplaySize;
    ImFont* body = theme::font(FontSize::Body);
    const float bodySize = theme::px(theme::fontUnits(FontSize::Body));
    // The title font holds few glyphs: the large font draws the warning.
    ImFont* large = theme::font(FontSize::Large);
    const float warnSize = theme::px(theme::fontUnits(FontSize::Large) * 1.3f);

    // The box and its text fade separately, and the notice counts as visible while either can
    // still be seen. An inactive box counts as fully faded, whatever its image says.
    const float a = ui.NotificationBox.active ? ui.NotificationBox.image.visibleAlpha() : 0.f;
    const float ta = ui.NotificationText.visibleAlpha();
    // At start-up the empty box fades out like any other; there is nothing in it to show.
    const bool notice = (a > 0.001f || ta > 0.001f) && !ui.NotificationText.text.empty();
    const float warn = ui.SharkDestroyingNotif.visibleAlpha();
    const bool warning = warn > 0.001f && !ui.SharkDestroyingNotif.text.empty();
    if (!notice && !warning) return;
    // The lines built below point into these strings, so neither may change before the messages
    // are drawn.
    const char* noticeText = notice ? outsideText(ui.NotificationText.text) : "";
    const char* warnText = warning ? ui.SharkDestroyingNotif.text.c_str() : "";
    // Must match the padding in messageBox: the rectangle tested here for overlaps is computed
    // apart from the one drawn there.
    const ImVec2 pad = theme::px(ImVec2(22.f, 14.f));

    // Where each goes over play: the notification at the top centre, between the stat bars and the
    // gold (on a narrow screen where it does not fit between them, under the gold, clear of the
    // build panel); the warning lower down, past whatever HUD panel it would cover.
    ScreenRect noticeRect{};
    std::vector<MessageLine> noticeLines;
    if (notice) {
        splitLines(noticeText, body, bodySize, ImGui::ColorConvertFloat4ToU32(ImVec4(1, 1, 1, 1)),
                   noticeLines);
        // Replaces the white passed to splitLines with the theme's text colour, faded by the
        // text's own alpha.
        for (MessageLine& l : noticeLines)
            l.color = alphaOf(theme::Text, ta);
        float w = 0.f;
        for (const MessageLine& l : noticeLines)
            w = std::max(w, l.width);
        const float h = bodySize * static_cast<float>(noticeLines.size());
        // Keeps 272 units on each side for the stat bars and the gold: a canvas of 1280 leaves 736
        // in the middle, one of 800 only 256.
        const float freeUnits = theme::canvasSize().x - 2.f * 272.f;
        const float boxUnits = (w + pad.x * 2.f) / theme::scale();
        // A box of 344 units fits into 736 and sits at 14. It does not fit into 256, so it goes to
        // 132 or, with the build panel ending at 150, to 158. With the HUD hidden there is nothing
        // to fit between, and 14 holds for any width.
        const float top =
            !ui.hud.Hud.active || boxUnits <= freeUnits ? 14.f : std::max(132.f, ::buildPanelBottom() + 8.f);
        noticeRect = {(d.x - w) * 0.5f - pad.x, theme::px(top), (d.x + w) * 0.5f + pad.x,
                      theme::px(top) + h + pad.y * 2.f};
        // A tall box (several lines) still reaching a panel goes below it.
        for (int pass = 0; pass < 4; ++pass) {
            // Moving below one panel can land the box on another that was already checked, so the
            // list is gone through again until a pass moves nothing, at most four times.
            bool moved = false;
            for (const ScreenRect& o : hudPanelsThisFrame())
                if (noticeRect.overlaps(o)) {
                    // Both edges move by the same amount, which keeps the height. At scale 1, a
                    // box at 14 over a panel ending at 60 moves by 54, to 68.
                    const float dy = o.y1 + theme::px(8.f) - noticeRect.y0;
                    noticeRect.y0 += dy;
                    noticeRect.y1 += dy;
                    moved = true;
                }
            if (!moved) break;
        }
    }
    ScreenRect warnRect{};
    if (warning) {
        const float w = large ? large->CalcTextSizeA(warnSize, 1e9f, 0.f, warnText).x : 0.f;
        // A copy, because the notice is added to it. The notice is already in its final place, so
        // it is the warning that gives way.
        std::vector<ScreenRect> avoid = hudPanelsThisFrame();
        if (notice) avoid.push_back(noticeRect);
        const float gap = theme::px(8.f);
        warnRect = {(d.x - w) * 0.5f - gap, d.y * 0.3f, (d.x + w) * 0.5f + gap, d.y * 0.3f + warnSize};
        for (int pass = 0; pass < 4; ++pass) {
            bool moved = false;
            for (const ScreenRect& o : avoid)
                if (warnRect.overlaps(o)) {
                    // The lower edge must be moved first, while y0 still holds the old value; in
                    // the other order the difference would be zero and the box would shrink. From
                    // 216 to 250, past a panel ending at 240 with a gap of 8, it becomes 248 to
                    // 282.
                    warnRect.y1 += o.y1 + gap - warnRect.y0;
                    warnRect.y0 = o.y1 + gap;
                    moved = true;
                }
            if (!moved) break;
        }
    }

    // Over an open window neither may cover what the window shows: both go together into one box
    // in the strip at the top that windows leave free, the warning first.
    if ((notice && overAWindow(noticeRect)) || (warning && overAWindow(warnRect))) {
        std::vector<MessageLine> lines;
        // Inside the box the warning uses the plain large size without the factor of 1.3, so it is
        // split and measured anew.
        if (warning)
            splitLines(warnText, large, theme::px(theme::fontUnits(FontSize::Large)),
                       alphaOf(theme::Danger, warn), lines);
        // Adds nothing when only the warning is showing; otherwise the lines keep the widths and
        // fading colours they already have.
        lines.insert(lines.end(), noticeLines.begin(), noticeLines.end());
        // The panel takes the stronger alpha, so it stays while either message is visible: 0.2 and
        // 0.9 give 0.9. A click closes only the notification, so a box with the warning alone is
        // not dismissable.
        messageBox("##messages", theme::px(8.f), lines, std::max(notice ? a : 0.f, warning ? warn : 0.f),
                   notice && ui.NotificationBox.button.interactable, ui);
        return;
    }
    // Only the top is passed on; messageBox works out the horizontal place again from the same
    // lines and padding.
    if (notice)
        messageBox("##notification", noticeRect.y0, noticeLines, a, ui.NotificationBox.button.interactable,
                   ui);
    // The warning line, large and red, on its own over the game.
    if (warning) {
        // Drawn on the foreground list without a window, so it takes no mouse input. The 8 units
        // undo the side gap included in warnRect and bring the text back to the centre.
        theme::shadowText(ImGui::GetForegroundDrawList(), ImVec2(warnRect.x0 + theme::px(8.f), warnRect.y0),
                          alphaOf(theme::Danger, warn), warnText, large, warnSize);
        widgets::noteText("message", "##warning", "", ImVec2(warnRect.x0, warnRect.y0),
                          ImVec2(warnRect.x1, warnRect.y1), 0.f, 0.f);
    }
}

}  // namespace gameui
