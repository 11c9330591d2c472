#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/IUIController.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Timers.h"
#include "player/ADSS.h"
#include "ui/AdvertWaitWindow.h"
#include "ui/DailyRewardsWindow.h"
#include "ui/DeathWindow.h"
#include "ui/DefaultButtonHandler.h"
#include "ui/GameHud.h"
#include "ui/GoldShopWindow.h"
#include "ui/HelpWindow.h"
#include "ui/MainMenuScreen.h"
#include "ui/OptionsWindow.h"
#include "ui/SleepWindow.h"
#include "ui/UIElements.h"
#include "ui/UIExtrasItem.h"

class GameObject;
class MyButton3D;

// The game screen's controller. This file holds the pieces every other area relies on: the use,
// rotate, jump and build buttons that feed input to the systems, the static input flags, the
// notification box and the warning line, the damage flash, the hold circle, the inventory texts
// and the 3D label factories. Its menus, windows and HUD are classes of their own, held here.
class UIGamePlayMain : public ComponentT<UIGamePlayMain, IUIController> {
public:
    // Both name the same object: Instance from creation, Singleton once started.
    static UIGamePlayMain* Singleton;
    static UIGamePlayMain* Instance;

    // ---- Input flags shared with gameplay code ----
    static bool bUseDownThisFrame;  // went down during this frame
    static bool bUseHeld;
    static float time_total_use;  // seconds held
    static bool bRotateHeld;
    static float time_total_rotate;
    static bool IsMouseDownSafe;     // a press began on the tap detector this frame
    static bool IsInfMouseDownSafe;  // that press is still down
    static Vec2 dragDeltaTapDet;     // the look code consumes and clears it
    static float GlobalSensivity;

    // ---- Scene widgets ----
    struct NotificationBoxModel {
        bool active = true;
        UIImage image;
        UIButton button;
    };
    NotificationBoxModel NotificationBox;
    UIText NotificationText;
    UIText SharkDestroyingNotif;  // the large warning line
    UIImage FullScreenDamage;
    UIImage FracCircle;
    UIText InventoryText;
    UIText CurrentItemText;
    Ref<GameObject> PrefabButton3D;
    Ref<GameObject> PrefabHint3D;
    UICanvasScaler CanvasScalerForCanvas1;

    // Tuning (scene data).
    float notificationSecondsPerChar = 0.2f;
    float notificationFadeSeconds = 1.f;
    float importantFadeSeconds = 5.f;
    float endFadeSeconds = 0.5f;  // a warning whose danger is over goes quickly
    float damageFadeSeconds = 2.f;

    ~UIGamePlayMain() override;
    void Awake() override;
    void Start() override;
    void Update() override;

    void Init() override;
    void OnMapLoaded() override;
    void OnChangedActiveItem() override;

    // Runs after every other frame step; clears the flags that mean "during this frame".
    void OnGUI();

    // ---- Notifications: one box, no queue ----
    void ShowNotification(const std::string& text);
    // Safe to call from anywhere: without a game screen the text goes to the log.
    static void API_ShowNotification(const std::string& text);
    void HideNotification();
    static void API_HideNotification();
    void ShowImportantNotification(const std::string& text);
    void OnSharkAttackingRaft();
    // Lets the warning line go at once: what it warned of is over.
    void EndImportantNotification();
    // True from ShowNotification until the box starts to hide.
    bool IsNotificationShown() const { return notificationShown_; }
    bool IsNotificationHidePending() const;

    void OnTakeDamage();
    void API_SetFracCircleFrac(float frac);
    void API_SetInventoryText(const std::string& text);
    void API_SetCurrentItemText(const std::string& text);

    MyButton3D* createButton3D();
    MyButton3D* createHint3D();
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

    // Length as the interface counts it: UTF-16 code units.
    static size_t Utf16Length(const std::string& utf8);
    // Upper case of the Latin letters; other characters are kept.
    static std::string ToUpperText(const std::string& utf8);

    // ---- The windows, each its own class ----
    // They point back at this controller (notices, timers, one another) and the names below alias
    // their fields, so the controller is built once by the content, never copied from a template.
    HelpWindow help;
    SleepWindow sleep{*this};
    DeathWindow death{*this};
    GoldShopWindow goldShop{*this};
    DailyRewardsWindow dailyReward{*this};
    OptionsWindow options{*this};
    MainMenuScreen menus{*this};
    GameHud hud{*this};
    AdvertWaitWindow advertWait;  // the desktop's stand-in for a rewarded video

    RewardAdType CurrentRewardAdType = RewardAdType::None;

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
    void stepFades();
    void endRaftWarningWhenTheAttackIsOver();
    GameObject* copyLabelTemplate(GameObject* tmpl);

    TimerId hideTimer_ = 0;
    TimerId steeringTimer_ = 0;
    bool notificationShown_ = false;
    bool raftAttackWarning_ = false;  // the warning line is the raft attack's
    bool guiPassRegistered_ = false;
};
