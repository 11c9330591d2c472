// driftwood-lobby as the game meets it: a real process, real sockets, a client on the wire formats.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "LobbyHarness.h"

using namespace lobbytest;
using namespace std::chrono_literals;
using wire::UpdateRecord;
using wire::UpdateType;

namespace {

// A floor placed at grid cell (x, z), with the other fields left at their defaults. Tests compare
// whole records with ==, so what the relay delivers must match this one field for field.
UpdateRecord build(int x, int z) {
    UpdateRecord r;
    r.ut = UpdateType::BuildNew;
    r.buildType = static_cast<uint8_t>(BuildableType::Floor);
    r.x = static_cast<int16_t>(x);
    r.z = static_cast<int16_t>(z);
    return r;
}

// A record aimed at a spot rather than a grid cell, with the height fixed at 0.5. The position
// picks the object: the tests use (2, 2) for the chest, (3, 3) for the purifier and (4, 4) for the
// cooker. The count goes through as given, negative ones too, which the refusal cases rely on.
UpdateRecord at(UpdateType t, float x, float z, uint8_t item = 0, int32_t count = 0) {
    UpdateRecord r;
    r.ut = t;
    r.pos = {x, 0.5f, z};
    r.itemType = item;
    r.count = count;
    return r;
}

// Searches the device's whole history, so one early match keeps this true for good. To wait for a
// second record of the same type, look at the end of `applied` instead, as the chest test does.
bool has(const Device& d, UpdateType t) {
    return std::any_of(d.applied.begin(), d.applied.end(), [&](const auto& a) { return a.second.ut == t; });
}

// The earliest match, or null. The pointer leads into `d.applied`, so use it before the device
// receives again: a growing vector may move its elements.
const UpdateRecord* find(const Device& d, UpdateType t) {
    for (const auto& a : d.applied)
        if (a.second.ut == t) return &a.second;
    return nullptr;
}

// Applied changes are numbered one after another: nothing missed, nothing twice.
void expectContinuous(const Device& d) {
    // Starts at the second entry, so an empty or one-entry history passes, and the first number
    // may be anything. A failed ASSERT leaves this helper but not the test that called it.
    for (size_t i = 1; i < d.applied.size(); ++i)
        ASSERT_EQ(d.applied[i].first, d.applied[i - 1].first + 1);
}

// Every device talks, ten times a second of real time or more, until `done` or the time-out: at
// the tests' clock speed a device quiet for half a second is gone.
template <class F>
bool pump(std::initializer_list<Device*> ds, F done, std::chrono::milliseconds timeout = 8s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        // The devices take turns, each waiting at most 20 ms for a reply, so a round with two
        // devices takes about 40 ms and neither nears the silence limit. What arrives is judged
        // through the devices' own records, not through the return value of receive.
        for (Device* d : ds) {
            d->send();
            d->receive(20ms);
        }
        // Asked after a full round, so each device has sent at least once before the answer
        // counts.
        if (done()) return true;
    }
    return false;
}

// A guest: joins, downloads, and its device says hello.
wire::LobbyReply joinAndDownload(LobbyProcess& l, const std::string& name, const std::string& pw) {
    // A refused join is returned as it is, so a caller expecting kCodeMapData sees the lobby's own
    // refusal code in the failure message.
    const wire::LobbyReply j = request(l.port(), wire::encodeJoinRoom(name, pw));
    if (j.code != wire::kCodeRoomJoined) return j;
    // The map comes from the room's own TCP port, not the lobby's, and the password is given again
    // there.
    return request(j.roomPortTCP, wire::encodeDownloadMap(pw));
}

// A guest's device: its map download first, as the game does, then its own UDP address.
std::unique_ptr<Device> guest(LobbyProcess& l, const std::string& room, int port) {
    // The download has to come before the device's first datagram: the relay ignores a newcomer
    // for whom no map was transferred. EXPECT is used because ASSERT cannot stand in a function
    // that returns a value.
    EXPECT_EQ(joinAndDownload(l, room, "pw").code, wire::kCodeMapData);
    return std::make_unique<Device>(port);
}

}  // namespace

// Walks one room through its TCP life in order: created, refused while it has no map, filled,
// listed, joined, downloaded. The order matters, since each group of checks relies on the state
// the one before it left behind.
TEST(Lobby, CreateUploadListJoinDownload) {
    LobbyProcess l;
    const wire::LobbyReply c = request(l.port(), wire::encodeCreateRoom("abc", "pw"));
    ASSERT_EQ(c.code, wire::kCodeRoomCreated);
    EXPECT_EQ(c.roomPortTCP, c.roomPortUDP);
    EXPECT_GE(c.roomPortTCP, l.firstRoomPort());
    // The name is taken from creation on, before any map has come, and a different password does
    // not make it a different room.
    EXPECT_EQ(request(l.port(), wire::encodeCreateRoom("abc", "other")).code, wire::kCodeAlreadyExists);
    // No empty names, and none that could forge a log line.
    EXPECT_EQ(request(l.port(), wire::encodeCreateRoom("", "")).code, wire::kCodeAlreadyExists);
    EXPECT_EQ(request(l.port(), wire::encodeCreateRoom("x\nroom \"y\": created", "")).code,
              wire::kCodeAlreadyExists);
    // Before its map is there the room is neither listed nor joinable.
    EXPECT_TRUE(request(l.port(), wire::encodeListRooms()).rooms.empty());
    // The password is right here, so the refusal can only come from the room not being ready.
    EXPECT_EQ(request(l.port(), wire::encodeJoinRoom("abc", "pw")).code, wire::kCodeNoSuchRoom);

    // A map file cut to 70 bytes inside a correctly framed upload. The room must refuse it and
    // stay open, since the next line uploads the whole file to the same port. Once that has
    // succeeded, a further upload is refused, so a room's map is set once.
    std::vector<uint8_t> garbage = sampleMapFile();
    garbage.resize(70);
    EXPECT_EQ(request(c.roomPortTCP, wire::encodeUploadMap(garbage)).code, wire::kCodeAlreadyExists);
    EXPECT_EQ(request(c.roomPortTCP, wire::encodeUploadMap(sampleMapFile())).code, wire::kCodeMapUploaded);
    EXPECT_EQ(request(c.roomPortTCP, wire::encodeUploadMap(sampleMapFile())).code, wire::kCodeAlreadyExists);

    const wire::LobbyReply list = request(l.port(), wire::encodeListRooms());
    ASSERT_EQ(list.code, wire::kCodeRoomList);
    ASSERT_EQ(list.rooms.size(), 1u);
    EXPECT_EQ(list.rooms[0].name, "abc");
    // Players are counted by their devices on the update protocol; creating the room and uploading
    // over TCP adds none.
    EXPECT_EQ(list.rooms[0].players, 0);
    EXPECT_EQ(list.rooms[0].maxPlayers, 8);

    EXPECT_EQ(request(l.port(), wire::encodeJoinRoom("abc", "wrong")).code, wire::kCodeBadPassword);
    EXPECT_EQ(request(l.port(), wire::encodeJoinRoom("abd", "pw")).code, wire::kCodeNoSuchRoom);
    const wire::LobbyReply j = request(l.port(), wire::encodeJoinRoom("abc", "pw"));
    ASSERT_EQ(j.code, wire::kCodeRoomJoined);
    EXPECT_EQ(j.roomPortTCP, c.roomPortTCP);
    EXPECT_EQ(j.roomPortUDP, c.roomPortUDP);

    // The room port checks the password for itself, so knowing the port is not enough to get the
    // map.
    EXPECT_EQ(request(c.roomPortTCP, wire::encodeDownloadMap("wrong")).code, wire::kCodeBadPassword);
    const wire::LobbyReply m = request(c.roomPortTCP, wire::encodeDownloadMap("pw"));
    ASSERT_EQ(m.code, wire::kCodeMapData);
    const MapReadResult read = decodeMap(m.mapFile);
    ASSERT_FALSE(read.stoppedEarly) << read.error;
    MapData expected = sampleMap();
    // The raft is compared piece by piece, the objects by number alone.
    EXPECT_EQ(read.map.raft, expected.raft);
    EXPECT_EQ(read.map.objects.size(), expected.objects.size());
    // The sea's first debris travels with the map.
    ASSERT_TRUE(read.map.floating.has_value());
    EXPECT_EQ(read.map.floating->size(), 15u);

    // The empty password is a password too.
    ASSERT_GT(openRoom(l, "open", ""), 0);
    EXPECT_EQ(request(l.port(), wire::encodeJoinRoom("open", "")).code, wire::kCodeRoomJoined);
    EXPECT_EQ(request(l.port(), wire::encodeJoinRoom("open", "x")).code, wire::kCodeBadPassword);
    // The harness gathers the log on a thread of its own, so the line may turn up later than the
    // reply to the upload; hence a wait and not a plain look.
    EXPECT_TRUE(l.waitForLog("room \"abc\": map uploaded"));
}

// Follows one change from its sender through the relay to a second device, back to the sender,
// into the downloaded map and past a device that joins late.
TEST(Lobby, DevicesShareThePosesAndOneSequence) {
    LobbyProcess l;
    const int port = openRoom(l, "sea");
    ASSERT_GT(port, 0);
    // A stands for the room's owner and needs no download: the upload in openRoom has already let
    // one device in. Its pose is set before its first send, so that the relay has it when B
    // arrives.
    Device a(port);
    a.pose.activeItem = static_cast<uint8_t>(ItemType::Hook);
    a.pose.toolPos = {5, 0, 5};
    ASSERT_TRUE(a.exchangeUntil([](const wire::RelayDatagram&) { return true; }));
    ASSERT_EQ(joinAndDownload(l, "sea", "pw").code, wire::kCodeMapData);
    Device b(port);
    b.pose.pos = {3, 1, 3};
    // `mask` has one bit for each slot whose pose is in the datagram, so non-zero means that B
    // sees somebody else.
    ASSERT_TRUE(b.exchangeUntil([](const wire::RelayDatagram& d) { return d.mask != 0; }));
    EXPECT_NE(a.slot, b.slot);
    const wire::RelayDatagram seenByB = b.received.back();
    // Equality, not a bit test: B's own slot must be absent. With A in slot 0 the mask is exactly
    // 1, and with A in slot 1 it is 2.
    EXPECT_EQ(seenByB.mask, 1u << a.slot);
    EXPECT_EQ(seenByB.poses[a.slot].toolPos, a.pose.toolPos);
    ASSERT_TRUE(a.exchangeUntil([&](const wire::RelayDatagram& d) { return d.mask == (1u << b.slot); }));
    EXPECT_EQ(a.received.back().poses[b.slot].pos, b.pose.pos);
    EXPECT_EQ(request(l.port(), wire::encodeListRooms()).rooms.at(0).players, 2);

    // A's change reaches B numbered in the room's sequence and comes back to A as a skip marker.
    a.queue(build(2, 0));
    // `unsent` runs empty when the relay has acknowledged A's change. That says nothing about B
    // yet, so B's arrival is waited for separately.
    ASSERT_TRUE(a.exchangeUntil([&](const wire::RelayDatagram&) { return a.unsent.empty(); }));
    ASSERT_TRUE(b.exchangeUntil([&](const wire::RelayDatagram&) { return has(b, UpdateType::BuildNew); }));
    // This iterator leads into `b.applied`, so its last use must come before B exchanges datagrams
    // again, further down where b queues its own change.
    const auto inB = std::find_if(b.applied.begin(), b.applied.end(),
                                  [](const auto& x) { return x.second.ut == UpdateType::BuildNew; });
    EXPECT_EQ(inB->second, build(2, 0));
    // A has to catch up to the number B saw before its own entry for that number can be looked up.
    ASSERT_TRUE(a.exchangeUntil([&](const wire::RelayDatagram&) { return a.svSeq >= inB->first; }));
    const auto inA = std::find_if(a.applied.begin(), a.applied.end(),
                                  [&](const auto& x) { return x.first == inB->first; });
    ASSERT_NE(inA, a.applied.end());
    // A made the change itself and must not apply it a second time, yet its numbering may not have
    // a gap. The marker fills the number without carrying the change.
    EXPECT_EQ(inA->second.ut, UpdateType::SpecialSkipMarker);
    EXPECT_FALSE(has(a, UpdateType::BuildNew));
    expectContinuous(a);
    expectContinuous(b);

    // Today's download shows the change; a late joiner starts after it and still gets what follows.
    const wire::LobbyReply m = joinAndDownload(l, "sea", "pw");
    const MapReadResult read = decodeMap(m.mapFile);
    // Four floors from the sample map and the one A built.
    EXPECT_EQ(read.map.raft.size(), 5u);
    Device c(port);
    ASSERT_TRUE(c.exchangeUntil([](const wire::RelayDatagram&) { return true; }));
    // At least, not equal: the room numbers changes of its own, such as spawned items, and some
    // may fall between A's change and C's arrival.
    EXPECT_GE(c.received.front().baseUpdateId, inB->first);
    b.queue(build(3, 0));
    ASSERT_TRUE(b.exchangeUntil([&](const wire::RelayDatagram&) { return b.unsent.empty(); }));
    ASSERT_TRUE(c.exchangeUntil([&](const wire::RelayDatagram&) { return has(c, UpdateType::BuildNew); }));
    // `find` gives the first match, so x would be 2 here if A's earlier floor had been sent to C
    // as well.
    EXPECT_EQ(find(c, UpdateType::BuildNew)->x, 3) << "the change the download held is not sent again";
    // Nothing is taken twice: B's resends of the same change are not numbered again.
    for (int i = 0; i < 5; ++i) {
        b.send();
        b.receive();
    }
    ASSERT_TRUE(a.exchangeUntil([&](const wire::RelayDatagram&) {
        return std::count_if(a.applied.begin(), a.applied.end(),
                             [](const auto& x) { return x.second.ut == UpdateType::BuildNew; }) >= 1;
    }));
    // The condition never holds, so this just keeps A exchanging for 300 ms to let a late
    // duplicate show itself. The false result is expected and ignored.
    a.exchangeUntil([](const wire::RelayDatagram&) { return false; }, 300ms);
    // Counts B's floor by its full content. A's own floor at (2, 0) came back as a skip marker and
    // cannot be mistaken for it.
    EXPECT_EQ(std::count_if(a.applied.begin(), a.applied.end(),
                            [](const auto& x) { return x.second == build(3, 0); }),
              1);
    // Four floors from the file, one from A and one from B.
    EXPECT_EQ(decodeMap(joinAndDownload(l, "sea", "pw").mapFile).map.raft.size(), 6u);
}

TEST(Lobby, ChangesAreResentUntilAcknowledged) {
    LobbyProcess l;
    const int port = openRoom(l, "resend");
    Device a(port);
    auto bOwned = guest(l, "resend", port);
    Device& b = *bOwned;
    ASSERT_TRUE(a.exchangeUntil([](const wire::RelayDatagram&) { return true; }));
    ASSERT_TRUE(b.exchangeUntil([](const wire::RelayDatagram&) { return true; }));
    ASSERT_TRUE(b.exchangeUntil([&](const wire::RelayDatagram& d) { return d.records.empty(); }));
    b.acknowledge = false;
    a.queue(build(0, 2));
    ASSERT_TRUE(a.exchangeUntil([&](const wire::RelayDatagram&) { return a.unsent.empty(); }));
    // B's datagrams are "lost": it keeps being sent the change.
    int withChange = 0;
    for (int i = 0; i < 5; ++i) {
        b.send();
        if (auto d = b.receive())
            withChange += std::count(d->records.begin(), d->records.end(), build(0, 2)) > 0 ? 1 : 0;
    }
    EXPECT_EQ(withChange, 5);
    b.acknowledge = true;
    ASSERT_TRUE(b.exchangeUntil([&](const wire::RelayDatagram&) { return has(b, UpdateType::BuildNew); }));
    ASSERT_TRUE(b.exchangeUntil([](const wire::RelayDatagram& d) { return d.records.empty(); }))
        << "after the acknowledgement the change is not sent again";
}

// Adding and taking are requests that the relay decides on. It answers the mover with TakeItem or
// GiveItem for its inventory and tells all devices the new ChestState. A refusal yields none of
// the three.
TEST(Lobby, ChestMovesConserveItems) {
    LobbyProcess l;
    const int port = openRoom(l, "chest");
    Device a(port);
    auto bOwned = guest(l, "chest", port);
    Device& b = *bOwned;
    ASSERT_TRUE(a.exchangeUntil([](const wire::RelayDatagram&) { return true; }));
    ASSERT_TRUE(b.exchangeUntil([](const wire::RelayDatagram&) { return true; }));
    const uint8_t plank = static_cast<uint8_t>(ItemType::Plank);
    a.queue(at(UpdateType::TryToAddItems, 2, 2, plank, 150));
    ASSERT_TRUE(a.exchangeUntil([&](const wire::RelayDatagram&) { return has(a, UpdateType::ChestState); }));
    // The inventory change must be there by the time the chest's new state is, or the planks would
    // exist twice on A's side.
    ASSERT_NE(find(a, UpdateType::TakeItem), nullptr);
    EXPECT_EQ(find(a, UpdateType::TakeItem)->count, 150);
    // A stack holds at most 100, so 150 planks become 100 and 50.
    const std::vector<wire::ChestSlot> twoStacks = {{plank, 100}, {plank, 50}};
    EXPECT_EQ(find(a, UpdateType::ChestState)->chest, twoStacks);
    ASSERT_TRUE(b.exchangeUntil([&](const wire::RelayDatagram&) { return has(b, UpdateType::ChestState); }));
    EXPECT_FALSE(has(b, UpdateType::TakeItem)) << "only the mover's inventory changes";
    EXPECT_EQ(find(b, UpdateType::ChestState)->chest, twoStacks);

    // Refused: more than the chest holds, more than it has room for, the wrong place, no items.
    const size_t before = a.applied.size();
    a.queue(at(UpdateType::TryToTakeItems, 2, 2, plank, 151));
    // 150 held and 651 more would make 801, one more than eight full stacks of 100.
    a.queue(at(UpdateType::TryToAddItems, 2, 2, plank, 651));
    a.queue(at(UpdateType::TryToAddItems, 9, 9, plank, 1));
    a.queue(at(UpdateType::TryToTakeItems, 2, 2, plank, -5));
    a.queue(at(UpdateType::TryToTakeItems, 2, 2, 0, 1));
    // Refused requests are acknowledged like accepted ones; otherwise the device would go on
    // resending them.
    ASSERT_TRUE(a.exchangeUntil([&](const wire::RelayDatagram&) { return a.unsent.empty(); }));
    a.exchangeUntil([](const wire::RelayDatagram&) { return false; }, 300ms);
    for (size_t i = before; i < a.applied.size(); ++i) {
        const UpdateType t = a.applied[i].second.ut;
        // Other records may still arrive in this stretch, so the check names the three types a
        // wrongly accepted move would cause and lets the rest pass.
        EXPECT_TRUE(t != UpdateType::TakeItem && t != UpdateType::GiveItem && t != UpdateType::ChestState);
    }

    // Taking 120 empties the last stack first.
    b.queue(at(UpdateType::TryToTakeItems, 2, 2, plank, 120));
    ASSERT_TRUE(b.exchangeUntil([&](const wire::RelayDatagram&) { return has(b, UpdateType::GiveItem); }));
    EXPECT_EQ(find(b, UpdateType::GiveItem)->count, 120);
    // B already has a ChestState from A's move, so `has` would be true at once. Waiting for one at
    // the end of the history makes sure it is the one that follows GiveItem.
    ASSERT_TRUE(b.exchangeUntil(
        [&](const wire::RelayDatagram&) { return b.applied.back().second.ut == UpdateType::ChestState; }));
    // Of the stacks 100 and 50, the last gives its 50 and disappears, and the remaining 70 come
    // from the first, leaving 30.
    EXPECT_EQ(b.applied.back().second.chest, (std::vector<wire::ChestSlot>{{plank, 30}}));
    // The download has today's chest.
    const MapReadResult read = decodeMap(joinAndDownload(l, "chest", "pw").mapFile);
    // Objects keep the order of the sample map, so index 0 is the chest; the timer test relies on
    // the same order for 1, 2 and 4.
    EXPECT_EQ(read.map.objects[0].chest, (std::vector<MapStack>{{ItemType::Plank, 30}}));
}

// The relay runs the timers itself and sends each completion to all devices, whoever started the
// machine. Nothing here starts the palm box, yet PalmReady must come as well.
TEST(Lobby, DeviceTimersFireForEveryone) {
    LobbyProcess l({}, 20);
    const int port = openRoom(l, "timers");
    Device a(port);
    auto bOwned = guest(l, "timers", port);
    Device& b = *bOwned;
    ASSERT_TRUE(a.exchangeUntil([](const wire::RelayDatagram&) { return true; }));
    ASSERT_TRUE(b.exchangeUntil([](const wire::RelayDatagram&) { return true; }));
    a.queue(at(UpdateType::PurifierStart, 3, 3));
    a.queue(at(UpdateType::CookerStart, 4, 4, static_cast<uint8_t>(ItemType::Potato)));
    const auto started = std::chrono::steady_clock::now();
    auto allDone = [](const Device& d) {
        return has(d, UpdateType::PurifierDone) && has(d, UpdateType::CookerDone) &&
               has(d, UpdateType::PalmReady);
    };
    // Both devices are pumped together because at 20 times speed the silence limit of 10 s is half
    // a second; waiting on one alone would lose the other its slot.
    ASSERT_TRUE(pump(
        {&a, &b}, [&] { return allDone(a) && allDone(b); }, 10s));
    // 30 s of the room's clock, at 20 times speed.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 1400ms);
    EXPECT_EQ(find(a, UpdateType::CookerDone)->itemType, static_cast<uint8_t>(ItemType::Potato));
    EXPECT_EQ(find(a, UpdateType::PurifierDone)->pos, (wire::WVec3{3, 0.5f, 3}));
    EXPECT_EQ(find(a, UpdateType::PalmReady)->pos, (wire::WVec3{6, 0.5f, 6}));
    EXPECT_TRUE(has(b, UpdateType::PurifierStart));
    // A player who joins after the timers have fired learns of it from the map, so the finished
    // states must be in the download too.
    const MapReadResult read = decodeMap(joinAndDownload(l, "timers", "pw").mapFile);
    EXPECT_EQ(read.map.objects[1].purifier.state, 2);
    EXPECT_EQ(read.map.objects[2].cooker.state, 2);
    EXPECT_EQ(read.map.objects[4].palmBox.state, 2);
}

TEST(Lobby, FloatingItemsFirstTakerWins) {
    LobbyProcess l;
    const int port = openRoom(l, "items");
    Device a(port);
    // The owner plays from its own file: the sea's first debris reaches it as ItemSpawn.
    ASSERT_TRUE(a.exchangeUntil([&](const wire::RelayDatagram&) {
        return std::count_if(a.applied.begin(), a.applied.end(),
                             [](const auto& x) { return x.second.ut == UpdateType::ItemSpawn; }) >= 15;
    }));
    ASSERT_EQ(joinAndDownload(l, "items", "pw").code, wire::kCodeMapData);
    Device b(port);
    ASSERT_TRUE(b.exchangeUntil([](const wire::RelayDatagram&) { return true; }));
    // B knows this item from its download and A from an ItemSpawn record; the shared id lets both
    // claim the same one.
    const int32_t id = find(a, UpdateType::ItemSpawn)->spawnId;
    UpdateRecord taken;
    taken.ut = UpdateType::ItemTaken;
    taken.spawnId = id;
    a.queue(taken);
    // A's claim must be acknowledged before B makes its own, or the relay might see them in the
    // other order and the winner would be open.
    ASSERT_TRUE(a.exchangeUntil([&](const wire::RelayDatagram&) { return a.unsent.empty(); }));
    b.queue(taken);
    ASSERT_TRUE(b.exchangeUntil([&](const wire::RelayDatagram&) { return has(b, UpdateType::ItemTaken); }));
    EXPECT_EQ(find(b, UpdateType::ItemTaken)->spawnId, id);
    EXPECT_FALSE(has(b, UpdateType::ItemSpawn)) << "B's download held the debris already";
    // B's late claim is acknowledged although it has no effect, so B stops sending it.
    ASSERT_TRUE(b.exchangeUntil([&](const wire::RelayDatagram&) { return b.unsent.empty(); }));
    a.exchangeUntil([](const wire::RelayDatagram&) { return false; }, 400ms);
    // A's own claim would return to it as a skip marker, so an ItemTaken here could only stem from
    // B's.
    EXPECT_FALSE(has(a, UpdateType::ItemTaken)) << "the second claim goes nowhere";
    const MapReadResult read = decodeMap(joinAndDownload(l, "items", "pw").mapFile);
    ASSERT_TRUE(read.map.floating.has_value());
    for (const MapFloatingItem& f : *read.map.floating)
        EXPECT_NE(f.id, id);
}

TEST(Lobby, SlotsGoodbyeSilenceAndAFullRoom) {
    // A slower clock than the other tests: eight downloads on a loaded machine must not outlast
    // the silence limit of the devices already in.
    LobbyProcess l({}, 3);
    const int port = openRoom(l, "full");
    std::vector<std::unique_ptr<Device>> devs;
    // One answered exchange per device is enough to restart its silence count. At 3 times speed
    // the limit of 10 s is about 3.3 s of real time.
    auto keepAlive = [&] {
        for (auto& d : devs)
            d->exchangeUntil([](const wire::RelayDatagram&) { return true; });
    };
    for (int i = 0; i < 8; ++i) {
        // The first device is the owner's and enters on the upload; the others need a download
        // each, as one transfer lets in one device.
        if (i > 0) {
            ASSERT_EQ(joinAndDownload(l, "full", "pw").code, wire::kCodeMapData);
        }
        // Called after the download, the slow step, and before the new device is added, so that
        // those already in have just been heard when the next one begins.
        keepAlive();
        devs.push_back(std::make_unique<Device>(port));
        ASSERT_TRUE(devs.back()->exchangeUntil([](const wire::RelayDatagram&) { return true; }));
    }
    std::vector<int> slots;
    for (auto& d : devs)
        slots.push_back(d->slot);
    // Sorted because the order in which slots are given out is not the point: each of the eight
    // must be in use exactly once.
    std::sort(slots.begin(), slots.end());
    EXPECT_EQ(slots, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // The ninth downloads like any guest, so its silence below is due to the full room and not to
    // a skipped download.
    ASSERT_EQ(joinAndDownload(l, "full", "pw").code, wire::kCodeMapData);
    keepAlive();
    Device ninth(port);
    ninth.send();
    EXPECT_FALSE(ninth.receive(300ms).has_value()) << "a full room ignores new addresses";

    keepAlive();
    const int freed = devs[3]->slot;
    devs[3]->goodbye();
    // The goodbye is a datagram and gets no reply here, so the log tells when the relay has
    // handled it. Without the wait the ninth could knock while the room is still full.
    ASSERT_TRUE(l.waitForLog("slot " + std::to_string(freed) + " left"));
    // No second download: the one made while the room was full still lets this device in.
    ASSERT_TRUE(ninth.exchangeUntil([](const wire::RelayDatagram&) { return true; }));
    EXPECT_EQ(ninth.slot, freed);

    // Everyone but the ninth falls silent: dropped after 10 s of the room's clock.
    ASSERT_TRUE(ninth.exchangeUntil([](const wire::RelayDatagram& d) { return d.mask == 0; }, 15s));
    EXPECT_TRUE(l.waitForLog("timed out"));
    EXPECT_EQ(request(l.port(), wire::encodeListRooms()).rooms.at(0).players, 1);
}

// At 20 times speed a minute of the room's clock is 3 s, well within the 10 s that waitForLog
// allows by default.
TEST(Lobby, RoomsCloseAndFreeTheirPorts) {
    LobbyProcess l({}, 20);
    // No upload within a minute of the room's clock.
    const wire::LobbyReply c = request(l.port(), wire::encodeCreateRoom("idle", "pw"));
    ASSERT_EQ(c.code, wire::kCodeRoomCreated);
    ASSERT_TRUE(l.waitForLog("room \"idle\": closed (no map uploaded)"));
    // Its port and name are free again.
    const wire::LobbyReply again = request(l.port(), wire::encodeCreateRoom("idle", "pw"));
    ASSERT_EQ(again.code, wire::kCodeRoomCreated);
    // The same port number again shows that the closed room gave its port back.
    EXPECT_EQ(again.roomPortTCP, c.roomPortTCP);
    ASSERT_EQ(request(again.roomPortTCP, wire::encodeUploadMap(sampleMapFile())).code,
              wire::kCodeMapUploaded);
    // Its last device gone for a minute.
    {
        Device a(again.roomPortTCP);
        ASSERT_TRUE(a.exchangeUntil([](const wire::RelayDatagram&) { return true; }));
        // Saying goodbye empties the room at once; a device that merely stopped would first have
        // to run into the silence limit.
        a.goodbye();
    }
    ASSERT_TRUE(l.waitForLog("room \"idle\": closed (empty)"));
    EXPECT_TRUE(request(l.port(), wire::encodeListRooms()).rooms.empty());
}

TEST(Lobby, LimitsHold) {
    LobbyProcess l({"--max-upload", "2000", "--max-rooms", "2"});
    // Upload cap: refused from the header on.
    const wire::LobbyReply c = request(l.port(), wire::encodeCreateRoom("cap", "pw"));
    ASSERT_EQ(c.code, wire::kCodeRoomCreated);
    MapData big = sampleMap();
    for (int i = 0; i < 200; ++i)
        big.raft.push_back({BuildableType::Floor, i, 0, 5, 0});
    EXPECT_EQ(request(c.roomPortTCP, wire::encodeUploadMap(encodeMap(big))).code, wire::kCodeAlreadyExists);
    EXPECT_EQ(request(c.roomPortTCP, wire::encodeUploadMap(sampleMapFile())).code, wire::kCodeMapUploaded);

    // Room cap.
    EXPECT_EQ(request(l.port(), wire::encodeCreateRoom("second", "")).code, wire::kCodeRoomCreated);
    EXPECT_EQ(request(l.port(), wire::encodeCreateRoom("third", "")).code, wire::kCodeAlreadyExists);

    // A client that sends one byte at a time cannot hold its connection past the first step (its
    // request's first bytes within 3 s of the server's clock: 0.3 s here).
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(l.port()));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        const std::vector<uint8_t> msg = wire::encodeListRooms(std::string(100, 't'));
        bool cut = false;
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < msg.size() && !cut; ++i) {
            cut = ::send(fd, &msg[i], 1, MSG_NOSIGNAL) <= 0;
            char x;
            if (recv(fd, &x, 1, MSG_DONTWAIT) == 0) cut = true;
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_TRUE(cut);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
        close(fd);
    }
}

// An upload whose head and body each come within their steps is still cut at the connection's
// lifetime (at 5 times speed: the head within 0.6 s, the body within 2 s more, a lifetime of 2 s).
TEST(Lobby, ConnectionLifetime) {
    LobbyProcess l({"--verbose"}, 5);
    const wire::LobbyReply c = request(l.port(), wire::encodeCreateRoom("slow", "pw"));
    ASSERT_EQ(c.code, wire::kCodeRoomCreated);
    const int fd = idleConnection(nullptr, c.roomPortTCP);
    ASSERT_GE(fd, 0);
    const std::vector<uint8_t> msg = wire::encodeUploadMap(sampleMapFile());
    const auto start = std::chrono::steady_clock::now();
    bool cut = false;
    // A byte every 20 ms: the head over 0.4 s, then the body (its step would end at 2.4 s).
    for (size_t i = 0; i < msg.size() && !cut; ++i) {
        cut = ::send(fd, &msg[i], 1, MSG_NOSIGNAL) <= 0;
        char x;
        if (recv(fd, &x, 1, MSG_DONTWAIT) == 0) cut = true;
        std::this_thread::sleep_for(20ms);
    }
    const auto took = std::chrono::steady_clock::now() - start;
    close(fd);
    EXPECT_TRUE(cut);
    EXPECT_GT(took, 1500ms);
    EXPECT_TRUE(l.waitForLog("connection closed: lifetime over")) << l.logText();
}

TEST(Lobby, DatagramLimits) {
    LobbyProcess l;
    const int port = openRoom(l, "dgram");
    Device a(port);
    auto bOwned = guest(l, "dgram", port);
    Device& b = *bOwned;
    ASSERT_TRUE(a.exchangeUntil([](const wire::RelayDatagram&) { return true; }));
    ASSERT_TRUE(b.exchangeUntil([](const wire::RelayDatagram&) { return true; }));
    // Malformed datagrams, from a member and from a stranger, change nothing and get no answer.
    // A well-formed datagram from an address that never downloaded the map takes no slot.
    Device stranger(port);
    stranger.send();
    EXPECT_FALSE(stranger.receive(100ms).has_value());
    std::vector<uint8_t> bad = wire::encodeDeviceDatagram({});
    bad.resize(bad.size() - 1);
    stranger.sendRaw(bad);
    stranger.sendRaw({1, 2, 3});
    EXPECT_FALSE(stranger.receive(100ms).has_value());
    a.sendRaw(bad);
    EXPECT_FALSE(a.receive(100ms).has_value());
    ASSERT_TRUE(pump({&a, &b}, [] { return true; }));
    EXPECT_EQ(request(l.port(), wire::encodeListRooms()).rooms.at(0).players, 2);

    // 400 changes: every datagram stays within 1,200 bytes and all of them arrive, in order.
    for (int i = 0; i < 400; ++i)
        a.queue(build(2 + i, 1));
    while (!a.unsent.empty()) {
        // The game would send them all at once; a test device sends them a hundred at a time.
        const std::vector<UpdateRecord> all = a.unsent;
        const int32_t first = a.oseq - static_cast<int32_t>(all.size());
        wire::DeviceDatagram d;
        d.pose = a.pose;
        d.ack = a.svSeq;
        d.firstSeq = first;
        d.records.assign(all.begin(), all.begin() + std::min<size_t>(100, all.size()));
        a.sendRaw(wire::encodeDeviceDatagram(d));
        a.receive(20ms);
        b.send();
        b.receive(20ms);
    }
    ASSERT_TRUE(pump({&a, &b}, [&] {
        return std::count_if(b.applied.begin(), b.applied.end(),
                             [](const auto& x) { return x.second.ut == UpdateType::BuildNew; }) == 400;
    }));
    EXPECT_LE(b.biggestDatagram, wire::kMaxDatagramSize);
    expectContinuous(b);

    // No amplification: a device that never acknowledges gets at most three times its bytes.
    ASSERT_EQ(joinAndDownload(l, "dgram", "pw").code, wire::kCodeMapData);
    Device mute(port);
    mute.acknowledge = false;
    for (int i = 0; i < 20; ++i) {
        mute.send();
        mute.receive(100ms);
    }
    EXPECT_GT(mute.bytesReceived, 0u);
    EXPECT_LE(mute.bytesReceived, 3 * mute.bytesSent);
}

// Both signals must lead to an ordinary exit with status 0, with a room still open; a process
// killed by the signal would give -1.
TEST(Lobby, StopsCleanlyOnSignals) {
    for (int sig : {SIGINT, SIGTERM}) {
        LobbyProcess l;
        ASSERT_GT(openRoom(l, "bye"), 0);
        EXPECT_EQ(l.stop(sig), 0);
        EXPECT_NE(l.logText().find("driftwood-lobby stopped"), std::string::npos);
    }
}

TEST(Lobby, CommandLine) {
    // The lobby with `args`, under a shell that first runs `before`.
    auto run = [](const std::string& args, std::string& out, const std::string& before = "") {
        FILE* p = popen((before + "exec " + DW_LOBBY_BIN + " " + args + " 2>&1").c_str(), "r");
        char buf[4096];
        out.clear();
        while (size_t n = fread(buf, 1, sizeof buf, p))
            out.append(buf, n);
        const int st = pclose(p);
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    };
    std::string out;
    EXPECT_EQ(run("--help", out), 0);
    EXPECT_NE(out.find("--room-ports A-B"), std::string::npos);
    EXPECT_NE(out.find("--metrics ADDR:PORT"), std::string::npos);
    EXPECT_EQ(run("--version", out), 0);
    EXPECT_EQ(out.rfind("driftwood-lobby ", 0), 0u);
    for (const char* bad : {"--port 70000", "--room-ports 9-3", "--room-ports 5", "--bogus", "--max-rooms",
                            "--clock-speed fast", "--metrics 9090", "--metrics localhost:9090",
                            "--metrics 127.0.0.1:70000", "--max-rooms-per-address 0",
                            "--max-waiting-per-address x", "--no-lobby", "--directory 127.0.0.1:6379",
                            "--directory redis://:pw@127.0.0.1:6379", "--peer 0.0.0.0:9000", "--host-id a/b"})
        EXPECT_EQ(run(bad, out), 2) << bad;
    // A port that is taken is a clear failure, not a silent one.
    LobbyProcess l;
    EXPECT_EQ(run("--bind 127.0.0.1 --port " + std::to_string(l.port()), out), 1);
    EXPECT_NE(out.find("cannot listen"), std::string::npos);
    // So is a file descriptor limit too low to serve, and one that holds fewer rooms than the host
    // would say so (the soft limit can only be raised to the hard one).
    auto limited = [&](int fds, const std::string& args) {
        const std::string n = std::to_string(fds);
        return run(args, out, "ulimit -Sn " + n + " && ulimit -Hn " + n + " && ");
    };
    EXPECT_EQ(limited(100, "--bind 127.0.0.1 --port 0"), 1);
    EXPECT_NE(out.find("file descriptor limit (100) is too low"), std::string::npos) << out;
    EXPECT_EQ(limited(1024, "--bind 127.0.0.1 --port " + std::to_string(l.port())), 1);
    EXPECT_NE(out.find("file descriptor limit (1024) holds 360 rooms"), std::string::npos) << out;
}

TEST(Lobby, TheLogLevelChoosesWhatReachesStandardOutput) {
    LobbyProcess chatty({"--log-level=debug"});
    request(chatty.port(), wire::encodeListRooms());
    EXPECT_TRUE(chatty.waitForLog("room list: 0 rooms")) << chatty.logText();
    // The default: room events, not every request.
    LobbyProcess normal;
    ASSERT_GT(openRoom(normal, "quiet"), 0);
    request(normal.port(), wire::encodeListRooms());
    EXPECT_TRUE(normal.waitForLog("room \"quiet\": map uploaded")) << normal.logText();
    EXPECT_EQ(normal.logText().find("room list:"), std::string::npos) << normal.logText();
}
