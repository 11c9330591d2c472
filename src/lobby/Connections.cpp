#include "lobby/Connections.h"

namespace lobby {

ConnectionTable::Admission ConnectionTable::admit(uint32_t ip, int64_t nowMs) {
    std::lock_guard<std::mutex> g(m_);
    Admission out;
    Address& a = addresses_[ip];
    const auto oldestOfAddress = [&] { return a.waiting.empty() ? 0 : a.waiting.begin()->second; };
    if (static_cast<int>(a.waiting.size()) >= limits_.waitingPerAddress && !a.waiting.empty())
        forget(oldestOfAddress(), &out.evicted);
    if (a.total >= limits_.perAddress) {
        if (a.waiting.empty()) {
            if (a.total == 0) addresses_.erase(ip);
            return out;
        }
        forget(oldestOfAddress(), &out.evicted);
    }
    if (static_cast<int>(conns_.size()) >= limits_.total) {
        if (waiting_.empty()) {
            if (a.total == 0) addresses_.erase(ip);
            return out;
        }
        // `a` may be the address that gives way, but never stops existing: it is about to gain one.
        const uint64_t victim = waiting_.begin()->second;
        const uint32_t victimIp = conns_.at(victim).ip;
        forget(victim, &out.evicted);
        if (victimIp != ip && addresses_.count(victimIp) && addresses_[victimIp].total == 0)
            addresses_.erase(victimIp);
    }
    out.id = nextId_++;
    conns_[out.id] = {ip, nowMs, true};
    ++a.total;
    a.waiting.insert({nowMs, out.id});
    waiting_.insert({nowMs, out.id});
    return out;
}

void ConnectionTable::forget(uint64_t id, std::vector<uint64_t>* evicted) {
    const auto it = conns_.find(id);
    if (it == conns_.end()) return;
    Address& a = addresses_[it->second.ip];
    --a.total;
    if (it->second.waiting) {
        a.waiting.erase({it->second.lastMs, id});
        waiting_.erase({it->second.lastMs, id});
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
    std::set<Key>& mine = addresses_[it->second.ip].waiting;
    mine.erase({it->second.lastMs, id});
    waiting_.erase({it->second.lastMs, id});
    it->second.lastMs = nowMs;
    mine.insert({nowMs, id});
    waiting_.insert({nowMs, id});
}

void ConnectionTable::answering(uint64_t id) {
    std::lock_guard<std::mutex> g(m_);
    const auto it = conns_.find(id);
    if (it == conns_.end() || !it->second.waiting) return;
    addresses_[it->second.ip].waiting.erase({it->second.lastMs, id});
    waiting_.erase({it->second.lastMs, id});
    it->second.waiting = false;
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
    return {static_cast<int>(waiting_.size()), answering_};
}

}  // namespace lobby
