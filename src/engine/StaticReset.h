#pragma once
#include <functional>
#include <utility>

#include "engine/Engine.h"

// Static state of the game that must start afresh with every session (and every test) says so
// once, at namespace scope: `const StaticReset kReset([] { ... });`.
struct StaticReset {
    explicit StaticReset(std::function<void()> fn) { Engine::registerStaticReset(std::move(fn)); }
};
