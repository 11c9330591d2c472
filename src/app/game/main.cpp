// driftwood: the game. Windowed by default; --headless runs the same game driven by a script.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/game/CrashReport.h"
#include "desktop/WindowApp.h"
#include "engine/LaunchOptions.h"
#include "engine/Paths.h"
#include "session/GameSession.h"
#include "session/Script.h"

namespace {
// A second copy of the game on a data folder already in use.
constexpr int kExitDataDirBusy = 4;
}  // namespace

int main(int argc, char** argv) {
    // The handlers go in before the options are even parsed, so a crash during start-up gets a
    // report as well.
    installCrashReport();
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    // An empty result means the arguments were refused and error holds the text for the user.
    // Everything below dereferences opt freely, so this check has to stay first.
    auto opt = parseLaunchOptions(args, argv[0], error);
    if (!opt) {
        std::fputs(error.c_str(), stderr);
        return 2;
    }
    if (opt->showHelp) {
        std::fputs(launchUsage().c_str(), stdout);
        return 0;
    }
    if (opt->showVersion) {
        std::printf("driftwood %s\n", gameVersion());
        return 0;
    }
    // The script is read before the data folder is created or locked: a wrong path ends with
    // status 2 and leaves the disk as it was. Without a script the text stays empty.
    std::string scriptText;
    if (!opt->scriptPath.empty()) {
        auto text = files::readAll(opt->scriptPath);
        if (!text) {
            std::fprintf(stderr, "driftwood: cannot read script %s\n", opt->scriptPath.c_str());
            return 2;
        }
        scriptText = *text;
    }
    if (!files::ensureDir(opt->dataDir)) {
        reportStartFailure(*opt, "cannot create the data directory " + opt->dataDir);
        return 1;
    }
    // One game per data folder: a second one would write over the first one's saves.
    DataDirLock lock;
    std::string detail;
    // The lock is a local of main, declared before the session, so it outlives both the windowed
    // run and the headless one. Only Busy ends the start; Failed warns and goes on unlocked.
    switch (lock.acquire(opt->dataDir, detail)) {
        case DataDirLock::Result::Acquired:
            break;
        case DataDirLock::Result::Busy: {
            const std::string who = detail.empty() ? "" : " (" + detail + ")";
            reportStartFailure(*opt, "another copy of the game" + who +
                                         " is already running on the data folder " + opt->dataDir +
                                         ".\nClose it first, or give this copy a folder of its own with "
                                         "--data-dir DIR.");
            return kExitDataDirBusy;
        }
        case DataDirLock::Result::Failed:
            std::fprintf(stderr, "driftwood: warning: %s; nothing stops a second copy on this folder\n",
                         detail.c_str());
            break;
    }
    // Files are moved only when the user named no data folder. It happens after the lock was
    // tried, so a copy turned away as busy moves nothing, and before either run gets opt, which
    // carries the notes.
    if (!opt->dataDirGiven) {
        Paths p;
        p.dataDir = opt->dataDir;
        p.configDir = opt->configDir;
        p.cacheDir = opt->cacheDir;
        p.stateDir = opt->stateDir;
        opt->startupNotes = moveFilesToTheirFolders(p);
    }
    if (!opt->headless) return runWindowed(*opt, scriptText);

    GameSession session(*opt);
    crashIfAskedForTests();
    std::string out, err;
    // Output gathers in out and err and is printed once the script has ended; rc becomes the exit
    // status.
    const int rc = runScriptHeadless(session, scriptText, opt->scriptPath, out, err);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    if (rc != 0) std::fprintf(stderr, "driftwood: %s\n", err.c_str());
    return rc;
}
