#pragma once
#include <cstdint>
#include <string_view>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"

class GameObject;

enum class FishingRoadFloaterState : int32_t {
    Thrown = 0,
    Waiting = 1,
    CaughtByFish = 2,
    CaughtByFishAndStopped = 3,
    TakenOut_NoFish = 4,
    TakenOut_Fish = 5,
    HitObstacle = 6,
};
std::string_view floaterStateName(FishingRoadFloaterState s);

// The fishing float: flies from the rod tip, lands on the sea, and a fish bites two to three
// seconds later.
class FishingRodFloater : public ComponentT<FishingRodFloater> {
public:
    FishingRoadFloaterState state = FishingRoadFloaterState::Thrown;
    float timeLeftUntilFish = 0.f;
    float timeGoDown = 0.f;
    Vec3 velocity{0};
    Ref<GameObject> fish;

    // Tuning (scene data).
    float fallAcceleration = 0.9f;  // units per second squared
    float sinkSpeed = 1.f;          // after the bite
    float biteDelayMin = 2.f, biteDelayMax = 3.f;
    float biteSinkTime = 0.5f;
    int obstacleMask = (1 << 9) | (1 << 10) | (1 << 11);

    void ResetFloater();
    bool hasFish() const { return state == FishingRoadFloaterState::TakenOut_Fish; }
    bool isInWater() const { return state != FishingRoadFloaterState::Thrown; }
    void onTakeOut();
    void Update() override;
};
