/*
 * Holds the game's screens together: it connects them to the engine, steps them each frame and
 * passes the player's presses on. Awake installs this instance as the receiver of notices and
 * input, Init brings up the main menu from the stored preferences, and OnMapLoaded switches to
 * play. Presses land in one shared InputState, where Update adds up the hold times and OnGUI
 * clears the one-frame flags. Advert rewards arrive through RaftShowRewardAd and are paid to the
 * window named by their type.
 */
#include "screens/UIGamePlayMain.h"

#include <functional>
#include <utility>

#include "building/BuildSystem.h"
#include "core/CoreGameplay.h"
#include "core/DataSystem.h"
#include "devices/DeviceLabel.h"
#include "engine/Engine.h"
#include "items/InventorySystem.h"
#include "network/NetworkManager.h"
#include "player/PlayerMovement.h"
#include "player/PlayerSystem.h"
#include "score/PurseAndDate.h"
#include "screens/UIGameScreens.h"
#include "screens/UIInventory.h"
#include "screens/UISharedGameScreens.h"
#include "shark/SharkAI.h"

UIGamePlayMain* UIGamePlayMain::Instance = nullptr;

InputState& UIGamePlayMain::input() {
    // A local static is built on the first call, so the references below can bind to it during
    // static initialisation, whatever the order of the source files.
    static InputState state;
    return state;
}
// These names are aliases of the InputState fields: a write through either is seen through both.
// They stay bound for the whole run, so the state must be changed in place.
bool& UIGamePlayMain::bUseDownThisFrame = input().useDownThisFrame;
bool& UIGamePlayMain::bUseHeld = input().useHeld;
float& UIGamePlayMain::time_total_use = input().useHeldSeconds;
bool& UIGamePlayMain::bRotateHeld = input().rotateHeld;
float& UIGamePlayMain::time_total_rotate = input().rotateHeldSeconds;
bool& UIGamePlayMain::IsMouseDownSafe = input().tapDownThisFrame;
bool& UIGamePlayMain::IsInfMouseDownSafe = input().tapHeld;
Vec2& UIGamePlayMain::dragDeltaTapDet = input().dragDelta;
float& UIGamePlayMain::GlobalSensivity = input().sensitivity;

namespace {
const StaticReset kRegistered([] {
    UIGamePlayMain::Instance = nullptr;
    // Assigns fresh values into the same object, which keeps the aliases above valid.
    UIGamePlayMain::input() = InputState{};
});
}  // namespace

UIGamePlayMain::~UIGamePlayMain() {
    // Just the instance installed last withdraws the ports. If a new screen's Awake has run before
    // the old one is destroyed, the old one must leave the new one's connections alone.
    if (Instance == this) {
        Instance = nullptr;
        ports::uninstallNotices(this);
        ports::uninstallInput(&input());
        UISharedGameScreens::uninstall();
    }
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void UIGamePlayMain::Awake() {
    (void)kRegistered;
    Instance = this;
    ports::installNotices(this);
    ports::installInput(&input());
    UIGameScreens::install();
    UISharedGameScreens::install();
    // The director initialises the screens before the first frame, and the systems it starts
    // right after may already talk to the player, so Singleton is set here too.
    Singleton = this;
    // Keeps a repeated Awake from adding a second callback to the GUI pass.
    if (!guiPassRegistered_) {
        guiPassRegistered_ = true;
        // The callback holds a Ref and tests it on each call, because the engine's list can
        // outlive this object; a plain this pointer would then dangle.
        Ref<UIGamePlayMain> self(this);
        engine().guiPass.push_back([self] {
            if (UIGamePlayMain* ui = self.get()) ui->OnGUI();
        });
    }
    // A host without videos of its own makes the player wait in their place.
    if (IHostBridge* host = engine().host.get()) {
        // The same guard as for the GUI pass: the host may report after the screens are gone.
        Ref<UIGamePlayMain> self(this);
        host->onRewardedVideo = [self](const std::string& method, std::function<void()> watched) {
            if (UIGamePlayMain* ui = self.get()) ui->advertWait.Begin(method, std::move(watched));
        };
    }
}

void UIGamePlayMain::Start() {
    Singleton = this;
    FullScreenDamage.active = true;
    FullScreenDamage.fade.set(0.f);
    sleep.SleepFade.fade.set(0.f);
}

void UIGamePlayMain::Init() {
    hud.ButtonControls.active = false;
    menus.LocalMapInfoColumn.active = false;
    // Shared games are reachable only when they were switched on for this run (--multiplayer or
    // the option at the previous start): otherwise the network manager has left the scene.
    menus.MultiplayerButton.active =
        NetworkManager::enabled || engine().prefs.getInt(NetworkManager::kPrefEnabled, 0) == 1;
    SharkDestroyingNotif.fade.set(0.f);
    NotificationBox.active = true;
    HideNotification();
    menus.GameExitButton.active = true;
    // No platform is tested here: the listed panels are hidden on every device.
    for (UIPanel& p : menus.HidesForAndroid)
        p.active = false;
    IsMouseDownSafe = false;
    menus.ResumeBtn.active = false;
    menus.Overlay_Menu.active = true;
    menus.ShowWindow(MainMenuScreen::WindowType::Main);
    hud.Hud.active = false;
    if (InventorySystem::Singleton) InventorySystem::Singleton->onInventoryModified();
    options.UpdateGraphicsQuality();
    options.UpdateWaterQuality();
    options.UpdateSoundFromUserPrefs();
    dailyReward.ProcessDailyRewards();
    hud.actualGold = static_cast<float>(DataSystem::API_GetGold());
    // The first-run choice goes before the stored scale is applied, so that it can already count
    // on that first start.
    options.ApplyFirstRunGUIScale();
    options.UpdateGUISCaleFromUserPrefs();
}

void UIGamePlayMain::OnMapLoaded() {
    // Drops presses left from the menu or the loading screen, so a tap made there doesn't act in
    // the new map.
    IsMouseDownSafe = false;
    IsInfMouseDownSafe = false;
    bUseDownThisFrame = false;
    menus.gameStared = true;
    menus.MapLoadingScreen.active = false;
    multiplayer.HideMultiplayerUI();
    menus.API_SwitchMenuMode(true);
    hud.Hud.active = true;
    time_total_use = 0.f;
    CoreGameplay* core = CoreGameplay::Singleton;
    if (core && core->bIsPlayingFirstTime && OptionsWindow::GetControllingMode() == 0) {
        menus.SteeringInfoScreen.active = true;
        // Stops the timer of an earlier load. Otherwise, with a map loaded again before it ran
        // out, the old timer would hide the new hint too soon.
        engine().timers.cancel(steeringTimer_);
        steeringTimer_ = engine().timers.invoke(
            menus.steeringInfoSeconds, [this] { menus.HideSteeringInfoScreen(); }, this);
    }
    engine().timers.invoke(
        30.f, [this] { menus.WasNotifsRegistered = true; }, this);
}

void UIGamePlayMain::OnChangedActiveItem() {}

void UIGamePlayMain::Update() {
    // A script's `pref language` counts as much as the options' row.
    if (OptionsWindow::ApplyLanguage()) OnLanguageChanged();
    // The held buttons count every frame, also before the first map has loaded.
    stepHeldButtons();
    stepNoticeFades(gameTime().deltaTime, gameTime().unscaledDeltaTime);
    sleep.Step(gameTime().deltaTime, gameTime().unscaledDeltaTime);
    endRaftWarningWhenTheAttackIsOver();
    // Real time, so the wait also runs down while the game's own time stands still.
    advertWait.Step(gameTime().unscaledDeltaTime);
    multiplayer.Update();
    // Free gold cools down over play only: not in the menus, not while the game stands still.
    if (menus.gameStared && menus.IsGameMenuMode) goldShop.StepFreeGoldCooldown(gameTime().deltaTime);
    hud.UpdateHud();
}

// Texts already built keep their old language, so each is made again from its present state. The
// sleep slider, for instance, is sent its own value: at 0.5 it gives 12 hours again, in the new
// words. A closed sleeping window is skipped, since opening it writes its texts anyway.
void UIGamePlayMain::OnLanguageChanged() {
    if (sceneTexts) sceneTexts(*this);
    if (!help.HelpTopicDesc.text.empty()) help.OnHelpTopicChanged(help.HelpTopicsDropdown.value);
    dailyReward.ProcessDailyRewards();
    if (sleep.SleepingWindow.active) sleep.OnSleepingTimeSliderChanged(sleep.SleepingTimeSlider.value);
    advertWait.Retext();
    controls.Retext();
    options.RefreshDisplayRows();
    if (UIInventory* inv = UIInventory::Singleton) inv->Retext();
    if (PlayerSystem::Singleton) PlayerSystem::Singleton->relabelDevices();
}

// Ends the one-frame flags; the held flags stay until release. Code that reads a tap or the start
// of a use has to run before this pass.
void UIGamePlayMain::OnGUI() {
    IsMouseDownSafe = false;
    bUseDownThisFrame = false;
}

void UIGamePlayMain::stepHeldButtons() {
    const float dt = gameTime().deltaTime;
    if (bUseHeld) {
        time_total_use += dt;
        // Sends the total so far, not the step: with frames of 0.02 s the third one sends 0.06.
        // The time also counts while there is no CoreGameplay to tell.
        if (CoreGameplay::Singleton) CoreGameplay::Singleton->SendToAll_OnUseHeld(time_total_use);
    }
    if (bRotateHeld) {
        time_total_rotate += dt;
        if (CoreGameplay::Singleton) CoreGameplay::Singleton->SendToAll_OnRotateHeld(time_total_rotate);
    }
}

// ---------------------------------------------------------------------------------------------
// Notifications

void UIGamePlayMain::API_ShowNotification(const std::string& text) {
    ports::notices().showNotification(text);
}

void UIGamePlayMain::API_HideNotification() {
    ports::notices().hideNotification();
}

// ---------------------------------------------------------------------------------------------
// Advert rewards: the host reports a watched advert, and the window that asked for it is paid.

void UIGamePlayMain::RaftShowRewardAd(RewardAdType t) {
    // Shows nothing in spite of its name: it records who asked and pays at once, so it belongs
    // after the advert has been watched.
    CurrentRewardAdType = t;
    AddCoin();
}

void UIGamePlayMain::AddCoin() {
    switch (CurrentRewardAdType) {
        case RewardAdType::DailyReward:
            dailyReward.OnRewardAdWatched();
            break;
        case RewardAdType::FreeGold:
            Main::GiveGold(2);
            goldShop.OnFreeGoldGranted();
            break;
        case RewardAdType::Sleep:
            // The hours are read now, not when the advert was asked for, so a slider moved in
            // between changes the sleep.
            sleep.StartSleeping();
            break;
        case RewardAdType::RevokeDeath:
            death.Revoke();
            break;
        case RewardAdType::None:
            break;
    }
    // Clears the claim, so another AddCoin without a new type pays nothing.
    CurrentRewardAdType = RewardAdType::None;
}

// ---------------------------------------------------------------------------------------------
// 3D labels

GameObject* UIGamePlayMain::copyLabelTemplate(GameObject* tmpl) {
    // A missing template is logged and gives null, which labelOf passes on; callers of
    // createButton3D and createHint3D must expect it.
    if (!tmpl) {
        debugLog().error("UIGamePlayMain: no 3D label template in the scene");
        return nullptr;
    }
    return scene().instantiate(*tmpl, tmpl->transform().parent());
}

namespace {
DeviceLabel* labelOf(GameObject* copy, bool hintOnly) {
    if (!copy) return nullptr;
    DeviceLabel* b = copy->getComponent<DeviceLabel>();
    // A template without the component still works. The hint flag is set on each copy, whatever
    // the template held.
    if (!b) b = copy->addComponent<DeviceLabel>();
    b->bIsHintOnly = hintOnly;
    return b;
}
}  // namespace

DeviceLabel* UIGamePlayMain::createButton3D() {
    return labelOf(copyLabelTemplate(PrefabButton3D.get()), false);
}

DeviceLabel* UIGamePlayMain::createHint3D() {
    return labelOf(copyLabelTemplate(PrefabHint3D.get()), true);
}

float UIGamePlayMain::GetCanvasScalerScreenScale() const {
    // Height alone decides: a screen 1080 high with a reference of 720 gives 1.5. A reference of
    // zero or less gives 1 instead of a division by zero.
    const float refH = CanvasScalerForCanvas1.referenceResolution.y;
    if (refH <= 0.f) return 1.f;
    return static_cast<float>(engine().render.screenHeight) / refH;
}

// ---------------------------------------------------------------------------------------------
// On-screen buttons

void UIGamePlayMain::Clicked_UseItemDown() {
    bUseDownThisFrame = true;
    bUseHeld = true;
    // The count restarts before listeners hear of the new use, so they don't see the last hold's
    // time.
    time_total_use = 0.f;
    if (CoreGameplay::Singleton) CoreGameplay::Singleton->SendToAll_OnUseBegin();
}

void UIGamePlayMain::Clicked_UseItemUp() {
    // A release without a press is ignored, so each press is ended at most once. The total is kept
    // afterwards, until the next press or map load.
    if (!bUseHeld) return;
    bUseDownThisFrame = false;
    bUseHeld = false;
    if (CoreGameplay::Singleton) CoreGameplay::Singleton->SendToAll_OnUseEnd(time_total_use);
}

void UIGamePlayMain::Clicked_RotateItemDown() {
    bRotateHeld = true;
    time_total_rotate = 0.f;
    // The turn happens on the press itself; holding on just adds to the time reported by
    // stepHeldButtons.
    ClickedRotateBuildable();
}

void UIGamePlayMain::Clicked_RotateItemUp() {
    bRotateHeld = false;
    if (CoreGameplay::Singleton) CoreGameplay::Singleton->SendToAll_OnRotateEnd(time_total_rotate);
}

namespace {
// The build system while the hammer is in hand; the build buttons do nothing otherwise.
BuildSystem* hammerBuildSystem() {
    // Also null without a player or a build system, so callers need to test one pointer only.
    PlayerSystem* p = PlayerSystem::Singleton;
    if (!p || !p->isBuildingModeActive()) return nullptr;
    return BuildSystem::Singleton;
}
}  // namespace

void UIGamePlayMain::ClickedRotateBuildable() {
    if (BuildSystem* b = hammerBuildSystem()) b->selectedNextRotation();
}

void UIGamePlayMain::Clicked_SetBuildingElement() {
    if (BuildSystem* b = hammerBuildSystem()) b->selectedNextBuildable();
}

void UIGamePlayMain::Clicked_SetBuildingElementPrev() {
    if (BuildSystem* b = hammerBuildSystem()) b->selectedPrevBuildable();
}

void UIGamePlayMain::OnJumpBtnDown() {
    if (PlayerMovement::Singleton) PlayerMovement::Singleton->jump = true;
}

void UIGamePlayMain::OnJumpBtnUp() {
    if (PlayerMovement::Singleton) PlayerMovement::Singleton->jump = false;
}

void UIGamePlayMain::OnPointerDownSafe(bool primaryButton) {
    if (!primaryButton) return;
    // Two lifetimes from one press: the first flag lasts until the GUI pass, the second until
    // release. A press and release within one frame therefore still counts as a tap.
    IsMouseDownSafe = true;
    IsInfMouseDownSafe = true;
}

void UIGamePlayMain::OnPointerUpSafe(bool primaryButton) {
    if (!primaryButton) return;
    IsInfMouseDownSafe = false;
}

void UIGamePlayMain::OnDragOnTapDetector(const Vec2& delta) {
    // Replaces the last delta and doesn't add to it: moves of 3 and then 4 in one frame leave 4.
    dragDeltaTapDet = delta;
}
