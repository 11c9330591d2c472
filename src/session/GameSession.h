#pragma once
#include <functional>
#include <memory>

#include "engine/Engine.h"
#include "engine/LaunchOptions.h"

// One running game: the engine, and the scene built from content. The headless runner, the window
// and the tests all drive it the same way, one frame at a time.
class GameSession {
public:
    explicit GameSession(const LaunchOptions& opt);
    // `beforeScene` runs once the engine exists and before the scene is built (the window puts its
    // renderer in place there, so that start-up code can already take pictures).
    GameSession(const LaunchOptions& opt, const std::function<void(Engine&)>& beforeScene);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    Engine& engine() { return *engine_; }
    const LaunchOptions& options() const { return options_; }
    void frame(float dt);

private:
    LaunchOptions options_;
    std::unique_ptr<Engine> engine_;
};
