#include "network/AvatarWalk.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "network/NetPlayer.h"

namespace {

void turn(const Transform& body, const char* limb, float pitch, float roll) {
    if (Transform* t = body.find(limb)) t->setLocalRotation(math::euler(pitch, 0.f, roll));
}

}  // namespace

void AvatarWalk::OnEnable() {
    // Shown again after an absence: wherever it is now is where it starts from.
    seen_ = false;
}

void AvatarWalk::LateUpdate() {
    const Transform& t = *transform();
    const Vec3 p = t.position();
    const float dt = gameTime().deltaTime;
    if (!seen_) {
        seen_ = true;
        lastPos_ = p;
    }
    if (dt > 0.f) {
        float moved = glm::length(Vec2(p.x - lastPos_.x, p.z - lastPos_.z));
        // A snap to where the player is after a long absence is no step.
        if (moved > snapDistance) moved = 0.f;
        const float k = 1.f - std::exp(-dt / std::max(smoothing, 1e-3f));
        speed_ += (moved / dt - speed_) * k;
        swing_ = speed_ < stillSpeed ? 0.f : std::clamp(speed_ / std::max(fullSwingSpeed, 1e-3f), 0.f, 1.f);
        phase_ = std::fmod(phase_ + moved / std::max(strideLength, 1e-3f) * 2.f * math::kPi, 2.f * math::kPi);
    }
    lastPos_ = p;

    const NetPlayer* np = gameObject()->getComponent<NetPlayer>();
    pose(np && (np->handModel() || np->activeItem == ItemType::Hook));
}

void AvatarWalk::pose(bool holding) {
    const Transform& body = *transform();
    const float s = std::sin(phase_) * swing_;
    // A negative pitch swings a hanging limb forward; each arm goes with the other side's leg.
    turn(body, kLegL, -legSwing * s, 0.f);
    turn(body, kLegR, legSwing * s, 0.f);
    turn(body, kArmL, armSwing * s, -armRest);
    if (holding)
        turn(body, kArmR, -holdLean, 0.f);
    else
        turn(body, kArmR, -armSwing * s, armRest);
}
