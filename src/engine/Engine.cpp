/*
 * Sets up the platform from its Options, runs it frame by frame and tears it down. The static
 * current_ is the shared state: the constructor and step() point it at this engine, and the free
 * functions below reach the scene through it, so an engine must exist before they are called. A
 * frame runs starts, physics, polled services, updates, timers, late updates, the interface pass
 * and audio, then flushes the destroys.
 */
#include "engine/Engine.h"

#include <mutex>

Engine* Engine::current_ = nullptr;

// Built on first use, so a registration from another file's static initialiser works whatever the
// initialisation order.
static std::vector<std::function<void()>>& resets() {
    static std::vector<std::function<void()>> r;
    return r;
}

void Engine::registerStaticReset(std::function<void()> fn) {
    resets().push_back(std::move(fn));
}

void Engine::resetStatics() {
    for (auto& f : resets())
        f();
}

Engine::Engine(const Options& opt) : options(opt), random(opt.seed) {
    current_ = this;
    scene.setRenderSettings(&render);
    log.setVerbose(opt.verbose);
    log.setLevel(opt.logLevel);
    paths.dataDir = opt.dataDir;
    paths.configDir = opt.configDir.empty() ? opt.dataDir : opt.configDir;
    paths.cacheDir = opt.cacheDir.empty() ? opt.dataDir : opt.cacheDir;
    paths.stateDir = opt.stateDir.empty() ? opt.dataDir : opt.stateDir;
    paths.assetsDir = opt.assetsDir;
    // With no data directory nothing is created or opened, even if another folder was given. The
    // folders must exist before the log opens, and note() drops its lines until it has.
    if (!opt.dataDir.empty()) {
        for (const std::string* d : {&paths.dataDir, &paths.configDir, &paths.cacheDir, &paths.stateDir})
            files::ensureDir(*d);
        log.openFile(paths.state("driftwood.log"));
        log.note("data folder " + paths.dataDir);
        if (paths.configDir != paths.dataDir) log.note("preferences in " + paths.configDir);
        if (paths.cacheDir != paths.dataDir) log.note("picture cache in " + paths.cacheDir);
        if (paths.stateDir != paths.dataDir) log.note("log in " + paths.stateDir);
        prefs.open(paths.config("prefs.db"), &log);
    }
}

Engine::~Engine() {
    // current_ still points here during the clearing, so code that runs then can use engine() and
    // scene().
    scene.clear();
    templates.clear();
    timers.clear();
    // A newer engine may have taken over the pointer; then it stays.
    if (current_ == this) current_ = nullptr;
}

void Engine::step(float dt) {
    current_ = this;
    time.advance(dt);
    if (sky) sky->tick(time.deltaTime);
    scene.runStarts();
    physics.step(scene, time.deltaTime);
    if (host) host->poll();
    if (web) web->poll();
    scene.runUpdates();
    timers.tick(time.deltaTime, time.unscaledDeltaTime);
    scene.runLateUpdates();
    for (size_t i = 0; i < guiPass.size(); ++i)
        guiPass[i]();
    audio.advance(time.unscaledDeltaTime);
    scene.flushDestroys();
    ++time.frameCount;
}

GameObject* Instantiate(const GameObject& tmpl, Transform* parent) {
    return scene().instantiate(tmpl, parent);
}
GameObject* Instantiate(const GameObject& tmpl, const Vec3& pos, const Quat& rot, Transform* parent) {
    return scene().instantiate(tmpl, pos, rot, parent);
}
void Destroy(GameObject* obj) {
    scene().destroy(obj);
}
void Destroy(Component* c) {
    scene().destroy(c);
}
