/*
 * Decides whether a password check may go ahead, from failure counts per address and per room kept
 * under one mutex. begin() charges a failure before the check is made and finish() takes it back
 * on a match, so each check that begin() grants needs one finish(). The mutex is not held between
 * the two, so other checks may move the same counts in the meantime.
 */
#include "lobby/PasswordGuard.h"

#include <algorithm>
#include <iterator>

namespace lobby {

int64_t PasswordGuard::waitFor(int failures, int free, int64_t maxMs) const {
    // With 3 free and a first wait of 1000 ms, the 4th failure gives 1000 << 0, the 5th 2000 and
    // the 13th 512000, cut to the 300000 limit. The bound at 30 keeps the shift in range.
    const int over = failures - free - 1;
    if (over < 0) return 0;
    if (over >= 30) return maxMs;
    return std::min(maxMs, limits_.firstWaitMs << over);
}

void PasswordGuard::age(Count& c, int64_t nowMs) const {
    if (c.failures > 0 && nowMs - c.lastMs >= limits_.forgetMs && nowMs >= c.lockedUntilMs) c = Count{};
}

void PasswordGuard::charge(Count& c, int free, int64_t maxMs, int64_t nowMs) const {
    ++c.failures;
    c.lastMs = nowMs;
    const int64_t wait = waitFor(c.failures, free, maxMs);
    if (wait > 0) c.lockedUntilMs = nowMs + wait;
}

void PasswordGuard::refund(Count& c, int free, int64_t lockBefore, int64_t lockSet) const {
    if (c.failures > 0) --c.failures;
    // Past the free failures, the old lock comes back only if this check's own is still in place;
    // one set by a later check stays.
    if (c.failures <= free)
        c.lockedUntilMs = 0;
    else if (c.lockedUntilMs == lockSet)
        c.lockedUntilMs = lockBefore;
}

std::optional<PasswordGuard::Check> PasswordGuard::begin(uint32_t ip, const std::string& room,
                                                         int64_t nowMs) {
    std::lock_guard<std::mutex> g(m_);
    if (addresses_.size() >= limits_.maxAddresses && !addresses_.count(ip)) {
        // Full: what is not holding an address back now goes.
        for (auto it = addresses_.begin(); it != addresses_.end();)
            it = nowMs >= it->second.lockedUntilMs ? addresses_.erase(it) : std::next(it);
    }
    Count& a = addresses_[ip];
    age(a, nowMs);
    if (nowMs < a.lockedUntilMs) return std::nullopt;
    RoomCount& r = rooms_[room];
    age(r.count, nowMs);
    if (r.count.failures == 0) r.failed.clear();
    // Once the set is full, a failed address can no longer be told from a new one, so all count as
    // having failed here.
    const bool failedHere = r.failed.count(ip) > 0 || r.failed.size() >= limits_.maxFailedPerRoom;
    if (failedHere && nowMs < r.count.lockedUntilMs) return std::nullopt;
    Check c{ip, room, failedHere};
    c.addressLockBefore = a.lockedUntilMs;
    charge(a, limits_.freePerAddress, limits_.maxWaitAddressMs, nowMs);
    c.addressLockSet = a.lockedUntilMs;
    if (failedHere) {
        c.roomLockBefore = r.count.lockedUntilMs;
        charge(r.count, limits_.freePerRoom, limits_.maxWaitRoomMs, nowMs);
        c.roomLockSet = r.count.lockedUntilMs;
    }
    return c;
}

void PasswordGuard::finish(const Check& c, bool matched, int64_t nowMs) {
    std::lock_guard<std::mutex> g(m_);
    const auto a = addresses_.find(c.ip);
    const auto r = rooms_.find(c.room);
    if (matched) {
        if (a != addresses_.end())
            refund(a->second, limits_.freePerAddress, c.addressLockBefore, c.addressLockSet);
        if (r != rooms_.end() && c.roomCharged)
            refund(r->second.count, limits_.freePerRoom, c.roomLockBefore, c.roomLockSet);
        return;
    }
    if (r == rooms_.end()) return;
    if (!c.roomCharged) {
        const int64_t before = r->second.count.lockedUntilMs;
        charge(r->second.count, limits_.freePerRoom, limits_.maxWaitRoomMs, nowMs);
        // This late charge may lengthen the room's lock but never shorten it.
        r->second.count.lockedUntilMs = std::max(before, r->second.count.lockedUntilMs);
    }
    if (r->second.failed.size() < limits_.maxFailedPerRoom) r->second.failed.insert(c.ip);
}

void PasswordGuard::forgetRoom(const std::string& room) {
    std::lock_guard<std::mutex> g(m_);
    rooms_.erase(room);
}

}  // namespace lobby
