// A room's relay on its own, driven by hand: who holds a slot, and what each device is sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "LobbyHarness.h"
#include "lobby/Room.h"

using lobby::PeerAddr;
using lobby::Room;
using wire::UpdateRecord;
using wire::UpdateType;

namespace {

constexpr uint32_t kOwnerIp = 0x7F000001, kGuestIp = 0x7F000002;
const PeerAddr kOwner{kOwnerIp, 5000}, kGuest{kGuestIp, 6000};

UpdateRecord build(int x) {
    UpdateRecord r;
    r.ut = UpdateType::BuildNew;
    r.buildType = static_cast<uint8_t>(BuildableType::Floor);
    r.x = static_cast<int16_t>(x);
    r.z = 9;
    return r;
}

// A device as the room sees it: its datagrams, and what it makes of the answers.
struct Sim {
    explicit Sim(PeerAddr a) : addr(a) {}
    PeerAddr addr;
    int32_t svSeq = 0, oseq = 1;
    std::vector<UpdateRecord> unsent;
    std::vector<int32_t> applied;  // sequences, in order
    size_t bytesIn = 0, bytesOut = 0;
    bool acknowledge = true;

    std::vector<uint8_t> datagram() const {
        wire::DeviceDatagram d;
        d.pose.activeItem = static_cast<uint8_t>(ItemType::Plank);
        d.ack = svSeq;
        d.firstSeq = oseq - static_cast<int32_t>(unsent.size());
        d.records = unsent;
        return wire::encodeDeviceDatagram(d);
    }
    // One datagram to the room; the answer, if any.
    std::optional<wire::RelayDatagram> talk(Room& room, int64_t now, std::vector<Room::Event>* ev = nullptr) {
        const std::vector<uint8_t> b = datagram();
        bytesOut += b.size();
        const std::vector<uint8_t> r = room.onDatagram(addr, b, now, [&](const Room::Event& e) {
            if (ev) ev->push_back(e);
        });
        if (r.empty()) return std::nullopt;
        bytesIn += r.size();
        const auto d = wire::decodeRelayDatagram(r);
        EXPECT_TRUE(d.ok()) << d.error;
        if (!acknowledge) return d.value;
        const int32_t first = oseq - static_cast<int32_t>(unsent.size());
        unsent.erase(unsent.begin(), unsent.begin() + std::clamp(d.value.ack - first + 1, 0,
                                                                 static_cast<int32_t>(unsent.size())));
        svSeq = std::max(svSeq, d.value.baseUpdateId);
        for (size_t j = 0; j < d.value.records.size(); ++j) {
            const int32_t seq = d.value.firstSeq + static_cast<int32_t>(j);
            if (seq <= svSeq) continue;
            svSeq = seq;
            applied.push_back(seq);
        }
        return d.value;
    }
    void queue(const UpdateRecord& r) {
        unsent.push_back(r);
        ++oseq;
    }
};

// An open room with its owner's device in, and a guest whose download came first.
struct Fixture {
    Room room{"r", 0, kOwnerIp};
    Sim owner{kOwner};
    Sim guest{kGuest};
    int64_t now = 10;
    Fixture() {
        EXPECT_TRUE(room.upload(lobbytest::sampleMapFile(), kOwnerIp, now));
        room.download(kGuestIp, now);
        for (int i = 0; i < 5; ++i)
            step();
    }
    // Both talk once, and the room ticks: 100 ms of the room's clock.
    void step() {
        now += 100;
        owner.talk(room, now);
        guest.talk(room, now);
        room.tick(now);
    }
};

std::vector<uint8_t> goodbye() {
    return wire::encodeGoodbye();
}

}  // namespace

// A goodbye anyone could have sent with the device's address frees the slot only when the device
// then stays quiet; a device dropped either way takes a slot again within the admission window.
TEST(RoomSlots, GoodbyesAndReturns) {
    struct Case {
        const char* what;
        int64_t talksAfterMs;  // the device's next datagram after its goodbye (-1: none)
        bool stays;
    };
    for (const Case c : {Case{"talks on", 200, true}, Case{"talks at the end of the grace", 900, true},
                         Case{"goes quiet", -1, false}}) {
        SCOPED_TRACE(c.what);
        Fixture f;
        ASSERT_EQ(f.room.players(), 2);
        EXPECT_TRUE(f.room.onDatagram(kGuest, goodbye(), f.now).empty());
        const int64_t bye = f.now;
        std::vector<Room::Event> ev;
        int64_t leftAt = 0;
        for (int64_t t = bye + 100; t <= bye + 1500; t += 100) {
            f.owner.talk(f.room, t);
            if (c.talksAfterMs >= 0 && t >= bye + c.talksAfterMs) f.guest.talk(f.room, t);
            f.room.tick(t, [&](const Room::Event& e) {
                ev.push_back(e);
                leftAt = t;
            });
        }
        EXPECT_EQ(f.room.players(), c.stays ? 2 : 1);
        ASSERT_EQ(ev.size(), c.stays ? 0u : 1u);
        if (!c.stays) {
            EXPECT_EQ(ev[0].kind, Room::Event::Left);
            EXPECT_EQ(leftAt - bye, 1000) << "not before the grace is over";
        }
    }

    // Dropped after ten seconds of silence, while the owner builds.
    Fixture f;
    const int slot = f.guest.talk(f.room, f.now)->slot;
    const int32_t had = f.guest.svSeq;
    std::vector<Room::Event> ev;
    for (int i = 0; i < 101; ++i) {
        f.now += 100;
        if (i == 3) f.owner.queue(build(1));
        f.owner.talk(f.room, f.now);
        f.room.tick(f.now, [&](const Room::Event& e) { ev.push_back(e); });
    }
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].kind, Room::Event::TimedOut);
    EXPECT_EQ(f.room.players(), 1);
    // Another port of the same address has no download behind it: nothing.
    Sim other(PeerAddr{kGuestIp, 6001});
    EXPECT_FALSE(other.talk(f.room, f.now).has_value());
    // The device itself talks again: back in its slot, where it was in the room's sequence, so the
    // change made while it was away reaches it, and its own numbering goes on.
    ev.clear();
    const auto back = f.guest.talk(f.room, f.now, &ev);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->slot, slot);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].kind, Room::Event::Returned);
    EXPECT_EQ(f.room.players(), 2);
    ASSERT_FALSE(f.guest.applied.empty());
    EXPECT_EQ(f.guest.applied.back(), f.room.lastSeq());
    EXPECT_GT(f.guest.applied.back(), had);
    f.guest.queue(build(2));
    f.guest.talk(f.room, f.now);
    EXPECT_TRUE(f.guest.unsent.empty()) << "its next change is taken, not refused as a gap";

    // Past the admission window a dropped device is a stranger again.
    Fixture late;
    for (int i = 0; i < 110; ++i) {
        late.now += 100;
        late.owner.talk(late.room, late.now);
        late.room.tick(late.now);
    }
    EXPECT_EQ(late.room.players(), 1);
    for (int i = 0; i < 600; ++i) {
        late.now += 100;
        late.owner.talk(late.room, late.now);
        late.room.tick(late.now);
    }
    EXPECT_FALSE(late.guest.talk(late.room, late.now).has_value());
}

// A device with a backlog is sent changes worth three times its own bytes, however fast it
// sends: a forged source gains nothing. The poses still come with every answer, and the backlog
// still drains once the device acknowledges.
TEST(RoomSending, WhatADeviceIsSentFollowsWhatItSends) {
    Fixture f;
    for (int i = 0; i < 400; ++i)
        f.owner.queue(build(i));
    for (int i = 0; i < 10 && !f.owner.unsent.empty(); ++i)
        f.owner.talk(f.room, f.now);
    ASSERT_TRUE(f.owner.unsent.empty());

    f.guest.acknowledge = false;
    f.guest.bytesIn = f.guest.bytesOut = 0;
    const int ownerSlot = f.owner.talk(f.room, f.now)->slot;
    size_t poses = 0;
    for (int i = 0; i < 1000; ++i) {
        // A thousand datagrams within a second of the room's clock.
        const auto d = f.guest.talk(f.room, f.now + i);
        ASSERT_TRUE(d.has_value());
        ASSERT_EQ(d->mask, 1u << ownerSlot) << "the poses come every time";
        poses += wire::poseSize(d->poses[ownerSlot]);
    }
    EXPECT_GT(f.guest.bytesIn, f.guest.bytesOut) << "the backlog does go out";
    EXPECT_LE(f.guest.bytesIn, 3 * f.guest.bytesOut + poses + wire::kMaxDatagramSize);

    f.guest.acknowledge = true;
    for (int i = 0; i < 200 && f.guest.svSeq < f.room.lastSeq(); ++i)
        f.step();
    EXPECT_EQ(f.guest.svSeq, f.room.lastSeq());
}
