#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Log.h"

// The command line of the game.
struct LaunchOptions {
    bool headless = false;
    // Saves, preferences, picture cache and log. --data-dir puts all four in one folder; without
    // it each kind has its XDG folder.
    std::string dataDir;
    std::string configDir;
    std::string cacheDir;
    std::string stateDir;
    bool dataDirGiven = false;
    std::string assetsDir;  // empty: next to the program
    std::optional<uint64_t> seed;
    // The lobby server (dotted IPv4; empty: this machine, 127.0.0.1) and its lobby port.
    std::string masterIp;
    int masterPort = 12345;
    // Shared games on (the manager stays in the scene, the menu shows its multiplayer button).
    bool multiplayer = false;
    std::string scriptPath;
    bool verbose = false;  // the log's lines on stderr too
    LogLevel logLevel = LogLevel::Info;
    bool dev = false;
    bool fullscreen = false;
    int width = 1280;
    int height = 720;
    bool sizeGiven = false;  // --width or --height: this run's size, not the remembered one
    bool showHelp = false;
    bool showVersion = false;
    // Lines for the top of the log from before it was opened (files moved to their folders).
    std::vector<std::string> startupNotes;
};

// Parses the arguments after the program's name (`--opt value` or `--opt=value`); on a bad
// argument returns nothing and sets `error` to the lines to print. --help and --version come back
// as showHelp / showVersion.
std::optional<LaunchOptions> parseLaunchOptions(const std::vector<std::string>& args,
                                                const std::string& exePath, std::string& error);
std::string launchUsage();
// The game's version, as --version prints it and the log and crash reports name it.
const char* gameVersion();
