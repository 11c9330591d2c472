// Look rays, melee hits and the tool swings (spear, axe, hammer, crowbar, torch).
#include "building/BuildSystem.h"
#include "building/Buildable.h"
#include "core/ports/InputState.h"
#include "core/ports/MeleeTarget.h"
#include "core/ports/Notices.h"
#include "core/ports/SharedGame.h"
#include "devices/PalmBox.h"
#include "engine/Engine.h"
#include "items/InventorySystem.h"
#include "player/PlayerSystem.h"
#include "sound/SoundSystem.h"

namespace {

void notify(const std::string& text) {
    ports::notices().showNotification(text);
}

SoundSystem* sound() {
    return SoundSystem::Singleton;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Look rays

Ray PlayerSystem::GetCenterRay() const {
    Camera* cam = engine().mainCamera.get();
    if (!cam) return Ray{};
    const int w = engine().render.screenWidth;
    const int h = engine().render.screenHeight;
    return cam->screenPointToRay(Vec2(static_cast<float>(w / 2), static_cast<float>(h / 2)),
                                 static_cast<float>(w), static_cast<float>(h));
}

bool PlayerSystem::isLookingAtWater() const {
    RaycastHit hit;
    if (!engine().physics.raycast(GetCenterRay(), hit, 2.f,
                                  layerBit(kWaterLayer) | layerBit(kDeviceLayer) | layerBit(kRaftLayer)))
        return false;
    // Whatever stands in front of the sea blocks the mug.
    return hit.gameObject &&
           (hit.gameObject->name == "WaterPlane" || hit.gameObject->name == "WaterProDaytime");
}

GameObject* PlayerSystem::checkLookAtUseable() const {
    RaycastHit hit;
    if (!engine().physics.raycast(GetCenterRay(), hit, 100.f, layerBit(kDeviceLayer))) return nullptr;
    return hit.gameObject;
}

bool PlayerSystem::checkDoubleTap() const {
    return ports::input().useDownThisFrame;
}

GameObject* PlayerSystem::doMeleeRay() const {
    RaycastHit hit;
    if (!engine().physics.raycast(GetCenterRay(), hit, 2.f,
                                  layerBit(kDeviceLayer) | layerBit(kRaftLayer) | layerBit(kSharkLayer)))
        return nullptr;
    return hit.gameObject;
}

void PlayerSystem::setAxeHighLight(GameObject* obj) {
    if (lastAxeHL.get() == obj) return;
    BuildSystem* bs = BuildSystem::Singleton;
    if (GameObject* prev = lastAxeHL.get(); prev && bs) bs->restoreObjectColor(prev);
    lastAxeHL.reset(obj);
    if (obj && bs) bs->setObjectColor(obj, darkGrey);
}

bool PlayerSystem::isPlayerHoldingFire() const {
    if (activeItem != ItemType::Torch) return false;
    const GameObject* torch = cam_torch.get();
    if (!torch || torch->transform().childCount() == 0) return false;
    return torch->transform().child(0)->gameObject()->activeSelf();
}

void PlayerSystem::updateHoldTime(float holdTime) {
    holdFrac = std::min(maxTime, holdTime) / maxTime;
    ports::notices().setHoldCircle(holdFrac);
}

// ---------------------------------------------------------------------------------------------
// Melee

void PlayerSystem::doMeleeAttack() {
    if (activeItem == ItemType::Hammer && sound()) sound()->OnHammerHit();
    GameObject* obj = doMeleeRay();
    if (!obj) return;
    if (obj->layer() == kSharkLayer) {
        // The body colliders sit on the shark itself, its children or its grandchildren; one deeper
        // down belongs to something else.
        IMeleeTarget* shark = nullptr;
        const Transform* t = &obj->transform();
        for (int up = 0; up < 3 && t && !shark; ++up, t = t->parent())
            shark = t->gameObject()->getComponent<IMeleeTarget>();
        if (shark) shark->onPlayerHit(activeItem);
        return;
    }
    if (activeItem != ItemType::Axe) return;

    // A grown palm: the tree is the palm box's child.
    if (Transform* parent = obj->transform().parent())
        if (PalmBox* pb = parent->gameObject()->getComponent<PalmBox>()) {
            pb->onAxeHit(true);
            if (sound()) sound()->OnWoodDestruction();
            return;
        }

    // Colliders may sit on a child of the element (the walkable top of a floor): the element is
    // the one that takes the hit, never the child part alone.
    if (Buildable* b = obj->getComponentInParent<Buildable>(); b && b->bOnGrid) {
        const std::string name = b->getStringName();
        if (b->applyDamage(meleeDamage)) {
            ports::sharedGame().onLocalPlayerDestroyedBuildable(*b);
            notify("你已经摧毁了" + name + "!");
            if (InventorySystem::Singleton) InventorySystem::Singleton->addItem(ItemType::Plank, 1, false);
        } else {
            notify("您已经损坏了" + name + ", 生命剩余: " + std::to_string(b->health) + "!");
        }
        if (sound()) sound()->OnWoodDestruction();
        return;
    }
    if (obj->getComponentInParent<Buildable>()) return;  // a template or preview part: not ours

    if (PalmBox* pb = obj->getComponent<PalmBox>()) {
        if (pb->applyDamage(meleeDamage)) {
            notify("你已经摧毁了棕榈盒子");
            if (InventorySystem::Singleton) InventorySystem::Singleton->addItem(ItemType::Plank, 1, false);
        } else {
            notify("你已经损坏了棕榈盒子，\n生命值为： " + std::to_string(pb->health) + "!");
        }
        if (sound()) sound()->OnWoodDestruction();
        return;
    }

    // Any other placed thing goes at once, with nothing given back. A hit on one of its parts
    // takes the whole registered object.
    GameObject* target = obj;
    for (Transform* t = &obj->transform(); t; t = t->parent()) {
        bool registered = false;
        for (const Ref<GameObject>& r : createdObjects)
            if (r.get() == t->gameObject()) registered = true;
        if (registered) {
            target = t->gameObject();
            break;
        }
    }
    onObjectDestroyed(target);
    if (lastAxeHL.get() == target) lastAxeHL.reset();
    Destroy(target);
}

// ---------------------------------------------------------------------------------------------
// Tools

void PlayerSystem::updateSpear(bool press) {
    GameObject* spear = cam_spear.get();
    const float step = gameTime().deltaTime * spearSpeed;
    if (hookState == HookState::InHand) {
        if (!press) return;
        if (sound()) sound()->OnThrowGeneric();
        hookState = HookState::FlyingToTarget;
    } else if (hookState == HookState::FlyingToTarget) {
        curSpearForward += step;
        if (spear) spear->transform().translate(math::Forward * step);
        if (curSpearForward > spearForwardOfs) {
            doMeleeAttack();
            hookState = HookState::ReturningToHand;
        }
    } else if (hookState == HookState::ReturningToHand) {
        curSpearForward -= step;
        if (spear) spear->transform().translate(-math::Forward * step);
        if (curSpearForward < 0.f) {
            // Back exactly where it started, so thrusts do not creep.
            if (spear) spear->transform().translate(-math::Forward * curSpearForward);
            curSpearForward = 0.f;
            hookState = HookState::InHand;
        }
    }
}

void PlayerSystem::updateSwing(ItemType tool, bool press) {
    GameObject* model = modelForItem(tool);
    float outSpeed = axeOutSpeed, outLimit = axeOutLimit, backSpeed = axeBackSpeed;
    if (tool == ItemType::Hammer) {
        outSpeed = hammerOutSpeed;
        outLimit = hammerOutLimit;
        backSpeed = hammerBackSpeed;
    } else if (tool == ItemType::Crowbar) {
        outSpeed = crowbarOutSpeed;
        outLimit = crowbarOutLimit;
        backSpeed = crowbarBackSpeed;
    }
    const float dt = gameTime().deltaTime;
    BuildSystem* bs = BuildSystem::Singleton;

    if (hookState == HookState::InHand) {
        if (!press) return;
        // The hammer only swings at a slot it can build on and pay for; the preview says why not.
        if (tool == ItemType::Hammer &&
            (!bs || !bs->canAffordCurrentBuildable() || !bs->canPlaceCurrentBuildable()))
            return;
        if (sound()) sound()->OnThrowGeneric();
        hookState = HookState::FlyingToTarget;
    } else if (hookState == HookState::FlyingToTarget) {
        const float a = outSpeed * dt;
        if (model) model->transform().rotate({a, 0, 0});
        curFishingRot += a;
        if (curFishingRot > outLimit) {
            hookState = HookState::ReturningToHand;
            if (tool == ItemType::Hammer && bs) bs->placeCurrentBuildable();
        }
    } else if (hookState == HookState::ReturningToHand) {
        const float a = backSpeed * dt;
        if (model) model->transform().rotate({-a, 0, 0});
        curFishingRot -= a;
        if (curFishingRot <= 0.f) {
            // Undo the overshoot so the tool rests where it started.
            if (model) model->transform().rotate({-curFishingRot, 0, 0});
            curFishingRot = 0.f;
            if (tool == ItemType::Hammer) {
                hookState = HookState::InHand;
                doMeleeAttack();
            } else {
                doMeleeAttack();
                hookState = HookState::InHand;
            }
        }
    }
}

void PlayerSystem::updateTorch(bool press) {
    GameObject* torch = cam_torch.get();
    if (!torch || torch->transform().childCount() == 0) return;
    GameObject* flame = torch->transform().child(0)->gameObject();
    if (flame->transform().position().y < 0.f) {
        // Under the sea surface the flame drowns, and cannot be lit there.
        flame->setActive(false);
    } else if (press) {
        flame->setActive(!flame->activeSelf());
        if (sound()) sound()->OnTorchSwitch();
    }
}
