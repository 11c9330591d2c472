/*
 * Turns the command line into a LaunchOptions, or into an error text for the caller to print.
 * describe() declares the options once for both the parser and the usage text, so the two cannot
 * differ. parseLaunchOptions() lets the library fill the struct, then checks what a single option
 * cannot decide and fills in the folders left open.
 */
#include "engine/LaunchOptions.h"

#include <arpa/inet.h>

#include "engine/CommandLine.h"
#include "engine/Paths.h"

namespace {

// The app keeps references to `o` and `level` and writes through them while parsing, so both must
// outlive it. `level` stays text here and is converted after the parse.
void describe(CLI::App& app, LaunchOptions& o, std::string& level) {
    cmdline::setUp(app, std::string("driftwood ") + gameVersion());
    app.add_flag("--headless", o.headless, "run without window, GPU or audio (needs --script)");
    app.add_option("--script", o.scriptPath, "run the commands of FILE, then quit")->type_name("FILE");
    app.add_option("--data-dir", o.dataDir,
                   "keep saves, preferences, cache and log all in DIR\n(default: the XDG folders, e.g. "
                   "~/.local/share/driftwood\nfor saves)")
        ->type_name("DIR");
    app.add_option("--assets-dir", o.assetsDir,
                   "packaged assets (default share/driftwood beside the program)")
        ->type_name("DIR");
    app.add_option_function<std::string>(
           "--seed",
           [&o](const std::string& v) {
               // from_chars takes no minus sign for an unsigned type and reports overflow through
               // ec. The end pointer must also reach the end of the text: "12x" reads 12, stops at
               // the x and is refused.
               uint64_t n = 0;
               const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
               if (r.ec != std::errc() || r.ptr != v.data() + v.size())
                   throw CLI::ValidationError("--seed", "needs a non-negative whole number, not '" + v + "'");
               o.seed = n;
           },
           "seed of the random source")
        ->type_name("N");
    app.add_flag("--multiplayer", o.multiplayer,
                 "shared games on (also the options' preference\nmultiplayer_enabled=1)");
    app.add_option_function<std::string>(
           "--master-ip",
           [&o](const std::string& v) {
               // inet_pton takes only the full dotted form, so "127.1" and host names are refused.
               // Without the option masterIp stays empty.
               in_addr addr{};
               if (::inet_pton(AF_INET, v.c_str(), &addr) != 1)
                   throw CLI::ValidationError("--master-ip", "needs a dotted IPv4 address, not '" + v + "'");
               o.masterIp = v;
           },
           "IPv4 address of the lobby server (default 127.0.0.1)")
        ->type_name("IP");
    cmdline::addNumber(app, "--master-port", o.masterPort, 1, 65535, "N", "a port number from 1 to 65535",
                       "TCP port of the lobby server (1-65535, default 12345)");
    cmdline::addNumber(app, "--width", o.width, 64, 16384, "W", "a size in pixels",
                       "window width for this run (default: as last time,\nat first 1280)");
    cmdline::addNumber(app, "--height", o.height, 64, 16384, "H", "a size in pixels",
                       "window height for this run (default: as last time,\nat first 720)");
    app.add_flag("--fullscreen", o.fullscreen, "start in full screen (default: as last time; F11\ntoggles)");
    app.add_flag("--dev", o.dev, "developer keys (screenshots)");
    app.add_option("--log-level", level,
                   "what the log holds: debug (also every datagram and\nframe), info (the default), warning, "
                   "error or off")
        ->type_name("LEVEL");
    app.add_flag("--verbose", o.verbose, "the log's lines on stderr too");
}

}  // namespace

// Builds a throwaway set of options only to have the library format its help.
std::string launchUsage() {
    LaunchOptions o;
    std::string level;
    CLI::App app("The raft survival game.", "driftwood");
    describe(app, o, level);
    return app.help();
}

const char* gameVersion() {
    return DW_VERSION;
}

std::optional<LaunchOptions> parseLaunchOptions(const std::vector<std::string>& args,
                                                const std::string& exePath, std::string& error) {
    // The struct's initial values are the defaults: an option that is not given leaves its field
    // alone.
    LaunchOptions o;
    std::string level;
    CLI::App app("The raft survival game.", "driftwood");
    describe(app, o, level);
    std::string out;
    bool version = false;
    // A result here means the run ends early: non-zero is a bad argument, with `error` filled, and
    // zero is a request for help or the version. The latter returns before the checks below, so
    // --help works without --script and the folders stay unfilled. The text in `out` is not passed
    // on; the caller gets only the flag.
    if (const auto rc = cmdline::parse(app, args, out, error, &version)) {
        if (*rc != 0) return std::nullopt;
        (version ? o.showVersion : o.showHelp) = true;
        return o;
    }
    // An empty text means the option was not used, and the default level stays.
    if (!level.empty()) {
        const auto l = parseLogLevel(level);
        if (!l) {
            error = cmdline::errorText(
                "driftwood", "--log-level: needs debug, info, warning, error or off, not '" + level + "'");
            return std::nullopt;
        }
        o.logLevel = *l;
    }
    // A size on the command line is this run's; without one the window opens as it was left.
    o.sizeGiven = app.count("--width") > 0 || app.count("--height") > 0;
    if (o.headless && o.scriptPath.empty()) {
        error = cmdline::errorText("driftwood", "--headless needs --script FILE");
        return std::nullopt;
    }
    // Must be noted before the defaults are filled in, as dataDir is no longer empty after that.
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
    // This default applies with --data-dir too, which covers only the four folders above.
    if (o.assetsDir.empty()) o.assetsDir = Paths::defaultAssetsDir(exePath);
    return o;
}
