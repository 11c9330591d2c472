// driftwood: the game. Windowed by default; --headless runs the same game driven by a script.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "desktop/WindowApp.h"
#include "engine/LaunchOptions.h"
#include "engine/Paths.h"
#include "session/GameSession.h"
#include "session/Script.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto opt = parseLaunchOptions(args, argv[0], error);
    if (!opt) {
        std::fprintf(stderr, "driftwood: %s\n%s", error.c_str(), launchUsage().c_str());
        return 2;
    }
    if (opt->showHelp) {
        std::fputs(launchUsage().c_str(), stdout);
        return 0;
    }
    if (opt->showVersion) {
        std::puts("driftwood 0.1");
        return 0;
    }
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
        std::fprintf(stderr, "driftwood: cannot create the data directory %s\n", opt->dataDir.c_str());
        return 1;
    }
    if (!opt->headless) return runWindowed(*opt, scriptText);

    GameSession session(*opt);
    std::string out, err;
    const int rc = runScriptHeadless(session, scriptText, opt->scriptPath, out, err);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    if (rc != 0) std::fprintf(stderr, "driftwood: %s\n", err.c_str());
    return rc;
}
