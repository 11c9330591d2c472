#include "session/GameSession.h"

#include <filesystem>

#include "content/GameScene.h"
#include "engine/Tr.h"
#include "network/NetworkManager.h"
#include "network/NetworkSettings.h"
#include "screens/OptionsWindow.h"

namespace {
// share/locale beside the assets' share/driftwood, in the build tree as in the install.
std::string localeDirBeside(const std::string& assetsDir) {
    return (std::filesystem::path(assetsDir) / ".." / "locale").lexically_normal().string();
}
}  // namespace

GameSession::GameSession(const LaunchOptions& opt) : GameSession(opt, {}) {}

GameSession::GameSession(const LaunchOptions& opt, const std::function<void(Engine&)>& beforeScene)
    : options_(opt) {
    // Before the engine's threads: the language is chosen through the environment.
    i18n::setup(localeDirBeside(opt.assetsDir));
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
    // The scene's texts are made in the language shown.
    OptionsWindow::ApplyLanguage();
    buildGameScene(*engine_, opt);
}

GameSession::~GameSession() {
    // Destroys the engine by hand so that it goes before the statics are reset; left to the
    // member's own destruction, it would go after them.
    engine_.reset();
    Engine::resetStatics();
}

void GameSession::frame(float dt) {
    engine_->step(dt);
}
