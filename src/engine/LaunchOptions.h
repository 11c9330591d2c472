#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The command line of the game.
struct LaunchOptions {
    bool headless = false;
    std::string dataDir;    // empty: the default data directory
    std::string assetsDir;  // empty: next to the program
    std::optional<uint64_t> seed;
    std::string masterIp;
    std::string scriptPath;
    bool verbose = false;
    bool dev = false;
    bool fullscreen = false;
    int width = 1280;
    int height = 720;
    bool showHelp = false;
    bool showVersion = false;
};

// Parses argv; on a bad argument returns nothing and sets `error`.
std::optional<LaunchOptions> parseLaunchOptions(const std::vector<std::string>& args,
                                                const std::string& exePath, std::string& error);
std::string launchUsage();
