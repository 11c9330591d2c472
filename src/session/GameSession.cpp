#include "session/GameSession.h"

#include "content/GameScene.h"
#include "network/NetworkManager.h"
#include "network/NetworkSettings.h"

GameSession::GameSession(const LaunchOptions& opt) : GameSession(opt, {}) {}

GameSession::GameSession(const LaunchOptions& opt, const std::function<void(Engine&)>& beforeScene)
    : options_(opt) {
    Engine::resetStatics();
    Engine::Options eo;
    eo.dataDir = opt.dataDir;
    eo.configDir = opt.configDir;
    eo.cacheDir = opt.cacheDir;
    eo.stateDir = opt.stateDir;
    eo.assetsDir = opt.assetsDir;
    eo.seed = opt.seed.value_or(0x5eed);
    eo.headless = opt.headless;
    eo.verbose = opt.verbose;
    eo.logLevel = opt.logLevel;
    engine_ = std::make_unique<Engine>(eo);
    for (const std::string& line : opt.startupNotes)
        engine_->log.note(line);
    engine_->render.screenWidth = opt.width;
    engine_->render.screenHeight = opt.height;
    if (beforeScene) beforeScene(*engine_);
    // The lobby and whether shared games are on are settled before the manager starts.
    NetworkSettings::MASTER_IP = opt.masterIp.empty() ? "127.0.0.1" : opt.masterIp;
    NetworkSettings::MASTER_PORT = opt.masterPort;
    NetworkManager::enabled = opt.multiplayer;
    buildGameScene(*engine_, opt);
}

GameSession::~GameSession() {
    engine_.reset();
    Engine::resetStatics();
}

void GameSession::frame(float dt) {
    engine_->step(dt);
}
