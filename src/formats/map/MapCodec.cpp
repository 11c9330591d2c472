#include "formats/map/MapCodec.h"

#include <algorithm>
#include <bit>
#include <optional>

namespace {

class Writer {
public:
    void i32(int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            out_.push_back(static_cast<uint8_t>(u >> (8 * i)));
    }
    void f32(float v) { i32(static_cast<int32_t>(std::bit_cast<uint32_t>(v))); }
    void item(ItemType t) { i32(static_cast<int32_t>(t)); }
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
    void bytes(const std::vector<uint8_t>& b) { out_.insert(out_.end(), b.begin(), b.end()); }
    std::vector<uint8_t> take() { return std::move(out_); }

private:
    std::vector<uint8_t> out_;
};

// Reads fields from a byte span. Each read checks the remaining length first; the caller checks
// `ok` (or the returned optional) and never sees a value from beyond the end.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> b) : b_(b) {}
    size_t pos() const { return pos_; }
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
    std::vector<uint8_t> rest() {
        std::vector<uint8_t> r(b_.begin() + static_cast<std::ptrdiff_t>(pos_), b_.end());
        pos_ = b_.size();
        return r;
    }

private:
    std::span<const uint8_t> b_;
    size_t pos_ = 0;
};

struct Decoder {
    Reader in;
    MapReadResult res;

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
        announced = in.i32();
        if (announced < 0) {
            stop(s, std::string("negative ") + what + " count " + std::to_string(announced));
            return std::nullopt;
        }
        const size_t fit = in.remaining() / recordSize;
        if (static_cast<size_t>(announced) > fit) {
            cut = true;
            return fit;
        }
        return static_cast<size_t>(announced);
    }

    void cutShort(MapSection s, const char* what, int32_t announced, size_t read) {
        stop(s,
             std::to_string(announced) + " " + what + " announced, the file holds " + std::to_string(read));
    }

    bool header() {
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
        if (cut) cutShort(s, what, announced, *n);
        return !cut;
    }

    bool inventory() {
        res.map.inventory.clear();
        return stackList(MapSection::Inventory, "inventory slots", res.map.inventory);
    }

    bool activeItem() {
        if (!in.has(4)) {
            stop(MapSection::ActiveItem, "file ends before the item in hand");
            return false;
        }
        res.map.activeItem = in.item();
        return true;
    }

    bool quickBar() {
        bool cut;
        int32_t announced;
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
        if (o.kind == ItemType::Chest) {
            if (!in.has(4)) return fail("file ends before a chest's item count");
            const int32_t n = in.i32();
            if (n < 0) return fail("negative chest item count " + std::to_string(n));
            if (static_cast<size_t>(n) > in.remaining() / mapfile::kStackSize)
                return fail("chest announces " + std::to_string(n) + " stacks, the file holds " +
                            std::to_string(in.remaining() / mapfile::kStackSize));
            o.chest.reserve(static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i)
                o.chest.push_back(in.stack());
        }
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
        for (size_t i = 0; i < static_cast<size_t>(announced); ++i) {
            MapObject o;
            if (!object(o)) return false;
            if (!mapfile::isPlaceableKind(o.kind)) res.unplaceableObjects.push_back(objs.size());
            objs.push_back(std::move(o));
        }
        return true;
    }

    // Never stops the read: whatever is wrong here is ignored, as a server-added extra.
    void floating() {
        if (in.remaining() <= mapfile::kFloatingBlockThreshold) {
            res.map.trailing = in.rest();
            return;
        }
        const int32_t n = in.i32();
        auto& items = res.map.floating.emplace();
        if (n < 0) {
            res.floatingDamaged = true;
            return;
        }
        const size_t fit = in.remaining() / mapfile::kFloatingItemSize;
        const size_t take = std::min(static_cast<size_t>(n), fit);
        items.reserve(take);
        for (size_t i = 0; i < take; ++i) {
            MapFloatingItem f;
            f.id = in.i32();
            f.pos = in.vec3();
            items.push_back(f);
        }
        if (take < static_cast<size_t>(n)) {
            res.floatingDamaged = true;
            return;
        }
        res.map.trailing = in.rest();
    }

    void run() {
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
    return "?";
}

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

    size_t placeable = 0;
    for (size_t i = 0; i < m.objects.size(); ++i) {
        if (mapfile::isPlaceableKind(m.objects[i].kind))
            ++placeable;
        else if (skippedObjects)
            skippedObjects->push_back(i);
    }
    w.count(placeable);
    const bool devices = mapfile::hasDeviceBlocks(m.version);
    for (const auto& o : m.objects) {
        if (!mapfile::isPlaceableKind(o.kind)) continue;
        w.item(o.kind);
        w.vec3(o.pos);
        w.quat(o.rot);
        if (o.kind == ItemType::Chest) w.stacks(o.chest);
        if (!devices) continue;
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
    return std::move(d.res);
}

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
