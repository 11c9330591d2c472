// The game window as the desktop sees it: its class ties it to the launcher, and a failure at
// start shows a message box to a player who started it from a launcher, never to a script.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/Paths.h"
#include "support/EngineFixture.h"
#include "support/GlTestContext.h"

namespace {

namespace fs = std::filesystem;

// A command (environment settings first, as `env` takes them) run as a process of its own whose
// id is the program's.
class Spawned {
public:
    explicit Spawned(const std::string& cmd) {
        pid_ = fork();
        if (pid_ == 0) {
            execl("/bin/sh", "sh", "-c", ("exec env " + cmd).c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Spawned() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool running() {
        if (pid_ <= 0) return false;
        int st = 0;
        if (waitpid(pid_, &st, WNOHANG) == 0) return true;
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        pid_ = -1;
        return false;
    }
    // Waits for the exit; its status, or -2 after `seconds`.
    int wait(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (running())
            if (std::chrono::steady_clock::now() > end)
                return -2;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return status_;
    }
    int pid() const { return pid_; }

private:
    int pid_ = -1;
    int status_ = -1;
};

bool have(const char* tool) {
    return runCommand(std::string("command -v ") + tool + " >/dev/null 2>&1") == 0;
}

// The id of the first top-level window whose name holds `name` ("" while there is none).
std::string findWindow(const XvfbDisplay& x, const std::string& name, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
        std::string tree;
        runCommand("xwininfo -display " + x.name + " -root -tree 2>/dev/null", &tree);
        std::istringstream in(tree);
        for (std::string line; std::getline(in, line);)
            if (line.find("\"" + name) != std::string::npos ||
                line.find(" " + name + "\"") != std::string::npos) {
                const size_t at = line.find("0x");
                if (at != std::string::npos) return line.substr(at, line.find(' ', at) - at);
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < end);
    return "";
}

std::string slurp(const std::string& path) {
    return files::readAll(path).value_or("");
}

TEST(DesktopWindowTest, TheWindowsClassIsTheDesktopEntrysId) {
    XvfbDisplay x;
    if (x.name.empty() || !have("xwininfo") || !have("xprop")) GTEST_SKIP() << "needs xvfb and x11-utils";
    TempDir dir;
    std::ofstream(dir.file("s.txt")) << "wait-file " << dir.file("go") << " 120\n";
    Spawned game(x.game() + " --data-dir " + dir.file("d") + " --script " + dir.file("s.txt") + " >" +
                 dir.file("out.txt") + " 2>&1");
    const std::string id = findWindow(x, "Driftwood", 90);
    ASSERT_FALSE(id.empty()) << slurp(dir.file("out.txt"));
    std::string cls;
    runCommand("xprop -display " + x.name + " -id " + id + " WM_CLASS", &cls);
    EXPECT_EQ(cls, "WM_CLASS(STRING) = \"org.driftwood.Driftwood\", \"org.driftwood.Driftwood\"\n");
    std::ofstream(dir.file("go")) << "";
    EXPECT_EQ(game.wait(60), 0) << slurp(dir.file("out.txt"));
}

TEST(DesktopWindowTest, ASecondCopyFromALauncherSaysSoInABoxAndAScriptedOneNeverWaits) {
    XvfbDisplay x;
    if (x.name.empty() || !have("xwininfo")) GTEST_SKIP() << "needs xvfb and x11-utils";
    TempDir dir;
    const std::string data = dir.file("d");
    fs::create_directories(data);
    DataDirLock first;
    std::string detail;
    ASSERT_EQ(first.acquire(data, detail), DataDirLock::Result::Acquired) << detail;

    Spawned launched(x.game() + " --data-dir " + data + " >" + dir.file("out.txt") + " 2>&1");
    const std::string box = findWindow(x, "Driftwood", 60);
    ASSERT_FALSE(box.empty()) << slurp(dir.file("out.txt"));
    // The box waits for the player; stderr said it all the same.
    EXPECT_TRUE(launched.running());
    EXPECT_NE(slurp(dir.file("out.txt")).find("another copy of the game"), std::string::npos);
    kill(launched.pid(), SIGTERM);
    launched.wait(20);

    std::ofstream(dir.file("s.txt")) << "frames 2\n";
    Spawned scripted(x.game() + " --data-dir " + data + " --script " + dir.file("s.txt") + " >" +
                     dir.file("out2.txt") + " 2>&1");
    EXPECT_EQ(scripted.wait(30), 4) << slurp(dir.file("out2.txt"));
}

}  // namespace
