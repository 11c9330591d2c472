#pragma once
#include <memory>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"

class Animator;
class GameObject;
class MeshRenderer;
struct Material;

// Moves the shark model's parts by the animator's flags: "IsSwimming" sweeps the tail and sways
// the body, "IsAttacking" snaps the jaw and shakes the head as it tears at the raft.
class SharkAnimation : public ComponentT<SharkAnimation> {
public:
    Ref<Animator> animator;
    Ref<GameObject> body, tail, tailFin, jaw, finLeft, finRight;

    float swimCyclesPerSecond = 1.3f;
    float tailSwingDeg = 22.f;
    float bodySwayDeg = 5.f;
    float finFlapDeg = 8.f;
    float biteCyclesPerSecond = 2.6f;
    float jawOpenDeg = 32.f;
    float shakeDeg = 9.f;
    // While biting the head comes out of the water: the body lifts and rears its nose.
    float biteRise = 0.3f;
    float biteRearDeg = 10.f;

    // How far into the current swim and bite cycles (0..1), for checks.
    float swimPhase() const { return swimPhase_; }
    float bitePhase() const { return bitePhase_; }
    // 0 with the mouth shut .. 1 wide open, eased.
    float jawOpen() const { return jawOpen_; }

    // A hit: the body flinches aside and flashes pale for a moment.
    float hitFlashSeconds = 0.35f;
    float flinchDeg = 18.f;
    void onHit();
    bool isFlashing() const { return hitLeft_ > 0.f; }
    // The flinch's turn of the body this frame, degrees.
    float flinch() const { return flinch_; }

    void remapRefs(const RefRemap& m) override;
    void Start() override;
    void LateUpdate() override;

private:
    struct Rest {
        Quat body{1, 0, 0, 0}, tail{1, 0, 0, 0}, tailFin{1, 0, 0, 0}, jaw{1, 0, 0, 0}, finL{1, 0, 0, 0},
            finR{1, 0, 0, 0};
        Vec3 bodyPos{0};
    } rest_;
    float swimPhase_ = 0.f, bitePhase_ = 0.f, jawOpen_ = 0.f, attackBlend_ = 0.f;
    float hitLeft_ = 0.f, flinch_ = 0.f;
    // The model's own materials, kept while it flashes.
    std::vector<std::pair<Ref<MeshRenderer>, std::vector<std::shared_ptr<Material>>>> ownLook_;
    void setFlash(bool on);
};
