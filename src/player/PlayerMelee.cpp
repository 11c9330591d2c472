// Look rays, melee hits and the tool swings (spear, axe, hammer, crowbar, torch).
#include "player/PlayerMelee.h"

#include "building/BuildSystem.h"
#include "building/Buildable.h"
#include "core/ports/InputState.h"
#include "core/ports/MeleeTarget.h"
#include "core/ports/Notices.h"
#include "core/ports/SharedGame.h"
#include "devices/PalmBox.h"
#include "engine/Engine.h"
#include "engine/Tr.h"
#include "items/InventorySystem.h"
#include "player/PlayerSystem.h"
#include "sound/SoundSystem.h"

namespace {

void notify(const std::string& text) {
    ports::notices().showNotification(text);
}

// May be null, so callers test it before playing anything.
SoundSystem* sound() {
    return SoundSystem::Singleton;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Look rays

Ray PlayerMelee::GetCenterRay() {
    Camera* cam = engine().mainCamera.get();
    // Without a main camera the callers still cast, using a default ray.
    if (!cam) return Ray{};
    const int w = engine().render.screenWidth;
    const int h = engine().render.screenHeight;
    // The halves are whole pixels: a 1367 by 767 screen aims at (683, 383).
    return cam->screenPointToRay(Vec2(static_cast<float>(w / 2), static_cast<float>(h / 2)),
                                 static_cast<float>(w), static_cast<float>(h));
}

bool PlayerMelee::isLookingAtWater() {
    RaycastHit hit;
    // The nearest hit within 2 units decides. Water is then recognised by object name, so renaming
    // either sea object makes this return false.
    if (!engine().physics.raycast(GetCenterRay(), hit, 2.f,
                                  layerBit(PlayerSystem::kWaterLayer) | layerBit(PlayerSystem::kDeviceLayer) |
                                      layerBit(PlayerSystem::kRaftLayer)))
        return false;
    // Whatever stands in front of the sea blocks the mug.
    return hit.gameObject &&
           (hit.gameObject->name == "WaterPlane" || hit.gameObject->name == "WaterProDaytime");
}

GameObject* PlayerMelee::checkLookAtUseable() {
    RaycastHit hit;
    // Only the device layer is in the mask, so raft parts, water or a shark in between do not
    // block the look. The reach is 100 units against 2 for a melee hit.
    if (!engine().physics.raycast(GetCenterRay(), hit, 100.f, layerBit(PlayerSystem::kDeviceLayer)))
        return nullptr;
    return hit.gameObject;
}

bool PlayerMelee::checkDoubleTap() {
    // True for a single press of use in this frame; no earlier press is taken into account.
    return ports::input().useDownThisFrame;
}

GameObject* PlayerMelee::doMeleeRay() {
    RaycastHit hit;
    // Water is left out of the mask, so a hit passes through the surface to whatever lies within 2
    // units behind it.
    if (!engine().physics.raycast(GetCenterRay(), hit, 2.f,
                                  layerBit(PlayerSystem::kDeviceLayer) | layerBit(PlayerSystem::kRaftLayer) |
                                      layerBit(PlayerSystem::kSharkLayer)))
        return nullptr;
    return hit.gameObject;
}

void PlayerMelee::setAxeHighLight(PlayerSystem& ps, GameObject* obj) {
    // At most one object is highlighted at a time. Passing null clears the highlight, and passing
    // the same object again does no work.
    if (ps.lastAxeHL.get() == obj) return;
    BuildSystem* bs = BuildSystem::Singleton;
    // The old colour has to be restored before lastAxeHL is overwritten, because that reference is
    // the sole record here of what was tinted.
    if (GameObject* prev = ps.lastAxeHL.get(); prev && bs) bs->restoreObjectColor(prev);
    ps.lastAxeHL.reset(obj);
    if (obj && bs) bs->setObjectColor(obj, ps.darkGrey);
}

bool PlayerMelee::isPlayerHoldingFire(const PlayerSystem& ps) {
    if (ps.activeItem != ItemType::Torch) return false;
    const GameObject* torch = ps.cam_torch.get();
    // The child count is checked first because the flame is read as child 0 below, the same child
    // updateTorch switches on and off.
    if (!torch || torch->transform().childCount() == 0) return false;
    return torch->transform().child(0)->gameObject()->activeSelf();
}

void PlayerMelee::updateHoldTime(PlayerSystem& ps, float holdTime) {
    // Capped at a full circle: with maxTime 2, holding for 0.5 gives 0.25 and holding for 3 gives
    // 1. maxTime must not be zero.
    ps.holdFrac = std::min(ps.maxTime, holdTime) / ps.maxTime;
    ports::notices().setHoldCircle(ps.holdFrac);
}

// ---------------------------------------------------------------------------------------------
// Melee

void PlayerMelee::doMeleeAttack(PlayerSystem& ps) {
    // Played before the ray is cast, so the hammer sounds even when it hits nothing.
    if (ps.activeItem == ItemType::Hammer && sound()) sound()->OnHammerHit();
    GameObject* obj = doMeleeRay();
    if (!obj) return;
    if (obj->layer() == PlayerSystem::kSharkLayer) {
        // The body colliders sit on the shark itself, its children or its grandchildren; one deeper
        // down belongs to something else.
        IMeleeTarget* shark = nullptr;
        const Transform* t = &obj->transform();
        // Looks at the hit object, its parent and its grandparent, stopping at the first target
        // found. For a collider on a grandchild the first two passes find nothing and the third
        // reaches the shark.
        for (int up = 0; up < 3 && t && !shark; ++up, t = t->parent())
            shark = t->gameObject()->getComponent<IMeleeTarget>();
        // Any tool may reach this point; the item is handed over so the target can tell what
        // struck it.
        if (shark) shark->onPlayerHit(ps.activeItem);
        return;
    }
    // Everything below is chopping, so other tools have no effect on buildings and placed things
    // here.
    if (ps.activeItem != ItemType::Axe) return;

    // A grown palm: the tree is the palm box's child.
    if (Transform* parent = obj->transform().parent())
        if (PalmBox* pb = parent->gameObject()->getComponent<PalmBox>()) {
            // A hit on the tree goes through onAxeHit and ends here; the box itself takes damage
            // in the later branch, when its own collider is struck.
            pb->onAxeHit(true);
            if (sound()) sound()->OnWoodDestruction();
            return;
        }

    // Colliders may sit on a child of the element (the walkable top of a floor): the element is
    // the one that takes the hit, never the child part alone.
    if (Buildable* b = obj->getComponentInParent<Buildable>(); b && b->bOnGrid) {
        const std::string name = b->getStringName();
        // True means the element is used up: the shared game is told and one plank is given. The
        // element is still read after this call, so applyDamage must not free it at once.
        if (b->applyDamage(ps.meleeDamage)) {
            ports::sharedGame().onLocalPlayerDestroyedBuildable(*b);
            notify(tr("你已经摧毁了{element}!", {{"element", name}}));
            if (InventorySystem::Singleton) InventorySystem::Singleton->addItem(ItemType::Plank, 1, false);
        } else {
            notify(
                tr("您已经损坏了{element}, 生命剩余: {health}!", {{"element", name}, {"health", b->health}}));
        }
        if (sound()) sound()->OnWoodDestruction();
        return;
    }
    // Without this return such a part would fall through to the last step and be destroyed.
    if (obj->getComponentInParent<Buildable>()) return;  // a template or preview part: not ours

    if (PalmBox* pb = obj->getComponent<PalmBox>()) {
        if (pb->applyDamage(ps.meleeDamage)) {
            notify(tr("你已经摧毁了棕榈盒子"));
            if (InventorySystem::Singleton) InventorySystem::Singleton->addItem(ItemType::Plank, 1, false);
        } else {
            notify(tr("你已经损坏了棕榈盒子，\n生命值为： {health}!", {{"health", pb->health}}));
        }
        if (sound()) sound()->OnWoodDestruction();
        return;
    }

    // Any other placed thing goes at once, with nothing given back. A hit on one of its parts
    // takes the whole registered object.
    GameObject* target = obj;
    // Climbs from the hit part towards the root and stops at the nearest registered object. If
    // none is registered, the hit object itself is removed.
    for (Transform* t = &obj->transform(); t; t = t->parent()) {
        bool registered = false;
        for (const Ref<GameObject>& r : ps.createdObjects)
            if (r.get() == t->gameObject()) registered = true;
        if (registered) {
            target = t->gameObject();
            break;
        }
    }
    // The system is told while the object still exists, and the highlight is dropped before
    // Destroy. No colour is restored, since the object is going away.
    ps.onObjectDestroyed(target);
    if (ps.lastAxeHL.get() == target) ps.lastAxeHL.reset();
    Destroy(target);
}

// ---------------------------------------------------------------------------------------------
// Tools

void PlayerMelee::updateSpear(PlayerSystem& ps, bool press) {
    // A thrust runs over several frames, one state branch per frame, and a new press counts only
    // in InHand. The model may be missing: the distance is counted anyway, so the hit still lands.
    GameObject* spear = ps.cam_spear.get();
    const float step = gameTime().deltaTime * ps.spearSpeed;
    if (ps.hookState == HookState::InHand) {
        if (!press) return;
        if (sound()) sound()->OnThrowGeneric();
        ps.hookState = HookState::FlyingToTarget;
    } else if (ps.hookState == HookState::FlyingToTarget) {
        ps.curSpearForward += step;
        if (spear) spear->transform().translate(math::Forward * step);
        // The hit falls at the far end of the thrust, and the state change right after it keeps it
        // to one per thrust.
        if (ps.curSpearForward > ps.spearForwardOfs) {
            doMeleeAttack(ps);
            ps.hookState = HookState::ReturningToHand;
        }
    } else if (ps.hookState == HookState::ReturningToHand) {
        ps.curSpearForward -= step;
        if (spear) spear->transform().translate(-math::Forward * step);
        // With 0.05 left and a step of 0.08 the distance becomes -0.03, and the correction moves
        // the spear 0.03 forward again.
        if (ps.curSpearForward < 0.f) {
            // Back exactly where it started, so thrusts do not creep.
            if (spear) spear->transform().translate(-math::Forward * ps.curSpearForward);
            ps.curSpearForward = 0.f;
            ps.hookState = HookState::InHand;
        }
    }
}

void PlayerMelee::updateSwing(PlayerSystem& ps, ItemType tool, bool press) {
    GameObject* model = ps.modelForItem(tool);
    // The axe values also serve any tool other than the hammer and the crowbar.
    float outSpeed = ps.axeOutSpeed, outLimit = ps.axeOutLimit, backSpeed = ps.axeBackSpeed;
    if (tool == ItemType::Hammer) {
        outSpeed = ps.hammerOutSpeed;
        outLimit = ps.hammerOutLimit;
        backSpeed = ps.hammerBackSpeed;
    } else if (tool == ItemType::Crowbar) {
        outSpeed = ps.crowbarOutSpeed;
        outLimit = ps.crowbarOutLimit;
        backSpeed = ps.crowbarBackSpeed;
    }
    const float dt = gameTime().deltaTime;
    BuildSystem* bs = BuildSystem::Singleton;

    if (ps.hookState == HookState::InHand) {
        if (!press) return;
        // The hammer only swings at a slot it can build on and pay for; the preview says why not.
        if (tool == ItemType::Hammer &&
            (!bs || !bs->canAffordCurrentBuildable() || !bs->canPlaceCurrentBuildable()))
            return;
        if (sound()) sound()->OnThrowGeneric();
        ps.hookState = HookState::FlyingToTarget;
    } else if (ps.hookState == HookState::FlyingToTarget) {
        const float a = outSpeed * dt;
        if (model) model->transform().rotate({a, 0, 0});
        // Holds the sum of the turns applied to the model, so the way back can count the same
        // angle down to zero, including any overshoot past outLimit.
        ps.curFishingRot += a;
        if (ps.curFishingRot > outLimit) {
            ps.hookState = HookState::ReturningToHand;
            // The hammer builds at the far end of the swing, frames after the check made on the
            // press. The state has already changed, so it happens once per swing.
            if (tool == ItemType::Hammer && bs) bs->placeCurrentBuildable();
        }
    } else if (ps.hookState == HookState::ReturningToHand) {
        const float a = backSpeed * dt;
        if (model) model->transform().rotate({-a, 0, 0});
        ps.curFishingRot -= a;
        // With 3 degrees left and a step of 5 the sum becomes -2, and the model is turned 2
        // degrees forward again.
        if (ps.curFishingRot <= 0.f) {
            // Undo the overshoot so the tool rests where it started.
            if (model) model->transform().rotate({-ps.curFishingRot, 0, 0});
            ps.curFishingRot = 0.f;
            // Unlike the spear, these tools strike when the swing is back at rest. The hammer is
            // set to InHand before its hit, the others after theirs.
            if (tool == ItemType::Hammer) {
                ps.hookState = HookState::InHand;
                doMeleeAttack(ps);
            } else {
                doMeleeAttack(ps);
                ps.hookState = HookState::InHand;
            }
        }
    }
}

void PlayerMelee::updateTorch(PlayerSystem& ps, bool press) {
    GameObject* torch = ps.cam_torch.get();
    // The flame is the torch model's first child; without one there is nothing to light.
    if (!torch || torch->transform().childCount() == 0) return;
    GameObject* flame = torch->transform().child(0)->gameObject();
    // Height 0 is taken as the sea surface. This test comes before the press, so under water the
    // flame is kept off and a press is ignored.
    if (flame->transform().position().y < 0.f) {
        // Under the sea surface the flame drowns, and cannot be lit there.
        flame->setActive(false);
    } else if (press) {
        // Flips the flag that isPlayerHoldingFire reads, so a lit torch counts as fire from here
        // on.
        flame->setActive(!flame->activeSelf());
        if (sound()) sound()->OnTorchSwitch();
    }
}
