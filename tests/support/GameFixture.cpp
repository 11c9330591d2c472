#include "support/GameFixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "shell/Dump.h"
#include "shell/Script.h"

void EngineFixture::SetUp() {
    Engine::resetStatics();
    engine_ = std::make_unique<Engine>(Engine::Options{});
}

void EngineFixture::TearDown() {
    engine_.reset();
    Engine::resetStatics();
}

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "driftwood-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

void GameFixture::SetUp() {
    data_ = std::make_unique<TempDir>();
    startGame();
}

void GameFixture::TearDown() {
    stopGame();
}

void GameFixture::startGame(uint64_t seed) {
    stopGame();
    LaunchOptions o;
    o.headless = true;
    o.dataDir = data_->path;
    o.assetsDir = DW_ASSETS_DIR;
    o.seed = seed;
    session_ = std::make_unique<GameSession>(o);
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
    EXPECT_EQ(rc, 0) << err;
    return out;
}

Json GameFixture::dump() {
    return DumpRegistry::instance().build(*session_);
}

std::string builtProgram(const std::string& name) {
    return std::string(DW_BINARY_DIR) + "/src/app/" + name;
}

int runCommand(const std::string& cmd, std::string* out) {
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::array<char, 4096> buf{};
    std::string o;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        o.append(buf.data(), n);
    const int st = pclose(p);
    if (out) *out = o;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}
