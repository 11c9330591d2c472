/*
 * Turns a screen point on the joystick's background into a shared move direction no longer than 1
 * and a knob offset; a reset puts both back to zero.
 */
#include "player/RaftJoystick.h"

#include <cmath>

#include "engine/Engine.h"

Vec3 RaftJoystick::inputDir{0};

namespace {
// The direction is static and outlives the component, so a StaticReset clears it too.
const StaticReset kRegistered([] { RaftJoystick::inputDir = Vec3(0); });
}

RaftJoystick::~RaftJoystick() = default;

void RaftJoystick::Awake() {
    (void)kRegistered;
    Singleton = this;
}

void RaftJoystick::Start() {
    inputDir = Vec3(0);
}

bool RaftJoystick::screenPointToLocal(const Vec2& screenPos, Vec2& local) const {
    if (!std::isfinite(screenPos.x) || !std::isfinite(screenPos.y)) return false;
    local = screenPos - bgPivotScreen;
    return true;
}

void RaftJoystick::OnDrag(const Vec2& screenPos) {
    Vec2 p;
    if (!screenPointToLocal(screenPos, p)) return;
    const float w = bgSize.x, h = bgSize.y;
    if (w <= 0.f || h <= 0.f) return;
    // The full size counts as 1: on a width of 220, a point 110 pixels from the pivot gives 0.5
    // and a knob offset of 55.
    inputDir = Vec3(p.x / w, 0.f, p.y / h);
    if (glm::length(inputDir) > 1.f) inputDir = glm::normalize(inputDir);
    knobAnchoredPosition = Vec2(inputDir.x * w * 0.5f, inputDir.z * h * 0.5f);
}

void RaftJoystick::ResetJoystick() {
    inputDir = Vec3(0);
    knobAnchoredPosition = Vec2(0);
}
