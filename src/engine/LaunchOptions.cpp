#include "engine/LaunchOptions.h"

#include <arpa/inet.h>

#include <charconv>

#include "engine/Paths.h"

std::string launchUsage() {
    return "usage: driftwood [options]\n"
           "  --headless            run without window, GPU or audio (needs --script)\n"
           "  --script FILE         run the commands of FILE, then quit\n"
           "  --data-dir DIR        keep saves, preferences, cache and log all in DIR (default: the XDG\n"
           "                        folders, e.g. ~/.local/share/driftwood for saves)\n"
           "  --assets-dir DIR      packaged assets (default share/driftwood beside the program)\n"
           "  --seed N              seed of the random source\n"
           "  --multiplayer         shared games on (also the options' preference multiplayer_enabled=1)\n"
           "  --master-ip IP        IPv4 address of the lobby server (default 127.0.0.1)\n"
           "  --master-port N       TCP port of the lobby server (1-65535, default 12345)\n"
           "  --width W --height H  window size (default: as last time, at first 1280x720)\n"
           "  --fullscreen          start in full screen (default: as last time; F11 toggles)\n"
           "  --dev                 developer keys (screenshots)\n"
           "  --verbose             debug lines on stderr too\n"
           "  --help, --version\n";
}

const char* gameVersion() {
    return DW_VERSION;
}

static bool toInt(const std::string& s, long long& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::optional<LaunchOptions> parseLaunchOptions(const std::vector<std::string>& args,
                                                const std::string& exePath, std::string& error) {
    LaunchOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        long long n = 0;
        if (a == "--headless")
            o.headless = true;
        else if (a == "--verbose")
            o.verbose = true;
        else if (a == "--dev")
            o.dev = true;
        else if (a == "--multiplayer")
            o.multiplayer = true;
        else if (a == "--fullscreen")
            o.fullscreen = true;
        else if (a == "--help" || a == "-h")
            o.showHelp = true;
        else if (a == "--version")
            o.showVersion = true;
        else if (a == "--data-dir") {
            if (!value(o.dataDir)) return std::nullopt;
        } else if (a == "--assets-dir") {
            if (!value(o.assetsDir)) return std::nullopt;
        } else if (a == "--script") {
            if (!value(o.scriptPath)) return std::nullopt;
        } else if (a == "--master-ip") {
            if (!value(o.masterIp)) return std::nullopt;
            in_addr addr{};
            if (::inet_pton(AF_INET, o.masterIp.c_str(), &addr) != 1) {
                error = "--master-ip needs a dotted IPv4 address, not '" + o.masterIp + "'";
                return std::nullopt;
            }
        } else if (a == "--master-port") {
            if (!value(v)) return std::nullopt;
            if (!toInt(v, n) || n < 1 || n > 65535) {
                error = "--master-port needs a port number from 1 to 65535, not '" + v + "'";
                return std::nullopt;
            }
            o.masterPort = static_cast<int>(n);
        } else if (a == "--seed") {
            if (!value(v)) return std::nullopt;
            if (!toInt(v, n) || n < 0) {
                error = "--seed needs a non-negative whole number, not '" + v + "'";
                return std::nullopt;
            }
            o.seed = static_cast<uint64_t>(n);
        } else if (a == "--width" || a == "--height") {
            if (!value(v)) return std::nullopt;
            if (!toInt(v, n) || n < 64 || n > 16384) {
                error = a + " needs a size in pixels, not '" + v + "'";
                return std::nullopt;
            }
            (a == "--width" ? o.width : o.height) = static_cast<int>(n);
            o.sizeGiven = true;
        } else {
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
    }
    if (o.headless && o.scriptPath.empty() && !o.showHelp && !o.showVersion) {
        error = "--headless needs --script FILE";
        return std::nullopt;
    }
    o.dataDirGiven = !o.dataDir.empty();
    if (o.dataDirGiven) {
        o.configDir = o.cacheDir = o.stateDir = o.dataDir;
    } else {
        const Paths xdg = Paths::xdgDefaults();
        o.dataDir = xdg.dataDir;
        o.configDir = xdg.configDir;
        o.cacheDir = xdg.cacheDir;
        o.stateDir = xdg.stateDir;
    }
    if (o.assetsDir.empty()) o.assetsDir = Paths::defaultAssetsDir(exePath);
    return o;
}
