/*
 * Runs the fishing float as a state machine. Each cast starts in ResetFloater, after which Update
 * carries the float through flight, landing, the wait and the bite, one state at a time.
 * HookAndRod supplies the launch velocity and calls onTakeOut when the player reels in, then reads
 * hasFish to decide on the catch.
 */
#include "player/FishingRodFloater.h"

#include "core/ports/Notices.h"
#include "engine/Engine.h"
#include "engine/Tr.h"
#include "environment/Splash.h"
#include "sound/SoundSystem.h"

std::string_view floaterStateName(FishingRoadFloaterState s) {
    switch (s) {
        case FishingRoadFloaterState::Thrown:
            return "Thrown";
        case FishingRoadFloaterState::Waiting:
            return "Waiting";
        case FishingRoadFloaterState::CaughtByFish:
            return "CaughtByFish";
        case FishingRoadFloaterState::CaughtByFishAndStopped:
            return "CaughtByFishAndStopped";
        case FishingRoadFloaterState::TakenOut_NoFish:
            return "TakenOut_NoFish";
        case FishingRoadFloaterState::TakenOut_Fish:
            return "TakenOut_Fish";
        case FishingRoadFloaterState::HitObstacle:
            return "HitObstacle";
    }
    return "";
}

// Velocity keeps its old value here, so the caller has to set it for each cast.
void FishingRodFloater::ResetFloater() {
    state = FishingRoadFloaterState::Thrown;
    timeLeftUntilFish = engine().random.range(biteDelayMin, biteDelayMax);
}

void FishingRodFloater::onTakeOut() {
    // Read before state is overwritten below. A bite does not expire: a float that has finished
    // sinking still yields the fish.
    const bool bitten = state == FishingRoadFloaterState::CaughtByFish ||
                        state == FishingRoadFloaterState::CaughtByFishAndStopped;
    state = bitten ? FishingRoadFloaterState::TakenOut_Fish : FishingRoadFloaterState::TakenOut_NoFish;
    if (SoundSystem::Singleton) SoundSystem::Singleton->OnRopeSound();
}

void FishingRodFloater::Update() {
    const float dt = gameTime().deltaTime;
    Transform& t = *transform();
    switch (state) {
        case FishingRoadFloaterState::Thrown: {
            velocity.y -= fallAcceleration * dt;
            const Vec3 pos = t.position();
            Vec3 next = pos + velocity * dt;
            const float step = glm::length(velocity) * dt;
            RaycastHit hit;
            // The ray covers just this frame's step, so a fast float cannot skip through a thin
            // obstacle; the step check also keeps a zero velocity out of the division.
            if (step > 0.f &&
                engine().physics.raycast(pos, velocity / glm::length(velocity), hit, step, obstacleMask)) {
                ports::notices().showNotification(tr("你只能在水里钓鱼。"));
                state = FishingRoadFloaterState::HitObstacle;
                // Leaves before setPosition, so the float stays where it was before the hit.
                break;
            }
            if (next.y < 0.f) {
                next.y = 0.f;
                state = FishingRoadFloaterState::Waiting;
                Splash::At(next, 0.15f);
            }
            t.setPosition(next);
            break;
        }
        case FishingRoadFloaterState::Waiting:
            // Counts only once afloat, so flight time does not shorten the wait.
            timeLeftUntilFish -= dt;
            if (timeLeftUntilFish < 0.f) {
                state = FishingRoadFloaterState::CaughtByFish;
                timeGoDown = biteSinkTime;
            }
            break;
        case FishingRoadFloaterState::CaughtByFish:
            // With the defaults, 1 unit per second for 0.5 seconds sinks it about half a unit.
            t.setPosition(t.position() - Vec3(0, sinkSpeed * dt, 0));
            timeGoDown -= dt;
            if (timeGoDown < 0.f) state = FishingRoadFloaterState::CaughtByFishAndStopped;
            break;
        default:
            break;
    }
}
