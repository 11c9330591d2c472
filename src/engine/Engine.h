#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/Physics.h"
#include "engine/Prefs.h"
#include "engine/Random.h"
#include "engine/Render.h"
#include "engine/Scene.h"
#include "engine/Services.h"
#include "engine/Time.h"
#include "engine/Timers.h"

// The platform the game runs on: one per process (tests make a fresh one per test). Members are
// declared so that the scene goes before what its components talk to.
class Engine {
public:
    struct Options {
        std::string dataDir;  // empty: no files (tests that need none)
        // Empty: the data directory.
        std::string configDir;
        std::string cacheDir;
        std::string stateDir;
        std::string assetsDir;
        uint64_t seed = 0x5eed;
        bool headless = true;
        bool verbose = false;
        LogLevel logLevel = LogLevel::Info;
    };

    explicit Engine(const Options& opt);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* current() { return current_; }

    // One frame of dt seconds (before the time scale).
    void step(float dt);

    Options options;
    Log log;
    Paths paths;
    Prefs prefs;
    Random random;
    Time time;
    Timers timers;
    RenderSettings render;
    AudioWorld audio;
    Physics physics;
    std::unique_ptr<ISkyClock> sky;
    std::unique_ptr<IHostBridge> host;
    std::unique_ptr<IGameServices> gameServices;
    std::unique_ptr<IWebDownloader> web;
    Ref<Camera> mainCamera;
    Scene templates{true};
    Scene scene;
    // The interface pass: runs once a frame after every LateUpdate (flags meaning "this frame"
    // are cleared here).
    std::vector<std::function<void()>> guiPass;

    // Static state of the game that must be reset between tests registers itself here.
    static void registerStaticReset(std::function<void()> fn);
    static void resetStatics();

private:
    static Engine* current_;
};

// Short hands for game code.
inline Engine& engine() {
    return *Engine::current();
}
inline Scene& scene() {
    return Engine::current()->scene;
}
inline const Time& gameTime() {
    return Engine::current()->time;
}
inline Log& debugLog() {
    return Engine::current()->log;
}
GameObject* Instantiate(const GameObject& tmpl, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject& tmpl, const Vec3& pos, const Quat& rot,
                        Transform* parent = nullptr);
void Destroy(GameObject* obj);
void Destroy(Component* c);
