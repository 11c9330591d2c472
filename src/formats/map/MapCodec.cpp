/*
 * Converts a saved map between MapData and a little-endian byte stream, and judges or repairs the
 * values in it. encodeMap writes the sections in a fixed order and Decoder reads them back in that
 * order, stopping where the bytes run out but keeping the whole records read so far. Around these,
 * encodeMapFile appends a checksum, checkMapFile reports the first damage it finds, and
 * boundMapValues forces values into range. Decoding accepts numbers that make no sense in the
 * game, so a map has to pass through one of the latter two before its values can be relied on.
 */
#include "formats/map/MapCodec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>

namespace {

// Appends fields to a growing buffer. It must mirror Reader field by field, since the format
// carries no tags or names by which a mismatch could be noticed.
class Writer {
public:
    void i32(int32_t v) {
        // Shifting an unsigned copy puts the low byte first on any host: 258 becomes the bytes 2,
        // 1, 0, 0.
        const auto u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            out_.push_back(static_cast<uint8_t>(u >> (8 * i)));
    }
    // Stores the bit pattern, not a rounded text or number, so a float comes back from Reader::f32
    // with the same bits.
    void f32(float v) { i32(static_cast<int32_t>(std::bit_cast<uint32_t>(v))); }
    void item(ItemType t) { i32(static_cast<int32_t>(t)); }
    // Counts are stored as signed 32-bit numbers, which is why the decoder has to test them for
    // being negative.
    void count(size_t n) { i32(static_cast<int32_t>(n)); }
    void vec3(const MapVec3& v) {
        f32(v.x);
        f32(v.y);
        f32(v.z);
    }
    void quat(const MapQuat& q) {
        f32(q.x);
        f32(q.y);
        f32(q.z);
        f32(q.w);
    }
    void bar(const MapBar& b) {
        f32(b.max);
        f32(b.cur);
    }
    void stacks(const std::vector<MapStack>& s) {
        count(s.size());
        for (const auto& st : s) {
            item(st.type);
            i32(st.count);
        }
    }
    // Written without a length in front, so these bytes can only be told apart from other data at
    // the very end of the stream.
    void bytes(const std::vector<uint8_t>& b) { out_.insert(out_.end(), b.begin(), b.end()); }
    // Moves the buffer out, so call it last; the writer's contents are unspecified afterwards.
    std::vector<uint8_t> take() { return std::move(out_); }

private:
    std::vector<uint8_t> out_;
};

// Reads fields from a byte span. Each read checks the remaining length first; the caller checks
// `ok` (or the returned optional) and never sees a value from beyond the end.
class Reader {
public:
    // The reader only views the bytes, which must outlive it.
    explicit Reader(std::span<const uint8_t> b) : b_(b) {}
    size_t pos() const { return pos_; }
    // The subtraction is unsigned and holds only while pos_ stays within the span, so a read past
    // the end would make every later has() test meaningless.
    size_t remaining() const { return b_.size() - pos_; }
    bool has(size_t n) const { return remaining() >= n; }

    // Only after has(4).
    int32_t i32() {
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i)
            u |= static_cast<uint32_t>(b_[pos_ + i]) << (8 * i);
        pos_ += 4;
        return static_cast<int32_t>(u);
    }
    // Like i32, this and the composite reads below do no length check of their own. The caller
    // must first ask has() for the full size, such as 12 bytes for a vec3 or 16 for a quat.
    float f32() { return std::bit_cast<float>(static_cast<uint32_t>(i32())); }
    ItemType item() { return static_cast<ItemType>(i32()); }
    MapVec3 vec3() {
        MapVec3 v;
        v.x = f32();
        v.y = f32();
        v.z = f32();
        return v;
    }
    MapQuat quat() {
        MapQuat q;
        q.x = f32();
        q.y = f32();
        q.z = f32();
        q.w = f32();
        return q;
    }
    MapBar bar() {
        MapBar b;
        b.max = f32();
        b.cur = f32();
        return b;
    }
    MapStack stack() {
        MapStack s;
        s.type = item();
        s.count = i32();
        return s;
    }
    // Moves the position to the end as well, so that bytesRead later counts these bytes as read.
    std::vector<uint8_t> rest() {
        std::vector<uint8_t> r(b_.begin() + static_cast<std::ptrdiff_t>(pos_), b_.end());
        pos_ = b_.size();
        return r;
    }

private:
    std::span<const uint8_t> b_;
    size_t pos_ = 0;
};

// One pass over the bytes: `in` is the cursor and `res` collects the map. A section method that
// fails records the reason through stop and returns false, and run then goes no further. Sections
// are stored as they are read, so the map of a damaged file still holds what came before the
// damage.
struct Decoder {
    Reader in;
    MapReadResult res;

    // Only records the failure; the caller must still return false itself. The position is the
    // cursor's at that moment, so it lies after a count that has already been read. A count of -1
    // in the raft section gives "raft: negative raft elements count -1 at byte ...".
    void stop(MapSection s, std::string why) {
        res.stoppedEarly = true;
        res.stoppedIn = s;
        res.bytesRead = in.pos();
        res.error = std::string(mapSectionName(s)) + ": " + why + " at byte " + std::to_string(in.pos());
    }

    // Reads a count of fixed-size records. Returns how many records to read: all of them when
    // they fit, otherwise as many as the bytes hold (reading then stops after them, see `cut`).
    // Nothing is reserved from a count before it has been checked against the bytes left.
    std::optional<size_t> count(MapSection s, size_t recordSize, const char* what, bool& cut,
                                int32_t& announced) {
        cut = false;
        if (!in.has(4)) {
            stop(s, std::string("file ends before the ") + what + " count");
            return std::nullopt;
        }
        // Set only once four bytes are known to be there. After an empty result the callers must
        // not look at it, and they return at once.
        announced = in.i32();
        if (announced < 0) {
            stop(s, std::string("negative ") + what + " count " + std::to_string(announced));
            return std::nullopt;
        }
        // Dividing the bytes left, instead of multiplying the count, cannot overflow. With 4-byte
        // records, 1000 announced and 80 bytes left, fit is 20: cut becomes true and 20 is
        // returned.
        const size_t fit = in.remaining() / recordSize;
        if (static_cast<size_t>(announced) > fit) {
            cut = true;
            return fit;
        }
        return static_cast<size_t>(announced);
    }

    // Called after the whole records have been read, so the reported position is the end of the
    // last one that fitted.
    void cutShort(MapSection s, const char* what, int32_t announced, size_t read) {
        stop(s,
             std::to_string(announced) + " " + what + " announced, the file holds " + std::to_string(read));
    }

    bool header() {
        // One check covers all the reads below, which take 64 bytes together: 4 for the version,
        // 12 and 16 for position and rotation, 8 for the angles and 24 for the three bars. A
        // shorter file leaves the header fields at their defaults.
        if (!in.has(mapfile::kHeaderSize)) {
            stop(MapSection::Header, "file ends inside the header");
            return false;
        }
        MapData& m = res.map;
        m.version = in.i32();
        m.playerPos = in.vec3();
        m.cameraRot = in.quat();
        m.rotX = in.f32();
        m.rotY = in.f32();
        m.health = in.bar();
        m.food = in.bar();
        m.drink = in.bar();
        return true;
    }

    bool stackList(MapSection s, const char* what, std::vector<MapStack>& out) {
        bool cut;
        int32_t announced;
        auto n = count(s, mapfile::kStackSize, what, cut, announced);
        if (!n) return false;
        out.reserve(*n);
        for (size_t i = 0; i < *n; ++i)
            out.push_back(in.stack());
        // The stacks that fitted stay in the list, but the result is false: the bytes after a cut
        // list have no known meaning, so no later section may be read.
        if (cut) cutShort(s, what, announced, *n);
        return !cut;
    }

    bool inventory() {
        // Drops whatever a fresh MapData may start with, so that only stacks from the file remain.
        res.map.inventory.clear();
        return stackList(MapSection::Inventory, "inventory slots", res.map.inventory);
    }

    bool activeItem() {
        if (!in.has(4)) {
            stop(MapSection::ActiveItem, "file ends before the item in hand");
            return false;
        }
        // The number is taken over as it stands, even if it names no known item;
        // findImplausibleValue and boundMapValues deal with that.
        res.map.activeItem = in.item();
        return true;
    }

    bool quickBar() {
        bool cut;
        int32_t announced;
        // A slot is a bare item number without a stack count, hence 4 bytes per record.
        auto n = count(MapSection::QuickBar, 4, "quick-bar slots", cut, announced);
        if (!n) return false;
        auto& q = res.map.quickBar;
        q.reserve(*n);
        for (size_t i = 0; i < *n; ++i)
            q.push_back(in.item());
        if (cut) cutShort(MapSection::QuickBar, "quick-bar slots", announced, *n);
        return !cut;
    }

    bool raft() {
        bool cut;
        int32_t announced;
        // kElementSize has to match the five 32-bit fields read in the loop, because the count
        // check is the only length check made for them.
        auto n = count(MapSection::Raft, mapfile::kElementSize, "raft elements", cut, announced);
        if (!n) return false;
        auto& r = res.map.raft;
        r.reserve(*n);
        for (size_t i = 0; i < *n; ++i) {
            MapElement e;
            e.type = static_cast<BuildableType>(in.i32());
            e.x = in.i32();
            e.y = in.i32();
            e.z = in.i32();
            e.rot = in.i32();
            r.push_back(e);
        }
        if (cut) cutShort(MapSection::Raft, "raft elements", announced, *n);
        return !cut;
    }

    // One object record; false (and `stop`) when it is cut short, leaving it out of the map.
    bool object(MapObject& o) {
        const size_t start = in.pos();
        // The error text keeps the byte at which reading got stuck, while bytesRead goes back to
        // where the record began.
        auto fail = [&](const std::string& why) {
            stop(MapSection::Objects, why);
            // The partial record is not part of the map: report its first byte.
            res.bytesRead = start;
            return false;
        };
        if (!in.has(mapfile::kObjectHeadSize)) return fail("file ends inside an object record");
        o.kind = in.item();
        o.pos = in.vec3();
        o.rot = in.quat();
        // The chest's stacks stand between the record head and the device block, whatever the map
        // version. Unlike the top-level lists, a chest that is cut short fails the whole record
        // instead of keeping the stacks that fit.
        if (o.kind == ItemType::Chest) {
            if (!in.has(4)) return fail("file ends before a chest's item count");
            const int32_t n = in.i32();
            if (n < 0) return fail("negative chest item count " + std::to_string(n));
            // The negative test above makes this cast valid, and the comparison comes before the
            // reserve so that a huge count cannot ask for a huge allocation.
            if (static_cast<size_t>(n) > in.remaining() / mapfile::kStackSize)
                return fail("chest announces " + std::to_string(n) + " stacks, the file holds " +
                            std::to_string(in.remaining() / mapfile::kStackSize));
            o.chest.reserve(static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i)
                o.chest.push_back(in.stack());
        }
        // The size depends on kind and version, and 0 leaves the device fields at their defaults.
        // It must agree with the reads in the switch: 8 bytes for a purifier, 12 for a cooker, 12
        // per seed slot and 16 for a palm box.
        const size_t block = mapfile::deviceBlockSize(o.kind, res.map.version);
        if (!in.has(block)) return fail("file ends inside a device block");
        if (block == 0) return true;
        switch (o.kind) {
            case ItemType::WaterPurifier:
                o.purifier.state = in.i32();
                o.purifier.timeLeft = in.f32();
                break;
            case ItemType::Cooker:
                o.cooker.state = in.i32();
                o.cooker.cookingType = in.item();
                o.cooker.timeLeft = in.f32();
                break;
            case ItemType::SeedPot:
                for (auto& s : o.seedBox.slots) {
                    s.type = in.item();
                    s.timeLeft = in.f32();
                    s.totalTime = in.f32();
                }
                break;
            case ItemType::PalmBox:
                o.palmBox.state = in.i32();
                o.palmBox.axeHitsLeftToDestroyTree = in.i32();
                o.palmBox.totalGrowTime = in.f32();
                o.palmBox.nowGrowTime = in.f32();
                break;
            default:
                break;
        }
        return true;
    }

    bool objects() {
        // Records differ in size; the smallest bounds how many could be there.
        bool cut;
        int32_t announced;
        auto n = count(MapSection::Objects, mapfile::kObjectHeadSize, "objects", cut, announced);
        if (!n) return false;
        auto& objs = res.map.objects;
        objs.reserve(*n);
        // Runs to the announced count, not to *n, and leaves cut unused. object() checks each
        // record itself, so the error names the exact place where the bytes run out; *n only
        // bounds the reserve.
        for (size_t i = 0; i < static_cast<size_t>(announced); ++i) {
            MapObject o;
            if (!object(o)) return false;
            // Such a record stays in the map and does not stop the read. The size is taken before
            // the push, so it is the record's own index.
            if (!mapfile::isPlaceableKind(o.kind)) res.unplaceableObjects.push_back(objs.size());
            objs.push_back(std::move(o));
        }
        return true;
    }

    // Never stops the read: whatever is wrong here is ignored, as a server-added extra.
    void floating() {
        // Too short a rest is not taken for a floating block: it goes to trailing untouched and
        // floating stays unset. Passing this test also stands in for has(4) before the count is
        // read.
        if (in.remaining() <= mapfile::kFloatingBlockThreshold) {
            res.map.trailing = in.rest();
            return;
        }
        const int32_t n = in.i32();
        // Created before the count is judged, so a damaged block still shows as present, though
        // perhaps empty, unlike a map without one.
        auto& items = res.map.floating.emplace();
        if (n < 0) {
            res.floatingDamaged = true;
            return;
        }
        const size_t fit = in.remaining() / mapfile::kFloatingItemSize;
        // Items take 16 bytes each. If 5 are announced and 40 bytes follow, fit is 2, so two items
        // are kept and the block is marked damaged.
        const size_t take = std::min(static_cast<size_t>(n), fit);
        items.reserve(take);
        for (size_t i = 0; i < take; ++i) {
            MapFloatingItem f;
            f.id = in.i32();
            f.pos = in.vec3();
            items.push_back(f);
        }
        // The bytes after the last whole item belong to a broken item, so they are not passed on
        // as trailing.
        if (take < static_cast<size_t>(n)) {
            res.floatingDamaged = true;
            return;
        }
        res.map.trailing = in.rest();
    }

    void run() {
        // The order here is the order in the file, and the first false skips the rest. objectsEnd
        // is therefore set only when every section up to the objects was read completely, which
        // withFloatingItems depends on.
        if (!header() || !inventory() || !activeItem() || !quickBar() || !raft() || !objects()) return;
        res.objectsEnd = in.pos();
        floating();
        res.bytesRead = in.pos();
    }
};

}  // namespace

const char* mapSectionName(MapSection s) {
    switch (s) {
        case MapSection::Header:
            return "header";
        case MapSection::Inventory:
            return "inventory";
        case MapSection::ActiveItem:
            return "active item";
        case MapSection::QuickBar:
            return "quick bar";
        case MapSection::Raft:
            return "raft";
        case MapSection::Objects:
            return "objects";
        case MapSection::Floating:
            return "floating items";
        case MapSection::End:
            return "end";
    }
    // Reached only for a value outside the cases above.
    return "?";
}

// Writes the values unchecked; only objects of no placeable kind are left out. Their indices into
// m.objects are appended to skippedObjects, which may be null and is not cleared first.
std::vector<uint8_t> encodeMap(const MapData& m, std::vector<size_t>* skippedObjects) {
    Writer w;
    w.i32(m.version);
    w.vec3(m.playerPos);
    w.quat(m.cameraRot);
    w.f32(m.rotX);
    w.f32(m.rotY);
    w.bar(m.health);
    w.bar(m.food);
    w.bar(m.drink);
    w.stacks(m.inventory);
    w.item(m.activeItem);
    w.count(m.quickBar.size());
    for (ItemType t : m.quickBar)
        w.item(t);
    w.count(m.raft.size());
    for (const auto& e : m.raft) {
        w.i32(static_cast<int32_t>(e.type));
        w.i32(e.x);
        w.i32(e.y);
        w.i32(e.z);
        w.i32(e.rot);
    }

    // The count stands before the records, so the objects are gone through twice. Both loops must
    // use the same test, or the decoder would read the following bytes as objects, or objects as
    // something else.
    size_t placeable = 0;
    for (size_t i = 0; i < m.objects.size(); ++i) {
        if (mapfile::isPlaceableKind(m.objects[i].kind))
            ++placeable;
        else if (skippedObjects)
            skippedObjects->push_back(i);
    }
    w.count(placeable);
    // Versions without device blocks lose the device state here, whereas chest stacks are written
    // for any version.
    const bool devices = mapfile::hasDeviceBlocks(m.version);
    for (const auto& o : m.objects) {
        if (!mapfile::isPlaceableKind(o.kind)) continue;
        w.item(o.kind);
        w.vec3(o.pos);
        w.quat(o.rot);
        if (o.kind == ItemType::Chest) w.stacks(o.chest);
        if (!devices) continue;
        // Field order and widths must stay the same as in the switch in Decoder::object.
        switch (o.kind) {
            case ItemType::WaterPurifier:
                w.i32(o.purifier.state);
                w.f32(o.purifier.timeLeft);
                break;
            case ItemType::Cooker:
                w.i32(o.cooker.state);
                w.item(o.cooker.cookingType);
                w.f32(o.cooker.timeLeft);
                break;
            case ItemType::SeedPot:
                for (const auto& s : o.seedBox.slots) {
                    w.item(s.type);
                    w.f32(s.timeLeft);
                    w.f32(s.totalTime);
                }
                break;
            case ItemType::PalmBox:
                w.i32(o.palmBox.state);
                w.i32(o.palmBox.axeHitsLeftToDestroyTree);
                w.f32(o.palmBox.totalGrowTime);
                w.f32(o.palmBox.nowGrowTime);
                break;
            default:
                break;
        }
    }

    // Unset and empty differ: an unset list writes nothing, an empty one writes a count of 0.
    if (m.floating) {
        w.count(m.floating->size());
        for (const auto& f : *m.floating) {
            w.i32(f.id);
            w.vec3(f.pos);
        }
    }
    w.bytes(m.trailing);
    return w.take();
}

MapReadResult decodeMap(std::span<const uint8_t> bytes) {
    Decoder d{Reader(bytes), {}};
    d.run();
    // A member of a local object is not moved implicitly, so without std::move the whole map would
    // be copied.
    return std::move(d.res);
}

// Replaces the floating items of an encoded map without encoding the rest again: the bytes up to
// the end of the objects are copied as they are. An old floating block and everything behind it, a
// checksum included, is dropped. The result is empty when decoding stopped early, because the end
// of the objects is then unknown; a damaged floating block does not matter.
std::optional<std::vector<uint8_t>> withFloatingItems(std::span<const uint8_t> bytes,
                                                      const std::vector<MapFloatingItem>& items) {
    const MapReadResult r = decodeMap(bytes);
    if (r.stoppedEarly) return std::nullopt;
    std::vector<uint8_t> out(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(r.objectsEnd));
    Writer w;
    w.count(items.size());
    for (const auto& f : items) {
        w.i32(f.id);
        w.vec3(f.pos);
    }
    const auto block = w.take();
    out.insert(out.end(), block.begin(), block.end());
    return out;
}

// ---- Local map files ----

namespace {

// The CRC-32 of zlib and PNG, reflected polynomial 0xEDB88320.
constexpr std::array<uint32_t, 256> makeCrcTable() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        // One step for each bit of the index. For 128, seven shifts bring the bit down to 1 and
        // the eighth step yields the polynomial itself, so entry 128 is 0xEDB88320.
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}
constexpr std::array<uint32_t, 256> kCrcTable = makeCrcTable();

// Needs at least 4 bytes. The casts come before the shifts because a byte would otherwise be
// promoted to a signed int, which the top byte can overflow.
uint32_t readLe32(std::span<const uint8_t> b) {
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

bool finite3(const MapVec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The limit is inclusive, and boundMapValues clamps to exactly this limit, so a clamped position
// passes.
bool inWorld(const MapVec3& v) {
    using mapfile::kMaxWorldCoordinate;
    return finite3(v) && std::fabs(v.x) <= kMaxWorldCoordinate && std::fabs(v.y) <= kMaxWorldCoordinate &&
           std::fabs(v.z) <= kMaxWorldCoordinate;
}

// The game writes rotations of unit length; a zero or stretched one is no rotation.
bool wholeRotation(const MapQuat& q) {
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return false;
    // This is the squared length, so no root is needed: lengths from about 0.95 to 1.05 pass,
    // which leaves room for rounding.
    const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    return n > 0.9f && n < 1.1f;
}

bool knownItem(ItemType t) {
    const auto v = static_cast<int32_t>(t);
    // The end marker itself is out of range: valid numbers run from 0 to TotalItemsCount - 1.
    return v >= 0 && v < static_cast<int32_t>(ItemType::TotalItemsCount);
}

// Inventory stacks always hold a real item (addItem refuses None).
bool inventoryKind(ItemType t) {
    return knownItem(t) && t != ItemType::None;
}

bool knownElement(BuildableType t) {
    const auto v = static_cast<int32_t>(t);
    // Strictly greater, so Bad itself is refused along with everything below it.
    return v > static_cast<int32_t>(BuildableType::Bad) && v < kBuildableTypeCount;
}

bool onGrid(const MapElement& e) {
    using mapfile::kMaxGridCoordinate;
    auto in = [](int32_t c) { return c >= -kMaxGridCoordinate && c <= kMaxGridCoordinate; };
    return in(e.x) && in(e.y) && in(e.z) && e.rot >= 0 && e.rot <= 3;
}

// An empty bar is fine but one without capacity is not: 0 of 100 passes, 101 of 100 and 0 of 0
// fail.
bool goodBar(const MapBar& b) {
    return std::isfinite(b.max) && std::isfinite(b.cur) && b.max > 0.f && b.max <= mapfile::kMaxBarValue &&
           b.cur >= 0.f && b.cur <= b.max;
}

bool goodAngle(float a) {
    return std::isfinite(a) && std::fabs(a) <= mapfile::kMaxLookAngle;
}

bool goodState(int32_t s) {
    return s >= 0 && s <= mapfile::kMaxDeviceState;
}

// Names the faulty part for the message, or returns an empty text if there is none. Only the
// fields that belong to the object's kind are looked at. Times need only be finite here, so a very
// large one passes although boundMapValues would clamp it.
std::string devicesProblem(const MapObject& o) {
    auto fin = [](float f) { return std::isfinite(f); };
    switch (o.kind) {
        case ItemType::WaterPurifier:
            if (!goodState(o.purifier.state) || !fin(o.purifier.timeLeft)) return "a purifier's state";
            break;
        case ItemType::Cooker:
            if (!goodState(o.cooker.state) || !knownItem(o.cooker.cookingType) || !fin(o.cooker.timeLeft))
                return "a cooker's state";
            break;
        case ItemType::SeedPot:
            for (const auto& s : o.seedBox.slots)
                if (!knownItem(s.type) || !fin(s.timeLeft) || !fin(s.totalTime)) return "a seed box slot";
            break;
        case ItemType::PalmBox:
            if (!goodState(o.palmBox.state) || o.palmBox.axeHitsLeftToDestroyTree < 0 ||
                !fin(o.palmBox.totalGrowTime) || !fin(o.palmBox.nowGrowTime))
                return "a palm box's state";
            break;
        default:
            break;
    }
    return "";
}

}  // namespace

// Starts from all ones and inverts at the end, as the standard CRC-32 does. The text "123456789"
// gives 0xCBF43926 and an empty span gives 0.
uint32_t mapChecksum(std::span<const uint8_t> bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (uint8_t b : bytes)
        c = kCrcTable[(c ^ b) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::vector<uint8_t> encodeMapFile(const MapData& map, std::vector<size_t>* skippedObjects) {
    MapData m = map;
    // Trailing bytes may be the checksum of the file this map was read from. Left in, they would
    // be written in front of the new one, and the file would no longer read as whole.
    m.trailing.clear();
    std::vector<uint8_t> out = encodeMap(m, skippedObjects);
    const uint32_t crc = mapChecksum(out);
    // Low byte first, the order in which readLe32 reads it back. The checksum covers everything
    // before these four bytes.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    return out;
}

// Returns a phrase for the first value that breaks a rule, or an empty text if none does;
// checkMapFile puts its own words in front. Each list has its length tested before its entries, so
// an oversized list is refused without walking through it.
std::string findImplausibleValue(const MapData& m) {
    using namespace mapfile;
    if (!inWorld(m.playerPos)) return "the player's position";
    if (!wholeRotation(m.cameraRot)) return "the camera rotation";
    if (!goodAngle(m.rotX) || !goodAngle(m.rotY)) return "the look angles";
    if (!goodBar(m.health)) return "the health bar";
    if (!goodBar(m.food)) return "the food bar";
    if (!goodBar(m.drink)) return "the drink bar";
    if (m.inventory.size() > static_cast<size_t>(kMaxInventorySlots)) return "the number of inventory slots";
    for (size_t i = 0; i < m.inventory.size(); ++i)
        if (!inventoryKind(m.inventory[i].type) || m.inventory[i].count < 0)
            return "inventory slot " + std::to_string(i);
    if (!knownItem(m.activeItem)) return "the item in hand";
    if (m.quickBar.size() > static_cast<size_t>(kMaxQuickBarSlots)) return "the number of quick-bar slots";
    for (size_t i = 0; i < m.quickBar.size(); ++i)
        if (!knownItem(m.quickBar[i])) return "quick-bar slot " + std::to_string(i);
    if (m.raft.size() > static_cast<size_t>(kMaxRaftElements)) return "the number of raft elements";
    for (size_t i = 0; i < m.raft.size(); ++i)
        if (!knownElement(m.raft[i].type) || !onGrid(m.raft[i])) return "raft element " + std::to_string(i);
    if (m.objects.size() > static_cast<size_t>(kMaxObjects)) return "the number of placed objects";
    for (size_t i = 0; i < m.objects.size(); ++i) {
        const MapObject& o = m.objects[i];
        const std::string n = "placed object " + std::to_string(i);
        if (!isPlaceableKind(o.kind)) return n + ": its kind";
        if (!inWorld(o.pos)) return n + ": its position";
        if (!wholeRotation(o.rot)) return n + ": its rotation";
        if (o.chest.size() > static_cast<size_t>(kMaxChestStacks)) return n + ": its number of chest stacks";
        // Inventory stacks go through inventoryKind, chest stacks through the looser knownItem,
        // which does not single out None. boundMapValues makes the same distinction.
        for (const MapStack& s : o.chest)
            if (!knownItem(s.type) || s.count < 0) return n + ": a chest stack";
        // Older versions store no device state, so their fields did not come from the file and are
        // not judged.
        if (hasDeviceBlocks(m.version))
            if (std::string d = devicesProblem(o); !d.empty()) return n + ": " + d;
    }
    if (m.floating)
        for (size_t i = 0; i < m.floating->size(); ++i)
            if (!inWorld((*m.floating)[i].pos)) return "floating item " + std::to_string(i);
    return "";
}

// Goes from structure to checksum to values and reports only the first damage. The decoded map is
// returned in every case, so a caller can still use what was readable. An empty damage text means
// that no test failed.
MapFileCheck checkMapFile(std::span<const uint8_t> bytes) {
    MapFileCheck c;
    c.read = decodeMap(bytes);
    const MapReadResult& r = c.read;
    if (bytes.size() >= mapfile::kChecksumSize) {
        const size_t body = bytes.size() - mapfile::kChecksumSize;
        // Tests the last four bytes against the checksum of all before them, whatever the decoder
        // made of them. A file without a trailer gives false here, which alone is not damage.
        c.hasChecksum = mapChecksum(bytes.first(body)) == readLe32(bytes.subspan(body));
    }
    if (r.stoppedEarly) {
        c.damage = r.error;
        return c;
    }
    if (!r.unplaceableObjects.empty()) {
        c.damage =
            "placed object " + std::to_string(r.unplaceableObjects.front()) + " is of no placeable kind";
        return c;
    }
    if (r.floatingDamaged) {
        c.damage = "the floating items are cut short";
        return c;
    }
    // After everything understood there is nothing, or the 4-byte trailer.
    const size_t tail = r.map.trailing.size();
    // No tail at all is accepted, so a map written by encodeMap without a checksum passes this
    // step.
    if (tail != 0 && tail != mapfile::kChecksumSize) {
        c.damage = std::to_string(tail) + " stray bytes at the end";
        return c;
    }
    // Four bytes left over can only be a checksum, so a mismatch means that the file was altered
    // or damaged even though it decoded.
    if (tail == mapfile::kChecksumSize && !c.hasChecksum) {
        c.damage = "the checksum does not match";
        return c;
    }
    c.damage = findImplausibleValue(r.map);
    if (!c.damage.empty()) c.damage = "implausible value: " + c.damage;
    return c;
}

// Repairs the map in place and returns true if anything was changed. Single values are clamped or
// replaced, while bad stacks, raft elements and floating items are removed. Objects of no
// placeable kind are left in; encodeMap omits them when writing.
bool boundMapValues(MapData& m) {
    using namespace mapfile;
    bool changed = false;
    // The argument is evaluated before the call, so an erase passed to note runs even when changed
    // is already true. Writing changed || erase in its place would skip it.
    auto note = [&](bool c) { changed = changed || c; };
    auto clampCoord = [&](float& f, float fallback) {
        if (!std::isfinite(f)) {
            f = fallback;
            note(true);
        } else if (std::fabs(f) > kMaxWorldCoordinate) {
            f = std::clamp(f, -kMaxWorldCoordinate, kMaxWorldCoordinate);
            note(true);
        }
    };
    // One component that is not finite discards the whole vector, since the others alone give no
    // place. Finite components are clamped one by one.
    auto boundVec = [&](MapVec3& v, const MapVec3& fallback) {
        if (!finite3(v)) {
            v = fallback;
            note(true);
            return;
        }
        clampCoord(v.x, fallback.x);
        clampCoord(v.y, fallback.y);
        clampCoord(v.z, fallback.z);
    };
    auto boundQuat = [&](MapQuat& q) {
        if (wholeRotation(q)) return;
        const bool fin = std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
        // Computed in double because squares of large floats overflow a float: 1e30 squared is
        // 1e60, far above the float limit of about 3.4e38.
        const double n = fin ? std::sqrt(static_cast<double>(q.x) * q.x + static_cast<double>(q.y) * q.y +
                                         static_cast<double>(q.z) * q.z + static_cast<double>(q.w) * q.w)
                             : 0.0;
        // Stretched rotations are scaled back to unit length, so (0, 0, 0, 2) becomes (0, 0, 0,
        // 1). Below 1e-3 there is too little direction left to keep, and the default rotation is
        // used.
        if (fin && n > 1e-3 && std::isfinite(n)) {
            q = {static_cast<float>(q.x / n), static_cast<float>(q.y / n), static_cast<float>(q.z / n),
                 static_cast<float>(q.w / n)};
        } else {
            q = MapQuat{};
        }
        note(true);
    };
    auto boundFloat = [&](float& f, float lo, float hi, float fallback) {
        if (!std::isfinite(f)) {
            f = fallback;
            note(true);
        } else if (f < lo || f > hi) {
            f = std::clamp(f, lo, hi);
            note(true);
        }
    };
    auto boundItem = [&](ItemType& t) {
        if (knownItem(t)) return;
        t = ItemType::None;
        note(true);
    };

    boundVec(m.playerPos, MapVec3{0, 2, 0});
    boundQuat(m.cameraRot);
    boundFloat(m.rotX, -kMaxLookAngle, kMaxLookAngle, 0.f);
    boundFloat(m.rotY, -kMaxLookAngle, kMaxLookAngle, 0.f);
    for (MapBar* b : {&m.health, &m.food, &m.drink}) {
        // The maximum has to be settled first, because it is both the upper bound and the fallback
        // for the current value. With a maximum of 100, a current value of 150 becomes 100, and
        // one that is not a number gives a full bar.
        if (!std::isfinite(b->max) || b->max <= 0.f || b->max > kMaxBarValue) {
            b->max = MapBar{}.max;
            note(true);
        }
        boundFloat(b->cur, 0.f, b->max, b->max);
    }
    // Bad stacks go before the list is shortened, so they do not take the places of good ones. The
    // order of the remaining stacks is kept.
    note(std::erase_if(m.inventory, [](const MapStack& s) { return !inventoryKind(s.type) || s.count < 0; }) >
         0);
    if (m.inventory.size() > static_cast<size_t>(kMaxInventorySlots)) {
        m.inventory.resize(static_cast<size_t>(kMaxInventorySlots));
        note(true);
    }
    boundItem(m.activeItem);
    if (m.quickBar.size() > static_cast<size_t>(kMaxQuickBarSlots)) {
        m.quickBar.resize(static_cast<size_t>(kMaxQuickBarSlots));
        note(true);
    }
    // Replaced by None instead of removed, so that the other slots keep their positions on the
    // bar.
    for (ItemType& t : m.quickBar)
        boundItem(t);
    // Elements are removed, not moved: clamping a position to the grid could put it on top of
    // another element.
    note(std::erase_if(m.raft, [](const MapElement& e) { return !knownElement(e.type) || !onGrid(e); }) > 0);
    if (m.raft.size() > static_cast<size_t>(kMaxRaftElements)) {
        m.raft.resize(static_cast<size_t>(kMaxRaftElements));
        note(true);
    }
    if (m.objects.size() > static_cast<size_t>(kMaxObjects)) {
        m.objects.resize(static_cast<size_t>(kMaxObjects));
        note(true);
    }
    for (MapObject& o : m.objects) {
        // On the raft's first floor, where the player can reach it (and whatever a chest holds).
        boundVec(o.pos, MapVec3{});
        boundQuat(o.rot);
        note(std::erase_if(o.chest, [](const MapStack& s) { return !knownItem(s.type) || s.count < 0; }) > 0);
        // The device fields are bounded for every object, whatever its kind, so the function can
        // also return true for a field that the object's kind does not use.
        auto boundState = [&](int32_t& s) {
            if (goodState(s)) return;
            s = 0;
            note(true);
        };
        // Negative times are allowed down to -kMaxBarValue; a time that is not finite becomes 0.
        auto boundTime = [&](float& f) { boundFloat(f, -kMaxBarValue, kMaxBarValue, 0.f); };
        boundState(o.purifier.state);
        boundTime(o.purifier.timeLeft);
        boundState(o.cooker.state);
        boundItem(o.cooker.cookingType);
        boundTime(o.cooker.timeLeft);
        for (auto& s : o.seedBox.slots) {
            boundItem(s.type);
            boundTime(s.timeLeft);
            boundTime(s.totalTime);
        }
        boundState(o.palmBox.state);
        if (o.palmBox.axeHitsLeftToDestroyTree < 0) {
            o.palmBox.axeHitsLeftToDestroyTree = 0;
            note(true);
        }
        boundTime(o.palmBox.totalGrowTime);
        boundTime(o.palmBox.nowGrowTime);
    }
    if (m.floating) {
        // Debris somewhere that is no place is simply not there.
        note(std::erase_if(*m.floating, [](const MapFloatingItem& f) { return !finite3(f.pos); }) > 0);
        // Every position left is finite after the erase, so boundVec can only clamp here and its
        // fallback is not used.
        for (MapFloatingItem& f : *m.floating)
            boundVec(f.pos, MapVec3{});
    }
    return changed;
}
