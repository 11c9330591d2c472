// driftwood-lobby: the lobby server for shared games.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "engine/CommandLine.h"
#include "engine/Log.h"
#include "lobby/Directory.h"
#include "lobby/LobbyServer.h"
#include "lobby/MetricsHttp.h"

namespace {

// "A-B": the ports the rooms take.
void roomPorts(lobby::LobbyConfig& c, const std::string& v) {
    // Splits at the first dash, so "20000-20199" gives lo 20000 and hi 20199, and a single port is
    // written "20000-20000". The config is touched only after both halves have passed.
    const size_t dash = v.find('-');
    long long lo = 0, hi = 0;
    // Succeeds only if the number takes up the whole text: from_chars stops at the first character
    // that doesn't fit, so "200x" leaves r.ptr short of the end. An empty half, as in "-300",
    // fails with an error code, and so does a number too big for long long.
    auto whole = [](std::string_view s, long long& n) {
        const auto r = std::from_chars(s.data(), s.data() + s.size(), n);
        return r.ec == std::errc() && r.ptr == s.data() + s.size();
    };
    // The test for a missing dash must come first: npos + 1 wraps to 0, so a plain "20000" would
    // otherwise be read as both halves and pass. With lo at least 1, hi at most 65535 and lo not
    // above hi, both lie in the port range and the casts below lose nothing.
    if (dash == std::string::npos || !whole(std::string_view(v).substr(0, dash), lo) ||
        !whole(std::string_view(v).substr(dash + 1), hi) || lo < 1 || hi > 65535 || lo > hi)
        throw CLI::ValidationError("--room-ports",
                                   "needs a range of ports like 20000-20199, not '" + v + "'");
    c.roomPortFirst = static_cast<int>(lo);
    c.roomPortLast = static_cast<int>(hi);
}

void clockSpeed(lobby::LobbyConfig& c, const std::string& v) {
    // strtod leaves end at the first character it didn't use. If that is the start there was no
    // number, and if it isn't the closing zero something trails, as in "2x".
    char* end = nullptr;
    const double x = std::strtod(v.c_str(), &end);
    // The range is written as a negated "inside" test because strtod also accepts "nan": each
    // comparison with it is false, so the negation refuses it, where "x < 0.01 || x > 10000" would
    // let it through.
    if (end == v.c_str() || *end != 0 || !(x >= 0.01 && x <= 10000))
        throw CLI::ValidationError("--clock-speed", "needs a factor from 0.01 to 10000, not '" + v + "'");
    c.clockSpeed = x;
}

// The parse serves only as a check here; host and port are dropped and the config keeps the text
// as given.
void metricsAddress(lobby::LobbyConfig& c, const std::string& v) {
    std::string host;
    int port = 0;
    if (!lobby::parseHostPort(v, host, port))
        throw CLI::ValidationError("--metrics", "needs an address like 127.0.0.1:9100, not '" + v + "'");
    c.metrics = v;
}

void directory(lobby::LobbyConfig& c, const std::string& v) {
    std::string why;
    // The parser supplies the reason itself, and that becomes the message the user sees.
    if (!lobby::parseDirectoryAddress(v, &why)) throw CLI::ValidationError("--directory", why);
    c.directory = v;
}

void hostId(lobby::LobbyConfig& c, const std::string& v) {
    if (!lobby::validHostId(v))
        throw CLI::ValidationError("--host-id", "needs 1 to 64 letters, digits and . _ : -, not '" + v + "'");
    c.hostId = v;
}

void peerAddress(lobby::LobbyConfig& c, const std::string& v) {
    std::string host;
    int port = 0;
    if (!lobby::parseHostPort(v, host, port) || host == "0.0.0.0")
        throw CLI::ValidationError("--peer",
                                   "needs the address other hosts reach this one on, like "
                                   "10.0.0.5:12400, not '" +
                                       v + "'");
    c.peer = v;
}

void logLevel(lobby::LobbyConfig& c, const std::string& v) {
    const auto l = parseLogLevel(v);
    if (!l)
        throw CLI::ValidationError("--log-level",
                                   "needs debug, info, warning, error or off, not '" + v + "'");
    c.logLevel = *l;
}

}  // namespace

int main(int argc, char** argv) {
    // The options and callbacks below write straight into c by reference, so it is declared before
    // app and has to live until parsing is over. A field whose option isn't given keeps its
    // default.
    lobby::LobbyConfig c;
    CLI::App app(
        "Serves shared games of Driftwood: the room list, room creation and joining on the lobby\n"
        "port, and per room a TCP port for the map and a UDP port (same number) for the game.\n"
        "Limits without a value are sized to the host (cores, memory, file descriptors).",
        "driftwood-lobby");
    cmdline::setUp(app, std::string("driftwood-lobby ") + DW_VERSION);
    using cmdline::addNumber;
    app.add_option("--bind", c.bind, "IPv4 address to listen on (default 0.0.0.0)")->type_name("ADDR");
    // Zero is allowed here, unlike in --room-ports, where the lowest port is 1.
    addNumber(app, "--port", c.port, 0, 65535, "N", "a port number from 0 to 65535",
              "lobby port (default 12345; 0 picks a free one)");
    // The callback runs during parsing, and the ValidationError it may throw is CLI11's own way to
    // refuse a value. The other options with a text check work the same way.
    app.add_option_function<std::string>(
           "--room-ports", [&c](const std::string& v) { roomPorts(c, v); },
           "ports the rooms take, one each for TCP and UDP\n(default 20000 up, one per room)")
        ->type_name("A-B");
    addNumber(app, "--max-rooms", c.maxRooms, 1, 1000000, "N", "a room count from 1 to 1000000",
              "rooms open at once (default 1000 per thread, as\nmemory, ports and file descriptors allow)");
    addNumber(app, "--max-rooms-per-address", c.maxRoomsPerAddress, 1, 1000000, "N",
              "a room count from 1 to 1000000", "rooms one address may hold at once (default 4)");
    // 1LL << 30 is the 1073741824 named in the message; change the two together.
    addNumber(app, "--max-upload", c.maxUpload, 64, 1LL << 30, "BYTES", "a size from 64 to 1073741824 bytes",
              "largest map a room owner may upload (default 4194304)");
    addNumber(app, "--max-connections", c.maxConnections, 1, 1000000, "N", "a count from 1 to 1000000",
              "TCP connections open at once (default: what the\nfile descriptors leave beside the rooms)");
    addNumber(app, "--max-per-address", c.maxConnectionsPerAddress, 1, 1000000, "N",
              "a count from 1 to 1000000", "TCP connections open at once from one address\n(default 32)");
    addNumber(app, "--max-waiting-per-address", c.maxWaitingPerAddress, 1, 1000000, "N",
              "a count from 1 to 1000000", "of those, not yet through their request\n(default 8)");
    addNumber(app, "--threads", c.threads, 1, 1024, "N", "a thread count from 1 to 1024",
              "event loops, one thread each (default: one per core)");
    app.add_option_function<std::string>(
           "--metrics", [&c](const std::string& v) { metricsAddress(c, v); },
           "serve /metrics (Prometheus) and /healthz over\nHTTP there")
        ->type_name("ADDR:PORT");
    app.add_option_function<std::string>(
           "--directory", [&c](const std::string& v) { directory(c, v); },
           "join a fleet: the room directory its hosts share\n(Redis; the password, if any, in\n"
           "DRIFTWOOD_DIRECTORY_PASSWORD)")
        ->type_name("redis://HOST:PORT");
    app.add_option_function<std::string>(
           "--host-id", [&c](const std::string& v) { hostId(c, v); },
           "this host in the directory (default: the\nmachine's name and the first room port)")
        ->type_name("ID");
    app.add_option_function<std::string>(
           "--peer", [&c](const std::string& v) { peerAddress(c, v); },
           "where the fleet's other hosts reach this one\n(default: the --bind address, 127.0.0.1 for\n"
           "0.0.0.0, and a free port)")
        ->type_name("ADDR:PORT");
    // Only clears the flag. Whether --directory was given too can't be judged here, since it may
    // come later on the command line.
    app.add_flag_callback(
        "--no-lobby", [&c] { c.lobbyPort = false; },
        "no lobby port: hold rooms for the fleet's other\nhosts only (needs --directory)");
    app.add_option_function<std::string>(
           "--clock-speed", [&c](const std::string& v) { clockSpeed(c, v); },
           "run the server's clock X times faster (for tests; default 1)")
        ->type_name("X");
    app.add_option_function<std::string>(
           "--log-level", [&c](const std::string& v) { logLevel(c, v); },
           "what goes to standard output: debug (also every\nrequest), info (the room events; the "
           "default),\nwarning, error or off")
        ->type_name("LEVEL");
    // Writes the same field as --log-level, so the two are not independent settings.
    app.add_flag_callback(
        "--verbose", [&c] { c.logLevel = LogLevel::Debug; }, "also log every request (--log-level debug)");
    // A result that is present ends the program with that status, even if the status is 0; only an
    // absent one lets the start go on.
    if (const auto rc = cmdline::parse(app, argc, argv)) return *rc;
    // This rule joins two options, so it waits until all of them are parsed. It ends with status
    // 2, while a server that fails ends with 1.
    if (!c.lobbyPort && c.directory.empty()) {
        std::cerr << "driftwood-lobby: --no-lobby holds rooms for a fleet: it needs --directory\n";
        return 2;
    }
    // Coming from the environment, the password doesn't show up in the process's argument list. If
    // the variable is unset the config stays as it is.
    if (const char* pw = std::getenv("DRIFTWOOD_DIRECTORY_PASSWORD")) c.directoryPassword = pw;

    // The constructor is inside the try as well, so an exception from setting up, starting or
    // running ends in one line on stderr and status 1. The server is destroyed before the handler
    // prints.
    try {
        lobby::LobbyServer server(c, std::cout);
        server.start();
        server.stopOnSignals();
        server.run();
        // Reached only when run returns without throwing. Debug and info print the line; the
        // quieter levels keep standard output free of it.
        if (c.logLevel <= LogLevel::Info) std::cout << "driftwood-lobby stopped" << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "driftwood-lobby: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
