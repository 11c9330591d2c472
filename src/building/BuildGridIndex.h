#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "engine/Math.h"
#include "kinds/BuildableType.h"

class Buildable;

struct GridSlot {
    int32_t x = 0, y = 0, z = 0;
    bool operator==(const GridSlot& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct GridSlotHash {
    size_t operator()(const GridSlot& s) const {
        uint64_t h = static_cast<uint32_t>(s.x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint32_t>(s.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= static_cast<uint32_t>(s.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

// What a slot query sees of each element: enough for every slot rule without touching the
// element itself.
struct SlotItem {
    Buildable* b = nullptr;
    BuildableType type = BuildableType::Bad;
    int32_t rot = 0;
};

// Open-addressing table from slot to the elements standing in it, kept flat so that a query
// costs about one cache line however large the raft grows. Most slots hold one or two elements
// (a floor, a wall on it), packed into the entry; a crowded slot keeps its elements in a side list.
class SlotTable {
public:
    template <class F>
    bool any(const GridSlot& k, F f) const {
        const Entry* e = find(k);
        if (!e) return false;
        if (e->state == kCrowded) {
            for (const SlotItem& it : spills_[e->spill])
                if (f(it)) return true;
            return false;
        }
        for (uint32_t i = 0; i < e->state; ++i)
            if (f(inlineItem(*e, i))) return true;
        return false;
    }
    // The same over the elements of kind t only.
    template <class F>
    bool anyOf(BuildableType t, const GridSlot& k, F f) const {
        const Entry* e = find(k);
        if (!e) return false;
        if (e->state == kCrowded) {
            for (const SlotItem& it : spills_[e->spill])
                if (it.type == t && f(it)) return true;
            return false;
        }
        for (uint32_t i = 0; i < e->state; ++i)
            if (kindOf(*e, i) == t && f(inlineItem(*e, i))) return true;
        return false;
    }
    bool empty(const GridSlot& k) const { return find(k) == nullptr; }
    // item.type must be a valid kind.
    void add(const GridSlot& k, const SlotItem& item);
    void remove(const GridSlot& k, const Buildable* b);
    void clear();

private:
    static constexpr uint8_t kInline = 2;
    // Entry::state: 0 unused, 1 or 2 elements packed in the entry, or all of them in a side list.
    static constexpr uint8_t kCrowded = kInline + 1;
    static_assert(kBuildableTypeCount <= 16, "a kind is kept in four bits");
    // Rotations outside a byte (only a damaged map or a stray record has them) are read from the
    // element.
    static constexpr int8_t kRotOnElement = INT8_MIN;
    // 32 bytes, two to a cache line: the key, then the packed elements split into kinds (four
    // bits each), rotations and pointers so that nothing is lost to padding.
    struct Entry {
        GridSlot key;
        uint8_t state = 0;
        uint8_t kinds = 0;
        int8_t rot[kInline] = {};
        union {
            Buildable* b[kInline] = {};
            uint32_t spill;  // index in spills_ while kCrowded
        };
    };
    static BuildableType kindOf(const Entry& e, uint32_t i) {
        return static_cast<BuildableType>((e.kinds >> (4 * i)) & 0xF);
    }
    static SlotItem inlineItem(const Entry& e, uint32_t i);
    static void setInline(Entry& e, uint32_t i, const SlotItem& item);
    const Entry* find(const GridSlot& k) const;
    size_t home(const GridSlot& k) const { return GridSlotHash{}(k) & (table_.size() - 1); }
    void grow();
    uint32_t takeSpill();
    void releaseSpill(uint32_t i);

    std::vector<Entry> table_;
    size_t used_ = 0;
    // Side lists of the crowded slots, and the ones free for reuse.
    std::vector<std::vector<SlotItem>> spills_;
    std::vector<uint32_t> freeSpills_;
};

// Lookup tables kept beside the build list so that grid queries do not walk the whole raft. The
// list stays the truth (order for saving, "first found wins"); every entry here mirrors one entry
// there, and the spawn sequence number stands in for the list position when breaking ties.
class BuildGridIndex {
public:
    void add(Buildable* b);
    void remove(Buildable* b);
    void clear();

    // Whether any element in the slot satisfies f(const SlotItem&).
    template <class F>
    bool any(int32_t x, int32_t y, int32_t z, F f) const {
        return slots_.any({x, y, z}, f);
    }
    // The same over the elements of one kind only. Rare kinds (stairs, ladders) keep small tables,
    // so rules that look for them in many slots stay cheap on a large raft; the kinds that cover a
    // raft are read from the slot table, where a table of their own would only repeat it.
    template <class F>
    bool anyOfKind(BuildableType t, int32_t x, int32_t y, int32_t z, F f) const {
        if (!validType(t)) return false;
        if (ownTable(t)) return byKind_[static_cast<size_t>(t)].any({x, y, z}, f);
        return slots_.anyOf(t, {x, y, z}, f);
    }
    bool emptyAt(int32_t x, int32_t y, int32_t z) const { return slots_.empty({x, y, z}); }
    // Elements in one slot, in no particular order.
    std::vector<Buildable*> at(int32_t x, int32_t y, int32_t z) const;
    int count(BuildableType t) const;
    // Earliest spawned element of a kind still on the grid.
    Buildable* first(BuildableType t) const;
    // Nearest element of a kind to p by straight-line distance (between slot positions), the
    // earliest spawned on a tie; only on level *level when given.
    Buildable* nearest(const Vec3& p, BuildableType t, const int32_t* level) const;
    size_t size() const { return size_; }

private:
    static constexpr int32_t kChunk = 8;  // cells per chunk side for the nearest search
    // The spawn order is read from the element, on an exact tie only.
    struct NearItem {
        Vec3 pos;
        Buildable* b;
    };
    struct Chunk {
        int32_t cx, cz;
        std::vector<NearItem> items;
    };
    // The chunks of one kind on one level, kept contiguous for the nearest search.
    struct LevelChunks {
        std::vector<Chunk> chunks;
        std::unordered_map<GridSlot, size_t, GridSlotHash> where;  // (cx, 0, cz) -> index in chunks
        // Chunk coordinates that have ever held an element (grown, never shrunk).
        int32_t minCx = 0, maxCx = -1, minCz = 0, maxCz = -1;
    };
    struct TypeIndex {
        // In spawn order. Elements are spawned with rising numbers, so adding one appends.
        std::vector<Buildable*> bySeq;
        std::map<int32_t, LevelChunks> levels;
    };
    static int32_t chunkCoord(int32_t v);
    // Where an element with spawn number seq is, or would go, in ti.bySeq.
    static std::vector<Buildable*>::iterator bySeqPlace(TypeIndex& ti, uint64_t seq);
    static bool validType(BuildableType t) {
        return static_cast<int>(t) >= 0 && static_cast<int>(t) < kBuildableTypeCount;
    }
    static bool ownTable(BuildableType t) {
        return t != BuildableType::Floor && t != BuildableType::Wall && t != BuildableType::WallWithWindow &&
               t != BuildableType::WallBalustrade;
    }
    static void searchLevel(const LevelChunks& lc, int32_t level, const Vec3& p, Buildable*& best,
                            float& bestD);

    SlotTable slots_;
    std::array<SlotTable, kBuildableTypeCount> byKind_;
    std::array<TypeIndex, kBuildableTypeCount> types_;
    size_t size_ = 0;
};
