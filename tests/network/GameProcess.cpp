/*
 * Runs a built game as a child process and talks to it only through files in a temporary folder.
 * The constructor makes the folder, writes the script and forks. In a driven game send() then
 * publishes numbered step files, which the script includes one after another, and result() polls
 * for the JSON dump that each step ends with. The exit status is collected once, in wait(), and
 * kept in status_; running() and stop() go through it, so they agree on whether the process has
 * ended.
 */
#include "GameProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/EngineFixture.h"
#include "support/GlTestContext.h"

namespace nettest {

GameProcess::GameProcess(std::string name, const std::string& script, const GameOptions& o)
    : name_(std::move(name)) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dw-game-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    dir_ = pattern;
    std::filesystem::create_directories(dataDir());
    {
        // The driven script only waits for step1.txt and includes it; each step that send() writes
        // then brings the wait for its successor.
        const std::string first = file("step1.txt");
        std::ofstream(file("script.txt"))
            << (script.empty() ? "realtime on\nwait-file " + first + " 600\ninclude " + first + "\n"
                               : script);
    }
    // DW_GAME_BIN in the environment runs another build of the game (a Release one, for figures).
    const char* bin = std::getenv("DW_GAME_BIN");
    // An unset or empty variable falls back to the macro of the same name, fixed at build time.
    std::vector<std::string> args = {bin && *bin ? bin : DW_GAME_BIN,
                                     "--data-dir",
                                     dataDir(),
                                     "--seed",
                                     std::to_string(o.seed),
                                     "--script",
                                     file("script.txt"),
                                     "--multiplayer",
                                     "--master-ip",
                                     o.masterIp};
    if (o.masterPort > 0) {
        args.push_back("--master-port");
        args.push_back(std::to_string(o.masterPort));
    }
    if (o.headless) args.push_back("--headless");
    args.insert(args.end(), o.extraArgs.begin(), o.extraArgs.end());
    const std::string out = file("stdout.txt"), err = file("stderr.txt");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
        // Done after the fork, so only the child's environment changes and the test process keeps
        // its own.
        if (!o.headless) setWindowedGameEnvironment(o.display);
        execWithOutputs(args, out, err);
    }
}

GameProcess::~GameProcess() {
    // The game has to be stopped first, or it could still write into the folder being removed. The
    // error_code overload keeps a failed removal from throwing out of the destructor.
    stop();
    if (!std::getenv("DW_KEEP_TEST_DIRS")) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

void GameProcess::release(const std::string& leaf) const {
    // Written under another name and moved, so that the game never sees half a file.
    std::ofstream(file(leaf + ".part")) << "go\n";
    // The temporary stream above is closed at the end of its statement, so the text is on file
    // before the rename shows it.
    std::filesystem::rename(file(leaf + ".part"), file(leaf));
}

std::optional<Json> GameProcess::waitForDump(const std::string& leaf,
                                             std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The dump command writes the file in one go; a file still being written does not parse.
        if (std::filesystem::exists(file(leaf)))
            if (auto j = Json::parse(readWholeFile(file(leaf)))) return j;
        // Checked after the look at the file, so a zero timeout still looks once; result() relies
        // on that.
        if (std::chrono::steady_clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Returns without waiting for the game. The first call writes step1.txt: the commands, a dump to
// step1.json, then a wait for step2.txt and its include.
int GameProcess::send(const std::string& commands, bool last) {
    if (ended_) throw std::logic_error("game " + name_ + ": a step after the last one");
    const int n = ++steps_;
    std::string text = commands;
    // Without the newline the dump command would be glued to the caller's last command.
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += "dump " + file("step" + std::to_string(n) + ".json") + "\n";
    if (last) {
        ended_ = true;
    } else {
        const std::string next = file("step" + std::to_string(n + 1) + ".txt");
        text += "wait-file " + next + " 600\ninclude " + next + "\n";
    }
    const std::string path = file("step" + std::to_string(n) + ".txt");
    std::ofstream(path + ".part") << text;
    std::filesystem::rename(path + ".part", path);
    return n;
}

// Looks once more after finding the game stopped, because the dump may have been written between
// the first look and the exit.
std::optional<Json> GameProcess::result(int n, std::chrono::milliseconds timeout) {
    const std::string leaf = "step" + std::to_string(n) + ".json";
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (auto j = waitForDump(leaf, std::chrono::milliseconds(0))) return j;
        // A script that failed (or a game that crashed) will write no more.
        if (!running()) return waitForDump(leaf, std::chrono::milliseconds(0));
        if (std::chrono::steady_clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::optional<Json> GameProcess::step(const std::string& commands, std::chrono::milliseconds timeout) {
    return result(send(commands), timeout);
}

std::optional<int> GameProcess::wait(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    // A child can be reaped only once, so later calls answer from status_ without asking waitpid
    // again.
    while (!status_) {
        if (pid_ <= 0) return std::nullopt;
        int st = 0;
        const pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status_;
}

bool GameProcess::running() {
    return !wait(std::chrono::milliseconds(0));
}

int GameProcess::stop() {
    if (pid_ <= 0) return -1;
    // Once reaped, the process id may belong to another process, so no signal is sent when a
    // status is known.
    if (!status_) {
        kill(pid_, SIGTERM);
        if (!wait(std::chrono::seconds(5))) {
            kill(pid_, SIGKILL);
            wait(std::chrono::seconds(30));
        }
    }
    return status_.value_or(-1);
}

std::string GameProcess::output() const {
    return readWholeFile(file("stdout.txt"));
}

std::string GameProcess::errors() const {
    return readWholeFile(file("stderr.txt"));
}

std::string GameProcess::describe() const {
    std::string s = "game " + name_ + " (" + dir_ + ")";
    // Nothing is polled here: the status shows only if an earlier wait(), running() or stop()
    // recorded it.
    if (status_) s += ", exit status " + std::to_string(*status_);
    s += "\n--- stderr:\n" + lastPartOf(errors(), 3000);
    s += "\n--- log:\n" + lastPartOf(readWholeFile(dataDir() + "/driftwood.log"), 6000);
    return s;
}

}  // namespace nettest
