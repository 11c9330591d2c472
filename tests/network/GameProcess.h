#pragma once
// One built driftwood game as a process of its own, in a fresh data folder, driven by a script:
// what a player on another machine would be. Standard output and error go to files in its
// folder; the destructor stops it by its process id (SIGTERM, then SIGKILL) and removes the folder.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "engine/Json.h"

namespace nettest {

struct GameOptions {
    std::string masterIp = "127.0.0.1";
    int masterPort = 0;
    bool headless = true;
    // For a windowed run: the X display (":N") to open the window on.
    std::string display;
    uint64_t seed = 1;
    std::vector<std::string> extraArgs;
};

class GameProcess {
public:
    // `name` labels the game in messages. The script is kept in the game's folder; paths in it
    // should come from file(). An empty script makes a driven game: it paces its frames to the
    // clock and runs, step by step, the commands that send() hands it.
    GameProcess(std::string name, const std::string& script, const GameOptions& options);
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    const std::string& name() const { return name_; }
    // A path in the game's folder (beside its data folder): for dumps, flags, screenshots.
    std::string file(const std::string& leaf) const { return dir_ + "/" + leaf; }
    std::string dataDir() const { return dir_ + "/data"; }
    int pid() const { return pid_; }

    // Creates file(leaf), releasing a `wait-file` of the script.
    void release(const std::string& leaf) const;
    // The dump the script wrote to file(leaf), waiting up to `timeout` for it to appear whole.
    std::optional<Json> waitForDump(const std::string& leaf,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;
    // Driven games: hands the game its next commands (run after those before); the step's number.
    // Each step ends with a dump of the whole state. `last` lets the script end after it (the
    // game then quits as at the end of any script: it saves and says goodbye).
    int send(const std::string& commands, bool last = false);
    // The dump at the end of step `n`; nothing when the game stopped first or `timeout` passed.
    std::optional<Json> result(int n, std::chrono::milliseconds timeout = std::chrono::seconds(90));
    // send() and result() in one.
    std::optional<Json> step(const std::string& commands,
                             std::chrono::milliseconds timeout = std::chrono::seconds(90));

    // Waits for the script to end; its exit status, or nothing if it still runs after `timeout`
    // (-1 when a signal ended it).
    std::optional<int> wait(std::chrono::milliseconds timeout);
    bool running();
    // SIGTERM, then SIGKILL after a grace period; the exit status as for wait().
    int stop();
    std::string output() const;  // standard output so far
    std::string errors() const;  // standard error so far
    // What a failed check should show: the game's name, status, the end of its stderr and log.
    std::string describe() const;

private:
    std::string name_;
    std::string dir_;
    int pid_ = -1;
    std::optional<int> status_;
    int steps_ = 0;
    bool ended_ = false;
};

}  // namespace nettest
