#pragma once
// driftwood-lobby's server: the lobby port (room list, create, join), and per room a TCP port for
// the map upload and downloads and a UDP port for the relay, both with the same number. Rooms are
// independent: each lives on one of several event loops, one thread each, so one process serves
// many rooms on all cores. Password hashing has threads of its own (HashPool), and an optional
// HTTP port serves metrics and a health check (MetricsHttp).
//
// Several hosts make a fleet behind one address by sharing a room directory (Directory): any host
// with a lobby port lists the fleet's rooms, reserves a new room on the host with the most room
// free, and hands creates and joins for another host's rooms to that host over the host-to-host
// channel (PeerLink). Each room's own ports lead straight to its host.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "engine/Log.h"
#include "lobby/Room.h"

namespace lobby {

// Limits left at 0 are sized to the host when the server starts (Capacity.h).
struct LobbyConfig {
    std::string bind = "0.0.0.0";
    int port = 12345;  // 0: any free port (the log line says which)
    int roomPortFirst = 0, roomPortLast = 0;
    int maxRooms = 0;
    // Rooms one address may hold at once, with or without their map.
    int maxRoomsPerAddress = 4;
    size_t maxUpload = 4u << 20;
    int threads = 0;      // event loops; 0: one per core
    int hashThreads = 2;  // password hashing
    // Info: the room events; Debug: also every request; Warning and above: nothing on stdout.
    LogLevel logLevel = LogLevel::Info;
    // The server's clock runs this many times faster than real time (for tests).
    double clockSpeed = 1;
    // Each step of a connection must be done within its time: the request's first 20 bytes (a
    // whole small request, or an upload's head), which honest clients send at once; the rest of
    // the request (a map); the reply.
    int64_t firstBytesMs = 3'000;
    int64_t stepTimeoutMs = 10'000;
    // No connection lives longer than this, however its steps went: the game gives up on a
    // request after 10 s itself.
    int64_t connectionLifetimeMs = 10'000;
    int maxConnections = 0;
    int maxConnectionsPerAddress = 32;
    // Connections from one address that have not sent their whole request yet.
    int maxWaitingPerAddress = 8;
    // "ADDR:PORT" for the HTTP metrics and health check; empty: none.
    std::string metrics;
    RoomLimits room;

    // A fleet: "redis://HOST:PORT" of the room directory its hosts share; empty: this host alone.
    std::string directory;
    std::string directoryPassword;  // Redis AUTH; from the environment, never the command line
    // This host in the directory; empty: the machine's name and the first room port.
    std::string hostId;
    // "ADDR:PORT" of the host-to-host channel, where the fleet's other hosts reach this one; empty:
    // the --bind address (127.0.0.1 for 0.0.0.0) and any free port.
    std::string peer;
    // false: no lobby port; the host holds rooms for the fleet's fronts only.
    bool lobbyPort = true;
};

class Log {
public:
    Log(std::ostream& out, LogLevel level) : out_(out), level_(level) {}
    // A room event, the server starting or stopping.
    void line(const std::string& s) {
        if (level_ <= LogLevel::Info) write(s);
    }
    // A problem the server lives with (its fleet's directory lost).
    void warning(const std::string& s) {
        if (level_ <= LogLevel::Warning) write(s);
    }
    // Every request.
    void detail(const std::string& s) {
        if (level_ <= LogLevel::Debug) write(s);
    }
    // A line that strangers can make the server write (a refused request): at most a burst of
    // them, then one every few seconds, each saying how many were left out before it.
    void refusal(const std::string& s);

private:
    void write(const std::string& s);
    std::mutex m_;
    std::ostream& out_;
    LogLevel level_;
    std::mutex limitM_;
    double tokens_ = kBurst;
    std::chrono::steady_clock::time_point refilled_ = std::chrono::steady_clock::now();
    uint64_t leftOut_ = 0;
    static constexpr double kBurst = 20;
    static constexpr double kPerSecond = 0.2;
};

class LobbyServer {
public:
    LobbyServer(LobbyConfig config, std::ostream& log);
    ~LobbyServer();
    LobbyServer(const LobbyServer&) = delete;
    LobbyServer& operator=(const LobbyServer&) = delete;

    // Binds the lobby port (and the metrics port); throws std::runtime_error when it cannot.
    // Returns the lobby port.
    int start();
    // Serves until stop() or, after stopOnSignals(), SIGINT or SIGTERM; a host of a fleet then
    // leaves the directory.
    void run();
    // SIGINT and SIGTERM stop the server, SIGUSR1 drains it.
    void stopOnSignals();
    // From any thread.
    void stop();
    // Takes no new rooms and stops once the last one has closed. From any thread.
    void drain();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace lobby
