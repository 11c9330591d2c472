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

class GameObject;
class Transform;
class Cooker;
class HookAndRod;
class HookLogic;
class Item;
class PlayerMovement;
class MeshRenderer;
struct Material;

// What the player holds and what the use button does with it: the in-hand models, the use actions
// (drinking, eating, filling the mug, cooking, planting, tool swings, the torch), the look rays,
// melee hits, hints, and the placing of devices and furniture with the registry of placed objects.
// The hook and the rod are driven from here through the HookAndRod component on the same object.
// One file per concern: PlayerSystem.cpp (start-up, input events, frame step, hook and rod),
// PlayerSystemHand, PlayerSystemUse, PlayerSystemMelee and PlayerSystemPlacing.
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

    // ---- Placing (PlayerSystemPlacing.cpp) ----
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
    ItemType getActiveItem() const { return activeItem; }
    bool hasActiveItem() const { return activeItem != ItemType::None; }
    bool isBuildingModeActive() const { return activeItem == ItemType::Hammer; }
    bool isBusy() const { return hookState != HookState::InHand; }
    void hideAllStuff();
    void showHintForActiveItem();
    void removeItemFromHandIfNotPresentInInventory();
    void setMugState(bool full);
    // The in-hand model of an item kind, or none.
    GameObject* modelForItem(ItemType it) const;

    // ---- Look rays and melee (PlayerSystemMelee.cpp) ----
    Ray GetCenterRay() const;
    bool isLookingAtWater() const;
    GameObject* checkLookAtUseable() const;
    // Despite its name: true when the use button went down this frame (a single press).
    bool checkDoubleTap() const;
    bool usePressedThisFrame() const { return checkDoubleTap(); }
    GameObject* doMeleeRay() const;
    void doMeleeAttack();
    void setAxeHighLight(GameObject* obj);
    void updateAxeHighLight() { setAxeHighLight(doMeleeRay()); }
    bool isPlayerHoldingFire() const;
    void updateHoldTime(float holdTime);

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

    // ---- Placing and the registry of placed objects (PlayerSystemPlacing.cpp) ----
    GameObject* placeTemplateFor(ItemType it) const;
    void setupCreatingObject(GameObject* tmpl);
    void placeSelectedItemOnMap();
    bool isPlacingItemOnMap() const { return static_cast<bool>(creatingObject); }
    void rotateCreatingObject(float degrees);
    float calcCamDistToSpawnPos() const;
    Vec3 getCreatingObjectPos() const;
    Vec3 getCreatingObjectEuler() const;
    void checkForDeletedObjects();
    void deleteCreatedObjects();
    void onObjectDestroyed(GameObject* obj);
    void destroyObjectOfTypeAt(ItemType t, float x, float y, float z);
    GameObject* findObjectWithinRangeOfType(const Vec3& v, ItemType t) const;
    float findMinDistToNearestStandingTorch(const Vec3& v) const;
    bool isObjectOnRaft(ItemType t) const;
    void updatePlacing();

private:
    // The use button on food and water (PlayerSystemUse.cpp).
    void dispatchUse(bool press);
    void useEmptyMug(bool press);
    void useSaltWaterMug(bool press);
    void useDrinkableWater(bool press);
    void useRawFish(bool press);
    void useCookedFood(bool press);
    void usePotato(bool press);
    // Raw food on a cooker: the busy and finished refusals, else one taken and cooking started.
    bool useOnCooker(Cooker* cooker, ItemType food);
    void useSeeds(bool press);
    // The tools (PlayerSystemMelee.cpp).
    void updateSpear(bool press);
    // One swing of the axe, hammer or crowbar.
    void updateSwing(ItemType tool, bool press);
    void updateTorch(bool press);
    void updateHammerPreview();
    // The hand (PlayerSystemHand.cpp).
    // Keeps `it` in hand while at least one is left, else empties the hand.
    void keepOrEmptyHand(ItemType it);
    void SetupViewMesh(GameObject* model);
    HookAndRod* hookAndRod() const;
    // The preview has been put on the raft floor by the aim since it was made.
    bool creatingObjectAimed_ = false;
    // Why the preview cannot be set down where it stands (empty: it can), and its own look,
    // kept while it is shown red.
    std::string placementProblem() const;
    bool overlapsPlayer(GameObject& obj) const;
    void standClearOfPlayer(GameObject& preview, const Vec3& look);
    void tintPreview(bool blocked);
    std::string placementRefusal_;
    std::vector<std::pair<Ref<MeshRenderer>, std::vector<std::shared_ptr<Material>>>> previewLook_;
    bool previewTinted_ = false;
};
