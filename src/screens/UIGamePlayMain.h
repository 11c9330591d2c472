#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/AdvertBridge.h"
#include "core/IUIController.h"
#include "core/SceneSingleton.h"
#include "core/UIElements.h"
#include "core/ports/InputState.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Timers.h"
#include "screens/AdvertWaitWindow.h"
#include "screens/ControlsWindow.h"
#include "screens/DailyRewardsWindow.h"
#include "screens/DeathWindow.h"
#include "screens/DefaultButtonHandler.h"
#include "screens/GameHud.h"
#include "screens/GoldShopWindow.h"
#include "screens/HelpWindow.h"
#include "screens/MainMenuScreen.h"
#include "screens/OptionsWindow.h"
#include "screens/SleepWindow.h"
#include "screens/TopWindow.h"
#include "screens/UIExtrasItem.h"
#include "screens/UIMultiplayer.h"
#include "screens/UINotices.h"

class GameObject;
class DeviceLabel;

// The game screen's controller. This file holds the pieces every other area relies on: the use,
// rotate, jump and build buttons that feed input to the systems, the input state they fill, the
// notices (UINotices) and the 3D label factories. Its menus, windows and HUD are classes of their
// own, held here.
class UIGamePlayMain : public ComponentT<UIGamePlayMain, IUIController>,
                       public UINotices,
                       public SceneSingleton<UIGamePlayMain> {
public:
    // Both name the same object: Instance from creation, Singleton once started.
    static UIGamePlayMain* Instance;

    // ---- Input state, read by gameplay through the input port ----
    // The one object the screens fill; the names below are its fields.
    static InputState& input();
    static bool& bUseDownThisFrame;  // went down during this frame
    static bool& bUseHeld;
    static float& time_total_use;  // seconds held
    static bool& bRotateHeld;
    static float& time_total_rotate;
    static bool& IsMouseDownSafe;     // a press began on the tap detector this frame
    static bool& IsInfMouseDownSafe;  // that press is still down
    static Vec2& dragDeltaTapDet;     // the look code consumes and clears it
    static float& GlobalSensivity;

    // ---- Scene widgets ----
    Ref<GameObject> PrefabButton3D;
    Ref<GameObject> PrefabHint3D;
    UICanvasScaler CanvasScalerForCanvas1;

    ~UIGamePlayMain() override;
    void Awake() override;
    void Start() override;
    void Update() override;

    void Init() override;
    void OnMapLoaded() override;
    void OnChangedActiveItem() override;

    // Runs after every other frame step; clears the flags that mean "during this frame".
    void OnGUI();

    // ---- Notifications (UINotices): one box, no queue ----
    // Safe to call from anywhere: without a game screen the text goes to the log.
    static void API_ShowNotification(const std::string& text);
    static void API_HideNotification();

    DeviceLabel* createButton3D();
    DeviceLabel* createHint3D();
    float GetCanvasScalerScreenScale() const;

    // ---- On-screen buttons ----
    void Clicked_UseItemDown();
    void Clicked_UseItemUp();
    void Clicked_RotateItemDown();
    void Clicked_RotateItemUp();
    void ClickedRotateBuildable();
    void Clicked_SetBuildingElement();
    void Clicked_SetBuildingElementPrev();
    void OnJumpBtnDown();
    void OnJumpBtnUp();
    void OnPointerDownSafe(bool primaryButton = true);
    void OnPointerUpSafe(bool primaryButton = true);
    void OnDragOnTapDetector(const Vec2& delta);

    // ---- Esc (the key, the pad's start button, a script's toggle-menu) ----
    // Closes the window in front (TopWindow.h), else pauses or resumes the game.
    void OnEscape() { closeTopWindow(*this); }
    TopWindow GetTopWindow() const { return topWindowOf(*this); }

    // ---- The windows, each its own class ----
    // They point back at this controller (notices, timers, one another) and the names below alias
    // their fields, so the controller is built once by the content, never copied from a template.
    HelpWindow help;
    SleepWindow sleep{*this};
    DeathWindow death{*this};
    GoldShopWindow goldShop{*this};
    DailyRewardsWindow dailyReward{*this};
    OptionsWindow options{*this};
    ControlsWindow controls{*this};
    MainMenuScreen menus{*this};
    GameHud hud{*this};
    UIMultiplayer multiplayer{*this};  // the shared-game windows
    AdvertWaitWindow advertWait;       // the desktop's stand-in for a rewarded video

    RewardAdType CurrentRewardAdType = RewardAdType::None;

    // ---- Language ----
    // The scene's own texts of the screens (option lists, shop entries), made by the content in
    // the language shown; run again when the language changes.
    std::function<void(UIGamePlayMain&)> sceneTexts;
    // Makes every text that was made once (lists, labels, open windows) again in the language shown
    // now. Runs when the preference `language` changes, however it was changed.
    void OnLanguageChanged();

    // An advert was watched to the end: grant its reward now.
    void RaftShowRewardAd(RewardAdType t);
    void AddCoin();

    // ---- The names gameplay and its tests reach through the game screen ----
    UIPanel& RevokeDeathWindow = death.RevokeDeathWindow;
    UIText& RevokeWindowDeathReason = death.RevokeWindowDeathReason;
    void OnPreKilled() { death.OnPreKilled(); }
    void OnRevokeDeath_Response_Yes() { death.OnRevokeDeath_Response_Yes(); }
    void OnRevokeDeath_Response_No() { death.OnRevokeDeath_Response_No(); }
    UIPanel& SleepingWindow = sleep.SleepingWindow;
    UISlider& SleepingTimeSlider = sleep.SleepingTimeSlider;
    UIText& SleepingTxtTime = sleep.SleepingTxtTime;
    UIText& SleepingTxtPriceGold = sleep.SleepingTxtPriceGold;
    int& sleepingTime = sleep.sleepingTime;
    void ShowSleepingWindow() { sleep.ShowSleepingWindow(); }
    void OnSleepingTimeSliderChanged(float frac) { sleep.OnSleepingTimeSliderChanged(frac); }
    void RequestSleep(int paymentMethod) { sleep.RequestSleep(paymentMethod); }
    static int GetControllingMode() { return OptionsWindow::GetControllingMode(); }
    using WindowType = MainMenuScreen::WindowType;
    UIPanel& MapLoadingScreen = menus.MapLoadingScreen;
    UIPanel& WindowGameList = menus.WindowGameList;
    std::vector<DefaultButtonHandler>& ScrollView_GameList = menus.ScrollView_GameList;
    void ShowWindow(WindowType type) { menus.ShowWindow(type); }
    void ShowLocalMaps() { menus.ShowLocalMaps(); }
    void API_LoadMapNice(const std::string& mapName) { menus.API_LoadMapNice(mapName); }
    UIPanel& Hud = hud.Hud;

private:
    void stepHeldButtons();
    GameObject* copyLabelTemplate(GameObject* tmpl);
    Component* noticesOwner() override { return this; }

    TimerId steeringTimer_ = 0;
    bool guiPassRegistered_ = false;
};
