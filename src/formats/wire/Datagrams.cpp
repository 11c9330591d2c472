/*
 * Turns the datagrams that a device and its relay exchange into bytes and back. Both directions
 * share the same pieces: writePose and readPose for a player's pose, writeRecord and readRecord
 * for a world change. Each reader must take the fields in exactly the order its writer put them,
 * because no field carries a tag. The encoders leave a hole for the length and patch it last. A
 * device datagram is decoded whole or refused, while readRelayDatagram keeps what it read before a
 * problem and decodeRelayDatagram adds the all-or-nothing rule on top.
 */
#include "formats/wire/Datagrams.h"

namespace wire {
namespace {

void writeVec(ByteWriter& w, const WVec3& v) {
    w.f32(v.x);
    w.f32(v.y);
    w.f32(v.z);
}

// Stops at the first float that cannot be read, so on false the earlier components may already be
// set and v must not be used as a position.
bool readVec(ByteReader& r, WVec3& v) {
    return r.f32(v.x) && r.f32(v.y) && r.f32(v.z);
}

// The active item goes out before its tool block because readPose needs it to know which block
// follows. Pose fields that belong to another tool are not written, so they do not survive a round
// trip.
void writePose(ByteWriter& w, const PlayerPose& p) {
    writeVec(w, p.pos);
    w.u8(p.activeItem);
    switch (toolBlockFor(p.activeItem)) {
        case ToolBlock::Hook:
            writeVec(w, p.toolPos);
            w.f32(p.hookYaw);
            break;
        // The grid cell is sent as three i32 here, while a BuildNew record packs the same kind of
        // coordinates into i16. The two layouts cannot share a helper.
        case ToolBlock::Hammer:
            w.u8(p.buildType);
            w.i32(p.gridX);
            w.i32(p.gridY);
            w.i32(p.gridZ);
            w.u8(p.rotIndex);
            break;
        case ToolBlock::Placeable:
            writeVec(w, p.toolPos);
            writeVec(w, p.euler);
            break;
        case ToolBlock::None:
            break;
    }
}

// Fills only the fields of the tool block that the item byte selects and leaves the others as they
// were, so p should come in freshly constructed. A false return can leave p half filled.
bool readPose(ByteReader& r, PlayerPose& p) {
    if (!readVec(r, p.pos) || !r.u8(p.activeItem)) return false;
    switch (toolBlockFor(p.activeItem)) {
        case ToolBlock::Hook:
            return readVec(r, p.toolPos) && r.f32(p.hookYaw);
        case ToolBlock::Hammer:
            return r.u8(p.buildType) && r.i32(p.gridX) && r.i32(p.gridY) && r.i32(p.gridZ) &&
                   r.u8(p.rotIndex);
        case ToolBlock::Placeable:
            return readVec(r, p.toolPos) && readVec(r, p.euler);
        case ToolBlock::None:
            return true;
    }
    return true;
}

// A negative field is turned down before the cast, which would otherwise make it a huge unsigned
// number. `size` is the size of the whole datagram, the word and the length field included.
bool checkLength(ByteReader& r, int32_t field, size_t size) {
    if (field < 0 || static_cast<size_t>(field) != size)
        return r.fail("length field differs from the datagram");
    return true;
}

}  // namespace

std::string updateTypeName(UpdateType t) {
    // Indexed by the number of the type, so the order must follow UpdateType entry for entry. A
    // new type needs its name here and a higher kUpdateTypeCount.
    static constexpr const char* kNames[kUpdateTypeCount] = {
        "BuildNew",           "BuildRem",      "ObjectNew",
        "ObjectRem",          "PurifierStart", "CookerStart",
        "PurifierDone",       "CookerDone",    "PalmStart",
        "PalmReady",          "PalmKilled",    "FoodTakenFromCooker",
        "WaterTakenFromPuri", "SeedAdded",     "PlantsTakenFromSeedBox",
        "SpecialSkipMarker",  "TryToAddItems", "TryToTakeItems",
        "GiveItem",           "ChestState",    "TakeItem",
        "ItemSpawn",          "ItemTaken",     "ItemAttachedToHook"};
    const auto v = static_cast<size_t>(t);
    return v < static_cast<size_t>(kUpdateTypeCount) ? kNames[v] : std::to_string(v);
}

// Both readers use this as their gate, so a record listed for one direction ends the read in the
// other.
bool recordAllowed(UpdateType t, Direction d) {
    const int v = static_cast<int>(t);
    // Has to come before the switch: the default there answers true, so a type byte of 200 would
    // otherwise pass in both directions.
    if (v >= kUpdateTypeCount) return false;
    switch (t) {
        case UpdateType::PurifierDone:
        case UpdateType::CookerDone:
        case UpdateType::PalmReady:
        case UpdateType::SpecialSkipMarker:
        case UpdateType::GiveItem:
        case UpdateType::ChestState:
        case UpdateType::TakeItem:
        case UpdateType::ItemSpawn:
            return d == Direction::ToDevice;
        case UpdateType::TryToAddItems:
        case UpdateType::TryToTakeItems:
        case UpdateType::ItemAttachedToHook:
            return d == Direction::ToRelay;
        // Types not named above, such as BuildNew, SeedAdded or ItemTaken, travel both ways. A new
        // type lands here too unless it is given a case.
        default:
            return true;
    }
}

// Sums up by hand what writeRecord puts out, type byte included; ObjectNew, for example, is 1 + 1
// + 12 + 16 = 30. A change to a record's layout has to be made here, in writeRecord and in
// readRecord together.
size_t recordSize(const UpdateRecord& r) {
    switch (r.ut) {
        case UpdateType::BuildNew:
        case UpdateType::BuildRem:
            return 9;
        case UpdateType::ObjectNew:
        case UpdateType::ObjectRem:
            return 30;
        case UpdateType::PurifierStart:
        case UpdateType::PurifierDone:
        case UpdateType::PalmStart:
        case UpdateType::PalmReady:
        case UpdateType::PalmKilled:
        case UpdateType::FoodTakenFromCooker:
        case UpdateType::WaterTakenFromPuri:
        case UpdateType::SeedAdded:
            return 13;
        case UpdateType::CookerStart:
        case UpdateType::CookerDone:
        case UpdateType::PlantsTakenFromSeedBox:
            return 14;
        case UpdateType::SpecialSkipMarker:
            return 1;
        case UpdateType::TryToAddItems:
        case UpdateType::TryToTakeItems:
            return 18;
        case UpdateType::GiveItem:
        case UpdateType::TakeItem:
            return 6;
        case UpdateType::ChestState:
            // Type byte, position and slot count make 1 + 12 + 1 = 14, and each slot adds a u8 and
            // a u16. A chest with 3 slots takes 14 + 9 = 23 bytes.
            return 14 + 3 * r.chest.size();
        case UpdateType::ItemSpawn:
            return 17;
        case UpdateType::ItemTaken:
        case UpdateType::ItemAttachedToHook:
            return 5;
    }
    // A value outside the enumeration counts as its type byte alone, which is also all that
    // writeRecord writes for it.
    return 1;
}

void writeRecord(ByteWriter& w, const UpdateRecord& r) {
    w.u8(static_cast<uint8_t>(r.ut));
    switch (r.ut) {
        case UpdateType::BuildNew:
        case UpdateType::BuildRem:
            w.u8(r.buildType);
            w.i16(r.x);
            w.i16(r.y);
            w.i16(r.z);
            w.u8(r.rotIndex);
            break;
        case UpdateType::ObjectNew:
        case UpdateType::ObjectRem:
            // ObjectRem sends its rotation as well, so both types have the same 30-byte layout.
            w.u8(r.itemType);
            writeVec(w, r.pos);
            w.f32(r.rot.x);
            w.f32(r.rot.y);
            w.f32(r.rot.z);
            w.f32(r.rot.w);
            break;
        case UpdateType::PurifierStart:
        case UpdateType::PurifierDone:
        case UpdateType::PalmStart:
        case UpdateType::PalmReady:
        case UpdateType::PalmKilled:
        case UpdateType::FoodTakenFromCooker:
        case UpdateType::WaterTakenFromPuri:
        case UpdateType::SeedAdded:
            writeVec(w, r.pos);
            break;
        case UpdateType::CookerStart:
        case UpdateType::CookerDone:
            w.u8(r.itemType);
            writeVec(w, r.pos);
            break;
        case UpdateType::PlantsTakenFromSeedBox:
            w.u8(r.flags);
            writeVec(w, r.pos);
            break;
        case UpdateType::SpecialSkipMarker:
            break;
        case UpdateType::TryToAddItems:
        case UpdateType::TryToTakeItems:
            w.u8(r.itemType);
            w.i32(r.count);
            writeVec(w, r.pos);
            break;
        case UpdateType::GiveItem:
        case UpdateType::TakeItem:
            w.u8(r.itemType);
            w.i32(r.count);
            break;
        case UpdateType::ChestState:
            writeVec(w, r.pos);
            // The slot count has a single byte and readRecord refuses more than
            // kMaxChestStateSlots, so the caller must keep the chest within 128 slots.
            w.u8(static_cast<uint8_t>(r.chest.size()));
            for (const ChestSlot& s : r.chest) {
                w.u8(s.type);
                w.u16(s.count);
            }
            break;
        case UpdateType::ItemSpawn:
            writeVec(w, r.pos);
            w.i32(r.spawnId);
            break;
        case UpdateType::ItemTaken:
        case UpdateType::ItemAttachedToHook:
            w.i32(r.spawnId);
            break;
    }
}

// Takes the type byte first and checks it against the direction before r is touched. After that a
// failure can leave r partly filled, so callers drop the record on false.
bool readRecord(ByteReader& rd, UpdateRecord& r, Direction d) {
    uint8_t t = 0;
    if (!rd.u8(t)) return false;
    if (t >= kUpdateTypeCount || !recordAllowed(static_cast<UpdateType>(t), d))
        return rd.fail("record type that may not travel this way");
    // Clears what an earlier use left in r, so that the fields its new type does not carry are at
    // their defaults and records compare equal after a round trip.
    r = UpdateRecord{};
    r.ut = static_cast<UpdateType>(t);
    switch (r.ut) {
        case UpdateType::BuildNew:
        case UpdateType::BuildRem:
            return rd.u8(r.buildType) && rd.i16(r.x) && rd.i16(r.y) && rd.i16(r.z) && rd.u8(r.rotIndex);
        case UpdateType::ObjectNew:
        case UpdateType::ObjectRem:
            return rd.u8(r.itemType) && readVec(rd, r.pos) && rd.f32(r.rot.x) && rd.f32(r.rot.y) &&
                   rd.f32(r.rot.z) && rd.f32(r.rot.w);
        case UpdateType::PurifierStart:
        case UpdateType::PurifierDone:
        case UpdateType::PalmStart:
        case UpdateType::PalmReady:
        case UpdateType::PalmKilled:
        case UpdateType::FoodTakenFromCooker:
        case UpdateType::WaterTakenFromPuri:
        case UpdateType::SeedAdded:
            return readVec(rd, r.pos);
        case UpdateType::CookerStart:
        case UpdateType::CookerDone:
            return rd.u8(r.itemType) && readVec(rd, r.pos);
        case UpdateType::PlantsTakenFromSeedBox:
            return rd.u8(r.flags) && readVec(rd, r.pos);
        case UpdateType::SpecialSkipMarker:
            return true;
        case UpdateType::TryToAddItems:
        case UpdateType::TryToTakeItems:
            return rd.u8(r.itemType) && rd.i32(r.count) && readVec(rd, r.pos);
        case UpdateType::GiveItem:
        case UpdateType::TakeItem:
            return rd.u8(r.itemType) && rd.i32(r.count);
        case UpdateType::ChestState: {
            uint8_t n = 0;
            if (!readVec(rd, r.pos) || !rd.u8(n)) return false;
            if (n > kMaxChestStateSlots) return rd.fail("chest state with more than 128 slots");
            // Makes sure the slots are really there before the vector grows: 128 slots need 384
            // bytes.
            if (rd.remaining() < 3u * n) return rd.fail("message ends early");
            r.chest.resize(n);
            for (ChestSlot& s : r.chest)
                if (!rd.u8(s.type) || !rd.u16(s.count)) return false;
            return true;
        }
        case UpdateType::ItemSpawn:
            return readVec(rd, r.pos) && rd.i32(r.spawnId);
        case UpdateType::ItemTaken:
        case UpdateType::ItemAttachedToHook:
            return rd.i32(r.spawnId);
    }
    return rd.fail("unknown record type");
}

// Decides the wire layout, since no block kind or length is sent. Both ends must get the same
// answer for the same item byte, so a change to what isPlaceableItemType accepts also changes
// which poses carry 24 more bytes.
ToolBlock toolBlockFor(uint8_t activeItem) {
    const auto t = static_cast<ItemType>(activeItem);
    if (t == ItemType::Hook) return ToolBlock::Hook;
    if (t == ItemType::Hammer) return ToolBlock::Hammer;
    if (isPlaceableItemType(t)) return ToolBlock::Placeable;
    return ToolBlock::None;
}

size_t toolBlockSize(ToolBlock b) {
    switch (b) {
        case ToolBlock::Hook:
            return 16;
        case ToolBlock::Hammer:
            return 14;
        case ToolBlock::Placeable:
            return 24;
        case ToolBlock::None:
            return 0;
    }
    return 0;
}

// Position and item byte make 12 + 1 = 13. With the hammer in hand the pose takes 13 + 14 = 27
// bytes.
size_t poseSize(const PlayerPose& p) {
    return 13 + toolBlockSize(toolBlockFor(p.activeItem));
}

std::vector<uint8_t> encodeDeviceDatagram(const DeviceDatagram& d) {
    std::vector<uint8_t> out;
    // Holds the 33 fixed bytes and the largest tool block, 24, which make 57; the buffer may grow
    // when records follow.
    out.reserve(64);
    ByteWriter w(out);
    w.i32(kDeviceWord);
    // Holds the place of the length at offset 4, which is known only once the records are written.
    w.i32(0);
    writePose(w, d.pose);
    w.i32(d.ack);
    w.i32(d.firstSeq);
    w.i32(static_cast<int32_t>(d.records.size()));
    for (const UpdateRecord& r : d.records)
        writeRecord(w, r);
    w.patchI32(4, static_cast<int32_t>(out.size()));
    return out;
}

// Every step runs only while `ok` holds, so the first failure is the one reported. The length is
// compared before the pose is read, and `bytes` must therefore be exactly one datagram.
Decoded<DeviceDatagram> decodeDeviceDatagram(std::span<const uint8_t> bytes) {
    Decoded<DeviceDatagram> d;
    ByteReader rd(bytes);
    int32_t word = 0, len = 0, n = 0;
    DeviceDatagram& g = d.value;
    bool ok = rd.i32(word) && rd.i32(len);
    if (ok && word != kDeviceWord) ok = rd.fail("not a device datagram");
    ok = ok && checkLength(rd, len, bytes.size()) && readPose(rd, g.pose) && rd.i32(g.ack) &&
         rd.i32(g.firstSeq) && rd.i32(n);
    // The smallest record takes 5 bytes: check the count before reserving for it.
    if (ok && (n < 0 || static_cast<size_t>(n) > rd.remaining() / 5))
        ok = rd.fail("record count does not fit");
    if (ok) {
        // The count is bounded by now: with 12 bytes left at most 12 / 5 = 2 records pass. The
        // divisor relies on recordAllowed keeping the one-byte SpecialSkipMarker out of this
        // direction, which leaves ItemTaken and ItemAttachedToHook, 1 + 4 bytes, as the shortest.
        g.records.resize(static_cast<size_t>(n));
        for (UpdateRecord& r : g.records)
            if (!(ok = readRecord(rd, r, Direction::ToRelay))) break;
    }
    if (ok && rd.remaining() != 0) ok = rd.fail("bytes after the records");
    // Drops whatever was read before the failure, so a caller never sees half a datagram next to
    // an error.
    if (!ok) {
        d.error = rd.error();
        d.value = {};
    }
    return d;
}

std::vector<uint8_t> encodeRelayDatagram(const RelayDatagram& d) {
    std::vector<uint8_t> out;
    out.reserve(256);
    ByteWriter w(out);
    w.i32(d.word);
    w.i32(0);
    w.i32(d.serverTime);
    w.u8(d.slot);
    w.i32(d.ack);
    w.u8(d.mask);
    for (int i = 0; i < kMaxSlots; ++i)
        if (d.mask & (1u << i)) writePose(w, d.poses[i]);
    w.i32(d.baseUpdateId);
    // The count is one byte, so the caller must split anything above 255 records over several
    // datagrams.
    w.u8(static_cast<uint8_t>(d.records.size()));
    // The first sequence is left out when there are no records, and the reader skips it on the
    // same condition. With an empty mask that gives 23 bytes; a single GiveItem makes it 23 + 4 +
    // 6 = 33.
    if (!d.records.empty()) {
        w.i32(d.firstSeq);
        for (const UpdateRecord& r : d.records)
            writeRecord(w, r);
    }
    w.patchI32(4, static_cast<int32_t>(out.size()));
    return out;
}

// Sets each flag only after its part is read whole, so a caller can use the parts whose flags are
// true even when `whole` is not. The relay's word is stored but not compared with kRelayWord.
RelayRead readRelayDatagram(std::span<const uint8_t> bytes) {
    RelayRead out;
    ByteReader rd(bytes);
    RelayDatagram& g = out.value;
    // Every early exit goes through here, so the error text and the offset are filled in together;
    // the flags already set stay as they are.
    auto stop = [&] {
        out.error = rd.error().empty() ? "message ends early" : rd.error();
        out.errorAt = rd.pos();
        return out;
    };
    if (!(rd.i32(g.word) && rd.i32(g.length) && rd.i32(g.serverTime) && rd.u8(g.slot))) return stop();
    out.head = true;
    if (!rd.i32(g.ack)) return stop();
    out.ack = true;
    if (!rd.u8(g.mask)) return stop();
    out.mask = true;
    for (int i = 0; i < kMaxSlots; ++i) {
        if ((g.mask & (1u << i)) && !readPose(rd, g.poses[i])) return stop();
        // Counts absent slots as handled too. With mask 5, a pose cut short in slot 2 leaves
        // slotsRead at 2: slot 0 was read and slot 1 is absent. Fields of the broken pose may be
        // set, so poses from slotsRead on must not be used.
        out.slotsRead = i + 1;
    }
    uint8_t n = 0;
    if (!rd.i32(g.baseUpdateId)) return stop();
    out.base = true;
    if (!rd.u8(n)) return stop();
    if (n > 0 && !rd.i32(g.firstSeq)) return stop();
    out.count = true;
    g.records.reserve(n);
    for (int j = 0; j < n; ++j) {
        // A record of a type that never travels this way has no size a device knows: nothing
        // after it can be found.
        if (rd.remaining() > 0) {
            // Only looks at the type byte. readRecord would consume it before refusing, and the
            // read has to stop in front of the record.
            const uint8_t t = rd.rest()[0];
            if (t >= kUpdateTypeCount || !recordAllowed(static_cast<UpdateType>(t), Direction::ToDevice)) {
                out.unsizedType = t;
                rd.fail("record type that may not travel this way");
                return stop();
            }
        }
        // A fresh record is added only once it is complete, so a cut in the middle of one leaves
        // g.records with whole records only.
        UpdateRecord r;
        if (!readRecord(rd, r, Direction::ToDevice)) return stop();
        g.records.push_back(std::move(r));
    }
    out.records = true;
    if (rd.remaining() != 0) {
        rd.fail("bytes after the records");
        return stop();
    }
    // Checked last, unlike in decodeDeviceDatagram: a wrong length field costs only `whole`, and
    // everything read stays usable.
    if (!checkLength(rd, g.length, bytes.size())) return stop();
    out.whole = true;
    return out;
}

Decoded<RelayDatagram> decodeRelayDatagram(std::span<const uint8_t> bytes) {
    Decoded<RelayDatagram> d;
    RelayRead r = readRelayDatagram(bytes);
    if (r.whole)
        d.value = std::move(r.value);
    else
        d.error = r.error;
    return d;
}

std::vector<uint8_t> encodeGoodbye() {
    std::vector<uint8_t> out;
    ByteWriter w(out);
    for (int i = 0; i < 4; ++i)
        w.u32(kGoodbyeWord);
    return out;
}

// Compares single bytes in little-endian order, so the result does not depend on the machine's own
// byte order. A goodbye does not start with kDeviceWord and decodeDeviceDatagram refuses it, so a
// receiver has to ask here separately.
bool isGoodbye(std::span<const uint8_t> b) {
    if (b.size() != kGoodbyeSize) return false;
    for (size_t i = 0; i < kGoodbyeSize; i += 4)
        if (b[i] != 0x47 || b[i + 1] != 0x42 || b[i + 2] != 0x59 || b[i + 3] != 0xFF) return false;
    return true;
}

}  // namespace wire
