#pragma once
// How often a room's password may be tried. Every check counts as a failure until it succeeds
// (so a burst of guesses sent at once counts in full), and failures back off exponentially once a
// few were free:
//  - per address, over all rooms: 3 free, then a wait of 1 s, 2 s, 4 s... (at most 5 min) before
//    that address's next check;
//  - per room, over all addresses: 10 free, then the same doubling (at most 1 min), but only for
//    addresses that have already failed on that room, so that guessing never locks out a player
//    who types the right password; each address new to the room still gets its try (and its
//    failure counts from when it is known).
// A check refused here is answered as a wrong password without being made. Failures are forgotten
// after a quarter of an hour without one. Thread-safe.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace lobby {

struct GuardLimits {
    int freePerAddress = 3;
    int freePerRoom = 10;
    int64_t firstWaitMs = 1'000;
    int64_t maxWaitAddressMs = 300'000;
    int64_t maxWaitRoomMs = 60'000;
    int64_t forgetMs = 900'000;
    size_t maxAddresses = 100'000;    // addresses remembered at once
    size_t maxFailedPerRoom = 4'096;  // addresses a room remembers as having failed on it
};

class PasswordGuard {
public:
    explicit PasswordGuard(GuardLimits limits = {}) : limits_(limits) {}

    // A check under way.
    struct Check {
        uint32_t ip = 0;
        std::string room;
        bool roomCharged = false;  // counted against the room up front (the address had failed there)
        // The locks before and after this check's charge: a success puts back what it changed.
        int64_t addressLockBefore = 0, addressLockSet = 0, roomLockBefore = 0, roomLockSet = 0;
    };
    // May `ip` have its password for `room` checked now? When it may, hand the check back to
    // finish() with the result.
    std::optional<Check> begin(uint32_t ip, const std::string& room, int64_t nowMs);
    void finish(const Check& c, bool matched, int64_t nowMs);
    // The room is gone: what it counted goes with it (a new room may take its name).
    void forgetRoom(const std::string& room);

private:
    struct Count {
        int failures = 0;
        int64_t lockedUntilMs = 0;
        int64_t lastMs = 0;
    };
    struct RoomCount {
        Count count;
        std::unordered_set<uint32_t> failed;
    };
    int64_t waitFor(int failures, int free, int64_t maxMs) const;
    void charge(Count& c, int free, int64_t maxMs, int64_t nowMs) const;
    void refund(Count& c, int free, int64_t lockBefore, int64_t lockSet) const;
    void age(Count& c, int64_t nowMs) const;

    GuardLimits limits_;
    std::mutex m_;
    std::unordered_map<uint32_t, Count> addresses_;
    std::unordered_map<std::string, RoomCount> rooms_;
};

}  // namespace lobby
