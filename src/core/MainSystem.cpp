#include "core/MainSystem.h"

#include "engine/Engine.h"

MainSystem* MainSystem::Singleton = nullptr;

namespace {
const bool kRegistered = [] {
    Engine::registerStaticReset([] { MainSystem::Singleton = nullptr; });
    return true;
}();
}  // namespace

MainSystem::~MainSystem() {
    if (Singleton == this) Singleton = nullptr;
}

void MainSystem::Init() {
    (void)kRegistered;
    Singleton = this;
    IsLoaded = true;
}
