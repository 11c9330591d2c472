#pragma once
// driftwood-lobby's server: the lobby port (room list, create, join), and per room a TCP port for
// the map upload and downloads and a UDP port for the relay, both with the same number. Rooms are
// independent: each lives on one of several event loops, one thread each, so one process serves
// many rooms on all cores.
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "engine/Log.h"
#include "lobby/Room.h"

namespace lobby {

struct LobbyConfig {
    std::string bind = "0.0.0.0";
    int port = 12345;  // 0: any free port (the log line says which)
    int roomPortFirst = 20000;
    int roomPortLast = 20199;
    int maxRooms = 200;
    size_t maxUpload = 4u << 20;
    int threads = 0;  // 0: one per core
    // Info: the room events; Debug: also every request; Warning and above: nothing on stdout.
    LogLevel logLevel = LogLevel::Info;
    // The server's clock runs this many times faster than real time (for tests).
    double clockSpeed = 1;
    // Each step of a connection must be done within this long: the request's first 20 bytes (a
    // whole small request, or an upload's head), the rest of the request, the reply.
    int64_t stepTimeoutMs = 10'000;
    // No connection lives longer than this, however its steps went.
    int64_t connectionLifetimeMs = 15'000;
    int maxConnections = 512;
    int maxConnectionsPerAddress = 16;
    RoomLimits room;
};

class Log {
public:
    Log(std::ostream& out, LogLevel level) : out_(out), level_(level) {}
    // A room event, the server starting or stopping.
    void line(const std::string& s) {
        if (level_ <= LogLevel::Info) write(s);
    }
    // Every request.
    void detail(const std::string& s) {
        if (level_ <= LogLevel::Debug) write(s);
    }

private:
    void write(const std::string& s);
    std::mutex m_;
    std::ostream& out_;
    LogLevel level_;
};

class LobbyServer {
public:
    LobbyServer(LobbyConfig config, std::ostream& log);
    ~LobbyServer();
    LobbyServer(const LobbyServer&) = delete;
    LobbyServer& operator=(const LobbyServer&) = delete;

    // Binds the lobby port; throws std::runtime_error when it cannot. Returns the port.
    int start();
    // Serves until stop() or, after stopOnSignals(), SIGINT or SIGTERM.
    void run();
    void stopOnSignals();
    // From any thread.
    void stop();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace lobby
