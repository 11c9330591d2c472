#include "screens/UIGamePlayMain.h"

#include "building/BuildSystem.h"
#include "core/CoreGameplay.h"
#include "core/DataSystem.h"
#include "devices/DeviceLabel.h"
#include "engine/Engine.h"
#include "items/InventorySystem.h"
#include "player/PlayerMovement.h"
#include "player/PlayerSystem.h"
#include "screens/UIGameScreens.h"

UIGamePlayMain* UIGamePlayMain::Instance = nullptr;

InputState& UIGamePlayMain::input() {
    static InputState state;
    return state;
}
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
    UIGamePlayMain::input() = InputState{};
});
}  // namespace

UIGamePlayMain::~UIGamePlayMain() {
    if (Instance == this) {
        Instance = nullptr;
        ports::uninstallNotices(this);
        ports::uninstallInput(&input());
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
    // The director initialises the screens before the first frame, and the systems it starts
    // right after may already talk to the player, so Singleton is set here too.
    Singleton = this;
    if (!guiPassRegistered_) {
        guiPassRegistered_ = true;
        Ref<UIGamePlayMain> self(this);
        engine().guiPass.push_back([self] {
            if (UIGamePlayMain* ui = self.get()) ui->OnGUI();
        });
    }
}

void UIGamePlayMain::Start() {
    Singleton = this;
    FullScreenDamage.active = true;
    FullScreenDamage.fade.set(0.f);
}

void UIGamePlayMain::Init() {
    ButtonControls.active = false;
    LocalMapInfoColumn.active = false;
    // Multiplayer is switched off in this game: its screens must not be reachable.
    MultiplayerButton.active = false;
    SharkDestroyingNotif.fade.set(0.f);
    NotificationBox.active = true;
    HideNotification();
    GameExitButton.active = true;
    for (UIPanel& p : HidesForAndroid)
        p.active = false;
    IsMouseDownSafe = false;
    ResumeBtn.active = false;
    Overlay_Menu.active = true;
    ShowWindow(WindowType::Main);
    Hud.active = false;
    if (InventorySystem::Singleton) InventorySystem::Singleton->onInventoryModified();
    UpdateGraphicsQuality();
    UpdateWaterQuality();
    ProcessDailyRewards();
    actualGold = static_cast<float>(DataSystem::API_GetGold());
    ApplyFirstRunGUIScale();
    UpdateGUISCaleFromUserPrefs();
}

void UIGamePlayMain::OnMapLoaded() {
    IsMouseDownSafe = false;
    IsInfMouseDownSafe = false;
    bUseDownThisFrame = false;
    gameStared = true;
    MapLoadingScreen.active = false;
    API_SwitchMenuMode(true);
    Hud.active = true;
    time_total_use = 0.f;
    CoreGameplay* core = CoreGameplay::Singleton;
    if (core && core->bIsPlayingFirstTime && GetControllingMode() == 0) {
        SteeringInfoScreen.active = true;
        engine().timers.cancel(steeringTimer_);
        steeringTimer_ = engine().timers.invoke(
            steeringInfoSeconds, [this] { HideSteeringInfoScreen(); }, this);
    }
    engine().timers.invoke(
        30.f, [this] { WasNotifsRegistered = true; }, this);
}

void UIGamePlayMain::OnChangedActiveItem() {}

void UIGamePlayMain::Update() {
    // The held buttons count every frame, also before the first map has loaded.
    stepHeldButtons();
    stepNoticeFades(gameTime().deltaTime, gameTime().unscaledDeltaTime);
    UpdateHud();
}

void UIGamePlayMain::OnGUI() {
    IsMouseDownSafe = false;
    bUseDownThisFrame = false;
}

void UIGamePlayMain::stepHeldButtons() {
    const float dt = gameTime().deltaTime;
    if (bUseHeld) {
        time_total_use += dt;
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
// First-run GUI scale

void UIGamePlayMain::ApplyFirstRunGUIScale() {
    CoreGameplay* core = CoreGameplay::Singleton;
    if (!core || !core->IsUsingGUIScaleFirstTime()) return;
    if (deviceModel.find("iPad") != std::string::npos) {
        DataSystem::SetPlayerGUISCale(0.6f);
        ShowNotification("我们改进了 iPad 的 GUI 比例。\n 您可以在选项中更改它！");
    } else {
        DataSystem::SetPlayerGUISCale(0.f);
        if (!core->bIsPlayingFirstTime)
            ShowNotification("你想改变你的 GUI 比例吗？ \n您可以在游戏选项中更改它。\n 玩得开心！");
    }
    core->SetUsingGUISCaleFirstTime();
}

// ---------------------------------------------------------------------------------------------
// 3D labels

GameObject* UIGamePlayMain::copyLabelTemplate(GameObject* tmpl) {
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
    const float refH = CanvasScalerForCanvas1.referenceResolution.y;
    if (refH <= 0.f) return 1.f;
    return static_cast<float>(engine().render.screenHeight) / refH;
}

// ---------------------------------------------------------------------------------------------
// On-screen buttons

void UIGamePlayMain::Clicked_UseItemDown() {
    bUseDownThisFrame = true;
    bUseHeld = true;
    time_total_use = 0.f;
    if (CoreGameplay::Singleton) CoreGameplay::Singleton->SendToAll_OnUseBegin();
}

void UIGamePlayMain::Clicked_UseItemUp() {
    if (!bUseHeld) return;
    bUseDownThisFrame = false;
    bUseHeld = false;
    if (CoreGameplay::Singleton) CoreGameplay::Singleton->SendToAll_OnUseEnd(time_total_use);
}

void UIGamePlayMain::Clicked_RotateItemDown() {
    bRotateHeld = true;
    time_total_rotate = 0.f;
    ClickedRotateBuildable();
}

void UIGamePlayMain::Clicked_RotateItemUp() {
    bRotateHeld = false;
    if (CoreGameplay::Singleton) CoreGameplay::Singleton->SendToAll_OnRotateEnd(time_total_rotate);
}

namespace {
// The build system while the hammer is in hand; the build buttons do nothing otherwise.
BuildSystem* hammerBuildSystem() {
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
    IsMouseDownSafe = true;
    IsInfMouseDownSafe = true;
}

void UIGamePlayMain::OnPointerUpSafe(bool primaryButton) {
    if (!primaryButton) return;
    IsInfMouseDownSafe = false;
}

void UIGamePlayMain::OnDragOnTapDetector(const Vec2& delta) {
    dragDeltaTapDet = delta;
}
