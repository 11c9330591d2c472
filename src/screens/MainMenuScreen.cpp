/*
 * Drives the menus by switching the active flags of panels that the view draws. A tapped button
 * reaches OnButtonAction, which opens a window through ShowWindow, changes between play and menu
 * through API_SwitchMenuMode, or selects or creates a map. Loading by name goes through
 * API_LoadMapNice, which raises the loading screen and hands the work to MapSystem. IsGameMenuMode
 * is true while the menu is closed, and gameStared decides whether a mode change also touches the
 * time scale and notifies the running game.
 */
#include "screens/MainMenuScreen.h"

#include <algorithm>

#include "core/AdvertBridge.h"
#include "core/CoreGameplay.h"
#include "core/DataSystem.h"
#include "engine/Engine.h"
#include "engine/Tr.h"
#include "persistence/InGameScreenshoot.h"
#include "persistence/MapSystem.h"
#include "score/PurseAndDate.h"
#include "screens/UIGamePlayMain.h"

// The switch has no default case; a value outside the enumeration falls through to the empty
// string.
const char* buttonTypeName(ButtonType t) {
    switch (t) {
        case ButtonType::None:
            return "None";
        case ButtonType::Show_MapList:
            return "Show_MapList";
        case ButtonType::Show_CreateMap:
            return "Show_CreateMap";
        case ButtonType::Show_MainMenuAkaBack:
            return "Show_MainMenuAkaBack";
        case ButtonType::Pause:
            return "Pause";
        case ButtonType::CreateMap:
            return "CreateMap";
        case ButtonType::LoadMap:
            return "LoadMap";
        case ButtonType::Resume:
            return "Resume";
        case ButtonType::Options:
            return "Options";
        case ButtonType::HelpTopics:
            return "HelpTopics";
    }
    return "";
}

// The button carries its action and data with it, so the menus need nothing but the handler
// itself. With no game screen the tap is dropped.
void DefaultButtonHandler::OnClicked() const {
    if (UIGamePlayMain::Instance) UIGamePlayMain::Instance->menus.OnButtonAction(*this);
}

namespace {
// Takes its string by value and edits that copy, so the caller's name keeps its underscores:
// "my_map" is shown as "my map", while files are still looked up as "my_map".
std::string underscoresToSpaces(std::string s) {
    std::replace(s.begin(), s.end(), '_', ' ');
    return s;
}
}  // namespace

std::string MainMenuScreen::MapDisplayName(const std::string& mapName) {
    return underscoresToSpaces(mapName);
}

// ---------------------------------------------------------------------------------------------
// Windows

void MainMenuScreen::ShowWindow(WindowType type) {
    // Everything is hidden first, so the windows replace each other and do not stack. The back
    // button then appears for each type except Main, which is where it leads.
    HideWindows();
    // Releasing unreferenced assets is the engine's business on phones; the desktop keeps them.
    if (type == WindowType::Main)
        WindowMain.active = true;
    else
        Btn_Back.active = true;
    switch (type) {
        case WindowType::NewGame:
            WindowNewGame.active = true;
            // Drops the name typed last time, so that the window opens with an empty field.
            Input_NewGameName.text.clear();
            Input_NewGameName.caretWidth = 0;
            break;
        case WindowType::Options:
            // FillOptionsWindow activates the window itself as well as loading the stored values
            // into it.
            screen_->options.FillOptionsWindow();
            break;
        case WindowType::Main:
        case WindowType::GameList:
        case WindowType::HelpTopics:
            break;
    }
}

// Covers the main windows, the back button and the credits button. The small windows, the loading
// screen and the map info column keep their state and have their own ways to close.
void MainMenuScreen::HideWindows() {
    WindowMain.active = false;
    WindowNewGame.active = false;
    WindowGameList.active = false;
    screen_->options.OptionsWin.active = false;
    screen_->help.WindowHelpTopics.active = false;
    CredtisBtn.active = false;
    Btn_Back.active = false;
}

// Passing true closes the menu and resumes play, false opens it. All windows are hidden first; the
// menu branch then brings the main window back.
void MainMenuScreen::API_SwitchMenuMode(bool playing) {
    HideWindows();
    if (gameStared) {
        ResumeBtn.active = true;
        // The time scale is 1 in play and 0 in the menu, but it is touched only once a map has
        // loaded.
        Main::FixedTimeScale = playing ? 1.f : 0.f;
    }
    // Set before the messages below go out, so whoever receives them already sees the new mode.
    IsGameMenuMode = playing;
    CoreGameplay* core = CoreGameplay::Singleton;
    if (playing) {
        Overlay_Menu.active = false;
        if (gameStared && core) core->SendToAll_OnMenuClosed();
        screen_->hud.Hud.active = true;
    } else {
        Overlay_Menu.active = true;
        ShowWindow(WindowType::Main);
        if (gameStared && core) core->SendToAll_OnMenuOpened();
        screen_->hud.Hud.active = false;
    }
}

// The flag is true during play, so its negation is the mode to go to: from play (true) it asks for
// false, which opens the menu.
void MainMenuScreen::API_ToggleMenu() {
    API_SwitchMenuMode(!IsGameMenuMode);
}

void MainMenuScreen::API_ShowMenuFromEntryPoint() {
    ShowWindow(WindowType::Main);
}

void MainMenuScreen::OnButtonAction(const DefaultButtonHandler& h) {
    switch (h.BtnType) {
        case ButtonType::Show_CreateMap:
            ShowWindow(WindowType::NewGame);
            break;
        case ButtonType::Show_MapList:
            ShowWindow(WindowType::GameList);
            break;
        case ButtonType::Show_MainMenuAkaBack:
            ShowWindow(WindowType::Main);
            break;
        case ButtonType::Pause:
            // Pause and Resume are a pair: Resume takes this panel away again. The autosave comes
            // after the mode switch, when the time scale of a loaded map is already 0.
            Other_Penel.active = true;
            API_SwitchMenuMode(false);
            if (MapSystem::Singleton) MapSystem::Singleton->autoSaveGame();
            break;
        case ButtonType::Options:
            ShowWindow(WindowType::Options);
            break;
        case ButtonType::HelpTopics:
            ShowWindow(WindowType::HelpTopics);
            break;
        case ButtonType::Resume:
            Other_Penel.active = false;
            API_SwitchMenuMode(true);
            break;
        case ButtonType::LoadMap:
            // Despite the button's type this only selects the map and fills the info column;
            // loading starts with PlaySelectedMap.
            OnSelectedLocalMap(h.DataStr);
            break;
        case ButtonType::CreateMap: {
            const std::string n = Input_NewGameName.text;
            if (n.empty()) {
                screen_->ShowNotification(tr("名字太短了。"));
                break;
            }
            // A name is taken when its save file exists: "farm" is checked as "farm.sav". This has
            // to come before API_CreateMap, so that an existing map is reported and not created
            // again.
            if (DataSystem::Singleton && DataSystem::Singleton->exists(n + ".sav")) {
                screen_->ShowNotification(tr("地图存在。\n 选择另一个名称。"));
                break;
            }
            if (MapSystem::Singleton && MapSystem::Singleton->API_CreateMap(n))
                API_LoadMapNice(n);
            else
                screen_->ShowNotification(tr("创建地图失败。"));
            break;
        }
        case ButtonType::None:
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Map list

void MainMenuScreen::ShowLocalMaps() {
    const std::vector<std::string> names =
        DataSystem::Singleton ? DataSystem::Singleton->getSavesList() : std::vector<std::string>{};
    // With nothing to list, the player is sent on to the new-map window, and the list stays
    // closed.
    if (names.empty()) {
        ShowWindow(WindowType::NewGame);
        screen_->ShowNotification(tr("您没有地图，\n创建一个新地图！"));
        return;
    }
    WindowGameList.active = true;
    // Rebuilt on each showing, otherwise reopening the list would append the same maps again.
    ScrollView_GameList.clear();
    int id = 0;
    for (const std::string& name : names) {
        DefaultButtonHandler entry;
        entry.Id = id++;
        entry.Txt.text = underscoresToSpaces(name);
        entry.txtShadow = true;
        // The raw name travels with the entry because the text above has lost its underscores and
        // could not be used to find the save.
        entry.DataStr = name;
        entry.BtnType = ButtonType::LoadMap;
        ScrollView_GameList.push_back(std::move(entry));
    }
    if (InGameScreenshoot::Singleton) InGameScreenshoot::Singleton->TakeMapScreenshoot(MapSystem::curMapID);
}

void MainMenuScreen::HideLocalMaps() {
    WindowGameList.active = false;
}

void MainMenuScreen::OnSelectedLocalMap(const std::string& mapName) {
    LocalMapInfoColumn.active = true;
    selectedLocalMap = mapName;
    // Without the screenshot service an empty texture replaces the last one, so the preview of the
    // map selected before does not linger.
    mapPreviewTex.texture = InGameScreenshoot::Singleton
                                ? InGameScreenshoot::Singleton->GetMapScreenshoot(mapName)
                                : MapTexture{};
    // The preview is hidden when the map has no picture.
    mapPreviewTex.active = static_cast<bool>(mapPreviewTex.texture);
    LocalMapName.text = UIGamePlayMain::ToUpperText(underscoresToSpaces(mapName));
}

void MainMenuScreen::PlaySelectedMap() {
    Other_Penel.active = false;
    API_LoadMapNice(selectedLocalMap);
}

void MainMenuScreen::API_LoadMapNice(const std::string& mapName) {
    // The picture of the map being left must be taken before API_LoadMap, while curMapID still
    // names it. With no current map, or an empty name, there is nothing to take.
    if (MapSystem::curMapID && !MapSystem::curMapID->empty() && InGameScreenshoot::Singleton)
        InGameScreenshoot::Singleton->TakeMapScreenshoot(MapSystem::curMapID);
    HideLocalMaps();
    MapLoadingScreen.active = true;
    Other_Penel.active = false;
    if (MapSystem::Singleton) MapSystem::Singleton->API_LoadMap(mapName);
}

// Loads from bytes in memory. The span does not own them, so the caller must keep them alive
// during the call. Unlike the overload by name, it takes no screenshot and leaves the map list and
// Other_Penel alone.
void MainMenuScreen::API_LoadMapNice(std::span<const uint8_t> stream) {
    MapLoadingScreen.active = true;
    if (MapSystem::Singleton) MapSystem::Singleton->API_LoadMap(stream);
}

// Saving and the screenshot come before the exit request, which has to be last.
void MainMenuScreen::Clicked_ExitGame() {
    if (MapSystem::Singleton) MapSystem::Singleton->autoSaveGame();
    if (InGameScreenshoot::Singleton) InGameScreenshoot::Singleton->TakeMapScreenshoot(MapSystem::curMapID);
    ADSS::Get()->GameExit();
}

// ---------------------------------------------------------------------------------------------
// Small windows

void MainMenuScreen::ShowControlWindow() {
    ControlsWindow.active = true;
    screen_->controls.FillControlsWindow();
}
// The rebinding is cancelled before the window closes, so that one left half done does not outlast
// it.
void MainMenuScreen::HideControlWindow() {
    screen_->controls.CancelRebind();
    ControlsWindow.active = false;
}
void MainMenuScreen::CREDITS_ShowCreditWindow() {
    CredtisWindow.active = true;
}
void MainMenuScreen::CREDITS_HideCreditsWindow() {
    CredtisWindow.active = false;
}
void MainMenuScreen::ShowImagePreviewWindow(const UIRawImage& image) {
    ImagePreviewWin.active = true;
    if (image.texture) {
        ImagePreviewTex.texture = image.texture;
        ImagePreviewTex.active = true;
    }
}
void MainMenuScreen::ClsoeImagePreviewWindow() {
    ImagePreviewWin.active = false;
}
void MainMenuScreen::OpenFBInviteFriendsWindow() {
    FBInviteFriendsOfferWindow.active = true;
}
void MainMenuScreen::CloseFBInviteFriendsWindow() {
    FBInviteFriendsOfferWindow.active = false;
}
void MainMenuScreen::HideSteeringInfoScreen() {
    SteeringInfoScreen.active = false;
}
void MainMenuScreen::ShowRatingWindow() {
    debugLog().debug("显示评价,已屏蔽");
}
void MainMenuScreen::HideRatingWindow() {
    Window_GameRating.active = false;
}

// starId counts stars from 1: a value of 3 lights indices 0, 1 and 2. Zero or less lights none,
// and a value above the number of stars lights them all.
void MainMenuScreen::Rating_OnPointerDownOnStar(int starId) {
    const Vec4 dim{122.f / 255.f, 106.f / 255.f, 65.f / 255.f, 1.f};
    const Vec4 gold{1.f, 185.f / 255.f, 0.f, 1.f};
    // All stars are dimmed first, so a lower choice after a higher one puts the extra stars out.
    for (UIImage& star : RatingStars)
        star.color = dim;
    for (int i = 0; i < starId && i < static_cast<int>(RatingStars.size()); ++i)
        RatingStars[static_cast<size_t>(i)].color = gold;
    RateGame(starId);
}

void MainMenuScreen::RateGame(int stars) {
    (void)stars;
    allowRating = true;
    engine().timers.invoke(
        0.5f, [this] { CloseRatingWindow(); }, screen_);
}

void MainMenuScreen::CloseRatingWindow() {}
