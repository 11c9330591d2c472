/*
 * Books each connection under its id and its address, and picks which waiting ones give way when a
 * new one arrives over a limit. The table only names those in `evicted`; closing them is the
 * caller's work. An address with waiting connections has one entry in ranks_, computed from its
 * waiting set, so a change to that set goes between unrank and rerank, under the mutex the public
 * methods take.
 */
#include "lobby/Connections.h"

namespace lobby {

// Times and ids are negated so that older ranks higher: with three waiting each, an oldest of 1000
// beats one of 5000, as -1000 > -5000. Needs a non-empty waiting set.
ConnectionTable::Rank ConnectionTable::rank(uint32_t ip, const Address& a) {
    const Key& oldest = *a.waiting.begin();
    return {a.waiting.size(), -oldest.first, -static_cast<int64_t>(oldest.second), ip};
}

void ConnectionTable::unrank(uint32_t ip, const Address& a) {
    if (!a.waiting.empty()) ranks_.erase(rank(ip, a));
}

void ConnectionTable::rerank(uint32_t ip, const Address& a) {
    if (!a.waiting.empty()) ranks_.insert(rank(ip, a));
}

ConnectionTable::Admission ConnectionTable::admit(uint32_t ip, int64_t nowMs) {
    std::lock_guard<std::mutex> g(m_);
    Admission out;
    Address& a = addresses_[ip];
    const auto oldestOfAddress = [&] { return a.waiting.begin()->second; };
    if (static_cast<int>(a.waiting.size()) >= limits_.waitingPerAddress && !a.waiting.empty())
        forget(oldestOfAddress(), &out.evicted);
    if (a.total >= limits_.perAddress) {
        if (a.waiting.empty()) return out;
        forget(oldestOfAddress(), &out.evicted);
    }
    if (static_cast<int>(conns_.size()) >= limits_.total) {
        if (ranks_.empty()) {
            if (a.total == 0) addresses_.erase(ip);
            return out;
        }
        // The last rank is the address with the most waiting; it may be the newcomer's own.
        const uint32_t victimIp = std::get<3>(*ranks_.rbegin());
        forget(addresses_.at(victimIp).waiting.begin()->second, &out.evicted);
        // `a` itself never goes: it is about to gain one.
        if (victimIp != ip && addresses_.at(victimIp).total == 0) addresses_.erase(victimIp);
    }
    out.id = nextId_++;
    conns_[out.id] = {ip, nowMs, true};
    // The rank is computed from the set, so the old entry must go before the set changes;
    // afterwards it could no longer be found.
    unrank(ip, a);
    ++a.total;
    a.waiting.insert({nowMs, out.id});
    rerank(ip, a);
    ++waiting_;
    return out;
}

// The caller must hold m_. Leaves the address in the map even at a total of 0, so that the
// reference admit holds stays valid; admit and release erase it.
void ConnectionTable::forget(uint64_t id, std::vector<uint64_t>* evicted) {
    const auto it = conns_.find(id);
    if (it == conns_.end()) return;
    const uint32_t ip = it->second.ip;
    Address& a = addresses_[ip];
    --a.total;
    if (it->second.waiting) {
        unrank(ip, a);
        a.waiting.erase({it->second.lastMs, id});
        rerank(ip, a);
        --waiting_;
    } else {
        --answering_;
    }
    conns_.erase(it);
    if (evicted) evicted->push_back(id);
}

void ConnectionTable::heard(uint64_t id, int64_t nowMs) {
    std::lock_guard<std::mutex> g(m_);
    const auto it = conns_.find(id);
    if (it == conns_.end() || !it->second.waiting || it->second.lastMs == nowMs) return;
    const uint32_t ip = it->second.ip;
    Address& a = addresses_[ip];
    unrank(ip, a);
    a.waiting.erase({it->second.lastMs, id});
    it->second.lastMs = nowMs;
    a.waiting.insert({nowMs, id});
    rerank(ip, a);
}

void ConnectionTable::answering(uint64_t id) {
    std::lock_guard<std::mutex> g(m_);
    const auto it = conns_.find(id);
    if (it == conns_.end() || !it->second.waiting) return;
    const uint32_t ip = it->second.ip;
    Address& a = addresses_[ip];
    unrank(ip, a);
    a.waiting.erase({it->second.lastMs, id});
    rerank(ip, a);
    it->second.waiting = false;
    --waiting_;
    ++answering_;
}

void ConnectionTable::release(uint64_t id) {
    std::lock_guard<std::mutex> g(m_);
    const auto it = conns_.find(id);
    if (it == conns_.end()) return;
    const uint32_t ip = it->second.ip;
    forget(id, nullptr);
    if (addresses_[ip].total == 0) addresses_.erase(ip);
}

ConnectionTable::Counts ConnectionTable::counts() const {
    std::lock_guard<std::mutex> g(m_);
    return {waiting_, answering_};
}

}  // namespace lobby
