/*
 * Counts as present and loaded as soon as Init runs.
 */
#include "core/MainSystem.h"

#include "engine/Engine.h"

MainSystem::~MainSystem() = default;

void MainSystem::Init() {
    Singleton = this;
    IsLoaded = true;
}
