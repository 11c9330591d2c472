#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"

// A bare engine (no data directory, no scene content) for engine-level tests.
class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    Engine& eng() { return *engine_; }
    void frames(int n, float dt = 1.f / 60.f) {
        for (int i = 0; i < n; ++i)
            engine_->step(dt);
    }
    std::unique_ptr<Engine> engine_;
};

// A fresh temporary folder, removed afterwards.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;
    std::string file(const std::string& name) const { return path + "/" + name; }
};

// How often an engine's recent log holds exactly this line.
inline int countLogLines(const Engine& e, const std::string& line) {
    int n = 0;
    for (const std::string& l : e.log.recent())
        n += l == line;
    return n;
}

// Path of a built program (driftwood, driftwood-mapkit, driftwood-lobby).
std::string builtProgram(const std::string& name);

// In a child about to start the game in a window on `display` (":N"): the software renderer, and
// the leak checker off.
void setWindowedGameEnvironment(const std::string& display);
// Runs a command line; returns the exit status and fills `out` with standard output.
int runCommand(const std::string& cmd, std::string* out = nullptr);
// In a forked child: the program of args[0] with those arguments (exit status 127 when it cannot
// start); execWithOutputs first sends standard output and error to the files `out` and `err`.
[[noreturn]] void execArgs(std::vector<std::string> args);
[[noreturn]] void execWithOutputs(std::vector<std::string> args, const std::string& out,
                                  const std::string& err);
// A whole file's bytes ("" when it cannot be read).
std::string readWholeFile(const std::string& path);
// The last n bytes of a text (for failure messages), marked as cut when they are not all of it.
std::string lastPartOf(const std::string& text, size_t n);
