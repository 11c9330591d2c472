// The lobby messages and the game update datagrams, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/wire/Datagrams.h"
#include "formats/wire/LobbyMessages.h"

using namespace wire;

namespace {

// Given a literal, the view ends at the first zero byte, so the tests append the terminating zeros
// separately through cat().
std::vector<uint8_t> bytesOf(std::string_view s) {
    return {s.begin(), s.end()};
}

std::vector<uint8_t> cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Lowest byte first, so 11 becomes 0B 00 00 00. The cast to unsigned makes a negative value shift
// as its two's complement pattern: -1 gives four FF bytes.
std::vector<uint8_t> le32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
            static_cast<uint8_t>(u >> 24)};
}

}  // namespace

TEST(LobbyMessages, RequestsAreTheGamesBytes) {
    // The byte after the four letters counts the whole message, itself and the closing zero
    // included: 4 + 1 + 4 + 1 = 10, or 0x0A.
    EXPECT_EQ(encodeListRooms("test"), cat(bytesOf("GTRS\x0Atest"), {0}));
    EXPECT_EQ(encodeListRooms("test").size(), 10u);
    // The literal is split because a \x escape takes every hex digit that follows, and "abc" would
    // be swallowed into it. With both terminators the length is 4 + 1 + 3 + 1 + 1 = 10.
    EXPECT_EQ(encodeCreateRoom("abc", ""), cat(bytesOf("CTRM\x0A"
                                                       "abc"),
                                               {0, 0}));
    EXPECT_EQ(encodeJoinRoom("ab", "xy"), cat(bytesOf("JTRM\x0B"
                                                      "ab"),
                                              cat({0}, cat(bytesOf("xy"), {0}))));
    // A download request carries a four-byte length instead of a single byte: 4 letters + 4 + 2
    // for the password + 1 zero = 11.
    EXPECT_EQ(encodeDownloadMap("pw"), cat(bytesOf("GTMP"), cat(le32(11), cat(bytesOf("pw"), {0}))));
    // Download passwords are cut to 128 characters, create and join send theirs uncut.
    EXPECT_EQ(encodeDownloadMap(std::string(200, 'p')).size(), 128u + 9);
    // 4 letters + 1 length byte + "n" and its zero + 300 + 1 zero = 308. That is more than one
    // byte can count, so the length byte cannot hold the true size.
    EXPECT_EQ(encodeCreateRoom("n", std::string(300, 'p')).size(), 308u);
    // Characters outside ASCII become one "?" each.
    EXPECT_EQ(toWireAscii("名ab\xc3\xa9"), "?ab?");

    const std::vector<uint8_t> file = {1, 2, 3};
    const std::vector<uint8_t> up = encodeUploadMap(file);
    // The upload header spells M, P, D, T as four 32-bit numbers, 16 bytes in all, followed by the
    // length. That length is 8 plus the file size, here 8 + 3 = 11, although the header really
    // takes 20 bytes and the message 23.
    const std::vector<uint8_t> head = {0x4D, 0, 0,    0, 0x50, 0, 0,  0, 0x44, 0,
                                       0,    0, 0x54, 0, 0,    0, 11, 0, 0,    0};
    EXPECT_EQ(up, cat(head, file));
}

// Sends one request of each kind through encode, frame and decode. Framing finds where the first
// message ends in a stream; decoding then wants exactly that one message and refuses anything
// behind it, so a caller has to cut the bytes at the framed length first.
TEST(LobbyMessages, RequestsFrameAndDecode) {
    LobbyRequest list{RequestKind::ListRooms, "test", "", "", {}};
    LobbyRequest create{RequestKind::CreateRoom, "", "abc", "", {}};
    // Name and password together longer than 255: the length byte wraps, the framing still holds.
    LobbyRequest join{RequestKind::JoinRoom, "", std::string(200, 'n'), std::string(100, 'p'), {}};
    LobbyRequest down{RequestKind::DownloadMap, "", "", "pw", {}};
    LobbyRequest up{RequestKind::UploadMap, "", "", "", std::vector<uint8_t>(50, 7)};
    // The join request is 4 + 1 + 201 + 101 = 307 bytes, so its length byte holds 307 - 256 = 51.
    // The end therefore cannot be read from that byte alone. The limit of 1 << 20 is far above
    // every size here and plays no part.
    for (const LobbyRequest& r : {list, create, join, down, up}) {
        const std::vector<uint8_t> m = encodeRequest(r);
        // Every prefix is incomplete, the whole is complete, and a second request behind it stays out.
        for (size_t n = 0; n < m.size(); ++n)
            ASSERT_EQ(frameRequest(std::span(m).first(n), 1 << 20).status, RequestFrame::Incomplete) << n;
        const std::vector<uint8_t> two = cat(m, m);
        const RequestFrame f = frameRequest(two, 1 << 20);
        ASSERT_EQ(f.status, RequestFrame::Complete);
        EXPECT_EQ(f.length, m.size());
        const auto d = decodeRequest(m);
        ASSERT_TRUE(d.ok()) << d.error;
        EXPECT_EQ(d.value.kind, r.kind);
        EXPECT_EQ(d.value.filter, r.filter);
        EXPECT_EQ(d.value.name, r.name);
        EXPECT_EQ(d.value.password, r.password);
        EXPECT_EQ(d.value.mapFile, r.mapFile);
        EXPECT_FALSE(decodeRequest(two).ok());
    }
}

// Malformed means that no further bytes can mend the request, as opposed to Incomplete, which asks
// for more. Each case must yield it, or a reader would go on waiting for a message that cannot
// become valid.
TEST(LobbyMessages, BadRequestsAreRefused) {
    const size_t cap = 1000;
    EXPECT_EQ(frameRequest(bytesOf("HELO"), cap).status, RequestFrame::Malformed);
    EXPECT_EQ(frameRequest(bytesOf("Hello this is TCP request test"), cap).status, RequestFrame::Malformed);
    // A create whose length byte disagrees with its texts.
    EXPECT_EQ(frameRequest(cat(bytesOf("CTRM\x09"
                                       "abc"),
                               {0, 0}),
                           cap)
                  .status,
              RequestFrame::Malformed);
    // A name that never ends is refused once it is longer than any name we take.
    EXPECT_EQ(frameRequest(cat(bytesOf("CTRM\x0A"), std::vector<uint8_t>(300, 'a')), cap).status,
              RequestFrame::Malformed);
    // An upload over the cap is refused from its header, before its bytes arrive.
    const std::vector<uint8_t> big = encodeUploadMap(std::vector<uint8_t>(cap + 1, 0));
    EXPECT_EQ(frameRequest(std::span(big).first(20), cap).status, RequestFrame::Malformed);
    // The cap applies to the file and not to the whole message: 1000 file bytes pass although the
    // upload with its header is 1020 bytes long, while 1001 are refused.
    EXPECT_EQ(frameRequest(encodeUploadMap(std::vector<uint8_t>(cap, 0)), cap).status,
              RequestFrame::Complete);
    // A negative upload length, and download lengths out of range.
    std::vector<uint8_t> neg = encodeUploadMap({});
    // Bytes 16 to 19 are the length field behind the four spelled letters. Four FF bytes read as
    // -1 when signed; taken as unsigned they would be a huge size instead.
    neg[16] = 0xFF, neg[17] = 0xFF, neg[18] = 0xFF, neg[19] = 0xFF;
    EXPECT_EQ(frameRequest(neg, cap).status, RequestFrame::Malformed);
    // The letters and the length field already take 8 bytes, so a total of 3 is impossible. It
    // must be refused here and not taken for a message that is already complete.
    EXPECT_EQ(frameRequest(cat(bytesOf("GTMP"), le32(3)), cap).status, RequestFrame::Malformed);
    EXPECT_EQ(frameRequest(cat(bytesOf("GTMP"), le32(100000)), cap).status, RequestFrame::Malformed);
    // A download whose password has no zero byte where its length says it ends.
    EXPECT_FALSE(decodeRequest(cat(bytesOf("GTMP"), cat(le32(11), bytesOf("pwx")))).ok());
}

// A reply is four letters, a 32-bit length that counts the whole reply, and a body that depends on
// the code. A bare reply has no body, hence its length of 8. The second half breaks one property
// at a time, so that each refusal has a single cause.
TEST(LobbyMessages, RepliesRoundTripAndShortBodiesAreRefused) {
    const std::vector<RoomInfo> rooms = {{"abc", 1, 8, 60, true}, {"z", 0, 8, 5, true}};
    const auto list = decodeReply(encodeRoomList(rooms));
    ASSERT_TRUE(list.ok()) << list.error;
    EXPECT_EQ(list.value.code, kCodeRoomList);
    EXPECT_EQ(list.value.rooms, rooms);
    const auto empty = decodeReply(encodeRoomList({}));
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty.value.rooms.empty());

    const auto ports = decodeReply(encodePortsReply(kCodeRoomCreated, 20001, 20001));
    ASSERT_TRUE(ports.ok());
    EXPECT_EQ(ports.value.roomPortTCP, 20001);
    EXPECT_EQ(ports.value.roomPortUDP, 20001);
    EXPECT_EQ(encodeBareReply(kCodeAlreadyExists), cat(bytesOf("RMAE"), le32(8)));
    const std::vector<uint8_t> file = {2, 0, 0, 0, 9};
    const auto map = decodeReply(encodeMapReply(file));
    ASSERT_TRUE(map.ok());
    EXPECT_EQ(map.value.mapFile, file);
    EXPECT_EQ(codeName(kCodeMapData), "MPDT");

    // Bodies cut short, length fields that lie, and a room count no body could hold.
    std::vector<uint8_t> cut = encodePortsReply(kCodeRoomJoined, 1, 2);
    cut.resize(12);
    // Offset 4 is the length field. Setting it to the new size makes the header agree with the 12
    // bytes present, so the refusal has to come from the shortened body.
    ByteWriter(cut).patchI32(4, 12);
    EXPECT_FALSE(decodeReply(cut).ok());
    std::vector<uint8_t> lying = encodeBareReply(kCodeMapUploaded);
    // Nine bytes now stand behind a header that still announces 8.
    lying.push_back(0);
    EXPECT_FALSE(decodeReply(lying).ok());
    // The length of 12 is right for letters, length and count, so only the count is absurd. It has
    // to be weighed against the bytes present before it is used to size anything.
    std::vector<uint8_t> huge = cat(cat(bytesOf("RMLS"), le32(12)), le32(0x7FFFFFFF));
    EXPECT_FALSE(decodeReply(huge).ok());
}

// The assembler learns the total length from the 8-byte header in the first fragment, then adds up
// sizes until they match. Nine bytes are just enough to know the total; after five more the count
// stands at 14, and the remainder completes the reply.
TEST(LobbyMessages, ReplyInThreeFragmentsCompletesOnTheThird) {
    const std::vector<uint8_t> reply = encodeRoomList({{"abc", 1, 8, 60, true}});
    ReplyAssembler a;
    EXPECT_EQ(a.feed(std::span(reply).first(9)), ReplyAssembler::Pending);
    EXPECT_EQ(a.packetLen(), static_cast<int32_t>(reply.size()));
    EXPECT_EQ(a.curLen(), 9);
    EXPECT_EQ(a.feed(std::span(reply).subspan(9, 5)), ReplyAssembler::Pending);
    EXPECT_EQ(a.curLen(), 14);
    EXPECT_EQ(a.feed(std::span(reply).subspan(14)), ReplyAssembler::Ready);
    EXPECT_EQ(a.bytes(), reply);

    // More bytes than announced never complete; nor does a first fragment without the header.
    ReplyAssembler over;
    EXPECT_EQ(over.feed(cat(reply, {0})), ReplyAssembler::Overrun);
    ReplyAssembler shortFirst;
    // Five bytes hold the letters and one byte of the length, so the total stays unknown. The rest
    // of the reply does not repair this: the header is not pieced together across fragments, and
    // the state remains Pending even though every byte has been fed.
    shortFirst.feed(std::span(reply).first(5));
    EXPECT_EQ(shortFirst.feed(std::span(reply).subspan(5)), ReplyAssembler::Pending);
}

namespace {

// Builds a pose for the held item and fills only the fields of the tool block that toolBlockFor()
// picks for it. The others keep their defaults, which matters for the round trips: a value in a
// field outside the block would not travel, and the decoded pose would differ.
PlayerPose poseWith(ItemType item) {
    PlayerPose p;
    p.pos = {1, 2, 3};
    p.activeItem = static_cast<uint8_t>(item);
    switch (toolBlockFor(p.activeItem)) {
        case ToolBlock::Hook:
            p.toolPos = {4, 5, 6};
            p.hookYaw = 90;
            break;
        case ToolBlock::Hammer:
            p.buildType = 2;
            p.gridX = 3, p.gridY = 1, p.gridZ = -2;
            p.rotIndex = 3;
            break;
        case ToolBlock::Placeable:
            p.toolPos = {7, 8, 9};
            p.euler = {0, 45, 0};
            break;
        case ToolBlock::None:
            break;
    }
    return p;
}

// Makes one record of every update type allowed in the given direction, with only the fields that
// type uses filled in. Types without a case of their own get just a position, so a new type that
// carries more needs a case here or its other fields go through the round trip as defaults.
std::vector<UpdateRecord> everyRecord(Direction d) {
    std::vector<UpdateRecord> out;
    for (int t = 0; t < kUpdateTypeCount; ++t) {
        if (!recordAllowed(static_cast<UpdateType>(t), d)) continue;
        UpdateRecord r;
        r.ut = static_cast<UpdateType>(t);
        switch (r.ut) {
            case UpdateType::BuildNew:
            case UpdateType::BuildRem:
                // The values include a negative number and one above 255, so a field packed into
                // too few bytes or read without its sign would come back changed.
                r.buildType = 3, r.x = -5, r.y = 1, r.z = 300, r.rotIndex = 2;
                break;
            case UpdateType::ObjectNew:
                r.rot = {0, 0.5f, 0, 0.5f};
                // A new object carries everything a removed one does plus its rotation, so it
                // shares the assignments below.
                [[fallthrough]];
            case UpdateType::ObjectRem:
                r.itemType = static_cast<uint8_t>(ItemType::Chest), r.pos = {1, 0.5f, -1};
                break;
            case UpdateType::CookerStart:
            case UpdateType::CookerDone:
                r.itemType = static_cast<uint8_t>(ItemType::Potato), r.pos = {2, 0, 2};
                break;
            case UpdateType::PlantsTakenFromSeedBox:
                r.flags = 5, r.pos = {3, 0, 3};
                break;
            case UpdateType::SpecialSkipMarker:
                break;
            case UpdateType::TryToAddItems:
            case UpdateType::TryToTakeItems:
                r.itemType = 1, r.count = 150, r.pos = {4, 0, 4};
                break;
            case UpdateType::GiveItem:
            case UpdateType::TakeItem:
                r.itemType = 1, r.count = 7;
                break;
            case UpdateType::ChestState:
                // The last stack holds 65535, the largest count that fits in 16 bits.
                r.pos = {5, 0, 5}, r.chest = {{1, 100}, {1, 50}, {3, 65535}};
                break;
            case UpdateType::ItemSpawn:
                r.pos = {6, 0, -10}, r.spawnId = 725;
                break;
            case UpdateType::ItemTaken:
            case UpdateType::ItemAttachedToHook:
                r.spawnId = 725;
                break;
            default:
                r.pos = {9, 1, 9};
        }
        out.push_back(r);
    }
    return out;
}

}  // namespace

// With no records a datagram is 33 bytes plus the tool block: 16 for the hook (position and yaw),
// 14 for the hammer and 24 for a placeable (position and three angles). Plank, axe and an empty
// hand add nothing.
TEST(Datagrams, DeviceDatagramSizesByTool) {
    const struct {
        ItemType item;
        size_t size;
    } cases[] = {{ItemType::Plank, 33}, {ItemType::None, 33}, {ItemType::Hook, 49}, {ItemType::Hammer, 47},
                 {ItemType::Chest, 57}, {ItemType::Bed, 57},  {ItemType::Axe, 33}};
    for (const auto& c : cases) {
        DeviceDatagram d;
        d.pose = poseWith(c.item);
        d.ack = 4;
        d.firstSeq = 1;
        const std::vector<uint8_t> b = encodeDeviceDatagram(d);
        ASSERT_EQ(b.size(), c.size) << static_cast<int>(c.item);
        // Every datagram opens with this fixed word, in bytes 15 63 08 00, and then its own total
        // length.
        EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 4), le32(549653));
        EXPECT_EQ(std::vector<uint8_t>(b.begin() + 4, b.begin() + 8), le32(static_cast<int32_t>(c.size)));
        const auto back = decodeDeviceDatagram(b);
        ASSERT_TRUE(back.ok()) << back.error;
        EXPECT_EQ(back.value, d);
    }
}

// Sends all record types of each direction through encode and decode, then cuts both datagrams at
// every possible size. The strict decoders must refuse each cut as a whole and not return the part
// that arrived.
TEST(Datagrams, EveryRecordRoundTripsAndEveryCutIsRefused) {
    DeviceDatagram dev;
    dev.pose = poseWith(ItemType::Hammer);
    dev.ack = 10;
    dev.records = everyRecord(Direction::ToRelay);
    dev.firstSeq = 3;
    const std::vector<uint8_t> db = encodeDeviceDatagram(dev);
    // The 14 is the hammer's tool block. Adding recordSize() for each record checks that this
    // function agrees with what the encoder really writes.
    size_t expect = kDeviceDatagramFixedSize + 14;
    for (const auto& r : dev.records)
        expect += recordSize(r);
    EXPECT_EQ(db.size(), expect);
    const auto devBack = decodeDeviceDatagram(db);
    ASSERT_TRUE(devBack.ok()) << devBack.error;
    EXPECT_EQ(devBack.value, dev);

    RelayDatagram rel;
    rel.serverTime = 123456;
    rel.slot = 2;
    rel.ack = 7;
    // Bits 0, 5 and 7 announce the three poses set below. Mask and poses must match, as the mask
    // tells the reader which slots follow.
    rel.mask = 0b10100001;
    rel.poses[0] = poseWith(ItemType::Hook);
    rel.poses[5] = poseWith(ItemType::Cooker);
    rel.poses[7] = poseWith(ItemType::Plank);
    rel.baseUpdateId = 4;
    rel.firstSeq = 5;
    rel.records = everyRecord(Direction::ToDevice);
    const std::vector<uint8_t> rb = encodeRelayDatagram(rel);
    const auto relBack = decodeRelayDatagram(rb);
    ASSERT_TRUE(relBack.ok()) << relBack.error;
    // The decoder fills in the length from the wire while the encoder works it out without
    // changing rel, so it has to be set here before the two can compare equal.
    rel.length = static_cast<int32_t>(rb.size());
    EXPECT_EQ(relBack.value, rel);

    for (size_t n = 0; n < db.size(); ++n) {
        std::vector<uint8_t> cut(db.begin(), db.begin() + n);
        // From 8 bytes on the length field is there in full and is patched to the cut size.
        // Without this each cut would be refused for its wrong length alone, and the checks on
        // poses and records would go untested.
        if (n >= 8) ByteWriter(cut).patchI32(4, static_cast<int32_t>(n));
        ASSERT_FALSE(decodeDeviceDatagram(cut).ok()) << n;
    }
    for (size_t n = 0; n < rb.size(); ++n) {
        std::vector<uint8_t> cut(rb.begin(), rb.begin() + n);
        if (n >= 8) ByteWriter(cut).patchI32(4, static_cast<int32_t>(n));
        ASSERT_FALSE(decodeRelayDatagram(cut).ok()) << n;
    }
}

// Each case spoils one thing in an otherwise valid datagram and expects the strict decoder to
// refuse all of it. The encoder does not check direction or chest size, which is what lets the
// test produce such bytes in the first place.
TEST(Datagrams, RefusedWhole) {
    DeviceDatagram d;
    d.pose = poseWith(ItemType::Plank);
    // A device may not send what only the relay originates.
    for (UpdateType t : {UpdateType::PurifierDone, UpdateType::SpecialSkipMarker, UpdateType::ChestState,
                         UpdateType::ItemSpawn, UpdateType::GiveItem}) {
        d.records = {UpdateRecord{}};
        d.records[0].ut = t;
        EXPECT_FALSE(decodeDeviceDatagram(encodeDeviceDatagram(d)).ok()) << static_cast<int>(t);
    }
    d.records.clear();
    std::vector<uint8_t> b = encodeDeviceDatagram(d);
    b.push_back(0);
    EXPECT_FALSE(decodeDeviceDatagram(b).ok()) << "length field differs";
    // Correcting the length removes the first fault, so what remains is one byte that belongs to
    // no record.
    ByteWriter(b).patchI32(4, static_cast<int32_t>(b.size()));
    EXPECT_FALSE(decodeDeviceDatagram(b).ok()) << "byte after the records";
    b = encodeDeviceDatagram(d);
    b[0] = 0;
    EXPECT_FALSE(decodeDeviceDatagram(b).ok()) << "wrong word";
    b = encodeDeviceDatagram(d);
    // Offset 29 is the record count: the last four of the 33 bytes, because a plank has no tool
    // block. With a hook or hammer in hand the count would sit further back and this patch would
    // hit other fields.
    ByteWriter(b).patchI32(29, 1000000);
    EXPECT_FALSE(decodeDeviceDatagram(b).ok()) << "record count";
    b.resize(b.size() + 1);
    b.back() = 99;
    ByteWriter(b).patchI32(4, static_cast<int32_t>(b.size()));
    // Length and count are both made true again for one record, leaving its type byte, 99, as the
    // only fault.
    ByteWriter(b).patchI32(29, 1);
    EXPECT_FALSE(decodeDeviceDatagram(b).ok()) << "unknown type";

    // A relay datagram with no records ends at its count; a chest of 129 slots is refused.
    RelayDatagram r;
    EXPECT_EQ(encodeRelayDatagram(r).size(), kRelayDatagramFixedSize);
    r.records = {UpdateRecord{}};
    r.records[0].ut = UpdateType::ChestState;
    r.records[0].chest.resize(129);
    EXPECT_FALSE(decodeRelayDatagram(encodeRelayDatagram(r)).ok());
    r.records[0].chest.resize(0);
    EXPECT_TRUE(decodeRelayDatagram(encodeRelayDatagram(r)).ok());
}

// Unlike decodeRelayDatagram(), which gives all or nothing, readRelayDatagram() keeps what it read
// before the first fault and reports through flags how far it came. Three equal records of 5
// bytes, a type byte and a four-byte id, make the expected position of each part easy to compute.
TEST(Datagrams, ADeviceReadsARelayDatagramUpToItsFirstFault) {
    RelayDatagram rel;
    rel.serverTime = 900;
    rel.mask = 0b101;
    rel.poses[0] = poseWith(ItemType::Hook);
    rel.poses[2] = poseWith(ItemType::Hammer);
    rel.firstSeq = 5;
    rel.records = {UpdateRecord{}, UpdateRecord{}, UpdateRecord{}};
    for (UpdateRecord& r : rel.records) {
        r.ut = UpdateType::ItemTaken;
        r.spawnId = 7;
    }
    const std::vector<uint8_t> whole = encodeRelayDatagram(rel);
    const RelayRead all = readRelayDatagram(whole);
    EXPECT_TRUE(all.whole);
    EXPECT_TRUE(all.error.empty());
    EXPECT_EQ(all.value.records.size(), 3u);

    // Cut anywhere: every part before the cut is there, nothing after it.
    const size_t pose0End = 18 + poseSize(rel.poses[0]), recordsAt = whole.size() - 15;
    // The limits follow the layout: 13 bytes of head, 4 of ack, the mask as byte 18, then the
    // poses. The records fill the last 15 bytes, so a cut at recordsAt + 9 leaves 9 / 5 = 1 whole
    // record. The test for n < recordsAt also keeps the unsigned subtraction from wrapping.
    for (size_t n = 0; n < whole.size(); ++n) {
        const RelayRead r = readRelayDatagram(std::span(whole).first(n));
        EXPECT_FALSE(r.whole) << n;
        EXPECT_EQ(r.error, "message ends early") << n;
        EXPECT_EQ(r.head, n >= 13) << n;
        EXPECT_EQ(r.ack, n >= 17) << n;
        EXPECT_EQ(r.slotsRead >= 1, n >= pose0End) << n;
        EXPECT_EQ(r.count, n >= recordsAt) << n;
        EXPECT_EQ(r.value.records.size(), n < recordsAt ? 0 : (n - recordsAt) / 5) << n;
    }

    // A record no device may receive ends the read before it; what came first stays.
    std::vector<uint8_t> unsized = whole;
    // Records are 5 bytes each, so this is the type byte of the second one. The reader has no size
    // for a type that only devices send and cannot find where the next record starts; it stops
    // with one record and hands back the type it met.
    unsized[recordsAt + 5] = static_cast<uint8_t>(UpdateType::TryToAddItems);
    const RelayRead u = readRelayDatagram(unsized);
    EXPECT_FALSE(u.whole);
    EXPECT_EQ(u.value.records.size(), 1u);
    ASSERT_TRUE(u.unsizedType);
    EXPECT_EQ(*u.unsizedType, static_cast<uint8_t>(UpdateType::TryToAddItems));

    // Whatever comes after the records, or a length field that lies, costs no record.
    std::vector<uint8_t> longer = whole;
    longer.push_back(0);
    const RelayRead l = readRelayDatagram(longer);
    // All three records were read, so records is true, while whole is false because of the extra
    // byte and the length field that no longer matches. The strict decoder refuses the same bytes.
    EXPECT_TRUE(l.records);
    EXPECT_FALSE(l.whole);
    EXPECT_EQ(l.value.records.size(), 3u);
    EXPECT_FALSE(decodeRelayDatagram(longer).ok());
}

// A goodbye is a fixed 16-byte message starting with the letters GBY and FF. Changing the very
// last byte must already spoil it, and a shorter piece does not count, so recognition depends on
// more than the opening word.
TEST(Datagrams, Goodbye) {
    const std::vector<uint8_t> g = encodeGoodbye();
    ASSERT_EQ(g.size(), 16u);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(std::vector<uint8_t>(g.begin(), g.begin() + 4), (std::vector<uint8_t>{0x47, 0x42, 0x59, 0xFF}));
    EXPECT_TRUE(isGoodbye(g));
    std::vector<uint8_t> other = g;
    other[15] = 0;
    EXPECT_FALSE(isGoodbye(other));
    EXPECT_FALSE(isGoodbye(std::span(g).first(12)));
}
