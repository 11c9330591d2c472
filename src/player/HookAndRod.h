#pragma once
#include <cstdint>
#include <memory>

#include "core/SceneSingleton.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"

class GameObject;
class HookLogic;
class FishingRodFloater;
class Item;
class LineRenderer;
class Material;
class Transform;

// The hook and the fishing rod as the player system drives them: throwing, floating, pulling
// debris in, casting, the bite and the catch, and the line between hand and hook or float.
// It sits on the player system's object; PlayerSystem keeps the hand (activeItem, hookState,
// holdFrac, bUseHeld, the in-hand models cam_hook, cam_fishingRod, cam_fish, cam_fish2) and calls:
//   OnUseHeld(holdTime)  from PlayerSystem::OnUseHeld
//   OnUseEnd(holdTime)   from PlayerSystem::OnUseEnd (after bUseHeld = false)
//   frameStep()          every frame while the hook or the rod is in hand
//   lateStep()           from PlayerSystem's LateUpdate (this component also runs it itself)
//   hideAll()            from hideAllStuff
// and forwards getHookLogic, isHookInLootingMode, getHookYaw, getHookPosition, onItemRemoved,
// createHookLineRenderer and showLineRenderer to the functions of the same name here.
class HookAndRod : public ComponentT<HookAndRod>, public SceneSingleton<HookAndRod> {
public:
    // ---- scene data ----
    Ref<GameObject> fishingRodFloater;   // the float, hidden while not fishing
    std::shared_ptr<Material> mat_line;  // none: a grey diffuse material is made
    Vec3 hookDownForce{0, -0.2f, 0};
    // ---- state ----
    Ref<GameObject> activeHook;
    Ref<GameObject> hookLine;
    Ref<LineRenderer> hookLineLR;
    float hookFlyTime = -0.1f;
    Quat tgQ{1, 0, 0, 0};
    Vec3 savedPos{0};
    bool bDuringFishing = false;

    ~HookAndRod() override;
    void Awake() override;
    void LateUpdate() override;

    void OnUseHeld(float holdTime);
    void OnUseEnd(float holdTime);
    void frameStep();
    void lateStep();
    void hideAll();
    // The player tried to change the item in hand while the hook is out: says to reel it in
    // first, during the first kHookOutHints throws in which that happens (each throw counts once).
    void tellHookIsOut();
    static constexpr int kHookOutHints = 3;
    int hookOutHintsGiven = 0;

    HookLogic* getHookLogic() const;
    bool isHookInLootingMode() const;
    float getHookYaw() const;
    Vec3 getHookPosition() const;
    void onItemRemoved(Item* it);
    GameObject* createHookLineRenderer();
    void showLineRenderer();
    FishingRodFloater* floater() const;
    Transform* fishingRodEnd() const;

private:
    void throwHook(float holdTime);
    void aimFlight(GameObject& hook, const Transform& hand);
    bool hitSharkAt(const Vec3& where);
    void hookStep(bool press);
    void rodStep(bool press);
    void turnRod(float deg);
    void hookLateStep();
    void rodLateStep();
    void setLine(const Vec3& a, const Vec3& b, float sag);
    void hideLine();
    int64_t lateFrame_ = -1;
    bool hookOutHintThisThrow_ = false;
};
