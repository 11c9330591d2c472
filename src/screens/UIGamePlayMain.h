#pragma once
#include <cstdint>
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
#include "screens/DefaultButtonHandler.h"
#include "screens/UIExtrasItem.h"
#include "screens/UINotices.h"

class GameObject;
class DeviceLabel;

// The game screen's controller. This file holds the pieces every other area relies on: the use,
// rotate, jump and build buttons that feed input to the systems, the input state they fill, the
// notices (UINotices) and the 3D label factories. Its menus, windows and HUD are further sections
// of the class.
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

    // The first start of the screens picks a GUI scale for the device (tablets get a larger one)
    // and remembers that it did.
    void ApplyFirstRunGUIScale();
    std::string deviceModel;  // scene data: the desktop reports none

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

    // ---- Death, revoke and sleep windows (UIGamePlayMainDeath.cpp) ----
    UIPanel RevokeDeathWindow;
    UIText RevokeWindowDeathReason;
    UIPanel Hud{true, {}};
    UIPanel SleepingWindow;
    UISlider SleepingTimeSlider;
    UIText SleepingTxtTime;
    UIText SleepingTxtPriceGold;
    int sleepingTime = 1;  // hours, 1..24
    RewardAdType CurrentRewardAdType = RewardAdType::None;

    void OnPreKilled();
    void OnRevokeDeath_Response_Yes();
    void Revoke();
    void OnRevokeDeath_Response_No();
    void ShowSleepingWindow();
    void OnSleepingTimeSliderChanged(float frac);
    // 0: pay in gold, 1: watch an advert.
    void RequestSleep(int paymentMethod);
    void StartSleeping();
    void HideSleepingWindow();
    // An advert was watched to the end: grant its reward now.
    void RaftShowRewardAd(RewardAdType t);
    void AddCoin();

    // ---- Main menu, new game and map list (UIGamePlayMainMenus.cpp) ----
    enum class WindowType : int32_t { Main = 0, NewGame = 1, GameList = 2, Options = 3, HelpTopics = 4 };

    UIPanel Overlay_Menu;
    UIPanel WindowMain;
    UIPanel WindowNewGame;
    UIPanel WindowGameList;
    UIPanel WindowHelpTopics;
    UIPanel OptionsWin;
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
    UIPanel ButtonControls;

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

    // ---- Options (UIGamePlayMainOptions.cpp) ----
    UIDropdown GraphicsQualityDropdown;
    UIDropdown WaterQualityDropdown;
    UIDropdown DropdownDifficulity;
    UIDropdown DropdownControllingMode;
    UISlider SensivitySlider;
    UISlider SliderGUISCale;
    UISlider DrawDistSlider;
    // One water setup per quality step (scene objects); only the chosen one is active.
    std::vector<Ref<GameObject>> WaterQualitis;

    void FillOptionsWindow();
    void ChangeGraphicsQuality(int id);
    void UpdateGraphicsQuality();
    void ChangeWaterQuality(int id);
    void UpdateWaterQuality();
    void ChangeDifficulity(int id);
    void SetControllingMode(int id);
    static int GetControllingMode();
    void Options_OnSensivityChanged(float v);
    void Options_OnGUIScaleChanged(float v);
    void UpdateGUISCaleFromUserPrefs();
    void Options_OnDrawDistanceChanged(float sliderValue);

    // ---- Gold shop, daily reward and advert rewards (UIGamePlayMainShop.cpp) ----
    std::vector<UIExtrasItem> GoldShopItems;  // the shop's entries (scene data)
    std::vector<DailyRewardItem> DailyRewards;
    UIButton ClaimRwrd;
    std::vector<UIPanel> ElementsToShowBeforeClaimed;
    std::vector<UIPanel> ElementsToShowAfterClaimed;
    UIPanel DailyRewardWindow;
    int TodayDailyRewardItem = -1;  // index into DailyRewards, -1 when none can be claimed now
    int GoldForDailyReward = 0;
    bool dailyRewardPending = false;  // a claim waits for its advert
    UIPanel Window_GoldPurchables;
    bool IsGoldPurchableWindow = false;
    float sharkBreakSeconds = 60.f;
    // The day of the month the daily reward compares with; 0 reads the device's clock.
    int todayOverrideForTests = 0;

    void OpenGoldPurchables();
    void CloseGoldPurchables();
    void RequestPurchaseForGold(const UIExtrasItem& item);
    void BackupSharkAttackTime_Player();
    void BackupSharkAttackTime_Raft();
    void ShowDailyRewardsWindow();
    void HideDailyRewardsWindow();
    void ProcessDailyRewards();
    void ClaimReward();
    void TryRewardedAdForFreeGold();
    int TodayMonthDay() const;

    // ---- Help topics (UIGamePlayMainHelp.cpp) ----
    enum class HelpTopics : int32_t {
        GettingStarted = 0,
        Gold,
        ItemShop,
        Crafting,
        AboutHook,
        AboutHealing,
        AboutFood,
        AboutWater,
        AboutBuilding,
        AboutCatchingNet,
        AboutPotatoes,
        AboutPalms,
        AboutShark,
        AboutItems,
        AboutInventory,
    };
    UIDropdown HelpTopicsDropdown;
    UIText HelpTopicDesc;
    void ShowHelpTopicsWindow();
    void HideHelpTopicsWindow();
    void OnHelpTopicChanged(int id);
    static std::string GetTextForHelpTopics(HelpTopics topic);

    // ---- Heads-up display (UIGamePlayMainHud.cpp) ----
    UIImage FillFood, FillHeart, FillDrink;
    UIAnimator AnimatorFood, AnimatorHealth, AnimatorDrink;
    UIText GoldAmountLabel;
    UIPanel UseBtn, NextItemBtn, NextRotBtn, BtnBackBuildable, ItemEditingRotButton;
    UIPanel JoystickSystem, ArrayControlSystem;
    float actualGold = 0.f;
    float lowStatFraction = 0.15f;
    // Which stats are low this frame (the view makes their bars pulse).
    bool lowFood = false, lowHealth = false, lowDrink = false;
    bool buildWindowShown = false;

    void UpdateHud();
    void stepGoldCounter();

private:
    void stepHeldButtons();
    GameObject* copyLabelTemplate(GameObject* tmpl);
    Component* noticesOwner() override { return this; }

    TimerId steeringTimer_ = 0;
    bool guiPassRegistered_ = false;
};
