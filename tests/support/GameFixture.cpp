/*
 * Runs the complete game without a window, one session at a time, in a data directory that lasts
 * for the whole test. Restarting replaces the session but keeps the directory, so a test can check
 * what the game saved. Scripts, frames and dumps all act on the current session.
 */
#include "support/GameFixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "screens/OptionsWindow.h"
#include "session/Dump.h"
#include "session/Script.h"

void GameFixture::SetUp() {
    data_ = std::make_unique<TempDir>();
    startGame();
}

void GameFixture::TearDown() {
    stopGame();
}

void chineseUnlessChosen(Engine& e) {
    // A language already in the preferences wins, so a choice made by a test survives a restart.
    if (!e.prefs.hasKey(OptionsWindow::kLanguageKey)) e.prefs.setString(OptionsWindow::kLanguageKey, "zh");
}

namespace {

LaunchOptions headlessIn(const std::string& dataDir, uint64_t seed) {
    LaunchOptions o;
    o.headless = true;
    o.dataDir = dataDir;
    o.assetsDir = DW_ASSETS_DIR;
    o.seed = seed;
    return o;
}

}  // namespace

void GameFixture::startGame(uint64_t seed) {
    // The old session must be gone before the new one is built; assigning alone would destroy it
    // afterwards, with both sharing the static singletons meanwhile.
    stopGame();
    session_ = std::make_unique<GameSession>(headlessIn(data_->path, seed), chineseUnlessChosen);
}

void GameFixture::startSharedGame(int lobbyPort, bool multiplayer) {
    stopGame();
    // The same seed as the default of startGame.
    LaunchOptions o = headlessIn(data_->path, 1234);
    o.multiplayer = multiplayer;
    o.masterPort = lobbyPort;
    session_ = std::make_unique<GameSession>(o, chineseUnlessChosen);
}

int GameFixture::countLog(const std::string& line) {
    return countLogLines(eng(), line);
}

void GameFixture::stopGame() {
    session_.reset();
}

void GameFixture::frames(int n, float dt) {
    for (int i = 0; i < n; ++i)
        session_->frame(dt);
}

int GameFixture::runStatus(const std::string& script, std::string& out, std::string& err) {
    return runScriptHeadless(*session_, script, "test-script", out, err);
}

std::string GameFixture::run(const std::string& script) {
    std::string out, err;
    const int rc = runStatus(script, out, err);
    // A failure is recorded with the error text, but the test goes on with the output so far.
    EXPECT_EQ(rc, 0) << err;
    return out;
}

Json GameFixture::dump() {
    return DumpRegistry::instance().build(*session_);
}
