/*
 * Defines the movement vector shared by the arrow buttons, registers its reset to zero and
 * publishes the controller as singleton.
 */
#include "player/ArrayController.h"

#include "engine/Engine.h"

Vec2 ArrayController::moveVec{0};

namespace {
const StaticReset kRegistered([] { ArrayController::moveVec = Vec2(0); });
}

ArrayController::~ArrayController() = default;

void ArrayController::Awake() {
    (void)kRegistered;
    Singleton = this;
}
