#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/Json.h"
#include "engine/LaunchOptions.h"
#include "session/GameSession.h"
#include "support/EngineFixture.h"

// The game's texts in the tests are the design's Chinese originals, whatever the machine's locale
// says: a game the fixtures start sets the preference `language` to "zh" before its scene is
// built, unless a language was chosen already. A test that reads English picks it (`pref
// language en`, OptionsWindow::ChangeLanguage).
void chineseUnlessChosen(Engine& e);

// The whole game scene in a fresh data directory, every static singleton reset; drive it with
// frames or headless script text.
class GameFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts (or restarts, keeping the data directory) the game.
    void startGame(uint64_t seed = 1234);
    // The same with shared games on, speaking to a lobby on this port, as
    // `driftwood --multiplayer --master-port P` starts it.
    void startSharedGame(int lobbyPort, bool multiplayer = true);
    void stopGame();
    Engine& eng() { return session_->engine(); }
    GameSession& session() { return *session_; }
    void frames(int n, float dt = 1.f / 60.f);
    // Runs script text; fails the test unless it exits 0. Returns standard output.
    std::string run(const std::string& script);
    // Runs script text and returns the exit status; error text in `err`.
    int runStatus(const std::string& script, std::string& out, std::string& err);
    // The state dump as JSON.
    Json dump();
    // How often the recent log holds exactly this line.
    int countLog(const std::string& line);
    bool logged(const std::string& line) { return countLog(line) > 0; }

    std::unique_ptr<TempDir> data_;
    std::unique_ptr<GameSession> session_;
};
