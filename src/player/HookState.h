#pragma once
#include <cstdint>
#include <string_view>

// Phase of what the hand is doing with the item in it; anything but InHand means the hand is busy.
// The hook, the rod and the swinging tools share the one field (see PlayerSystem).
enum class HookState : int32_t {
    InHand = 0,
    FlyingToTarget = 1,
    AtTarget = 2,
    ReturningToHand = 3,
    WaitForReleaseBeforeReturningToHand = 4,
    FishingRod_FlyingToTarget = 5,
};

inline std::string_view hookStateName(HookState s) {
    switch (s) {
        case HookState::InHand:
            return "InHand";
        case HookState::FlyingToTarget:
            return "FlyingToTarget";
        case HookState::AtTarget:
            return "AtTarget";
        case HookState::ReturningToHand:
            return "ReturningToHand";
        case HookState::WaitForReleaseBeforeReturningToHand:
            return "WaitForReleaseBeforeReturningToHand";
        case HookState::FishingRod_FlyingToTarget:
            return "FishingRod_FlyingToTarget";
    }
    return "";
}
