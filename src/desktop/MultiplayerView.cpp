// The shared-game windows: the lobby's room list, the player's name, a new room with its map,
// the join password and the wait while the lobby answers. They open over the menus.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <string>

#include "core/DataSystem.h"
#include "desktop/DrawnTexts.h"
#include "desktop/GameScreenDrawing.h"
#include "desktop/Widgets.h"
#include "engine/Engine.h"
#include "engine/Tr.h"

namespace gameui {

namespace {

using theme::ButtonKind;
using theme::FontSize;

// A labelled one-line field; true when Enter was pressed in it.
bool field(const char* label, const char* id, UIInputField& f, bool focus, ImGuiInputTextFlags flags = 0) {
    theme::rowLabel(label, 120.f);
    ImGui::SetNextItemWidth(-1.f);
    // SetKeyboardFocusHere aims at the next widget, so it has to come before InputText. The
    // appearing test limits it to the window's first frame; without it the field would pull the
    // focus back on every frame.
    if (focus && ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    const bool enter = ImGui::InputText(id, &f.text, flags | ImGuiInputTextFlags_EnterReturnsTrue);
    // The note gets the label but an empty text, so the typed value, which may be a password, is
    // not passed to it.
    widgets::noteItem("input", label, "", 0.f);
    outsideText(f.text);
    return enter;
}

// Two buttons side by side at the bottom of a small window: the answer and the way out.
void answerButtons(const char* yes, const char* no, bool& yesClicked, bool& noClicked) {
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    // Divided by the scale because bigButton takes units and multiplies them again. At scale 2
    // with 848 px free and a 20 px gap, half is 414 px, passed on as 207 units.
    const float w = (ImGui::GetContentRegionAvail().x - gap) * 0.5f / theme::scale();
    // 62 units are the button's 46 plus the window's bottom padding of 16, so the pair sits on the
    // lower edge. Contents that already reach further down push it lower instead of being covered.
    ImGui::SetCursorPosY(std::max(ImGui::GetCursorPosY(), ImGui::GetWindowHeight() - theme::px(62.f)));
    yesClicked = theme::bigButton(yes, ImVec2(w, 46.f), ButtonKind::Primary);
    ImGui::SameLine();
    // Width 0 takes the rest of the row, which is the other half.
    noClicked = theme::bigButton(no, ImVec2(0.f, 46.f));
}

void roomList(UIMultiplayer& mp) {
    const ImVec2 c = theme::canvasSize();
    // An 800 x 600 canvas gives 720 x 470; smaller ones keep 20 units free at each side and 60
    // above and below.
    const ImVec2 size(std::min(c.x - 40.f, 720.f), std::min(c.y - 120.f, 470.f));
    if (theme::beginCenteredPanel("##mplist", size)) {
        theme::panelTitle(tr("多人游戏"), true);
        const std::string name = DataSystem::Multiplayer_GetName();
        ImGui::AlignTextToFramePadding();
        theme::textLine(tr("你的名字："), theme::TextDim);
        ImGui::SameLine();
        drawn::TextColored(theme::colv(theme::Gold), name.empty() ? "-" : outsideText(name));
        ImGui::SameLine();
        if (theme::bigButton(tr("更改名字"), ImVec2(130.f, 38.f))) mp.ShowChangeNameWindow();
        // The list's own buttons under the name.
        const bool busy = mp.tcp_getRoomsList != nullptr;
        // ImGui shows only what stands before the ##. The button stays enabled while a list is
        // being fetched, so a click then still reaches RequestRefreshServerList.
        const std::string refresh = std::string(busy ? tr("正在刷新…") : tr("刷新")) + "##refresh";
        if (theme::bigButton(refresh.c_str(), ImVec2(150.f, 46.f))) mp.RequestRefreshServerList();
        ImGui::SameLine();
        if (theme::bigButton(tr("创建房间"), ImVec2(170.f, 46.f), ButtonKind::Primary)) mp.ShowCreateRoomUI();
        ImGui::SameLine();
        if (theme::bigButton(tr("关闭"), ImVec2(0.f, 46.f), ButtonKind::Danger)) mp.CloseMultiplayerWindows();
        ImGui::Dummy(ImVec2(0.f, theme::px(4.f)));
        // BeginChild reads the padding once, so it can be popped right after. The flag is needed
        // because a child without a border otherwise gets no padding at all.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, theme::px(ImVec2(10.f, 8.f)));
        ImGui::BeginChild("##rooms", ImVec2(0.f, 0.f), false, ImGuiWindowFlags_AlwaysUseWindowPadding);
        ImGui::PopStyleVar();
        if (mp.UIServerList.empty()) {
            ImGui::Dummy(ImVec2(0.f, theme::px(40.f)));
            theme::textCentered(busy ? tr("正在获取房间列表…") : tr("没有房间。点击“刷新”看看谁在玩。"),
                                theme::TextDim);
        }
        const float h = theme::px(52.f);
        for (size_t i = 0; i < mp.UIServerList.size(); ++i) {
            const ServerItem& entry = mp.UIServerList[i];
            if (!entry.active) continue;
            // Every row uses the same "##room" name; the index keeps their ids apart.
            ImGui::PushID(static_cast<int>(i));
            // Taken before the InvisibleButton, which moves the cursor on to the next row. The
            // button only catches the input; the row is painted by hand at p.
            const ImVec2 p = ImGui::GetCursorScreenPos();
            const float w = ImGui::GetContentRegionAvail().x;
            const bool clicked = ImGui::InvisibleButton("##room", ImVec2(w, h));
            // Focus counts as hover, so a row reached with the keyboard lights up as well.
            const bool hover = ImGui::IsItemHovered() || ImGui::IsItemFocused();
            ImDrawList* dl = ImGui::GetWindowDrawList();
            // The sea-green of a chosen entry under the pointer, as the map list marks its choice.
            dl->AddRectFilled(p, ImVec2(p.x + w, p.y + h), hover ? theme::Accent : theme::PanelFillDim,
                              theme::px(10.f));
            dl->AddRect(p, ImVec2(p.x + w, p.y + h), hover ? theme::PanelRim : theme::ButtonDisabled,
                        theme::px(10.f), 0, theme::px(2.f));
            ImFont* f = theme::font(FontSize::Body);
            const float fs = theme::px(theme::fontUnits(FontSize::Body));
            // Centres the text by its font size: in a row of 52 units with a 19 unit font it
            // starts 16.5 units down.
            const float ty = p.y + (h - fs) * 0.5f;
            theme::shadowText(dl, ImVec2(p.x + theme::px(16.f), ty), theme::Text,
                              outsideText(entry.info.name), f, fs);
            // Players on the right, and whether the room asks for a password.
            const std::string count =
                std::to_string(entry.info.players) + " / " + std::to_string(entry.info.maxPlayers);
            const char* lock = entry.info.isPassword ? tr("需要密码") : tr("无密码");
            // Both texts are aligned to the right, so their widths have to be known first,
            // measured at the size they are drawn in.
            const ImVec2 cs = f ? f->CalcTextSizeA(fs, 1e9f, 0.f, count.c_str()) : ImVec2();
            const ImVec2 ls = f ? f->CalcTextSizeA(fs, 1e9f, 0.f, lock) : ImVec2();
            // Laid out from the right edge inwards. With p.x = 0, w = 600, a count 50 wide and a
            // lock text 70 wide at scale 1, right is 584, the count starts at 534 and the lock
            // text at 440.
            const float right = p.x + w - theme::px(16.f);
            drawn::AddText(dl, f, fs, ImVec2(right - cs.x, ty), theme::Gold, count.c_str());
            drawn::AddText(dl, f, fs, ImVec2(right - cs.x - theme::px(24.f) - ls.x, ty),
                           hover ? theme::Text : theme::TextDim, lock);
            // Comes after the row is drawn and is the last use of entry, which refers into
            // mp.UIServerList. The loop reads the list's size anew on each pass.
            if (clicked) mp.TryJoinToServer(entry);
            ImGui::PopID();
        }
        ImGui::EndChild();
    }
    theme::endPanel();
}

void changeNameWindow(UIMultiplayer& mp) {
    dimScreen("##mpnamedim", 0.5f);
    if (theme::beginCenteredPanel("##mpname", ImVec2(460.f, 230.f))) {
        theme::panelTitle(tr("更改名字"));
        // Enter in the field counts as the OK button below.
        const bool enter = field(tr("名字"), "##mpnamefield", mp.MultiplayerNameField, true);
        theme::textCentered(tr("2 到 11 个字符"), theme::TextDim);
        bool ok = false, cancel = false;
        answerButtons(tr("确定"), tr("取消"), ok, cancel);
        if (ok || enter)
            mp.TryChangeMultiplayerName();
        else if (cancel)
            mp.HideChangeNameWindow();
    }
    theme::endPanel();
}

void createRoomWindow(UIMultiplayer& mp) {
    dimScreen("##mpcreatedim", 0.5f);
    if (theme::beginCenteredPanel("##mpcreate", ImVec2(500.f, 320.f))) {
        theme::panelTitle(tr("创建房间"));
        bool enter = field(tr("房间名称"), "##mproomname", mp.MultiplayerRoomNameField, true);
        // Written with |= so that field runs each time. A short-circuiting || would skip drawing
        // the password field in the frame Enter is pressed in the first one. Only the room name
        // asks for the focus.
        enter |= field(tr("密码"), "##mproompass", mp.MultiplayerRoomPasswordField, false,
                       ImGuiInputTextFlags_Password);
        theme::rowLabel(tr("地图"), 120.f);
        UIDropdown& maps = mp.CreateRoomMapList;
        // The first option is a fresh map named after the room; the others by their shown names.
        UIDropdown shown = maps;
        // Only the copy gets the shown names, and the order stays the same, so an index picked in
        // shown is valid in maps. Picking the second entry sets maps.value to 1, while
        // maps.options[1] keeps its own name.
        for (size_t i = 0; i < shown.options.size(); ++i)
            shown.options[i] =
                i == 0 ? std::string(tr("新地图"))
                       : std::string(outsideText(MainMenuScreen::MapDisplayName(maps.options[i])));
        int picked = maps.value;
        if (theme::dropdown("##mpmap", shown, picked)) maps.value = picked;
        theme::textCentered(tr("名称和密码最多 11 个字符"), theme::TextDim);
        bool ok = false, cancel = false;
        answerButtons(tr("创建"), tr("取消"), ok, cancel);
        if (ok || enter)
            mp.TryCreateRoom();
        else if (cancel)
            mp.CloseCreateRoomUI();
    }
    theme::endPanel();
}

void passwordWindow(UIMultiplayer& mp) {
    dimScreen("##mppassdim", 0.5f);
    if (theme::beginCenteredPanel("##mppass", ImVec2(460.f, 240.f))) {
        theme::panelTitle(tr("输入密码"));
        // The pointer may be null; the window then opens without the room's name.
        if (mp.lastClickedServerItem)
            theme::textCentered(outsideText(mp.lastClickedServerItem->info.name), theme::Gold);
        const bool enter =
            field(tr("密码"), "##mpjoinpass", mp.passwordField, true, ImGuiInputTextFlags_Password);
        bool ok = false, cancel = false;
        answerButtons(tr("加入"), tr("取消"), ok, cancel);
        if (ok || enter)
            mp.OnTryJoinWithPassword();
        else if (cancel)
            mp.OnCancelPasswordWindow();
    }
    theme::endPanel();
}

void connectionWindow(UIMultiplayer& mp) {
    dimScreen("##mpconndim", 0.5f);
    if (theme::beginCenteredPanel("##mpconn", ImVec2(440.f, 210.f))) {
        theme::panelTitle(tr("加入房间"));
        if (mp.lastClickedServerItem)
            theme::textCentered(outsideText(mp.lastClickedServerItem->info.name), theme::Gold);
        bool ok = false, cancel = false;
        answerButtons(tr("加入"), tr("取消"), ok, cancel);
        if (ok) {
            // Both answers call OnReceivedJoinResponse. Joining then goes on to
            // OnTryJoinWithPassword, the same call the password window makes.
            mp.OnReceivedJoinResponse();
            mp.OnTryJoinWithPassword();
        } else if (cancel) {
            mp.OnReceivedJoinResponse();
        }
    }
    theme::endPanel();
}

void waitingWindow() {
    dimScreen("##mpwaitdim", 0.75f);  // darker: the windows under it must not read through
    if (theme::beginCenteredPanel("##mpwait", ImVec2(380.f, 150.f))) {
        ImGui::Dummy(ImVec2(0.f, theme::px(14.f)));
        theme::pushFont(FontSize::Large);
        // Dots that come and go: the game is waiting, not stuck.
        static const char* const kDots[] = {"", ".", "..", "..."};
        // Two steps a second, so a round of four takes two seconds: at 1.7 s, 3.4 is cut to 3 and
        // three dots show. The modulo has to match the length of kDots.
        const int phase = static_cast<int>(ImGui::GetTime() * 2.0) % 4;
        const std::string text = std::string(tr("连接中")) + kDots[phase];
        theme::textCentered(text.c_str());
        theme::popFont();
        theme::textCentered(tr("请稍候"), theme::TextDim);
    }
    theme::endPanel();
}

}  // namespace

// Draws the open windows from back to front: each panel is brought to the front as it begins, so
// the order of these tests is the stacking order. Each flag is read just before its window is
// drawn, so one set by a click in roomList already counts in the same frame.
void drawMultiplayerWindows(Engine& /*e*/, UIGamePlayMain& ui) {
    UIMultiplayer& mp = ui.multiplayer;
    if (mp.MultiplayerWindow.active) {
        dimScreen("##mpdim", 0.3f);
        roomList(mp);
    }
    if (mp.CreateRoomUI.active) createRoomWindow(mp);
    if (mp.ChangeNameWindow.active) changeNameWindow(mp);
    if (mp.MultiplayerConnectionWindow.active) connectionWindow(mp);
    if (mp.PasswordWindow.active) passwordWindow(mp);
    if (mp.MultiplayerWaitingWindow.active) waitingWindow();
}

}  // namespace gameui
