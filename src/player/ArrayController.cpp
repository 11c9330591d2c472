#include "player/ArrayController.h"

#include "engine/Engine.h"

ArrayController* ArrayController::Singleton = nullptr;
Vec2 ArrayController::moveVec{0};

namespace {
const bool kRegistered = (Engine::registerStaticReset([] {
                              ArrayController::Singleton = nullptr;
                              ArrayController::moveVec = Vec2(0);
                          }),
                          true);
}

ArrayController::~ArrayController() {
    if (Singleton == this) Singleton = nullptr;
}

void ArrayController::Awake() {
    (void)kRegistered;
    Singleton = this;
}
