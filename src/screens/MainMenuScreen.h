#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/UIElements.h"
#include "screens/DefaultButtonHandler.h"

class UIGamePlayMain;

// The game screen's menus: the overlay that pauses play, the main, new-game and map-list windows,
// the map-loading screen and the small windows (controls, credits, image preview, rating).
class MainMenuScreen {
public:
    explicit MainMenuScreen(UIGamePlayMain& screen) : screen_(&screen) {}

    enum class WindowType : int32_t { Main = 0, NewGame = 1, GameList = 2, Options = 3, HelpTopics = 4 };

    UIPanel Overlay_Menu;
    UIPanel WindowMain;
    UIPanel WindowNewGame;
    UIPanel WindowGameList;
    UIPanel Btn_Back;
    UIPanel ResumeBtn;
    UIPanel CredtisBtn;
    UIPanel CredtisWindow;
    UIPanel MultiplayerButton{true, {}};
    UIPanel GameExitButton;
    UIPanel MapLoadingScreen;
    UIInputField Input_NewGameName;
    std::vector<DefaultButtonHandler> ScrollView_GameList;  // the map list's entries, in order
    UIPanel LocalMapInfoColumn;
    UIRawImage mapPreviewTex;
    UIText LocalMapName;
    UIPanel SteeringInfoScreen;
    UIPanel ControlsWindow;
    UIPanel ImagePreviewWin;
    UIRawImage ImagePreviewTex;
    UIPanel FBInviteFriendsOfferWindow;
    UIPanel Window_GameRating;
    std::vector<UIImage> RatingStars;
    std::vector<UIPanel> HidesForAndroid;
    UIPanel Other_Penel;  // "Panel_Other"

    bool IsGameMenuMode = false;  // true while playing with the menu closed
    bool gameStared = false;      // a map has loaded
    std::string selectedLocalMap;
    bool allowRating = false;
    bool WasNotifsRegistered = false;
    float steeringInfoSeconds = 8.f;

    void ShowWindow(WindowType type);
    void HideWindows();
    void API_SwitchMenuMode(bool playing);
    void API_ToggleMenu();
    void API_ShowMenuFromEntryPoint();
    void OnButtonAction(const DefaultButtonHandler& h);
    void ShowLocalMaps();
    void HideLocalMaps();
    void OnSelectedLocalMap(const std::string& mapName);
    void PlaySelectedMap();
    void API_LoadMapNice(const std::string& mapName);
    void API_LoadMapNice(std::span<const uint8_t> stream);
    void Clicked_ExitGame();
    void ShowControlWindow();
    void HideControlWindow();
    void CREDITS_ShowCreditWindow();
    void CREDITS_HideCreditsWindow();
    void ShowImagePreviewWindow(const UIRawImage& image);
    void ClsoeImagePreviewWindow();
    void OpenFBInviteFriendsWindow();
    void CloseFBInviteFriendsWindow();
    void HideSteeringInfoScreen();
    void ShowRatingWindow();
    void HideRatingWindow();
    void Rating_OnPointerDownOnStar(int starId);
    void RateGame(int stars);
    void CloseRatingWindow();
    // A map name as the list shows it: "_" read as a space.
    static std::string MapDisplayName(const std::string& mapName);

private:
    UIGamePlayMain* screen_;
};
