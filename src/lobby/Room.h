#pragma once
// One room: its map, its world and its UDP relay, as plain logic driven by the server's sockets
// and clock. All of it runs on one thread (the room's); nothing here locks.
//
// The relay keeps one change sequence for the room. Every change a device sends goes through the
// room's world, which applies it as the rules of a shared world allow; what it takes is numbered
// in the sequence and relayed, what it refuses is not relayed at all, and the sender alone is sent
// what brings its own world back in line. Every device is sent every change it has not
// acknowledged, in sequence order, as many as fit a datagram. A device's own changes (and the
// answers and corrections meant for another device) reach it as SpecialSkipMarker, so its
// numbering stays continuous. A device that
// joins late starts at the change its map download already held (its base update id). A new
// address takes a slot only after a download (or the owner's upload) from its IP address, so that
// the room's password guards its game as well as its map.
//
// A UDP source address is easy to forge, so nothing a stranger can send with a device's address
// takes that device's place: a goodbye counts only once the device has stayed quiet for a moment
// after it, and a device that was dropped (a goodbye, a time-out) takes a slot again when it talks
// within the admission window. What the relay sends a device is paid for by what it sends: the
// other devices' poses, and changes worth a few times its own bytes.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "formats/wire/Datagrams.h"
#include "lobby/RoomWorld.h"
#include "rules/WorldRules.h"

namespace lobby {

// An IPv4 address and port, as the room tells its devices apart.
struct PeerAddr {
    uint32_t ip = 0;
    uint16_t port = 0;
    bool operator==(const PeerAddr&) const = default;
};
std::string peerName(const PeerAddr& a);

struct RoomLimits {
    int64_t silenceMs = 10'000;      // a device silent this long is dropped
    int64_t goodbyeGraceMs = 1'000;  // a goodbye counts once its device has been quiet this long
    int64_t emptyCloseMs = 60'000;   // a room empty this long closes
    // A room without its map this long closes: the owner uploads right after creating it, and an
    // upload connection lives at most 15 s.
    int64_t uploadWaitMs = 20'000;
    // A download waits this long for its device's first datagram; a dropped device may come back
    // within as long.
    int64_t downloadMatchMs = 60'000;
    size_t maxLogEntries = 20'000;    // changes kept for devices that lag behind
    size_t maxPendingDownloads = 32;  // downloads waiting for their device's first datagram
    // Corrections for one device that it has not acknowledged yet: an honest game has a few at
    // most; a device that floods the room with refused changes gets no more than this.
    size_t maxCorrectionsInFlight = 256;
    // A device's refusals of one kind are logged at most once in this long.
    int64_t refusalLogMs = 60'000;
};

// The changes a room refused, by why.
struct RefusalCounts {
    uint64_t byReason[rules::kRefusalCount] = {};
    uint64_t total = 0;
    uint64_t of(rules::Refusal r) const { return byReason[static_cast<size_t>(r)]; }
};

class Room {
public:
    enum class Phase { AwaitingUpload, Open, Closed };
    // What a datagram did, for the server's log.
    struct Event {
        enum Kind { Joined, Left, TimedOut, Returned, Refused } kind;
        int slot;
        PeerAddr addr;
        // Refused: the kind of change, why, and how many more of that kind from that device were
        // refused since the last line about them.
        wire::UpdateType change = wire::UpdateType::SpecialSkipMarker;
        rules::Refusal why = rules::Refusal::None;
        uint64_t alsoRefused = 0;
    };
    using EventSink = std::function<void(const Event&)>;

    // `creatorIp` is the address that created the room: only it may upload the map.
    Room(std::string name, int64_t createdMs, uint32_t creatorIp, RoomLimits limits = {}, uint32_t seed = 1);

    const std::string& name() const { return name_; }
    Phase phase() const { return phase_; }
    int players() const;
    int64_t openedMs() const { return openedMs_; }

    // The creator's upload; false when the room has its map already, it comes from another
    // address, or the map is damaged or more than a shared world holds (`why` says which).
    bool upload(std::span<const uint8_t> mapFile, uint32_t fromIp, int64_t nowMs, std::string* why = nullptr);
    // Today's map for a guest at `fromIp` (who has shown the password); the guest's first
    // datagram from that address takes a slot and starts after the changes this file holds.
    std::vector<uint8_t> download(uint32_t fromIp, int64_t nowMs);

    // One datagram from `from`. Returns the reply to send back (empty: send nothing).
    std::vector<uint8_t> onDatagram(const PeerAddr& from, std::span<const uint8_t> bytes, int64_t nowMs,
                                    const EventSink& events = {});
    // Timers, time-outs, debris; at most once per tick. Returns false once the room is closed.
    bool tick(int64_t nowMs, const EventSink& events = {});

    const RoomWorld& world() const { return world_; }
    const RefusalCounts& refusals() const { return refusals_; }
    int32_t lastSeq() const { return nextSeq_ - 1; }
    // The room's clock as its devices see it.
    int32_t clockMs(int64_t nowMs) const { return static_cast<int32_t>(nowMs - createdMs_ + 1000); }

private:
    struct Device {
        bool present = false;
        uint64_t id = 0;  // unique per join: a slot taken again is another device
        PeerAddr addr;
        int64_t lastHeardMs = 0;
        wire::PlayerPose pose;
        int32_t recvSeq = 0;  // highest of its own sequence taken
        int32_t acked = 0;    // highest room change it applied
        int32_t base = 0;     // its base update id
        // Until it shows that it receives, it gets at most three times the bytes it sent.
        bool verified = false;
        uint64_t bytesIn = 0, bytesOut = 0;
        int32_t lowestSent = 0, highestSent = 0;
        int64_t goodbyeAtMs = -1;  // its goodbye, while the grace runs (-1: none)
        size_t credit = 0;         // bytes of changes (and the datagram's fixed part) it may be sent
        // Sequences of the corrections meant for it that it has not acknowledged.
        std::vector<int32_t> corrections;
        // When its refusals of each kind were last logged, and how many since (made at its first
        // refusal: most devices never have one).
        struct RefusalLog {
            int64_t loggedMs[wire::kUpdateTypeCount] = {};
            uint64_t since[wire::kUpdateTypeCount] = {};
        };
        std::unique_ptr<RefusalLog> refusalLog;
    };
    // A device dropped lately, which may take a slot again from the same address and port.
    struct Departed {
        Device device;
        int slot;
        int64_t atMs;
    };
    struct Entry {
        wire::UpdateRecord rec;
        uint64_t origin = 0;  // the device whose change it is (0: the server)
        uint64_t target = 0;  // the only device it is for (0: everyone)
    };
    struct PendingDownload {
        uint32_t ip;
        int32_t seq;
        int64_t atMs;
    };

    void append(const wire::UpdateRecord& r, uint64_t origin, uint64_t target = 0);
    void take(Device& d, int slot, const wire::UpdateRecord& r, int64_t nowMs, const EventSink& events);
    void refuse(Device& d, int slot, wire::UpdateType change, rules::Refusal why, int64_t nowMs,
                const EventSink& events);
    void correct(Device& d, int slot, const WorldEvents& fix, int64_t nowMs, const EventSink& events);
    std::vector<uint8_t> replyTo(Device& d, int slot, int64_t nowMs);
    void prune();
    void drop(int slot, Event::Kind why, int64_t nowMs, const EventSink& events);
    // A slot for a datagram from an address that holds none, or -1.
    int admit(const PeerAddr& from, int64_t nowMs, const EventSink& events);

    std::string name_;
    int64_t createdMs_;
    int64_t openedMs_ = 0;
    int64_t emptySinceMs_ = 0;
    int64_t lastTickMs_ = 0;
    RoomLimits limits_;
    Phase phase_ = Phase::AwaitingUpload;
    uint32_t creatorIp_ = 0;
    RoomWorld world_;
    Device devices_[wire::kMaxSlots];
    uint64_t nextDeviceId_ = 1;
    std::deque<Entry> log_;  // log_[i] has sequence firstLogSeq_ + i
    int32_t firstLogSeq_ = 1;
    int32_t nextSeq_ = 1;
    std::vector<PendingDownload> pending_;
    std::vector<Departed> departed_;
    WorldEvents scratch_;
    WorldEvents fix_;
    RefusalCounts refusals_;
};

}  // namespace lobby
