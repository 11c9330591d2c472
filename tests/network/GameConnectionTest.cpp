// The game connection on exact bytes: what goes out, the clock, acknowledgements, the numbered
// runs of world changes and what they do to the game; and one real loopback socket.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <glm/geometric.hpp>
#include <limits>

#include "GameConnectionSupport.h"
#include "building/BuildSystem.h"
#include "devices/Chest.h"
#include "devices/Cooker.h"
#include "devices/PalmBox.h"
#include "devices/SeedBox.h"
#include "devices/WaterPurifier.h"
#include "engine/UdpSocket.h"
#include "items/InventorySystem.h"
#include "items/Item.h"
#include "items/ItemSystem.h"
#include "lobby/RoomWorld.h"
#include "player/HookLogic.h"
#include "player/PlayerSystem.h"
#include "support/LoopbackSocket.h"

namespace {

// The pointer is read afresh on each call, so no test keeps a reference to a system from an
// earlier game. It is dereferenced unchecked: the fixture must have the game running first.
BuildSystem& bs() {
    return *BuildSystem::Singleton;
}
PlayerSystem& ps() {
    return *PlayerSystem::Singleton;
}

// The other fields keep Build's defaults, so a caller fills in just those its kind of change
// sends.
Build change(wire::UpdateType ut) {
    Build b;
    b.ut = ut;
    return b;
}

// An outgoing change, to be queued with scheduleNextUpdate. Changes that arrive from the relay are
// built as wire::UpdateRecord instead, by buildRec or objectNew.
Build element(BuildableType t, int32_t x, int32_t y, int32_t z, int32_t rot) {
    Build b = change(wire::UpdateType::BuildNew);
    b.type = t;
    b.x = x;
    b.y = y;
    b.z = z;
    b.rotIndex = rot;
    return b;
}

// An object placed at p, as the relay would report it. Tests also turn the result into an
// ObjectRem by overwriting ut, since a removal names its target by the same kind and position.
wire::UpdateRecord objectNew(ItemType t, const Vec3& p) {
    wire::UpdateRecord r;
    r.ut = wire::UpdateType::ObjectNew;
    r.itemType = static_cast<uint8_t>(t);
    r.pos = {p.x, p.y, p.z};
    r.rot = {0, 0, 0, 1};
    return r;
}

}  // namespace

using GameConnectionTest = GameConnectionFixture;

// Nothing is queued here, so the sizes are those of the fixed part and the pose alone. A plank
// gives the bare 33 bytes; the hook adds 16, the hammer 14 and the chest 24 for what the others
// need to draw them.
TEST_F(GameConnectionTest, DatagramSizeFollowsTheToolInHand) {
    struct Case {
        ItemType item;
        size_t size;
    };
    for (const Case c : {Case{ItemType::Plank, 33}, Case{ItemType::Hook, 49}, Case{ItemType::Hammer, 47},
                         Case{ItemType::Chest, 57}}) {
        ps().activeItem = c.item;
        const std::vector<uint8_t> b = conn->buildDatagram();
        ASSERT_EQ(b.size(), c.size) << itemTypeName(c.item);
        // The datagram states its own length in bytes 4 to 7, low byte first, and the item in hand
        // in byte 20. For the hook, byte 4 is 49 and the next three are 0.
        EXPECT_EQ(b[4] | (b[5] << 8) | (b[6] << 16) | (b[7] << 24), static_cast<int>(c.size));
        EXPECT_EQ(b[20], static_cast<uint8_t>(c.item));
    }
}

TEST_F(GameConnectionTest, PoseCarriesTheBodyThePreviewAndTheHookInHand) {
    ps().activeItem = ItemType::Hammer;
    // The preview's cell is set by hand, so the values expected below do not depend on where the
    // camera happens to look. The negative z also shows that the sign survives encoding and
    // decoding.
    bs().lX = 3;
    bs().lY = 1;
    bs().lZ = -2;
    bs().chosenRotIndex = 3;
    wire::DeviceDatagram d = sent();
    EXPECT_EQ(d.pose.gridX, 3);
    EXPECT_EQ(d.pose.gridY, 1);
    EXPECT_EQ(d.pose.gridZ, -2);
    EXPECT_EQ(d.pose.rotIndex, 3);
    EXPECT_EQ(d.pose.buildType, static_cast<uint8_t>(bs().getActiveBuildableType()));
    ASSERT_NE(ItemSystem::Singleton->playerBody.get(), nullptr);
    const Vec3 body = ItemSystem::Singleton->playerBody->transform().position();
    // The position sent is the physics body's, converted by w() just as the expected value is, so
    // the two can be compared exactly.
    EXPECT_EQ(d.pose.pos, w(body));

    // A hook not thrown is the one in the hand, not the world's origin.
    ps().activeItem = ItemType::Hook;
    ps().hookState = HookState::InHand;
    d = sent();
    EXPECT_EQ(d.pose.toolPos, w(ps().cam_hook->transform().position()));
    // The comparison above would also hold if both positions were zero, so this rules out a hook
    // left at the origin.
    EXPECT_GT(glm::length(Vec3(d.pose.toolPos.x, d.pose.toolPos.y, d.pose.toolPos.z)), 0.1f);
}

// Sending does not take a change off the queue; an acknowledgement does. Numbers start at 1, and
// each datagram repeats the whole waiting run from the oldest number not yet acknowledged.
TEST_F(GameConnectionTest, ChangesGoOutUntilAnAcknowledgementCoversThem) {
    ps().activeItem = ItemType::None;
    conn->scheduleNextUpdate(element(BuildableType::Floor, 1, 0, 2, 0));
    conn->scheduleNextUpdate(element(BuildableType::Wall, 1, 0, 3, 2));
    // Two sends with no answer between them must carry the same two records under the same first
    // number, which is how a lost datagram is made good.
    for (int i = 0; i < 2; ++i) {
        const wire::DeviceDatagram d = sent();
        EXPECT_EQ(d.firstSeq, 1);
        ASSERT_EQ(d.records.size(), 2u);
        EXPECT_EQ(d.records[1].buildType, static_cast<uint8_t>(BuildableType::Wall));
        EXPECT_EQ(d.records[1].z, 3);
        EXPECT_EQ(d.records[1].rotIndex, 2);
    }
    // The second argument is the highest change number the relay has applied. With 1 acknowledged,
    // change 2 stays queued and keeps its number.
    feed(relay(100, 1));
    ASSERT_EQ(conn->unsentUpdates.size(), 1u);
    EXPECT_EQ(conn->unsentUpdates[0].buildSequence, 2);
    wire::DeviceDatagram d = sent();
    EXPECT_EQ(d.firstSeq, 2);
    EXPECT_EQ(d.records.size(), 1u);
    feed(relay(200, 2));
    EXPECT_TRUE(conn->unsentUpdates.empty());
    d = sent();
    // With nothing waiting, firstSeq is the number the next change will get: 1 and 2 are used up,
    // so 3.
    EXPECT_EQ(d.firstSeq, 3);
    EXPECT_TRUE(d.records.empty());
}

// The x coordinate doubles as a label: change number n has x = n - 1, so the records' positions
// show which changes were packed and in what order.
TEST_F(GameConnectionTest, ManyWaitingChangesFillOneDatagramOldestFirst) {
    ps().activeItem = ItemType::None;
    for (int i = 0; i < 200; ++i) {
        Build b = change(wire::UpdateType::ObjectNew);
        b.iType = ItemType::Table;
        b.pos = Vec3(static_cast<float>(i), 0, 0);
        conn->scheduleNextUpdate(b);
    }
    // Building a datagram leaves the queue as it was, so the sent() below still starts at change
    // 1.
    std::vector<uint8_t> b = conn->buildDatagram();
    EXPECT_LE(b.size(), wire::kMaxDatagramSize);
    wire::DeviceDatagram d = sent();
    // 30 bytes a record after the 33 of the rest.
    ASSERT_EQ(d.records.size(), (wire::kMaxDatagramSize - 33) / 30);
    EXPECT_EQ(d.firstSeq, 1);
    EXPECT_EQ(d.records.front().pos.x, 0.f);
    // The last x of 37 means 38 records fitted, 33 + 38 * 30 = 1173 bytes; one more would pass the
    // size limit.
    EXPECT_EQ(d.records.back().pos.x, 37.f);

    // Acknowledging all 38 moves the window on: the next datagram starts at change 39, whose x is
    // 38, and 200 - 38 = 162 changes still wait.
    feed(relay(100, 38));
    d = sent();
    EXPECT_EQ(d.firstSeq, 39);
    EXPECT_EQ(d.records.front().pos.x, 38.f);
    EXPECT_EQ(conn->unsentUpdates.size(), 162u);
}

TEST_F(GameConnectionTest, ItemRecordsTravelWithTheSpawnId) {
    for (wire::UpdateType ut : {wire::UpdateType::ItemTaken, wire::UpdateType::ItemAttachedToHook}) {
        Build b = change(ut);
        // Build has no separate field for the spawn id here: for these two kinds of change it
        // travels in rotIndex and comes out as spawnId on the wire. 725 is too large for one byte,
        // so a narrowed field would show.
        b.rotIndex = 725;
        conn->scheduleNextUpdate(b);
    }
    const wire::DeviceDatagram d = sent();
    ASSERT_EQ(d.records.size(), 2u);
    EXPECT_EQ(d.records[0].ut, wire::UpdateType::ItemTaken);
    EXPECT_EQ(d.records[0].spawnId, 725);
    EXPECT_EQ(d.records[1].ut, wire::UpdateType::ItemAttachedToHook);
    EXPECT_EQ(d.records[1].spawnId, 725);
}

TEST_F(GameConnectionTest, ClockFollowsTheServerHardOrSoftly) {
    // Frame time is added in whole milliseconds with the fraction dropped: 16.9 ms moves the clock
    // by 16.
    conn->receivePackets(0.0169f);
    EXPECT_EQ(UDPGameConnection::realTime, 16);

    // The logged difference is the local clock minus the server's: 1000 - 1400 = -400. A gap that
    // large is closed at once by taking over the server's time.
    UDPGameConnection::realTime = 1000;
    feed(relay(1400));
    EXPECT_EQ(UDPGameConnection::realTime, 1400);
    EXPECT_TRUE(logged("HARD TIME RESET - DIFF  -400"));

    // At a difference of -100 the clock is eased instead: it moves 20 of the 100 ms, to 1420, so
    // things placed by the clock do not jump.
    UDPGameConnection::realTime = 1400;
    feed(relay(1500));
    EXPECT_EQ(UDPGameConnection::realTime, 1420);
    EXPECT_TRUE(logged("NO TIME RESET - DIFF  -100"));
    EXPECT_TRUE(logged("UDP[1500] : header len 23 real len 23"));

    // The server's time drops from 1500 to 1490. svTime still takes the newer datagram's value,
    // while realTime, 30 ms ahead, is left alone rather than run backwards.
    UDPGameConnection::realTime = 1520;
    feed(relay(1490));
    EXPECT_TRUE(logged("UDP - time went backwards!"));
    EXPECT_EQ(UDPGameConnection::svTime, 1490);
    EXPECT_EQ(UDPGameConnection::realTime, 1520);
    EXPECT_TRUE(logged("NO TIME RESET - DIFF  30"));
}

// svSeq is the number of the last record applied. A run's records are numbered upwards from
// firstSeq, and those at or below svSeq are passed over, so a repeated run does no harm. Each
// record here builds in a cell of its own, which shows exactly which ones took effect.
TEST_F(GameConnectionTest, RunsSkipWhatWasAlreadyApplied) {
    // Records 5, 6 and 7 with 6 applied: only 7 is new.
    conn->svSeq = 6;
    wire::RelayDatagram d = relay(100);
    d.firstSeq = 5;
    d.records = {buildRec(2, 5), buildRec(3, 5), buildRec(4, 5)};
    feed(d);
    EXPECT_EQ(conn->svSeq, 7);
    EXPECT_FALSE(bs().isTileAtSlot(2, 0, 5));
    EXPECT_FALSE(bs().isTileAtSlot(3, 0, 5));
    EXPECT_TRUE(bs().isTileAtSlot(4, 0, 5));

    // A base update id beyond what was applied counts everything up to it as applied.
    conn->svSeq = 4;
    d = relay(200);
    // svSeq goes from 4 straight to 10, so of the records 9, 10 and 11 just the last is applied
    // and svSeq ends at 11.
    d.baseUpdateId = 10;
    d.firstSeq = 9;
    d.records = {buildRec(5, 5), buildRec(6, 5), buildRec(7, 5)};
    feed(d);
    EXPECT_TRUE(logged("BASE UPDATE ID CHANGED!!!"));
    EXPECT_TRUE(logged("UDP stats: active players 0 base Udpate ID 10"));
    EXPECT_FALSE(bs().isTileAtSlot(5, 0, 5));
    EXPECT_FALSE(bs().isTileAtSlot(6, 0, 5));
    EXPECT_TRUE(bs().isTileAtSlot(7, 0, 5));
    EXPECT_EQ(conn->svSeq, 11);
}

TEST_F(GameConnectionTest, AnUnsizableRecordEndsTheDatagramButKeepsWhatCameBefore) {
    wire::UpdateRecord unknown;
    // Records follow each other without a length of their own, so after a kind the reader cannot
    // size there is no telling where the next one starts. The third record is therefore lost with
    // the second.
    unknown.ut = wire::UpdateType::TryToAddItems;
    wire::RelayDatagram d = relay(100);
    d.firstSeq = 1;
    d.records = {buildRec(2, 6), unknown, buildRec(3, 6)};
    feed(d);
    EXPECT_TRUE(logged("ERROR - unknown updatetype received TryToAddItems !"));
    EXPECT_TRUE(bs().isTileAtSlot(2, 0, 6));
    EXPECT_FALSE(bs().isTileAtSlot(3, 0, 6));
    // svSeq stops at the last record applied. The rest stay unacknowledged, so a later run can
    // start at 2, as the next datagram does.
    EXPECT_EQ(conn->svSeq, 1);

    // A type beyond every known one, in place of the second record's type byte.
    d.firstSeq = 2;
    d.records = {buildRec(4, 6), buildRec(5, 6)};
    std::vector<uint8_t> b = wire::encodeRelayDatagram(d);
    // The last record is nine bytes long and begins with its type, so that byte sits nine from the
    // end.
    b[b.size() - 9] = 200;
    feedBytes(b);
    EXPECT_TRUE(logged("ERROR - unknown updatetype received 200 !"));
    EXPECT_TRUE(bs().isTileAtSlot(4, 0, 6));
    EXPECT_FALSE(bs().isTileAtSlot(5, 0, 6));
    EXPECT_EQ(conn->svSeq, 2);
}

TEST_F(GameConnectionTest, ADatagramCutShortKeepsTheRecordsBeforeTheCut) {
    wire::RelayDatagram d = relay(100);
    d.firstSeq = 1;
    d.records = {buildRec(6, 6), buildRec(7, 6)};
    std::vector<uint8_t> b = wire::encodeRelayDatagram(d);
    // Three bytes off the end leave six of the second record's nine: its type can still be read,
    // but not the whole record, so it must not be applied in part.
    b.resize(b.size() - 3);
    feedBytes(b);
    EXPECT_TRUE(bs().isTileAtSlot(6, 0, 6));
    EXPECT_FALSE(bs().isTileAtSlot(7, 0, 6));
    EXPECT_EQ(conn->svSeq, 1);
    bool found = false;
    // Matched by its beginning, because the log entry goes on after the line break with text this
    // test does not fix.
    for (const std::string& l : eng().log.recent())
        found |= l.starts_with("UDP Game packet exception: message ends early\n");
    EXPECT_TRUE(found);

    // A header too short to read changes nothing.
    conn->svSeq = 0;
    feedBytes({1, 2, 3});
    EXPECT_EQ(conn->svSeq, 0);
}

TEST_F(GameConnectionTest, RemoteObjectsAndDevicesFollowTheirRecords) {
    const Vec3 at(1.f, 0.2f, 1.f);
    wire::RelayDatagram d = relay(100);
    d.firstSeq = 1;
    // The same object twice, as when a placement is reported again: the second must be skipped
    // rather than put a second purifier in the same place.
    d.records = {objectNew(ItemType::WaterPurifier, at), objectNew(ItemType::WaterPurifier, at)};
    wire::UpdateRecord start;
    start.ut = wire::UpdateType::PurifierStart;
    start.pos = w(at);
    wire::UpdateRecord missing = start;
    // No purifier stands at this spot, so the record has no target. It is logged and passed over,
    // and the run goes on.
    missing.pos = {9, 9, 9};
    d.records.push_back(start);
    d.records.push_back(missing);
    feed(d);
    GameObject* o = ps().findObjectWithinRangeOfType(at, ItemType::WaterPurifier);
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->activeSelf());
    EXPECT_TRUE(logged("Received oject spawn"));
    EXPECT_TRUE(logged("Duplicated ObjectNew security: skipping WaterPurifier"));
    EXPECT_TRUE(logged("Purifier start received"));
    EXPECT_EQ(o->getComponent<WaterPurifier>()->state, WaterPurifierState::Purifying);
    EXPECT_TRUE(logged("NETSTartPurifier: Somehow purifier was not in the place"));
    // All four records count as applied, including the duplicate and the one without a target.
    // Otherwise the relay would have to send them again for ever.
    EXPECT_EQ(conn->svSeq, 4);
    // Nothing of it goes back to the relay.
    EXPECT_TRUE(conn->unsentUpdates.empty());

    wire::UpdateRecord rem;
    rem.ut = wire::UpdateType::ObjectRem;
    rem.itemType = static_cast<uint8_t>(ItemType::WaterPurifier);
    rem.pos = w(at);
    d = relay(200);
    // Continues the numbering after the four records above; a lower number would be taken as
    // already applied and the removal skipped.
    d.firstSeq = 5;
    d.records = {rem};
    feed(d);
    // The frame lets the removal finish before the object is looked up again.
    frames(1);
    EXPECT_EQ(ps().findObjectWithinRangeOfType(at, ItemType::WaterPurifier), nullptr);
}

// A ChestState record carries the whole contents, not a difference: what it lists replaces what
// was there, and an empty list empties the chest.
TEST_F(GameConnectionTest, ChestStateReplacesTheChestContents) {
    const Vec3 at(0.f, 0.2f, 1.f);
    wire::RelayDatagram d = relay(100);
    d.firstSeq = 1;
    d.records = {objectNew(ItemType::Chest, at)};
    feed(d);
    GameObject* o = ps().findObjectWithinRangeOfType(at, ItemType::Chest);
    ASSERT_NE(o, nullptr);
    Chest* c = o->getComponent<Chest>();
    ASSERT_NE(c, nullptr);

    wire::UpdateRecord st;
    st.ut = wire::UpdateType::ChestState;
    st.pos = w(at);
    st.chest = {{static_cast<uint8_t>(ItemType::Plank), 7}, {static_cast<uint8_t>(ItemType::Rope), 30}};
    d = relay(200);
    d.firstSeq = 2;
    d.records = {st};
    feed(d);
    EXPECT_TRUE(logged("chest state received"));
    ASSERT_EQ(c->items.size(), 2u);
    EXPECT_EQ(c->calculateTotalItemCount(ItemType::Plank), 7);
    EXPECT_EQ(c->calculateTotalItemCount(ItemType::Rope), 30);

    // Contents no chest can hold (a stack of 300, nine stacks) are no chest's: the chest stays.
    for (size_t n : {size_t{1}, size_t{9}}) {
        st.chest.assign(n, {static_cast<uint8_t>(ItemType::Plank), static_cast<uint16_t>(n == 1 ? 300 : 1)});
        // Each attempt needs a new number. Under an old one the record would be skipped as already
        // applied, and the chest would stay unchanged for the wrong reason.
        d.firstSeq += 1;
        d.records = {st};
        feed(d);
        // Still the two stacks from before: a refused state is dropped whole, not trimmed to what
        // would fit.
        EXPECT_EQ(c->items.size(), 2u) << n;
    }
    // Numbers 3 and 4 went to the two refused states, so the emptying record is number 5.
    d.firstSeq += 1;

    st.chest.clear();
    d.records = {st};
    feed(d);
    EXPECT_TRUE(c->items.empty());
}

TEST_F(GameConnectionTest, GiveAndTakeChangeTheInventory) {
    InventorySystem& inv = *InventorySystem::Singleton;
    const int before = inv.getItemCount(ItemType::Nails);
    wire::UpdateRecord give;
    give.ut = wire::UpdateType::GiveItem;
    give.itemType = static_cast<uint8_t>(ItemType::Nails);
    give.count = 12;
    wire::UpdateRecord take = give;
    take.ut = wire::UpdateType::TakeItem;
    take.count = 5;
    wire::UpdateRecord bogus = give;
    // A number that is no item's. The record must change nothing, yet it still counts as applied,
    // so svSeq reaches 3.
    bogus.itemType = 250;
    wire::RelayDatagram d = relay(100);
    d.firstSeq = 1;
    d.records = {give, take, bogus};
    feed(d);
    // 12 given and 5 taken leave 7 more than at the start, whatever the player began with.
    EXPECT_EQ(inv.getItemCount(ItemType::Nails), before + 7);
    EXPECT_EQ(conn->svSeq, 3);
}

TEST_F(GameConnectionTest, SpawnedItemsDriftByTheSharedClockAndGoWhenTaken) {
    ItemSystem& items = *ItemSystem::Singleton;
    // An item received from the relay keeps its spawn id in spawnTime. The count is returned
    // rather than a flag, so a doubled spawn would be noticed too.
    auto withId = [&](int id) {
        int n = 0;
        for (Item* it : items.floatingItems())
            n += it->spawnTime == id;
        return n;
    };
    wire::UpdateRecord spawn;
    spawn.ut = wire::UpdateType::ItemSpawn;
    spawn.pos = {2.f, 0.f, -30.f};
    spawn.spawnId = 5000;
    wire::RelayDatagram d = relay(5000);
    // The local clock is set to the datagram's time beforehand, so feeding it causes no clock
    // correction that would shift the item.
    UDPGameConnection::realTime = 5000;
    d.firstSeq = 1;
    d.records = {spawn};
    feed(d);
    ASSERT_EQ(withId(5000), 1);

    // 20 s of shared clock later the item is 2 units downstream, wherever it was.
    UDPGameConnection::realTime = 25000;
    // The position is worked out from the clock and the spawn id, not added up frame by frame:
    // (25000 - 5000) ms is 20 s, which at 0.1 units a second takes z from -30 to -28. Players who
    // share the clock therefore see the item in the same place.
    UDPGameConnection::moveFloatingItemsByClock();
    for (Item* it : items.floatingItems())
        if (it->spawnTime == 5000) {
            EXPECT_NEAR(it->transform()->position().z, -28.f, 1e-4f);
            EXPECT_NEAR(it->transform()->position().x, 2.f, 1e-5f);
        }

    wire::UpdateRecord taken;
    taken.ut = wire::UpdateType::ItemTaken;
    taken.spawnId = 5000;
    d = relay(25000);
    d.firstSeq = 2;
    d.records = {taken};
    feed(d);
    EXPECT_TRUE(logged("Networked object item removal - 5000"));
    frames(1);
    EXPECT_EQ(withId(5000), 0);
}

// ---------------------------------------------------------------------------------------------
// A real socket on the loopback interface.

namespace {

struct RelaySocket : LoopbackSocket {
    RelaySocket() : LoopbackSocket(SOCK_DGRAM) {}
};

}  // namespace

TEST_F(GameConnectionTest, TalksToTheRelayOverALoopbackSocket) {
    RelaySocket relaySock;
    RelaySocket stranger;
    ASSERT_GT(relaySock.port, 0);
    // Replaces the fixture's connection with one aimed at the test's own socket, on the port the
    // system gave it.
    conn = std::make_unique<UDPGameConnection>("127.0.0.1", relaySock.port, nullptr);
    conn->setupUDPClient();
    ASSERT_TRUE(conn->socket().isOpen()) << conn->socket().error();
    ps().activeItem = ItemType::Plank;

    // The first datagram leaves on the first frame, the next one a tenth of a second later.
    conn->sendPacket(1.f / 60.f);
    sockaddr_in from{};
    // This also fills in `from` with the address the game's socket sends from, which is where the
    // replies below must go.
    std::vector<uint8_t> got = relaySock.receive(from);
    ASSERT_EQ(got.size(), 33u);
    EXPECT_TRUE(wire::decodeDeviceDatagram(got).ok());
    EXPECT_EQ(ntohs(from.sin_port), conn->socket().localPort());
    // 0.05 + 0.04 s is still short of a tenth, so nothing may arrive. The further 0.02 s below
    // makes 0.11 and releases the second datagram. The time passed to the first send does not
    // count towards it, or 0.09 + 0.017 would already be enough.
    conn->sendPacket(0.05f);
    conn->sendPacket(0.04f);
    pollfd p{relaySock.fd, POLLIN, 0};
    // A return of 0 means that 50 ms went by with nothing to read.
    EXPECT_EQ(::poll(&p, 1, 50), 0);
    conn->sendPacket(0.02f);
    EXPECT_EQ(relaySock.receive(from).size(), 33u);

    // Only the relay's own datagrams count: a stranger's is dropped.
    stranger.sendTo(wire::encodeRelayDatagram(relay(777)), from);
    // Sent after the stranger's, so that once time 4242 shows up the stranger's datagram has had
    // its turn in the queue.
    relaySock.sendTo(wire::encodeRelayDatagram(relay(4242)), from);
    // Delivery takes a moment even on loopback, so this polls for up to 100 times 10 ms, about a
    // second, and stops as soon as the relay's time is in.
    for (int i = 0; i < 100 && UDPGameConnection::svTime != 4242; ++i) {
        conn->receivePackets(0.f);
        ::usleep(10000);
    }
    EXPECT_EQ(UDPGameConnection::svTime, 4242);
    // svTime alone would not tell, since 4242 would have overwritten 777; the log keeps a line for
    // each datagram that was read.
    EXPECT_FALSE(logged("UDP[777] : header len 23 real len 23"));

    conn->shutdownGame();
    // Leaving sends one last datagram, the goodbye, before the socket closes, so the relay need
    // not wait for silence.
    got = relaySock.receive(from);
    EXPECT_TRUE(wire::isGoodbye(got));
    EXPECT_FALSE(conn->socket().isOpen());
}

TEST_F(GameConnectionTest, GarbledDatagramsNeverHurtTheGame) {
    // Devices to aim at, then every kind of record with its bytes flipped at random.
    wire::RelayDatagram setup = relay(100);
    setup.firstSeq = 1;
    const Vec3 at(1.f, 0.2f, 0.f);
    for (ItemType t :
         {ItemType::WaterPurifier, ItemType::Cooker, ItemType::SeedPot, ItemType::PalmBox, ItemType::Chest})
        setup.records.push_back(objectNew(t, at));
    feed(setup);

    wire::RelayDatagram d = relay(200);
    // Bits 0 and 2: two players with a gap between them, so the reader must match poses to slots
    // by the mask and not by their order.
    d.mask = 0x05;
    d.poses[0].activeItem = static_cast<uint8_t>(ItemType::Hammer);
    d.poses[2].activeItem = static_cast<uint8_t>(ItemType::Chest);
    d.firstSeq = 10;
    for (int t = 0; t < wire::kUpdateTypeCount; ++t) {
        const auto ut = static_cast<wire::UpdateType>(t);
        // Kinds the relay may not send would end the run at once and keep the later records from
        // being reached.
        if (!wire::recordAllowed(ut, wire::Direction::ToDevice)) continue;
        wire::UpdateRecord r;
        r.ut = ut;
        r.pos = w(at);
        r.itemType = static_cast<uint8_t>(ItemType::Potato);
        r.count = 3;
        if (ut == wire::UpdateType::ChestState) r.chest = {{static_cast<uint8_t>(ItemType::Plank), 4}};
        d.records.push_back(r);
    }
    const std::vector<uint8_t> clean = wire::encodeRelayDatagram(d);
    // A fixed seed makes every run of the test garble the same bytes, so a failure can be
    // repeated. The shift drops the low bits, which in a generator of this kind repeat after a
    // short cycle.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 1000; ++round) {
        std::vector<uint8_t> b = clean;
        // One to four bytes are overwritten, at index 8 or later, so the first eight always stay
        // as encoded. Two of them may hit the same index.
        for (int k = 0, n = 1 + static_cast<int>(next() % 4); k < n; ++k)
            b[8 + next() % (b.size() - 8)] = static_cast<uint8_t>(next());
        // About one round in four is also cut short, to anything from no bytes at all to one less
        // than the full length.
        if (next() % 4 == 0) b.resize(next() % b.size());
        // Otherwise the records applied in one round would be skipped as old in the next, and
        // little but the header would be tested.
        conn->svSeq = 0;
        feedBytes(b);
        // Letting the game run now and then makes it live with whatever the accepted records did,
        // not just decode them.
        if (round % 50 == 0) frames(1);
    }
    frames(2);
    // Getting this far is the main check: a crash or an escaped exception would have ended the
    // test earlier.
    EXPECT_NE(BuildSystem::Singleton, nullptr);
}

TEST_F(GameConnectionTest, PositionsOutsideTheWorldAreIgnored) {
    const float nan = std::nanf("");
    wire::RelayDatagram d = relay(100);
    d.firstSeq = 1;
    d.records = {objectNew(ItemType::Table, {nan, 0, 0}), objectNew(ItemType::Table, {0, 0, 1e30f})};
    wire::UpdateRecord spawn;
    spawn.ut = wire::UpdateType::ItemSpawn;
    spawn.pos = {0, std::numeric_limits<float>::infinity(), 0};
    spawn.spawnId = 999;
    d.records.push_back(spawn);
    // A good record at the end of the run shows that the bad ones before it are passed over one by
    // one and do not stop the reading.
    d.records.push_back(objectNew(ItemType::Table, {2, 0.2f, 2}));
    const size_t before = ItemSystem::Singleton->floatingItems().size();
    feed(d);
    // The three ignored records are counted as applied along with the good one, so they are not
    // asked for again.
    EXPECT_EQ(conn->svSeq, 4);
    EXPECT_EQ(ItemSystem::Singleton->floatingItems().size(), before);
    EXPECT_TRUE(logged("UDP: ignored ObjectNew at 0 0 1e+30, outside the world"));
    int tables = 0;
    // An entry can be a reference whose object is gone, hence the test of `o` before its kind is
    // looked up.
    for (const Ref<GameObject>& o : ps().createdObjects)
        tables += o && ItemSystem::findItemTypeForObject(o.get()) == ItemType::Table;
    EXPECT_EQ(tables, 1);
}

TEST_F(GameConnectionTest, WhatNoRoomWouldSendChangesNothing) {
    // A cooker on the raft for the records to aim at.
    const Vec3 cookerAt(1.f, 0.2f, 0.f);
    wire::RelayDatagram d = relay(100);
    d.firstSeq = 1;
    d.records = {objectNew(ItemType::Cooker, cookerAt)};
    feed(d);
    ASSERT_NE(ps().findObjectWithinRangeOfType(cookerAt, ItemType::Cooker), nullptr);
    // Counted after the cooker is placed, so that every case below can be held against the same
    // numbers.
    const int objects = static_cast<int>(ps().createdObjects.size());
    const int planks = InventorySystem::Singleton->getItemCount(ItemType::Plank);
    const size_t floating = ItemSystem::Singleton->floatingItems().size();

    // Builds one record in place within the table: the kind is set first, then `fill` sets the
    // fields that matter to the case.
    auto rec = [&](wire::UpdateType t, auto&& fill) {
        wire::UpdateRecord r;
        r.ut = t;
        fill(r);
        return r;
    };
    struct Case {
        const char* what;
        wire::UpdateRecord r;
    };
    const Case cases[] = {
        {"a floor at the grid's end", buildRec(32767, 32767)},
        {"an element of no kind", buildRec(2, 0, static_cast<BuildableType>(200))},
        {"a wall turned nine times",
         rec(wire::UpdateType::BuildNew,
             [](auto& r) { r.buildType = static_cast<uint8_t>(BuildableType::Wall), r.rotIndex = 9; })},
        {"a table far out at sea", objectNew(ItemType::Table, {500, 0.2f, 500})},
        {"an object of no placeable kind", objectNew(ItemType::Plank, {0.5f, 0.2f, 0.5f})},
        {"a chest for the cooker to cook", rec(wire::UpdateType::CookerStart,
                                               [&](auto& r) {
                                                   r.itemType = static_cast<uint8_t>(ItemType::Chest);
                                                   r.pos = w(cookerAt);
                                               })},
        {"a chest cooked", rec(wire::UpdateType::CookerDone,
                               [&](auto& r) {
                                   r.itemType = static_cast<uint8_t>(ItemType::Chest);
                                   r.pos = w(cookerAt);
                               })},
        {"planks beyond counting", rec(wire::UpdateType::GiveItem,
                                       [](auto& r) {
                                           r.itemType = static_cast<uint8_t>(ItemType::Plank);
                                           // The largest 32-bit count: adding it to even one plank
                                           // already held would overflow.
                                           r.count = std::numeric_limits<int32_t>::max();
                                       })},
        {"debris a world away", rec(wire::UpdateType::ItemSpawn,
                                    [](auto& r) {
                                        r.pos = {90000, 0, 90000};
                                        r.spawnId = 77;
                                    })},
    };
    int32_t seq = 2;
    for (const Case& c : cases) {
        d = relay(100 + seq);
        d.firstSeq = seq++;
        d.records = {c.r};
        feed(d);
        // seq has already moved on, so seq - 1 is this case's number. The record must be used up
        // even though it does nothing, or the relay would repeat it and hold up those behind it.
        EXPECT_EQ(conn->svSeq, seq - 1) << c.what;
        // The raft starts as four floors, two by two, at x and z of 0 and 1.
        EXPECT_EQ(bs().build().size(), 4u) << c.what;
        EXPECT_EQ(static_cast<int>(ps().createdObjects.size()), objects) << c.what;
        EXPECT_EQ(InventorySystem::Singleton->getItemCount(ItemType::Plank), planks) << c.what;
        EXPECT_EQ(ItemSystem::Singleton->floatingItems().size(), floating) << c.what;
        const Cooker* cooker =
            ps().findObjectWithinRangeOfType(cookerAt, ItemType::Cooker)->getComponent<Cooker>();
        EXPECT_EQ(cooker->state, CookerState::Empty) << c.what;
    }
    // The raft's bounds must not have been stretched either; a floor accepted at 32767 would have
    // moved maxX there.
    EXPECT_EQ(bs().minX, 0);
    EXPECT_EQ(bs().maxX, 1);

    // The raft's last floor stays, as no damage takes it either.
    for (auto [x, z] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
        wire::UpdateRecord r = buildRec(static_cast<int16_t>(x), static_cast<int16_t>(z));
        r.ut = wire::UpdateType::BuildRem;
        d = relay(100 + seq);
        // One record to a datagram, taking the floors in the listed order. The first three go and
        // the fourth, at x 0 and z 1, is refused as the last, which is why that tile is the one
        // looked for below.
        d.firstSeq = seq++;
        d.records = {r};
        feed(d);
    }
    frames(1);
    EXPECT_EQ(bs().build().size(), 1u);
    EXPECT_TRUE(bs().isTileAtSlot(0, 0, 1));
}

// Every ordered pair of states is tried, including a state onto itself: nine pairs each for
// purifier, cooker and palm box, sixteen for the seed pot and four for the chest, 47 in all.
TEST_F(GameConnectionTest, TheRoomsStateRecordsBringADeviceOfAnyStateToTheRooms) {
    // For each device kind, the room's possible states; each applied over the game's device in
    // each of those states must leave the game's device as the room's.
    struct Kind {
        ItemType kind;
        // Each function writes one state into the room's block for the device and leaves the kind
        // and position alone.
        std::vector<std::function<void(MapObject&)>> states;
    };
    auto seeds = [](std::array<bool, 3> planted) {
        // `planted` is captured by value because the returned function outlives this call.
        return [planted](MapObject& o) {
            for (int i = 0; i < 3; ++i)
                o.seedBox.slots[static_cast<size_t>(i)] = planted[static_cast<size_t>(i)]
                                                              ? SeedBoxSlotBlock{ItemType::Potato, 100, 210}
                                                              : SeedBoxSlotBlock{};
        };
    };
    const Kind kinds[] = {
        {ItemType::WaterPurifier,
         {[](MapObject& o) {
              o.purifier = {0, 0};
          },
          [](MapObject& o) {
              o.purifier = {1, 12};
          },
          [](MapObject& o) {
              o.purifier = {2, 0};
          }}},
        {ItemType::Cooker,
         {[](MapObject& o) {
              o.cooker = {0, ItemType::None, 0};
          },
          [](MapObject& o) {
              o.cooker = {1, ItemType::Potato, 12};
          },
          [](MapObject& o) {
              o.cooker = {2, ItemType::CodFish, 0};
          }}},
        {ItemType::PalmBox,
         {[](MapObject& o) {
              o.palmBox = {0, 5, 240, 0};
          },
          [](MapObject& o) {
              o.palmBox = {1, 5, 240, 20};
          },
          [](MapObject& o) {
              o.palmBox = {2, 5, 240, 240};
          }}},
        {ItemType::SeedPot,
         {seeds({false, false, false}), seeds({true, false, true}), seeds({false, true, true}),
          seeds({true, true, true})}},
        {ItemType::Chest,
         {[](MapObject& o) { o.chest = {}; },
          [](MapObject& o) {
              o.chest = {{ItemType::Plank, 100}, {ItemType::Rope, 3}};
          }}},
    };
    // What the game's device shows, as the room's block would say it.
    auto shown = [](const GameObject& g, ItemType kind) -> std::string {
        // The game's state is turned into its number and compared with the room's, so the two
        // sides must number their states alike. Timers are left out of the comparison.
        if (const auto* p = g.getComponent<WaterPurifier>())
            return std::to_string(static_cast<int>(p->state));
        // What is cooking is added unless the cooker is empty, when the item left in the field
        // means nothing. roomSays follows the same rule.
        if (const auto* c = g.getComponent<Cooker>())
            return std::to_string(static_cast<int>(c->state)) +
                   (c->state != CookerState::Empty ? std::string(itemTypeName(c->cookingType)) : "");
        if (const auto* b = g.getComponent<PalmBox>()) return std::to_string(static_cast<int>(b->state));
        // One character a slot, so pots with the first and third slots planted read "P-P". Which
        // seed it is does not show.
        if (const auto* s = g.getComponent<SeedBox>()) {
            std::string t;
            for (const SeedBoxSlot& slot : s->slots)
                t += slot.type == ItemType::None ? "-" : "P";
            return t;
        }
        // Stacks are listed in order, as in "Plank100 Rope3 " if those are the items' names, so
        // contents in a different order count as a difference.
        if (const auto* c = g.getComponent<Chest>()) {
            std::string t;
            for (const InventorySlot& st : c->items)
                t += std::string(itemTypeName(st.type)) + std::to_string(st.count) + " ";
            return t;
        }
        return itemTypeName(kind).data();
    };
    // Must write each kind exactly as `shown` does, since the two strings are compared as they
    // are.
    auto roomSays = [](const MapObject& o) -> std::string {
        switch (o.kind) {
            case ItemType::WaterPurifier:
                return std::to_string(o.purifier.state);
            case ItemType::Cooker:
                return std::to_string(o.cooker.state) +
                       (o.cooker.state != 0 ? std::string(itemTypeName(o.cooker.cookingType)) : "");
            case ItemType::PalmBox:
                return std::to_string(o.palmBox.state);
            case ItemType::SeedPot: {
                std::string t;
                for (const SeedBoxSlotBlock& s : o.seedBox.slots)
                    t += s.type == ItemType::None ? "-" : "P";
                return t;
            }
            default: {
                std::string t;
                for (const MapStack& st : o.chest)
                    t += std::string(itemTypeName(st.type)) + std::to_string(st.count) + " ";
                return t;
            }
        }
    };
    int32_t seq = 1;
    // Numbers the records on from the last batch. One device state may take several records or
    // none, so seq moves by however many there were.
    auto send = [&](const std::vector<wire::UpdateRecord>& records) {
        wire::RelayDatagram d = relay(100 + seq);
        d.firstSeq = seq;
        d.records = records;
        seq += static_cast<int32_t>(records.size());
        feed(d);
    };
    const float x = 0.5f;
    for (const Kind& k : kinds)
        for (size_t from = 0; from < k.states.size(); ++from)
            for (size_t to = 0; to < k.states.size(); ++to) {
                const std::string what = std::string(itemTypeName(k.kind)) + " " + std::to_string(from) +
                                         " -> " + std::to_string(to);
                // A fresh device, brought into state `from` by the room's own records.
                const Vec3 at(x, 0.2f, 0.5f);
                send({objectNew(k.kind, at)});
                GameObject* g = ps().findObjectWithinRangeOfType(at, k.kind);
                ASSERT_NE(g, nullptr) << what;
                MapObject o;
                o.kind = k.kind;
                o.pos = {at.x, at.y, at.z};
                k.states[from](o);
                send(lobby::RoomWorld::stateRecords(o));
                // Stops here if the starting state was not reached, as the second comparison would
                // then say nothing about the change from one state to the other.
                ASSERT_EQ(shown(*g, k.kind), roomSays(o)) << what << " (setting up)";
                // A copy keeps the kind and position, so the records made from it find the same
                // device.
                MapObject room = o;
                k.states[to](room);
                send(lobby::RoomWorld::stateRecords(room));
                EXPECT_EQ(shown(*g, k.kind), roomSays(room)) << what;
                // Out of the way of the next.
                wire::UpdateRecord rem = objectNew(k.kind, at);
                rem.ut = wire::UpdateType::ObjectRem;
                send({rem});
                frames(1);
            }
}

TEST_F(GameConnectionTest, DatagramsAndRecordsStayOutOfTheLogFileUnlessChattyLinesAreOn) {
    const std::string path = eng().log.filePath();
    ASSERT_FALSE(path.empty());
    // Asks the file system each time, so it measures what has really reached the file.
    auto size = [&] { return std::filesystem::file_size(path); };
    wire::RelayDatagram d = relay(100);
    d.mask = 0b1;
    d.poses[0].activeItem = static_cast<uint8_t>(ItemType::Hammer);
    const auto before = size();
    for (int i = 0; i < 50; ++i) {
        d.serverTime = 100 + 100 * i;
        // New numbers each time, 1 to 50, so that each record is really applied and gets the
        // chance to log its own lines.
        d.firstSeq = i + 1;
        d.records = {buildRec(2, static_cast<int16_t>(i % 2))};
        feed(d);
    }
    EXPECT_EQ(size(), before);
    // Kept for the state dump all the same.
    EXPECT_TRUE(eng().log.contains("UDP: Received"));
    EXPECT_TRUE(eng().log.contains("Player is building"));
    eng().log.setTraceEnabled(true);
    // The last datagram once more. Its record 50 is already applied, so the lines that make the
    // file grow come from reading the datagram itself.
    feed(d);
    eng().log.setTraceEnabled(false);
    EXPECT_GT(size(), before);
}
