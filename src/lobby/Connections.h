#pragma once
// Who holds the lobby's TCP connections (the lobby port and every room's), and who gives way when
// a new one does not fit. A connection "waits" until its request is whole; honest clients send
// theirs at once, so waiting connections are what a flood holds, and the one that has waited the
// longest since its last byte is the first to go. Limits:
//  - per address, connections waiting: a small budget; a new one from an address at its budget
//    closes that address's longest-waiting one (a household behind one address still gets its
//    request through while one of its devices holds idle connections);
//  - per address, all connections (waiting or being answered);
//  - in all, sized to the file descriptors the process may hold: a new one closes a waiting
//    connection of the address that has the most of them waiting (of those, the one waiting the
//    longest), so that a flood from many addresses, however fast it re-opens what it loses, takes
//    its own places and not those of an address with one request on its way; it is refused only
//    when none is waiting.
// Thread-safe: the lobby's event loops share one table.
#include <cstdint>
#include <mutex>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lobby {

struct ConnectionLimits {
    int total = 512;
    int perAddress = 32;
    int waitingPerAddress = 8;
};

class ConnectionTable {
public:
    explicit ConnectionTable(ConnectionLimits limits) : limits_(limits) {}

    struct Admission {
        uint64_t id = 0;                // 0: refused
        std::vector<uint64_t> evicted;  // connections that gave way: close them
    };
    Admission admit(uint32_t ip, int64_t nowMs);
    // Bytes of its request came.
    void heard(uint64_t id, int64_t nowMs);
    // Its request is whole: from now on it is being answered, not waiting.
    void answering(uint64_t id);
    // Closed. An id that gave way already, or 0, is ignored.
    void release(uint64_t id);

    struct Counts {
        int waiting = 0, answering = 0;
    };
    Counts counts() const;

private:
    using Key = std::pair<int64_t, uint64_t>;  // last byte's time, id: the oldest first
    struct Conn {
        uint32_t ip;
        int64_t lastMs;
        bool waiting;
    };
    struct Address {
        int total = 0;
        std::set<Key> waiting;
    };
    // Addresses with connections waiting, the one to give way last: the most waiting, then the
    // one whose oldest has waited the longest.
    using Rank = std::tuple<size_t, int64_t, int64_t, uint32_t>;
    static Rank rank(uint32_t ip, const Address& a);
    void unrank(uint32_t ip, const Address& a);
    void rerank(uint32_t ip, const Address& a);
    void forget(uint64_t id, std::vector<uint64_t>* evicted);

    ConnectionLimits limits_;
    mutable std::mutex m_;
    uint64_t nextId_ = 1;
    std::unordered_map<uint64_t, Conn> conns_;
    std::unordered_map<uint32_t, Address> addresses_;
    std::set<Rank> ranks_;
    int waiting_ = 0, answering_ = 0;
};

}  // namespace lobby
