#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/Math.h"
#include "engine/Ref.h"

class Buildable;

// What a steering task does. The numbers are part of the game's design and never change.
enum class SharkTaskType : int32_t {
    ApproachPlayer = 0,
    AttackPlayerIfInWater = 1,
    AvoidForwardCollision = 2,
    RoamAround = 3,
    AttackRaft = 4,
    DontGoTooFar = 5,
    RunAway = 6,
    BeScaredOfPlayerHoldingTorch = 7,
};

const char* sharkTaskTypeName(SharkTaskType t);
std::optional<SharkTaskType> sharkTaskTypeFromName(std::string_view name);

// One steering wish: each frame a task proposes a direction and a speed with a weight, and the
// shark blends all of them.
struct SharkTask {
    SharkTaskType type = SharkTaskType::RoamAround;
    float weight = 0.f;       // 0: no influence this frame
    float speedWeight = 1.f;  // how strongly `speed` counts in the speed average
    float speed = 0.f;
    Vec3 dir{0.f};
    float timeLeft = 0.f;         // roaming and running away
    float angle = 0.f;            // roaming turn, degrees
    Ref<Buildable> b;             // the raft element under attack
    float speedChangeMult = 0.f;  // factor on the speed easing; 0 leaves it alone
    Vec3 runAwayDir{0.f};

    // weight += a * dt, never below 0.
    void decay(float a, float dt) {
        weight += a * dt;
        if (weight < 0.f) weight = 0.f;
    }
};
