/*
 * Gives the tests an engine of their own, temporary folders, and helpers to run programs and read
 * what they wrote. A test either runs a whole shell command and collects its output, or forks and
 * calls one of the exec helpers in the child, which do not return.
 */
#include "support/EngineFixture.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

void EngineFixture::SetUp() {
    Engine::resetStatics();
    engine_ = std::make_unique<Engine>(Engine::Options{});
}

void EngineFixture::TearDown() {
    // The engine is destroyed while the statics are still in place; they are reset after that, for
    // the next test.
    engine_.reset();
    Engine::resetStatics();
}

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "driftwood-test-XXXXXX").string();
    // mkdtemp overwrites the six X characters in the string's own buffer, so the path is known
    // after the call.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path = tmpl;
}

TempDir::~TempDir() {
    // With an error code the removal doesn't throw on a filesystem error, which a destructor must
    // not let out.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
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
    // Reads to the end before pclose waits, so a child with much output can't block on a full
    // pipe.
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        o.append(buf.data(), n);
    const int st = pclose(p);
    if (out) *out = o;
    // -1 stands for a pipe that could not be opened or a shell ended by a signal.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::string readWholeFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string lastPartOf(const std::string& text, size_t n) {
    return text.size() <= n ? text : "…" + text.substr(text.size() - n);
}

void execArgs(std::vector<std::string> args) {
    // The pointers lead into the strings of args, which stay alive until the program is replaced.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached when execv fails; _exit skips the exit handlers and stream buffers copied from the
    // parent.
    _exit(127);
}

void execWithOutputs(std::vector<std::string> args, const std::string& out, const std::string& err) {
    const int fo = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int fe = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fo, 1);
    dup2(fe, 2);
    execArgs(std::move(args));
}

void setWindowedGameEnvironment(const std::string& display) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    // At the exit of a windowed run the leak checker can meet Mesa's worker threads.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
}
