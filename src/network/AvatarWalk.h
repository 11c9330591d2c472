#pragma once
#include "engine/Component.h"
#include "engine/Math.h"

// The limbs of another player's avatar: legs and free arms swing with its speed over the ground
// and come to rest when it stands; the right arm reaches forward while the hand holds a tool or
// the hook. A player's facing is not sent, so the avatar never turns and the swing is always
// about its own sideways axis. Runs after the avatar has moved for the frame.
class AvatarWalk : public ComponentT<AvatarWalk> {
public:
    // Children of the avatar, each with its pivot at the hip or the shoulder.
    static constexpr const char* kLegL = "LegL";
    static constexpr const char* kLegR = "LegR";
    static constexpr const char* kArmL = "ArmL";
    static constexpr const char* kArmR = "ArmR";

    // ---- scene data ----
    float strideLength = 1.4f;    // ground one full cycle covers (two steps)
    float fullSwingSpeed = 2.8f;  // units per second at which the limbs swing fully
    float legSwing = 28.f;        // degrees forward and back at full swing
    float armSwing = 22.f;
    float armRest = 5.f;       // degrees the hanging arms stand away from the body
    float holdLean = 35.f;     // degrees the right arm reaches forward to hold
    float smoothing = 0.12f;   // seconds over which the measured speed settles
    float stillSpeed = 0.05f;  // slower than this (the end of a glide) is standing
    float snapDistance = 1.f;  // a move this long in one frame is a jump to a new place

    void OnEnable() override;
    void LateUpdate() override;

    // How fast the avatar goes over the ground (smoothed), how far its swing is (0 standing, 1
    // full), and where in the cycle the legs are (radians).
    float speed() const { return speed_; }
    float swing() const { return swing_; }
    float phase() const { return phase_; }

private:
    void pose(bool holding);
    Vec3 lastPos_{0};
    bool seen_ = false;
    float speed_ = 0.f;
    float swing_ = 0.f;
    float phase_ = 0.f;
};
