// driftwood-lobby: the lobby server for shared games.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "lobby/LobbyServer.h"
#include "lobby/MetricsHttp.h"

namespace {

constexpr const char* kUsage =
    "Usage: driftwood-lobby [options]\n"
    "Serves shared games of Driftwood: the room list, room creation and joining on the lobby\n"
    "port, and per room a TCP port for the map and a UDP port (same number) for the game.\n"
    "Limits without a value are sized to the host (cores, memory, file descriptors).\n"
    "\n"
    "  --bind ADDR                  IPv4 address to listen on (default 0.0.0.0)\n"
    "  --port N                     lobby port (default 12345; 0 picks a free one)\n"
    "  --room-ports A-B             ports the rooms take, one each for TCP and UDP\n"
    "                               (default 20000 up, one per room)\n"
    "  --max-rooms N                rooms open at once (default 1000 per thread, as memory,\n"
    "                               ports and file descriptors allow)\n"
    "  --max-rooms-per-address N    rooms one address may hold at once (default 4)\n"
    "  --max-upload BYTES           largest map a room owner may upload (default 4194304)\n"
    "  --max-connections N          TCP connections open at once (default: what the file\n"
    "                               descriptors leave beside the rooms)\n"
    "  --max-per-address N          TCP connections open at once from one address (default 32)\n"
    "  --max-waiting-per-address N  of those, not yet through their request (default 8)\n"
    "  --threads N                  event loops, one thread each (default: one per core)\n"
    "  --metrics ADDR:PORT          serve /metrics (Prometheus) and /healthz over HTTP there\n"
    "  --clock-speed X              run the server's clock X times faster (for tests; default 1)\n"
    "  --verbose                    also log every request\n"
    "  --help                       show this text\n"
    "  --version                    show the version\n";

bool parseInt(std::string_view s, long long& out) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

int bad(const std::string& msg) {
    std::cerr << "driftwood-lobby: " << msg << "\n"
              << "Try 'driftwood-lobby --help'.\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    lobby::LobbyConfig c;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (a == "--version") {
            std::cout << "driftwood-lobby " << DW_VERSION << "\n";
            return 0;
        }
        if (a == "--verbose") {
            c.verbose = true;
            continue;
        }
        if (i + 1 >= argc) return bad("option " + std::string(a) + " needs a value");
        const std::string_view v = argv[++i];
        long long n = 0;
        auto number = [&](long long lo, long long hi) { return parseInt(v, n) && n >= lo && n <= hi; };
        if (a == "--bind") {
            c.bind = v;
        } else if (a == "--port") {
            if (!number(0, 65535)) return bad("bad port: " + std::string(v));
            c.port = static_cast<int>(n);
        } else if (a == "--room-ports") {
            const size_t dash = v.find('-');
            long long lo = 0, hi = 0;
            if (dash == std::string_view::npos || !parseInt(v.substr(0, dash), lo) ||
                !parseInt(v.substr(dash + 1), hi) || lo < 1 || hi > 65535 || lo > hi)
                return bad("bad room port range: " + std::string(v));
            c.roomPortFirst = static_cast<int>(lo);
            c.roomPortLast = static_cast<int>(hi);
        } else if (a == "--max-rooms") {
            if (!number(1, 1000000)) return bad("bad room limit: " + std::string(v));
            c.maxRooms = static_cast<int>(n);
        } else if (a == "--max-rooms-per-address") {
            if (!number(1, 1000000)) return bad("bad room limit: " + std::string(v));
            c.maxRoomsPerAddress = static_cast<int>(n);
        } else if (a == "--max-waiting-per-address") {
            if (!number(1, 1000000)) return bad("bad connection limit: " + std::string(v));
            c.maxWaitingPerAddress = static_cast<int>(n);
        } else if (a == "--metrics") {
            std::string host;
            int port = 0;
            if (!lobby::parseHostPort(std::string(v), host, port))
                return bad("bad metrics address: " + std::string(v));
            c.metrics = v;
        } else if (a == "--max-upload") {
            if (!number(64, 1LL << 30)) return bad("bad upload limit: " + std::string(v));
            c.maxUpload = static_cast<size_t>(n);
        } else if (a == "--max-connections") {
            if (!number(1, 1000000)) return bad("bad connection limit: " + std::string(v));
            c.maxConnections = static_cast<int>(n);
        } else if (a == "--max-per-address") {
            if (!number(1, 1000000)) return bad("bad connection limit: " + std::string(v));
            c.maxConnectionsPerAddress = static_cast<int>(n);
        } else if (a == "--threads") {
            if (!number(1, 1024)) return bad("bad thread count: " + std::string(v));
            c.threads = static_cast<int>(n);
        } else if (a == "--clock-speed") {
            char* end = nullptr;
            const std::string s(v);
            const double x = std::strtod(s.c_str(), &end);
            if (end == s.c_str() || *end != 0 || !(x >= 0.01 && x <= 10000))
                return bad("bad clock speed: " + s);
            c.clockSpeed = x;
        } else {
            return bad("unknown option " + std::string(a));
        }
    }
    try {
        lobby::LobbyServer server(c, std::cout);
        server.start();
        server.stopOnSignals();
        server.run();
        std::cout << "driftwood-lobby stopped" << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "driftwood-lobby: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
