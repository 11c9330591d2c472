#pragma once
// What the lobby counts for its operator, written out in the Prometheus text exposition format
// (version 0.0.4). Counters on the relay's path are per room and written only by the room's own
// loop, so counting costs the relay no shared cache line; the rest are atomics or take a lock on
// rare events only.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/wire/LobbyMessages.h"
#include "lobby/Room.h"

namespace lobby {

// A counter with one writing thread at a time; any thread may read it.
class LocalCounter {
public:
    void add(uint64_t n = 1) { v_.store(v_.load(std::memory_order_relaxed) + n, std::memory_order_relaxed); }
    uint64_t get() const { return v_.load(std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> v_{0};
};

// One room's relay.
struct RelayCounts {
    LocalCounter datagramsIn, datagramsOut, bytesIn, bytesOut;
};
struct RelayTotals {
    uint64_t datagramsIn = 0, datagramsOut = 0, bytesIn = 0, bytesOut = 0;
    void add(const RelayCounts& c);
};

// How a request ended: answered, or refused and why.
enum class Outcome : uint8_t {
    Ok,
    Malformed,
    BadName,
    NameTaken,
    RoomLimit,
    AddressRoomLimit,
    NoPort,
    Stopping,
    NoSuchRoom,
    BadPassword,
    Backoff,
    Busy,
    NotStored,
    Unreachable,  // the room's host did not answer
    Draining,
    Count
};
const char* outcomeName(Outcome o);

enum class ConnectionEvent : uint8_t { Accepted, Refused, GaveWay, TimedOut, Count };

class Metrics {
public:
    Metrics();
    // A request answered (or refused) `seconds` after it was whole; no kind: it did not read as one.
    void request(std::optional<wire::RequestKind> kind, Outcome outcome, double seconds);
    void connection(ConnectionEvent e);
    void slot(Room::Event::Kind k);
    // A create or a join this host handed to the room's host, and how it ended; one that another
    // host handed to this one.
    void forwarded(wire::RequestKind kind, Outcome outcome);
    void peerAnswered(wire::RequestKind kind, Outcome outcome);
    // Changes a room refused, by reason (a room's loop adds what it refused since its last tick).
    void refusedChanges(std::string_view reason, uint64_t n = 1);
    // A room's relay counts, kept after the room closed; and all those kept. The server calls both
    // under the lock of its room list, so that a room is counted either open or closed, never twice.
    void roomClosed(const RelayCounts& c);
    RelayTotals closedRooms() const;

    // What the server holds right now.
    struct Live {
        int roomsOpen = 0, roomsAwaitingMap = 0, devices = 0;
        RelayTotals relay;  // every room's, the closed ones included
        int connectionsWaiting = 0, connectionsAnswering = 0;
        size_t passwordQueue = 0;
        std::vector<double> loopHeartbeatAge;  // seconds since each event loop last answered
        std::vector<std::pair<std::string, int64_t>> limits;
        int64_t openFds = -1, maxFds = -1;
        bool draining = false;
        // The room directory, for a host of a fleet.
        struct Fleet {
            bool up = false;
            uint64_t renewals = 0, renewalsFailed = 0, losses = 0, peerRefused = 0;
            int hosts = 0, rooms = 0;
            double snapshotAgeSeconds = -1;
        };
        std::optional<Fleet> fleet;
    };
    std::string exposition(const Live& live) const;

    static constexpr std::array<double, 14> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                        0.1,    0.25,  0.5,    1,     2.5,  5,     10};

private:
    static constexpr size_t kKinds = 6;  // the five requests, and "unknown"
    struct Histogram {
        std::array<std::atomic<uint64_t>, kBuckets.size()> le{};  // not cumulative
        std::atomic<uint64_t> count{0}, sumMicros{0};
    };
    std::array<std::array<std::atomic<uint64_t>, static_cast<size_t>(Outcome::Count)>, kKinds> requests_{};
    std::array<Histogram, kKinds> latency_{};
    std::array<std::atomic<uint64_t>, static_cast<size_t>(ConnectionEvent::Count)> connections_{};
    std::array<std::atomic<uint64_t>, 4> slots_{};
    // Creates and joins, by kind (create, join) and outcome.
    using HandedOn = std::array<std::array<std::atomic<uint64_t>, static_cast<size_t>(Outcome::Count)>, 2>;
    HandedOn forwarded_{}, peerAnswered_{};
    mutable std::mutex m_;
    RelayTotals closed_;
    std::map<std::string, uint64_t, std::less<>> refusedChanges_;
};

}  // namespace lobby
