// The menus over the sea: the main window, new game, the map list with its pictures, options,
// help, the small windows and the loading screen.
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>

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

// TRANSLATORS: the game's title over the main menu, in the title font.
const char* const kTitle = N_("漂流木 Driftwood");
// Where the rows' controls start: the settings on the left, sound and the window on the right.
constexpr float kLabelUnits = 150.f;
// Smaller than kLabelUnits because the right column is the narrower one, and its volume rows must
// also find room for a mute box.
constexpr float kSoundLabelUnits = 124.f;
// The back button's panel ends here; the tall menu windows start below it.
constexpr float kBelowBackButton = 16.f + 70.f + 8.f;

void drawTitle(const UIGamePlayMain& ui) {
    ImFont* f = theme::font(FontSize::Title);
    if (!f) return;
    // The notification box takes the same place at the top: the title gives way while it shows.
    const float note =
        ui.NotificationText.text.empty()
            ? 0.f
            : std::max(ui.NotificationBox.active ? ui.NotificationBox.image.visibleAlpha() : 0.f,
                       ui.NotificationText.visibleAlpha());
    // The more visible of the notification's box and text decides: at 0.3 and 0.7 the title is
    // drawn with an opacity of 0.3. An empty notification text counts as 0, even if its box is
    // still fading, and leaves the title at full strength.
    const float alpha = 1.f - std::clamp(note, 0.f, 1.f);
    if (alpha < 0.01f) return;
    const float size = theme::px(theme::fontUnits(FontSize::Title));
    const char* title = tr(kTitle);
    const ImVec2 ts = f->CalcTextSizeA(size, 1e9f, 0.f, title);
    const ImVec2 c = theme::canvasSize();
    // A window of its own, so that the windows drawn after it cover it.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    // The strip ends at 110 units, which is also the highest place mainWindow lets its panel
    // start; change the two together.
    ImGui::SetNextWindowSize(ImVec2(theme::px(c.x), theme::px(110.f)));
    ImGui::Begin("##title", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoNav);
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    const ImVec2 pos(theme::px(c.x * 0.5f) - ts.x * 0.5f, theme::px(34.f));
    ImVec4 text = theme::colv(theme::Text);
    text.w *= alpha;
    theme::shadowText(ImGui::GetWindowDrawList(), pos, ImGui::ColorConvertFloat4ToU32(text), title, f, size);
    ImGui::End();
}

// The pages share this one button. kBelowBackButton repeats the panel's top and height (16 + 70)
// plus a gap of 8, so moving or resizing the panel here means changing that constant too, or the
// options window may slide under it.
void backButton(UIGamePlayMain& ui) {
    if (!ui.menus.Btn_Back.active) return;
    if (theme::beginPanel("##back", ImVec2(16.f, 16.f), ImVec2(130.f, 70.f))) {
        if (theme::bigButton(tr("返回"), ImVec2(0.f, 42.f))) pressMenu(ButtonType::Show_MainMenuAkaBack);
    }
    theme::endPanel();
}

void mainWindow(UIGamePlayMain& ui) {
    // The multiplayer windows take its place while they are open.
    if (!ui.menus.WindowMain.active || ui.multiplayer.MultiplayerWindow.active) return;
    // Five buttons are there in every case: new game, load, options, help and daily reward. The
    // panel's height comes from this count, so a button added below must be counted here under the
    // same condition. With all four optional ones there are 9 rows and the height is 22 + 9 * 58 =
    // 544.
    int rows = 5 + (ui.menus.ResumeBtn.active ? 1 : 0) + (ui.menus.GameExitButton.active ? 1 : 0) +
               (ui.menus.MultiplayerButton.active ? 1 : 0) + (ui.menus.CredtisBtn.active ? 1 : 0);
    // Padding above and below, 48-unit buttons 10 apart.
    const float h = 22.f + static_cast<float>(rows) * 58.f;
    const ImVec2 c = theme::canvasSize();
    // Centred, then moved 30 units down to make room for the title, but never higher than 110. On
    // a canvas 720 high, 9 rows give (720 - 544) / 2 + 30 = 118; on one 600 high the sum is 58, so
    // the panel starts at 110.
    if (theme::beginPanel("##main", ImVec2((c.x - 340.f) * 0.5f, std::max(110.f, (c.y - h) * 0.5f + 30.f)),
                          ImVec2(340.f, h))) {
        // One button carries the primary colour: resume while there is a game to return to,
        // otherwise new game.
        if (ui.menus.ResumeBtn.active && theme::bigButton(tr("继续游戏"), {}, ButtonKind::Primary))
            pressMenu(ButtonType::Resume);
        if (theme::bigButton(tr("新游戏"), {},
                             ui.menus.ResumeBtn.active ? ButtonKind::Normal : ButtonKind::Primary))
            pressMenu(ButtonType::Show_CreateMap);
        if (theme::bigButton(tr("加载游戏"))) {
            pressMenu(ButtonType::Show_MapList);
            ui.menus.ShowLocalMaps();
        }
        if (ui.menus.MultiplayerButton.active && theme::bigButton(tr("多人游戏")))
            ui.multiplayer.ShowMultiplayerUI();
        if (theme::bigButton(tr("选项"))) pressMenu(ButtonType::Options);
        if (theme::bigButton(tr("帮助"))) {
            pressMenu(ButtonType::HelpTopics);
            ui.help.ShowHelpTopicsWindow();
        }
        if (theme::bigButton(tr("每日奖励"), {}, ButtonKind::Gold)) ui.dailyReward.ShowDailyRewardsWindow();
        if (ui.menus.CredtisBtn.active && theme::bigButton(tr("制作人员")))
            ui.menus.CREDITS_ShowCreditWindow();
        if (ui.menus.GameExitButton.active && theme::bigButton(tr("退出游戏"), {}, ButtonKind::Danger))
            ui.menus.Clicked_ExitGame();
    }
    theme::endPanel();
}

void newGameWindow(MainMenuScreen& menus) {
    if (!menus.WindowNewGame.active) return;
    if (theme::beginCenteredPanel("##newgame", ImVec2(440.f, 250.f))) {
        theme::panelTitle(tr("新游戏"));
        theme::textLine(tr("地图名称"), theme::Text);
        ImGui::SetNextItemWidth(-1.f);
        // SetKeyboardFocusHere acts on the next widget, so it has to come before the input field.
        // It is limited to the frame the window appears in, because asking again in later frames
        // would keep pulling the focus back to the field.
        if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
        // The flag changes only the return value, which is true on Enter. The string itself
        // follows the typing, so a click on the button below finds the current name as well.
        const bool enter = ImGui::InputText("##mapname", &menus.Input_NewGameName.text,
                                            ImGuiInputTextFlags_EnterReturnsTrue);
        widgets::noteItem("input", "地图名称", "", 0.f);
        outsideText(menus.Input_NewGameName.text);
        ImGui::Dummy(ImVec2(0.f, theme::px(6.f)));
        // The button stands first in the condition on purpose: with enter in front, the short
        // circuit would leave the button undrawn in the frame Enter is pressed.
        if (theme::bigButton(tr("创建并开始"), ImVec2(0.f, 52.f), ButtonKind::Primary) || enter)
            pressMenu(ButtonType::CreateMap);
    }
    theme::endPanel();
}

void mapListWindow(MainMenuScreen& menus) {
    if (!menus.WindowGameList.active) return;
    const ImVec2 c = theme::canvasSize();
    // At most 760 by 460 units, less on a small canvas: one 500 high gives a window 380 high.
    const ImVec2 size(std::min(c.x - 40.f, 760.f), std::min(c.y - 120.f, 460.f));
    if (theme::beginCenteredPanel("##maplist", size)) {
        theme::panelTitle(tr("加载游戏"), true);
        const float listW = theme::px(size.x * 0.42f);
        ImGui::BeginChild("##entries", ImVec2(listW, 0.f), false);
        for (const DefaultButtonHandler& entry : menus.ScrollView_GameList) {
            // The selected map's name alone is not enough: once the details column is inactive, no
            // row stays marked.
            const bool chosen = entry.DataStr == menus.selectedLocalMap && menus.LocalMapInfoColumn.active;
            // ImGui derives a button's identity from its caption, so two maps shown under the same
            // name would clash without the entry's own number.
            ImGui::PushID(entry.Id);
            ImGui::PushStyleColor(ImGuiCol_Button, chosen ? theme::Accent : theme::Button);
            // The handler runs inside the loop over ScrollView_GameList, and the entry is read
            // again just below, so it must not rebuild that list.
            if (drawn::Button(outsideText(entry.Txt.text), ImVec2(-1.f, theme::px(46.f)))) entry.OnClicked();
            // Must directly follow the button, since GetItemRectSize reports the last item. The
            // width passed on is what the caption has to itself: the button's width without the
            // padding on both sides.
            widgets::noteItem("button", entry.DataStr, entry.Txt.text,
                              ImGui::GetItemRectSize().x - 2.f * ImGui::GetStyle().FramePadding.x);
            ImGui::PopStyleColor();
            ImGui::PopID();
        }
        ImGui::EndChild();
        ImGui::SameLine();
        ImGui::BeginChild("##info", ImVec2(0.f, 0.f), false);
        if (menus.LocalMapInfoColumn.active) {
            const float w = ImGui::GetContentRegionAvail().x;
            // A fixed 16:9 frame, for example 400 by 225. The picture is stretched to fill it,
            // whatever its own shape.
            const ImVec2 pic(w, w * 0.5625f);
            const ImVec2 p = ImGui::GetCursorScreenPos();
            ImDrawList* dl = ImGui::GetWindowDrawList();
            // An inactive preview and one without a texture are treated alike: both get the
            // placeholder panel.
            if (ImTextureID tex = menus.mapPreviewTex.active ? textureFor(menus.mapPreviewTex) : nullptr) {
                dl->AddImageRounded(tex, p, ImVec2(p.x + pic.x, p.y + pic.y), ImVec2(0, 0), ImVec2(1, 1),
                                    IM_COL32_WHITE, theme::px(10.f));
            } else {
                theme::drawPanelRect(dl, p, ImVec2(p.x + pic.x, p.y + pic.y), 1.f, true);
                const char* none = tr("还没有图片");
                const ImVec2 ts = ImGui::CalcTextSize(none);
                drawn::AddText(dl, ImVec2(p.x + (pic.x - ts.x) * 0.5f, p.y + (pic.y - ts.y) * 0.5f),
                               theme::TextDim, none);
            }
            dl->AddRect(p, ImVec2(p.x + pic.x, p.y + pic.y), theme::PanelRim, theme::px(10.f), 0,
                        theme::px(2.f));
            // Drawing through the draw list does not move ImGui's cursor. This reserves the
            // picture's space, so that the map's name lands below it.
            ImGui::Dummy(pic);
            theme::pushFont(FontSize::Large);
            theme::textCentered(outsideText(menus.LocalMapName.text), theme::Gold);
            theme::popFont();
            // Keeps the start button at the bottom of the column, 52 units tall with 6 to spare,
            // or right after the name if the picture already reaches that far down.
            ImGui::SetCursorPosY(
                std::max(ImGui::GetCursorPosY(), ImGui::GetWindowHeight() - theme::px(58.f)));
            if (theme::bigButton(tr("开始"), ImVec2(0.f, 52.f), ButtonKind::Primary)) menus.PlaySelectedMap();
        } else {
            ImGui::Dummy(ImVec2(0.f, theme::px(60.f)));
            theme::textCentered(tr("选择一张地图"), theme::TextDim);
        }
        ImGui::EndChild();
    }
    theme::endPanel();
}

// A label shown in the player's language with an ImGui id that stays the same in every language.
std::string idLabel(const char* shown, const char* id) {
    return std::string(shown) + "##" + id;
}

// A row of the settings: its label, then a drop-down over the rest of the line.
bool comboRow(const char* label, float controlAt, const UIDropdown& d, int& chosen) {
    theme::rowLabel(label, controlAt);
    return theme::dropdown(label, d, chosen);
}

bool sliderRow(const char* label, float controlAt, UISlider& s, float& v, const char* fmt) {
    theme::rowLabel(label, controlAt);
    // The drag works on a copy that is taken afresh from the slider each frame. Nothing is written
    // back here: on true the caller must pass v on, or the knob returns to the old value.
    v = s.value;
    return theme::slider(label, v, s.minValue, s.maxValue, fmt);
}

// A volume row: the slider and, at the end of the line, its mute box.
void volumeRow(const char* label, OptionsWindow& o, OptionsWindow::SoundChannel ch) {
    // The channel's value is also the index into VolumeSliders and MuteToggles, so the enum and
    // both arrays must keep the same order.
    const int i = static_cast<int>(ch);
    // The mute boxes have the same caption in each volume row; the row's label in the id stack
    // keeps them apart for ImGui.
    ImGui::PushID(label);
    theme::rowLabel(label, kSoundLabelUnits);
    const char* const muteLabel = tr("静音");
    // Measures the mute box before it is drawn: the square, the gap to its caption, the caption in
    // the current language and the space before it all. The slider gets the rest of the line but
    // at least 60 units: at scale 1, with 300 left and a box of 90, it is 210 wide.
    const float boxW = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x +
                       ImGui::CalcTextSize(muteLabel).x + ImGui::GetStyle().ItemSpacing.x;
    float v = o.VolumeSliders[i].value;
    if (theme::slider(label, v, o.VolumeSliders[i].minValue, o.VolumeSliders[i].maxValue, "%.2f",
                      std::max(theme::px(60.f), ImGui::GetContentRegionAvail().x - boxW)))
        o.Options_OnVolumeChanged(ch, v);
    ImGui::SameLine();
    bool mute = o.MuteToggles[i].isOn;
    if (theme::checkbox(muteLabel, mute)) o.Options_OnMuteChanged(ch, mute);
    ImGui::PopID();
}

void optionsWindow(UIGamePlayMain& ui) {
    OptionsWindow& o = ui.options;
    if (!o.OptionsWin.active) return;
    const ImVec2 c = theme::canvasSize();
    // Below the back button, and as tall as a small canvas allows.
    const ImVec2 size(std::min(c.x - 40.f, 900.f), std::min(c.y - kBelowBackButton - 16.f, 490.f));
    // Centred, but never above the back button's lower edge at 94. A canvas 720 high gives a
    // window of 490 starting at 115. One 560 high gives a window of 450; centring would put it at
    // 55, so it starts at 94 and ends 16 short of the bottom.
    const ImVec2 pos((c.x - size.x) * 0.5f, std::max(kBelowBackButton, (c.y - size.y) * 0.5f));
    if (theme::beginPanel("##options", pos, size)) {
        theme::panelTitle(tr("选项"), true);
        // Picture and play on the left; sound, the window and the controls on the right.
        ImGui::BeginChild("##general", ImVec2(ImGui::GetContentRegionAvail().x * 0.54f, 0.f), false);
        int i = 0;
        // The rows share i, so its value counts only right after a row has returned true; the
        // handler has to be called there and then.
        if (comboRow(tr("画质"), kLabelUnits, o.GraphicsQualityDropdown, i)) o.ChangeGraphicsQuality(i);
        if (comboRow(tr("水面"), kLabelUnits, o.WaterQualityDropdown, i)) o.ChangeWaterQuality(i);
        if (comboRow(tr("难度"), kLabelUnits, o.DropdownDifficulity, i)) o.ChangeDifficulity(i);
        if (comboRow(tr("操作方式"), kLabelUnits, o.DropdownControllingMode, i)) o.SetControllingMode(i);
        if (comboRow(tr("语言"), kLabelUnits, o.LanguageDropdown, i)) o.ChangeLanguage(i);
        float v = 0.f;
        if (sliderRow(tr("灵敏度"), kLabelUnits, o.SensivitySlider, v, "%.2f"))
            o.Options_OnSensivityChanged(v);
        // The interface scale is applied when the slider is let go: the screens resize under it.
        // The slider grows the interface to the right.
        static float pendingScale = -1.f;
        // During the drag the value is kept in pendingScale, where -1 means nothing is waiting. It
        // is also stored in the slider itself, because sliderRow reads the value anew each frame
        // and the knob would otherwise jump back under the pointer.
        if (sliderRow(tr("界面大小"), kLabelUnits, o.SliderGUISCale, v, "%.2f")) {
            pendingScale = v;
            o.SliderGUISCale.value = v;
        }
        // IsItemDeactivated asks about the last item drawn, so nothing may be put between the
        // slider row and this check. Resetting to -1 makes one drag apply once, and a click that
        // changes nothing apply nothing.
        if (pendingScale >= 0.f && ImGui::IsItemDeactivated()) {
            o.Options_OnGUIScaleSliderMoved(pendingScale);
            pendingScale = -1.f;
        }
        if (sliderRow(tr("视距"), kLabelUnits, o.DrawDistSlider, v, "%.2f"))
            o.Options_OnDrawDistanceChanged(v);
        ImGui::EndChild();
        ImGui::SameLine(0.f, theme::px(18.f));
        ImGui::BeginChild("##sound", ImVec2(0.f, 0.f), false);
        using Ch = OptionsWindow::SoundChannel;
        volumeRow(tr("总音量"), o, Ch::Master);
        volumeRow(tr("音效"), o, Ch::Effects);
        volumeRow(tr("环境音"), o, Ch::Ambience);
        // The checkbox flips a local copy; the new state reaches the options only through the
        // handler.
        bool on = o.FullscreenToggle.isOn;
        if (theme::checkbox(idLabel(tr("全屏（F11）"), "fullscreen").c_str(), on))
            o.Options_OnFullscreenChanged(on);
        ImGui::SameLine(0.f, theme::px(16.f));
        on = o.VsyncToggle.isOn;
        if (theme::checkbox(idLabel(tr("垂直同步"), "vsync").c_str(), on)) o.Options_OnVsyncChanged(on);
        if (comboRow(tr("窗口大小"), kSoundLabelUnits, o.WindowSizeDropdown, i)) o.ChangeWindowSize(i);
        if (comboRow(tr("窗口位置"), kSoundLabelUnits, o.WindowPositionDropdown, i))
            o.ChangeWindowPosition(i);
        // The network manager stays or leaves when the game starts: the box says so.
        bool shared = o.MultiplayerToggle.isOn;
        if (theme::checkbox(idLabel(tr("多人游戏（下次启动时生效）"), "multiplayer").c_str(), shared))
            o.Options_OnMultiplayerChanged(shared);
        // Holds the button 50 units above the bottom edge, and at least 8 below the rows when they
        // need more room.
        ImGui::SetCursorPosY(
            std::max(ImGui::GetCursorPosY() + theme::px(8.f), ImGui::GetWindowHeight() - theme::px(50.f)));
        if (theme::bigButton(tr("按键设置"), ImVec2(0.f, 44.f))) ui.menus.ShowControlWindow();
        ImGui::EndChild();
    }
    theme::endPanel();
}

void helpWindow(HelpWindow& help) {
    if (!help.WindowHelpTopics.active) return;
    const ImVec2 c = theme::canvasSize();
    const ImVec2 size(std::min(c.x - 40.f, 660.f), std::min(c.y - 110.f, 470.f));
    if (theme::beginCenteredPanel("##help", size)) {
        theme::panelTitle(tr("帮助"), true);
        int i = 0;
        // The choice is handled before the text is drawn, so a description set by the handler
        // shows in the same frame.
        if (comboRow(tr("主题"), 110.f, help.HelpTopicsDropdown, i)) help.OnHelpTopicChanged(i);
        // The text keeps a margin inside its darker box.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, theme::px(ImVec2(14.f, 10.f)));
        // ImGui gives a child without a border no padding unless this flag is set. The padding is
        // read when the child begins, so the style can be popped right after and does not reach
        // anything inside.
        ImGui::BeginChild("##helptext", ImVec2(0.f, 0.f), false, ImGuiWindowFlags_AlwaysUseWindowPadding);
        ImGui::PopStyleVar();
        theme::textWrapped(help.HelpTopicDesc.text.c_str());
        ImGui::EndChild();
    }
    theme::endPanel();
}

void smallWindows(UIGamePlayMain& ui) {
    // The small windows open over a menu window: a light shade sets them apart from it.
    if (ui.menus.ControlsWindow.active || ui.menus.CredtisWindow.active) dimScreen("##smalldim", 0.35f);
    if (ui.menus.ControlsWindow.active) drawControlsWindow(ui);
    if (ui.menus.CredtisWindow.active) {
        if (theme::beginCenteredPanel("##credits", ImVec2(420.f, 220.f))) {
            theme::panelTitle(tr("制作人员"));
            theme::textCentered(tr("漂流木 Driftwood\n感谢您的游玩！"));
            if (theme::bigButton(tr("关闭"), ImVec2(0.f, 44.f))) ui.menus.CREDITS_HideCreditsWindow();
        }
        theme::endPanel();
    }
    if (ui.menus.ImagePreviewWin.active) {
        dimScreen("##previewdim", 0.6f);
        const ImVec2 c = theme::canvasSize();
        const ImVec2 size(std::min(c.x - 60.f, 760.f), std::min(c.y - 60.f, 500.f));
        if (theme::beginCenteredPanel("##imagepreview", size)) {
            const ImVec2 avail = ImGui::GetContentRegionAvail();
            // Leaves 54 units under the picture for the 44-unit close button and the gap above it.
            const float picH = avail.y - theme::px(54.f);
            if (ImTextureID tex =
                    ui.menus.ImagePreviewTex.active ? textureFor(ui.menus.ImagePreviewTex) : nullptr) {
                // As large as fits, keeping the picture's shape.
                const float aspect =
                    static_cast<float>(ui.menus.ImagePreviewTex.texture->width) /
                    static_cast<float>(std::max(1, ui.menus.ImagePreviewTex.texture->height));
                // The limiting side decides. In a space of 700 by 400 a 1600 by 900 picture would
                // need a width of 711, so it becomes 700 by about 394; a 400 by 800 one becomes
                // 200 by 400.
                const float w = std::min(avail.x, picH * aspect), h = w / aspect;
                ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail.x - w) * 0.5f);
                ImGui::Image(tex, ImVec2(w, h));
                // Fills up the height a wide picture leaves free, so the close button stays near
                // the same place for different pictures. The spacing ImGui adds after the image is
                // taken off first, and the result is held at zero when the picture uses the full
                // height.
                ImGui::Dummy(ImVec2(0.f, std::max(0.f, picH - h - ImGui::GetStyle().ItemSpacing.y)));
            } else {
                ImGui::Dummy(ImVec2(0.f, picH));
            }
            if (theme::bigButton(tr("关闭"), ImVec2(0.f, 44.f))) ui.menus.ClsoeImagePreviewWindow();
        }
        theme::endPanel();
    }
    // The first-run hint belongs to play: the menus hide it.
    if (ui.menus.SteeringInfoScreen.active && ui.hud.Hud.active && !ui.menus.Overlay_Menu.active) {
        // The panel ends at c.y - 122, 14 units above the tallest quick bar. Its top at c.y - 272
        // lies below the middle of the screen only on a canvas more than 544 units high.
        const ImVec2 c = theme::canvasSize();
        // Above the quick bar (at most 108 units tall), below the crosshair.
        if (theme::beginHudPanel("##steering", ImVec2((c.x - 420.f) * 0.5f, c.y - 272.f),
                                 ImVec2(420.f, 150.f))) {
            theme::textCentered(tr("W A S D 移动，鼠标看\n按住鼠标左键扔出钩子\nEsc 打开菜单"));
            if (theme::bigButton(tr("明白了"), ImVec2(0.f, 40.f))) ui.menus.HideSteeringInfoScreen();
        }
        theme::endPanel();
    }
}

}  // namespace

void drawLoadingScreen(Engine& /*e*/, UIGamePlayMain& ui) {
    if (!ui.menus.MapLoadingScreen.active) return;
    dimScreen("##loading", 0.85f);
    // The foreground list is drawn over the windows, so the text is not dimmed by the shade. It
    // works in display pixels, which is why the centre comes from DisplaySize and not from the
    // canvas.
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    ImFont* f = theme::font(FontSize::Large);
    const float size = theme::px(theme::fontUnits(FontSize::Large));
    const char* text = tr("加载中…");
    const ImVec2 ts = f ? f->CalcTextSizeA(size, 1e9f, 0.f, text) : ImVec2();
    const ImVec2 d = ImGui::GetIO().DisplaySize;
    theme::shadowText(dl, ImVec2((d.x - ts.x) * 0.5f, (d.y - ts.y) * 0.5f), theme::Text, text, f, size);
}

// The page functions are called one after another and each returns at once unless its own window
// is active, so the flags in ui alone decide what shows. Button presses are handled while drawing,
// and a flag changed by an earlier page can already count for the ones after it in the same frame.
void drawMenus(Engine& /*e*/, UIGamePlayMain& ui) {
    if (ui.menus.Overlay_Menu.active) {
        // Over a running map the game shows through, darker; the first menu lets the sea shine.
        dimScreen("##overlay", ui.menus.gameStared ? 0.45f : 0.15f);
        // The same condition as in mainWindow, so the title comes and goes together with that
        // panel.
        if (ui.menus.WindowMain.active && !ui.multiplayer.MultiplayerWindow.active) drawTitle(ui);
        mainWindow(ui);
        newGameWindow(ui.menus);
        mapListWindow(ui.menus);
        optionsWindow(ui);
        helpWindow(ui.help);
        backButton(ui);
    }
    // Stays outside the overlay's block because the steering hint shows only while the overlay is
    // inactive. Coming last, it also sees what the menu pages changed in this frame.
    smallWindows(ui);
}

}  // namespace gameui
