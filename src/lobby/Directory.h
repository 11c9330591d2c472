#pragma once
// The room directory that the lobby hosts of a fleet share, in Redis: which hosts are up, where
// each is reached, and the rooms each holds (name, players, age, port). A host registers itself
// and its rooms with a short time-to-live that it renews; one that stops renewing (killed, cut
// off) drops out of every list when that runs out. No password goes there, nor its hash: a join
// is always answered by the room's own host.
//
// All Redis I/O happens on one thread of the directory's own, so no event loop ever waits on
// Redis. The loops read the last snapshot of the other hosts (taken every second) and hand what
// needs Redis (reserving a room, looking a name up) to that thread; its answers come back through
// callbacks run on that thread. While Redis cannot be reached the host serves its own rooms alone,
// and registers them all again once it is back.
//
// In Redis, under a prefix ("driftwood:"):
//   hosts           set of host ids
//   host:ID         hash: peer (ADDR:PORT of its host-to-host channel), lobby (0/1: takes the
//                   lobby port), first, last (its room ports), max (rooms), draining (0/1), ver
//                   (changes whenever its rooms do), next (where the next reservation looks first)
//   rooms:ID        hash: room port -> "STATE PLAYERS OPENED_MS CREATOR_IP NAME", STATE "o" (open)
//                   or "w" (waiting for its map), OPENED_MS wall-clock ms of the upload
//   pending:ID      hash: room port -> "SINCE_MS CREATOR_IP NAME", rooms reserved on the host and
//                   not yet opened there (forgotten after 15 s)
//   addrs:ID        hash: creator IPv4 (decimal) -> rooms the host holds for it
//   names           hash: room name -> "ID PORT", one room per name over the fleet
// Every key of a host lives as long as the host's time-to-live; the names are swept of the rooms
// that are gone.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

struct redisContext;

namespace lobby {

// "redis://HOST[:PORT][/DB]"; nothing (and `error` says why) when it is not one.
struct DirectoryAddress {
    std::string host;
    int port = 6379;
    int db = 0;
    std::string text() const;
};
std::optional<DirectoryAddress> parseDirectoryAddress(const std::string& url, std::string* error = nullptr);

// A name fit for a host id: 1 to 64 of letters, digits and ". _ : -".
bool validHostId(const std::string& id);

// One of this host's rooms as the directory shows it.
struct HeldRoom {
    std::string name;
    int port = 0;
    int players = 0;
    bool open = false;
    int64_t openedWallMs = 0;
    uint32_t creatorIp = 0;
    int reservedPort = 0;  // the port the directory reserved for it (0: none)
    bool operator==(const HeldRoom&) const = default;
};

struct FleetHost {
    std::string id;
    std::string peer;  // ADDR:PORT
    uint32_t peerIp = 0;
    bool lobby = false, draining = false;
    int firstPort = 0, lastPort = 0, maxRooms = 0, rooms = 0;
};

// An open room of another host.
struct FleetRoom {
    std::string name;
    size_t host = 0;  // in FleetSnapshot::hosts
    int port = 0;
    int players = 0;
    int64_t openedWallMs = 0;
};

// The other hosts of the fleet and their open rooms, as last read.
struct FleetSnapshot {
    std::vector<FleetHost> hosts;
    std::vector<FleetRoom> rooms;
    int64_t readAtMs = 0;  // steady clock
    const FleetRoom* find(const std::string& name) const;

    std::unordered_map<std::string, size_t> byName;
};

struct DirectorySettings {
    DirectoryAddress address;
    std::string password;  // for AUTH; empty: none
    std::string prefix = "driftwood:";
    std::string hostId;
    std::string peer;  // ADDR:PORT others reach this host's channel on
    bool lobby = true;
    int firstPort = 0, lastPort = 0, maxRooms = 0;
    int64_t ttlMs = 10'000;     // a host and its rooms live this long unless renewed
    int64_t renewMs = 2'000;    // renewed at least this often
    int64_t publishMs = 250;    // changed rooms written this often
    int64_t refreshMs = 1'000;  // the other hosts read this often
    int64_t reservationMs = 15'000;
    int64_t sweepMs = 30'000;     // names of rooms that are gone swept this often
    int64_t retryMs = 1'000;      // a lost Redis tried again this often
    int64_t ioTimeoutMs = 1'000;  // connecting, and each command
    int64_t jobWaitMs = 2'000;    // a request waits this long for its turn, then is answered "unavailable"
    size_t maxJobs = 1'024;
};

class Directory {
public:
    // `rooms` lists this host's rooms (called on the directory's thread); `say` writes a log line,
    // `warn` one about a problem (Redis lost, a name held twice).
    using Rooms = std::function<std::vector<HeldRoom>()>;
    using Say = std::function<void(const std::string&)>;
    Directory(DirectorySettings settings, Rooms rooms, Say say, Say warn);
    ~Directory();
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    void start();
    // Stops the thread; with `leave`, first takes this host and its rooms out of the directory
    // (so that they leave every list at once, not when their time runs out).
    void stop(bool leave);

    const DirectorySettings& settings() const { return s_; }
    // Whether Redis answered the last time it was asked.
    bool up() const { return up_.load(); }
    // The other hosts as last read; nothing when that was longer ago than the time-to-live.
    std::shared_ptr<const FleetSnapshot> snapshot() const;
    // Whether `ip` is the address of a host of the fleet (as last read, however long ago).
    bool knownHost(uint32_t ip) const;

    struct Reservation {
        enum Result { Ok, Taken, AddressLimit, Full, Unavailable } result = Unavailable;
        std::string host, peer;
        int port = 0;
        int held = 0;  // AddressLimit: rooms the address holds over the fleet
    };
    // Reserves the name and a port on the host with the most room free (not a draining one, nor
    // one of `skip`), unless `ip` holds `maxPerAddress` rooms over the fleet already.
    void reserve(const std::string& name, uint32_t ip, int maxPerAddress, std::vector<std::string> skip,
                 std::function<void(Reservation)> done);
    // A reservation that did not become a room.
    void release(const std::string& host, int port, const std::string& name);
    struct Found {
        std::string host, peer;
        int port = 0;
    };
    // The open room of that name, wherever it is.
    void lookup(const std::string& name, std::function<void(std::optional<Found>)> done);
    void setDraining(bool draining);
    // This host's rooms changed: publish them soon rather than at the next beat.
    void poke();

    struct Stats {
        bool up = false;
        uint64_t renewals = 0, renewalsFailed = 0, losses = 0;
        int hosts = 0, rooms = 0;
        double snapshotAgeSeconds = -1;
    };
    Stats stats() const;

private:
    struct Job {
        int64_t queuedMs;
        std::function<void()> run;   // with Redis
        std::function<void()> fail;  // without
    };
    void run();
    bool connect();
    void lost(const std::string& why);
    bool loadScripts();
    void publish(bool force);
    void refresh();
    void sweep();
    void leave();
    void submit(Job j);
    // A script by name with its arguments; null on a failure (the link is then given up).
    struct ReplyPtr;
    std::unique_ptr<ReplyPtr> script(const char* name, const std::vector<std::string>& args);
    std::unique_ptr<ReplyPtr> command(const std::vector<std::string>& args);
    bool pipeline(const std::vector<std::vector<std::string>>& cmds,
                  std::vector<std::unique_ptr<ReplyPtr>>& out);

    DirectorySettings s_;
    Rooms rooms_;
    Say say_, warn_;
    redisContext* ctx_ = nullptr;
    std::map<std::string, std::string> shas_;
    std::atomic<bool> up_{false};
    bool everUp_ = false;
    bool toldDown_ = false;
    std::atomic<bool> draining_{false};
    uint64_t instance_ = 0;

    // What Redis holds of this host, as last published.
    std::map<int, HeldRoom> published_;
    std::map<uint32_t, int> publishedAddrs_;
    bool needFull_ = true;
    int64_t lastRenewMs_ = 0, lastRefreshMs_ = 0, lastSweepMs_ = 0, lastTryMs_ = -1'000'000;
    std::string sweepCursor_ = "0";
    // The other hosts' open rooms as last read, with the version they were read at, and how many
    // rooms each holds in all.
    std::unordered_map<std::string, std::pair<std::string, std::vector<FleetRoom>>> roomsOf_;
    std::unordered_map<std::string, int> roomCounts_;
    std::string lastScriptError_;
    std::set<std::string> doubled_;  // names said to be held by another host as well

    mutable std::mutex snapM_;
    std::shared_ptr<const FleetSnapshot> snap_;
    std::vector<uint32_t> hostIps_;

    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Job> jobs_;
    bool stopping_ = false, leaving_ = false, poked_ = false, hostChanged_ = false;
    std::thread thread_;

    std::atomic<uint64_t> renewals_{0}, renewalsFailed_{0}, losses_{0};
};

}  // namespace lobby
