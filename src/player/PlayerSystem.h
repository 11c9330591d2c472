#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ISystem.h"
#include "core/SceneSingleton.h"
#include "engine/Math.h"
#include "engine/Physics.h"
#include "engine/Ref.h"
#include "kinds/ItemType.h"
#include "player/HookState.h"
#include "player/ObjectPlacer.h"
#include "player/PlayerMelee.h"

class GameObject;
class Transform;
class HookAndRod;
class HookLogic;
class Item;
class PlayerMovement;

// What the player holds and what the use button does with it: the in-hand models, the use actions
// (drinking, eating, filling the mug, cooking, planting, tool swings, the torch), the look rays,
// melee hits, hints, and the placing of devices and furniture with the registry of placed objects.
// The hook and the rod are driven from here through the HookAndRod component on the same object.
// One file per concern: PlayerSystem.cpp (start-up, input events, frame step, hook and rod),
// PlayerSystemHand; the use actions, the look rays with melee and tools, and placing are parts
// of their own (PlayerUseActions, PlayerMelee, ObjectPlacer).
class PlayerSystem : public ComponentT<PlayerSystem, ISystem>, public SceneSingleton<PlayerSystem> {
public:
    // Look-ray layers (the templates assign them).
    static constexpr int kWaterLayer = 4;
    static constexpr int kFloatObstacleLayer = 9;
    static constexpr int kDeviceLayer = 10;
    static constexpr int kRaftLayer = 11;
    static constexpr int kSharkLayer = 12;

    ItemType activeItem = ItemType::None;
    HookState hookState = HookState::InHand;
    float curFishingRot = 0.f;
    float spearForwardOfs = 0.25f;
    float curSpearForward = 0.f;
    float spearSpeed = 2.f;
    float maxTime = 1.f;
    float holdFrac = 0.f;
    bool bUseHeld = false;
    Vec4 darkGrey{0.25f, 0.25f, 0.25f, 1.f};
    Ref<GameObject> lastAxeHL;
    Ref<PlayerMovement> pm;

    // Tool swings (degrees per second, limits in degrees); the melee hit deals meleeDamage.
    float axeOutSpeed = 500.f, axeOutLimit = 50.f, axeBackSpeed = 180.f;
    float hammerOutSpeed = 700.f, hammerOutLimit = 80.f, hammerBackSpeed = 240.f;
    float crowbarOutSpeed = 400.f, crowbarOutLimit = 30.f, crowbarBackSpeed = 300.f;
    int meleeDamage = 25;

    // In-hand models (scene data), children of the camera; all hidden at start.
    Ref<GameObject> cam_hook, cam_spear, cam_mug, cam_fishingRod, cam_fish, cam_fish_cooked, cam_potato,
        cam_potato_cooked, cam_fish2, cam_fish2_cooked, cam_axe, cam_hammer, cam_seeds, cam_crowbar,
        cam_torch;

    // ---- Placing (ObjectPlacer) ----
    Ref<GameObject> creatingObject;
    Vec3 placePos{0.f};
    float maxSpawnDist = 2.f;
    float minRotTime = 0.25f;
    std::vector<Ref<GameObject>> createdObjects;
    Ref<GameObject> pfb_waterPurifier, pfb_cooker, pfb_seedBox, pfb_palmBox, pfb_table, pfb_bench, pfb_chair,
        pfb_standingTorch, pfb_chest, pfb_bed;

    ~PlayerSystem() override;
    void Init() override;
    void Update() override;
    void LateUpdate() override;

    // ---- The item in hand (PlayerSystemHand.cpp) ----
    void setActiveItem(ItemType it, bool bShowNotif);
    // The player picks an item (a quick-bar key or slot, an inventory slot): setActiveItem with
    // its hint, and while the thrown hook keeps the hand busy, the first few times a word why.
    void chooseActiveItem(ItemType it);
    ItemType getActiveItem() const { return activeItem; }
    bool hasActiveItem() const { return activeItem != ItemType::None; }
    bool isBuildingModeActive() const { return activeItem == ItemType::Hammer; }
    bool isBusy() const { return hookState != HookState::InHand; }
    void hideAllStuff();
    void showHintForActiveItem();
    // The labels of the placed devices again, in the language shown now.
    void relabelDevices();
    void removeItemFromHandIfNotPresentInInventory();
    void setMugState(bool full);
    // The in-hand model of an item kind, or none.
    GameObject* modelForItem(ItemType it) const;

    // ---- Look rays and melee (PlayerMelee) ----
    Ray GetCenterRay() const { return PlayerMelee::GetCenterRay(); }
    bool isLookingAtWater() const { return PlayerMelee::isLookingAtWater(); }
    GameObject* checkLookAtUseable() const { return PlayerMelee::checkLookAtUseable(); }
    // Despite its name: true when the use button went down this frame (a single press).
    bool checkDoubleTap() const { return PlayerMelee::checkDoubleTap(); }
    bool usePressedThisFrame() const { return checkDoubleTap(); }
    GameObject* doMeleeRay() const { return PlayerMelee::doMeleeRay(); }
    void doMeleeAttack() { PlayerMelee::doMeleeAttack(*this); }
    void setAxeHighLight(GameObject* obj) { PlayerMelee::setAxeHighLight(*this, obj); }
    void updateAxeHighLight() { setAxeHighLight(doMeleeRay()); }
    bool isPlayerHoldingFire() const { return PlayerMelee::isPlayerHoldingFire(*this); }
    void updateHoldTime(float holdTime) { PlayerMelee::updateHoldTime(*this, holdTime); }

    // ---- Input events ----
    void OnUseBegin() override;
    void OnUseHeld(float holdTime) override;
    void OnUseEnd(float holdTime) override;
    void OnRotateHeld(float holdTime) override;
    void OnRotateEnd(float holdTime) override;

    void enablePlayerMovement();

    // ---- Hook and rod: driven by the HookAndRod component on this object ----
    HookLogic* getHookLogic() const;
    bool isHookInLootingMode() const {
        return activeItem == ItemType::Hook && hookState == HookState::ReturningToHand;
    }
    float getHookYaw() const;
    Vec3 getHookPosition() const;
    void onItemRemoved(Item* it);
    GameObject* createHookLineRenderer();
    void showLineRenderer();

    // ---- Placing and the registry of placed objects (ObjectPlacer) ----
    GameObject* placeTemplateFor(ItemType it) const { return placer_.placeTemplateFor(*this, it); }
    void setupCreatingObject(GameObject* tmpl) { placer_.setupCreatingObject(*this, tmpl); }
    void placeSelectedItemOnMap() { placer_.placeSelectedItemOnMap(*this); }
    bool isPlacingItemOnMap() const { return static_cast<bool>(creatingObject); }
    void rotateCreatingObject(float degrees) { placer_.rotateCreatingObject(*this, degrees); }
    float calcCamDistToSpawnPos() const { return placer_.calcCamDistToSpawnPos(*this); }
    Vec3 getCreatingObjectPos() const { return placer_.getCreatingObjectPos(*this); }
    Vec3 getCreatingObjectEuler() const { return placer_.getCreatingObjectEuler(*this); }
    void checkForDeletedObjects() { placer_.checkForDeletedObjects(*this); }
    void deleteCreatedObjects() { placer_.deleteCreatedObjects(*this); }
    void onObjectDestroyed(GameObject* obj) { placer_.onObjectDestroyed(*this, obj); }
    void destroyObjectOfTypeAt(ItemType t, float x, float y, float z) {
        placer_.destroyObjectOfTypeAt(*this, t, x, y, z);
    }
    GameObject* findObjectWithinRangeOfType(const Vec3& v, ItemType t) const {
        return placer_.findObjectWithinRangeOfType(*this, v, t);
    }
    float findMinDistToNearestStandingTorch(const Vec3& v) const {
        return placer_.findMinDistToNearestStandingTorch(*this, v);
    }
    bool isObjectOnRaft(ItemType t) const { return placer_.isObjectOnRaft(*this, t); }
    void updatePlacing() { placer_.updatePlacing(*this); }

private:
    friend class PlayerUseActions;
    // The use button on food and water (PlayerUseActions).
    void dispatchUse(bool press);
    // The tools (PlayerMelee).
    friend class PlayerMelee;
    void updateSpear(bool press) { PlayerMelee::updateSpear(*this, press); }
    void updateSwing(ItemType tool, bool press) { PlayerMelee::updateSwing(*this, tool, press); }
    void updateTorch(bool press) { PlayerMelee::updateTorch(*this, press); }
    void updateHammerPreview();
    // The hand (PlayerSystemHand.cpp).
    // Keeps `it` in hand while at least one is left, else empties the hand.
    void keepOrEmptyHand(ItemType it);
    void SetupViewMesh(GameObject* model);
    HookAndRod* hookAndRod() const;
    ObjectPlacer placer_;
};
