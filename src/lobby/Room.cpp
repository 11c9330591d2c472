#include "lobby/Room.h"

#include <algorithm>

namespace lobby {
namespace {

using rules::Refusal;
using wire::UpdateRecord;
using wire::UpdateType;

// Bytes of changes a device may be sent for each byte it sends.
constexpr size_t kCreditPerByte = 3;

}  // namespace

std::string peerName(const PeerAddr& a) {
    return std::to_string(a.ip >> 24) + "." + std::to_string((a.ip >> 16) & 0xFF) + "." +
           std::to_string((a.ip >> 8) & 0xFF) + "." + std::to_string(a.ip & 0xFF) + ":" +
           std::to_string(a.port);
}

Room::Room(std::string name, int64_t createdMs, uint32_t creatorIp, RoomLimits limits, uint32_t seed)
    : name_(std::move(name)),
      createdMs_(createdMs),
      lastTickMs_(createdMs),
      limits_(limits),
      creatorIp_(creatorIp),
      world_(seed) {}

int Room::players() const {
    int n = 0;
    for (const Device& d : devices_)
        n += d.present ? 1 : 0;
    return n;
}

bool Room::upload(std::span<const uint8_t> mapFile, uint32_t fromIp, int64_t nowMs, std::string* why) {
    auto refused = [&](const char* w) {
        if (why) *why = w;
        return false;
    };
    if (phase_ != Phase::AwaitingUpload) return refused("the room has its map");
    if (fromIp != creatorIp_) return refused("not from the room's creator");
    if (!world_.load(mapFile, why)) return false;
    phase_ = Phase::Open;
    openedMs_ = emptySinceMs_ = lastTickMs_ = nowMs;
    // The owner plays from its own file, which holds no debris: its first datagram starts here.
    pending_.push_back({fromIp, lastSeq(), nowMs});
    scratch_.clear();
    world_.spawnFirstItems(clockMs(nowMs), scratch_);
    for (const UpdateRecord& r : scratch_)
        append(r, 0);
    return true;
}

std::vector<uint8_t> Room::download(uint32_t fromIp, int64_t nowMs) {
    if (phase_ != Phase::Open) return {};
    // Downloads that no device followed are forgotten, the oldest first, so that they cannot hold
    // the room's change log either.
    if (pending_.size() >= limits_.maxPendingDownloads) pending_.erase(pending_.begin());
    pending_.push_back({fromIp, lastSeq(), nowMs});
    return world_.mapFileNow();
}

void Room::append(const UpdateRecord& r, uint64_t origin, uint64_t target) {
    log_.push_back({r, origin, target});
    ++nextSeq_;
}

void Room::take(Device& d, int slot, const UpdateRecord& r, int64_t nowMs, const EventSink& events) {
    switch (r.ut) {
        case UpdateType::TryToAddItems:
        case UpdateType::TryToTakeItems: {
            // A refused move changed nothing anywhere: the sender waits for an answer that never
            // comes, as the game does.
            const ChestAnswer a = world_.chestRequest(r);
            if (!a.accepted) return refuse(d, slot, r.ut, a.refusal, nowMs, events);
            append(a.forSender, 0, d.id);
            append(a.forAll, 0);
            return;
        }
        case UpdateType::ItemTaken:
            // The first taker wins; a second claim of the same item goes nowhere.
            if (world_.takeItem(r.spawnId))
                append(r, d.id);
            else
                refuse(d, slot, r.ut, Refusal::ItemGone, nowMs, events);
            return;
        case UpdateType::ItemAttachedToHook:
            return;
        default: {
            fix_.clear();
            const Refusal why = world_.apply(r, fix_);
            if (why == Refusal::None) {
                append(r, d.id);
                return;
            }
            refuse(d, slot, r.ut, why, nowMs, events);
            correct(d, slot, fix_, nowMs, events);
        }
    }
}

void Room::refuse(Device& d, int slot, UpdateType change, Refusal why, int64_t nowMs,
                  const EventSink& events) {
    ++refusals_.byReason[static_cast<size_t>(why)];
    ++refusals_.total;
    const auto k = static_cast<size_t>(change);
    if (!d.refusalLog) d.refusalLog = std::make_unique<Device::RefusalLog>();
    Device::RefusalLog& log = *d.refusalLog;
    ++log.since[k];
    // Once a minute at most per device and kind: a flood must not flood the log too.
    if (log.loggedMs[k] != 0 && nowMs - log.loggedMs[k] < limits_.refusalLogMs) return;
    log.loggedMs[k] = std::max<int64_t>(nowMs, 1);
    Event e{Event::Refused, slot, d.addr};
    e.change = change;
    e.why = why;
    e.alsoRefused = log.since[k] - 1;
    log.since[k] = 0;
    if (events) events(e);
}

void Room::correct(Device& d, int slot, const WorldEvents& fix, int64_t nowMs, const EventSink& events) {
    for (const UpdateRecord& r : fix) {
        if (d.corrections.size() >= limits_.maxCorrectionsInFlight) {
            refuse(d, slot, r.ut, Refusal::Flood, nowMs, events);
            return;
        }
        d.corrections.push_back(nextSeq_);
        append(r, 0, d.id);
    }
}

std::vector<uint8_t> Room::onDatagram(const PeerAddr& from, std::span<const uint8_t> bytes, int64_t nowMs,
                                      const EventSink& events) {
    if (phase_ != Phase::Open) return {};
    int slot = -1;
    for (int i = 0; i < wire::kMaxSlots; ++i)
        if (devices_[i].present && devices_[i].addr == from) slot = i;
    if (wire::isGoodbye(bytes)) {
        // Anyone can send a goodbye with a device's address: it frees the slot only if the device
        // then stays quiet (tick).
        if (slot >= 0 && devices_[slot].goodbyeAtMs < 0) devices_[slot].goodbyeAtMs = nowMs;
        return {};
    }
    const wire::Decoded<wire::DeviceDatagram> g = wire::decodeDeviceDatagram(bytes);
    if (!g.ok()) return {};
    if (slot < 0) slot = admit(from, nowMs, events);
    if (slot < 0) return {};
    Device& d = devices_[slot];
    d.lastHeardMs = nowMs;
    d.goodbyeAtMs = -1;
    d.bytesIn += bytes.size();
    d.credit = std::min(d.credit + kCreditPerByte * bytes.size(), wire::kMaxDatagramSize);
    d.pose = g.value.pose;

    const int32_t a = g.value.ack;
    if (a > d.acked && a <= std::max(d.highestSent, d.base)) d.acked = a;
    const int32_t through = std::max(d.acked, firstLogSeq_ - 1);
    std::erase_if(d.corrections, [&](int32_t seq) { return seq <= through; });
    if (!d.verified && d.lowestSent > 0 && a >= d.lowestSent && a <= d.highestSent) d.verified = true;

    const auto& recs = g.value.records;
    for (size_t j = 0; j < recs.size(); ++j) {
        const int64_t seq = static_cast<int64_t>(g.value.firstSeq) + static_cast<int64_t>(j);
        // Taken strictly in order: a change is never taken twice, nor past a gap.
        if (seq != static_cast<int64_t>(d.recvSeq) + 1) continue;
        d.recvSeq = static_cast<int32_t>(seq);
        take(d, slot, recs[j], nowMs, events);
    }
    return replyTo(d, slot, nowMs);
}

int Room::admit(const PeerAddr& from, int64_t nowMs, const EventSink& events) {
    int slot = -1;
    for (int i = 0; i < wire::kMaxSlots && slot < 0; ++i)
        if (!devices_[i].present) slot = i;
    // A full room ignores new addresses.
    if (slot < 0) return -1;
    // A device dropped lately comes back where it was in the room's sequence, in its old slot when
    // that is free, as long as the changes it has not acknowledged are still kept.
    const auto back = std::find_if(departed_.begin(), departed_.end(), [&](const Departed& p) {
        return p.device.addr == from && nowMs - p.atMs < limits_.downloadMatchMs;
    });
    if (back != departed_.end()) {
        if (!devices_[back->slot].present) slot = back->slot;
        const bool kept = std::max(back->device.acked, back->device.base) + 1 >= firstLogSeq_;
        Device d = std::move(back->device);
        departed_.erase(back);
        if (kept) {
            devices_[slot] = std::move(d);
            devices_[slot].present = true;
            devices_[slot].goodbyeAtMs = -1;
            if (events) events({Event::Returned, slot, from});
            return slot;
        }
    }
    // Only an address that has just shown the room's password (a download, or the owner's
    // upload) may take a slot: the UDP port itself is open to anyone. Its base is what that
    // download held.
    const auto p = std::find_if(pending_.begin(), pending_.end(),
                                [&](const PendingDownload& pd) { return pd.ip == from.ip; });
    if (p == pending_.end()) return -1;
    Device& d = devices_[slot];
    d = Device{};
    d.present = true;
    d.id = nextDeviceId_++;
    d.addr = from;
    d.base = p->seq;
    pending_.erase(p);
    d.acked = d.base;
    // A change for everyone that the newcomer must acknowledge to show it receives.
    append(UpdateRecord{}, 0);
    if (events) events({Event::Joined, slot, from});
    return slot;
}

std::vector<uint8_t> Room::replyTo(Device& d, int slot, int64_t nowMs) {
    wire::RelayDatagram g;
    g.serverTime = clockMs(nowMs);
    g.slot = static_cast<uint8_t>(slot);
    g.ack = d.recvSeq;
    g.baseUpdateId = d.base;
    size_t poses = 0;
    for (int i = 0; i < wire::kMaxSlots; ++i) {
        if (i == slot || !devices_[i].present) continue;
        g.mask |= static_cast<uint8_t>(1u << i);
        g.poses[i] = devices_[i].pose;
        poses += wire::poseSize(devices_[i].pose);
    }
    size_t budget = wire::kMaxDatagramSize;
    if (!d.verified) {
        const uint64_t allowed = 3 * d.bytesIn;
        budget = std::min<uint64_t>(budget, allowed > d.bytesOut ? allowed - d.bytesOut : 0);
    }
    size_t size = wire::kRelayDatagramFixedSize + poses;
    if (size > budget) {
        // Too much for a device that has not shown it receives: the changes first, no poses.
        g.mask = 0;
        size = wire::kRelayDatagramFixedSize;
        if (size > budget) return {};
    }
    // The changes, with the datagram's fixed part, come out of the device's credit; the poses
    // (bounded by the room's eight slots) do not.
    const size_t posesSent = size - wire::kRelayDatagramFixedSize;
    budget = std::min(budget, d.credit + posesSent);
    const int32_t start = std::max({d.acked, d.base, firstLogSeq_ - 1}) + 1;
    for (int32_t seq = start; seq < nextSeq_ && g.records.size() < 255; ++seq) {
        const Entry& e = log_[static_cast<size_t>(seq - firstLogSeq_)];
        const bool skip = e.origin == d.id || (e.target != 0 && e.target != d.id);
        const size_t rs = skip ? 1 : wire::recordSize(e.rec);
        // Records that do not fit wait for the next datagram.
        if (size + rs + (g.records.empty() ? 4 : 0) > budget) break;
        if (g.records.empty()) {
            g.firstSeq = seq;
            size += 4;
        }
        g.records.push_back(skip ? UpdateRecord{} : e.rec);
        size += rs;
    }
    d.credit -= std::min(d.credit, size - posesSent);
    if (!g.records.empty()) {
        if (d.lowestSent == 0) d.lowestSent = g.firstSeq;
        d.highestSent = std::max(d.highestSent, g.firstSeq + static_cast<int32_t>(g.records.size()) - 1);
    }
    std::vector<uint8_t> out = wire::encodeRelayDatagram(g);
    d.bytesOut += out.size();
    return out;
}

void Room::drop(int slot, Event::Kind why, int64_t nowMs, const EventSink& events) {
    Device& d = devices_[slot];
    d.present = false;
    // Whatever dropped it, the device itself may still be there: it can come back (admit).
    if (departed_.size() >= 2 * wire::kMaxSlots) departed_.erase(departed_.begin());
    const PeerAddr addr = d.addr;
    departed_.push_back({std::move(d), slot, nowMs});
    if (events) events({why, slot, addr});
    if (players() == 0) emptySinceMs_ = nowMs;
}

void Room::prune() {
    int32_t keepAfter = lastSeq();
    for (const Device& d : devices_)
        if (d.present) keepAfter = std::min(keepAfter, std::max(d.acked, d.base));
    for (const PendingDownload& p : pending_)
        keepAfter = std::min(keepAfter, p.seq);
    for (const Departed& p : departed_)
        keepAfter = std::min(keepAfter, std::max(p.device.acked, p.device.base));
    while (!log_.empty() && (firstLogSeq_ <= keepAfter || log_.size() > limits_.maxLogEntries)) {
        log_.pop_front();
        ++firstLogSeq_;
    }
}

bool Room::tick(int64_t nowMs, const EventSink& events) {
    if (phase_ == Phase::Closed) return false;
    if (phase_ == Phase::AwaitingUpload) {
        if (nowMs - createdMs_ >= limits_.uploadWaitMs) phase_ = Phase::Closed;
        return phase_ != Phase::Closed;
    }
    const float dt = static_cast<float>(nowMs - lastTickMs_) / 1000.f;
    lastTickMs_ = nowMs;
    scratch_.clear();
    world_.advance(dt, clockMs(nowMs), scratch_);
    for (const UpdateRecord& r : scratch_)
        append(r, 0);
    for (int i = 0; i < wire::kMaxSlots; ++i) {
        const Device& d = devices_[i];
        if (!d.present) continue;
        if (d.goodbyeAtMs >= 0 && nowMs - d.goodbyeAtMs >= limits_.goodbyeGraceMs)
            drop(i, Event::Left, nowMs, events);
        else if (nowMs - d.lastHeardMs >= limits_.silenceMs)
            drop(i, Event::TimedOut, nowMs, events);
    }
    std::erase_if(pending_,
                  [&](const PendingDownload& p) { return nowMs - p.atMs >= limits_.downloadMatchMs; });
    std::erase_if(departed_, [&](const Departed& p) { return nowMs - p.atMs >= limits_.downloadMatchMs; });
    if (players() == 0 && nowMs - emptySinceMs_ >= limits_.emptyCloseMs) {
        phase_ = Phase::Closed;
        return false;
    }
    prune();
    return true;
}

}  // namespace lobby
