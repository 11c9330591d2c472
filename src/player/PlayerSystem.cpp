// The façade's own part: start-up, the input events, the frame step and the hook and rod it drives.
// The hand is in PlayerSystemHand; the parts beside it: PlayerUseActions, PlayerMelee, ObjectPlacer.
#include "player/PlayerSystem.h"

#include "building/BuildSystem.h"
#include "core/ports/MapState.h"
#include "engine/Engine.h"
#include "player/HookAndRod.h"
#include "player/PlayerHand.h"
#include "player/PlayerMovement.h"
#include "player/PlayerUseActions.h"
#include "score/PurseAndDate.h"

namespace {

// Starts the held-item system, feeds it input events and steps it once per frame. Init registers
// the instance, hides the in-hand models and finds the body; from then on Update reads the use
// press once and hands that same value to the use actions and then to the step of the tool in
// hand. Hook and rod calls are forwarded to a HookAndRod component looked up on this object at
// each call, so without one they do nothing or return null or zero.
void show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->setActive(on);
}
}  // namespace

PlayerSystem::~PlayerSystem() = default;

void PlayerSystem::Init() {
    Singleton = this;
    PlayerHand::install();
    IsLoaded = true;
    if (HookAndRod* h = hookAndRod()) show(h->fishingRodFloater, false);
    for (const Ref<GameObject>* m :
         {&cam_hook, &cam_spear, &cam_mug, &cam_fishingRod, &cam_fish, &cam_fish_cooked, &cam_potato,
          &cam_potato_cooked, &cam_fish2, &cam_fish2_cooked, &cam_axe, &cam_hammer, &cam_seeds, &cam_crowbar,
          &cam_torch}) {
        show(*m, false);
        SetupViewMesh(m->get());
    }
    // The body sits inactive until a map is played, so the search has to take in inactive objects;
    // a reference that is already set is kept.
    if (!pm) pm.reset(scene().findObjectOfType<PlayerMovement>(true));
}

// ---------------------------------------------------------------------------------------------
// Input events

void PlayerSystem::OnUseBegin() {
    bUseHeld = true;
}

void PlayerSystem::OnUseHeld(float holdTime) {
    if (HookAndRod* h = hookAndRod()) h->OnUseHeld(holdTime);
}

void PlayerSystem::OnUseEnd(float holdTime) {
    bUseHeld = false;
    if (HookAndRod* h = hookAndRod()) h->OnUseEnd(holdTime);
}

void PlayerSystem::OnRotateHeld(float holdTime) {
    // Turning starts only past minRotTime and is scaled by frame time: with the default 0.25 s, a
    // hold of 1.25 s turns the preview about 30 degrees.
    if (creatingObject && holdTime > minRotTime) rotateCreatingObject(30.f * gameTime().deltaTime);
}

void PlayerSystem::OnRotateEnd(float holdTime) {
    // A tap shorter than minRotTime turns a quarter at once; the opposite comparisons keep a press
    // from counting as both tap and hold.
    if (creatingObject && holdTime < minRotTime) rotateCreatingObject(90.f);
}

void PlayerSystem::enablePlayerMovement() {
    if (GameObject* menuCam = scene().find("MenuCamera")) menuCam->setActive(false);
    if (!pm) pm.reset(scene().findObjectOfType<PlayerMovement>(true));
    if (PlayerMovement* m = pm.get()) m->enablePlayerMovement();
}

// ---------------------------------------------------------------------------------------------
// Frame step

// The use actions are a part of their own; see PlayerUseActions.
void PlayerSystem::dispatchUse(bool press) {
    PlayerUseActions::dispatchUse(*this, press);
}

void PlayerSystem::Update() {
    const bool playing = ports::mapReady() && Main::FixedTimeScale != 0.f;
    // Runs before the early return so that bBuildingMode drops to false once the map is no longer
    // ready.
    updateHammerPreview();
    if (!playing) return;
    const bool press = checkDoubleTap();
    dispatchUse(press);
    // activeItem is read after dispatchUse, so if a use action changes the hand, the tool steps
    // below already follow the new item.
    if (activeItem == ItemType::Axe) {
        updateAxeHighLight();
        updateSwing(ItemType::Axe, press);
    }
    if (activeItem == ItemType::Torch) updateTorch(press);
    if (activeItem == ItemType::Hammer) updateSwing(ItemType::Hammer, press);
    if (activeItem == ItemType::Crowbar) updateSwing(ItemType::Crowbar, press);
}

void PlayerSystem::LateUpdate() {
    if (HookAndRod* h = hookAndRod()) h->lateStep();
}

// ---------------------------------------------------------------------------------------------
// Hook and rod

HookAndRod* PlayerSystem::hookAndRod() const {
    return gameObject() ? gameObject()->getComponent<HookAndRod>() : nullptr;
}
HookLogic* PlayerSystem::getHookLogic() const {
    HookAndRod* h = hookAndRod();
    return h ? h->getHookLogic() : nullptr;
}
float PlayerSystem::getHookYaw() const {
    HookAndRod* h = hookAndRod();
    return h ? h->getHookYaw() : 0.f;
}
Vec3 PlayerSystem::getHookPosition() const {
    HookAndRod* h = hookAndRod();
    return h ? h->getHookPosition() : Vec3(0.f);
}
void PlayerSystem::onItemRemoved(Item* it) {
    if (HookAndRod* h = hookAndRod()) h->onItemRemoved(it);
}
GameObject* PlayerSystem::createHookLineRenderer() {
    HookAndRod* h = hookAndRod();
    return h ? h->createHookLineRenderer() : nullptr;
}
void PlayerSystem::showLineRenderer() {
    if (HookAndRod* h = hookAndRod()) h->showLineRenderer();
}

void PlayerSystem::updateHammerPreview() {
    BuildSystem* bs = BuildSystem::Singleton;
    if (!bs) return;
    // The build grid follows the hammer, at the level the body stands on.
    bs->bBuildingMode = ports::mapReady() && isBuildingModeActive();
    if (PlayerMovement* m = pm.get()) {
        bs->playerHeight = m->transform()->position().y;
        return;
    }
    // With no body, the level is taken from the camera: a camera at y 2.0 gives 1.4.
    if (Camera* cam = engine().mainCamera.get()) bs->playerHeight = cam->transform()->position().y - 0.6f;
}
