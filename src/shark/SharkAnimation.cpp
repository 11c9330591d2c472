/*
 * Poses the shark model in code, frame by frame. Start records how each part rests, and LateUpdate
 * advances the swim and bite cycles, blends them and writes each part as its rest pose plus an
 * offset, so Start has to run first. onHit only starts a timer and the pale look; LateUpdate runs
 * that timer down, derives the flinch from it and restores the materials.
 */
#include "shark/SharkAnimation.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/Render.h"

namespace {
Quat restOf(const Ref<GameObject>& o) {
    return o ? o->transform().localRotation() : Quat(1, 0, 0, 0);
}
// The offset is applied to the stored rest rotation, not the current one, so nothing accumulates
// from frame to frame. A missing part is skipped.
void pose(const Ref<GameObject>& o, const Quat& rest, const Vec3& eulerDeg) {
    if (GameObject* g = o.get()) g->transform().setLocalRotation(rest * math::euler(eulerDeg));
}
}  // namespace

void SharkAnimation::onHit() {
    hitLeft_ = hitFlashSeconds;
    setFlash(true);
}

void SharkAnimation::setFlash(bool on) {
    // A filled ownLook_ means the flash is on. A second hit during a flash stops here, otherwise
    // the pale material would be saved as the model's own.
    if (on == !ownLook_.empty()) return;
    if (!on) {
        for (auto& [r, look] : ownLook_)
            if (MeshRenderer* mr = r.get()) mr->materials = look;
        ownLook_.clear();
        return;
    }
    GameObject* root = body.get();
    if (!root) return;
    auto pale = std::make_shared<Material>();
    pale->name = "shark_hit";
    pale->color = Vec4(1.f, 0.85f, 0.8f, 1.f);
    pale->emission = 0.6f;
    for (MeshRenderer* r : root->getComponentsInChildren<MeshRenderer>(true)) {
        ownLook_.emplace_back(Ref<MeshRenderer>(r), r->materials);
        for (auto& m : r->materials)
            m = pale;
    }
}

void SharkAnimation::remapRefs(const RefRemap& m) {
    m.remap(animator);
    m.remap(body);
    m.remap(tail);
    m.remap(tailFin);
    m.remap(jaw);
    m.remap(finLeft);
    m.remap(finRight);
}

void SharkAnimation::Start() {
    rest_.body = restOf(body);
    if (body) rest_.bodyPos = body->transform().localPosition();
    rest_.tail = restOf(tail);
    rest_.tailFin = restOf(tailFin);
    rest_.jaw = restOf(jaw);
    rest_.finL = restOf(finLeft);
    rest_.finR = restOf(finRight);
}

void SharkAnimation::LateUpdate() {
    const Animator* a = animator.get();
    const float dt = gameTime().deltaTime;
    const float speed = a ? a->speed : 1.f;
    const bool attacking = a && a->getBool("IsAttacking");
    const bool swimming = !a || a->getBool("IsSwimming");

    // Blend between the two states over about a quarter second, so the switch never pops.
    const float blendTarget = attacking ? 1.f : 0.f;
    // The cap at 1 keeps a long frame from overshooting the target; at dt 0.05 the blend covers
    // 0.4 of the remaining gap.
    attackBlend_ += (blendTarget - attackBlend_) * std::min(1.f, dt * 8.f);

    if (swimming || attackBlend_ < 1.f)
        swimPhase_ = std::fmod(swimPhase_ + dt * swimCyclesPerSecond * speed, 1.f);
    if (attacking || attackBlend_ > 0.f)
        bitePhase_ = std::fmod(bitePhase_ + dt * biteCyclesPerSecond * speed, 1.f);

    // The flinch: a sharp turn away that dies out with the flash.
    flinch_ = 0.f;
    if (hitLeft_ > 0.f) {
        hitLeft_ = std::max(0.f, hitLeft_ - dt);
        const float k = hitFlashSeconds > 0.f ? hitLeft_ / hitFlashSeconds : 0.f;
        // A cosine-like swing whose size shrinks with k: near 18 degrees at the start, -12 at k =
        // 2/3, 0 at k = 1/2, +6 at k = 1/3, and 0 at the end.
        flinch_ = flinchDeg * k * std::sin((1.f - k) * 3.f * math::kPi + 0.5f * math::kPi);
        if (hitLeft_ <= 0.f) setFlash(false);
    }

    const float swimW = 1.f - attackBlend_;
    const float s = std::sin(swimPhase_ * 2.f * math::kPi);
    // The tail fin lags behind the tail, which makes the stroke read as a whip.
    const float sLag = std::sin((swimPhase_ - 0.18f) * 2.f * math::kPi);
    const float b = std::sin(bitePhase_ * 2.f * math::kPi);
    // Snap shut fast, open slowly: the jaw spends most of the cycle opening.
    jawOpen_ = attackBlend_ * (0.5f + 0.5f * b) * (0.5f + 0.5f * b);

    pose(body, rest_.body,
         {-biteRearDeg * attackBlend_, -s * bodySwayDeg * swimW + b * shakeDeg * attackBlend_ + flinch_,
          flinch_ * 0.5f});
    if (GameObject* g = body.get())
        g->transform().setLocalPosition(rest_.bodyPos + Vec3(0.f, biteRise * attackBlend_, 0.f));
    pose(tail, rest_.tail, {0.f, s * tailSwingDeg * (swimW + 0.35f * attackBlend_), 0.f});
    pose(tailFin, rest_.tailFin, {0.f, sLag * tailSwingDeg * 0.8f, 0.f});
    // The squared sine keeps the jaw lower in mid-cycle: in a full attack b = 0 gives 0.25, so 8
    // of the 32 degrees.
    pose(jaw, rest_.jaw, {jawOpen_ * jawOpenDeg, 0.f, 0.f});
    const float flap = s * finFlapDeg * swimW + b * finFlapDeg * 1.5f * attackBlend_;
    pose(finLeft, rest_.finL, {0.f, 0.f, flap});
    pose(finRight, rest_.finR, {0.f, 0.f, -flap});
}
