#pragma once
#include "engine/Math.h"

// The player's buttons and pointer as the screens saw them this frame. The screens own the
// object gameplay reads; without screens an idle one stands in.
struct InputState {
    bool useDownThisFrame = false;  // the use button went down during this frame
    bool useHeld = false;
    float useHeldSeconds = 0.f;
    bool rotateHeld = false;
    float rotateHeldSeconds = 0.f;
    bool tapDownThisFrame = false;  // a press began on the tap detector this frame
    bool tapHeld = false;           // that press is still down
    Vec2 dragDelta{0.f};            // the look code consumes and clears it
    float sensitivity = 1.f;

    // The drag since the last call; clears it.
    Vec2 takeDragDelta() {
        const Vec2 d = dragDelta;
        dragDelta = Vec2(0.f);
        return d;
    }
};

namespace ports {
InputState& input();
void installInput(InputState* s);
void uninstallInput(InputState* s);
}  // namespace ports
