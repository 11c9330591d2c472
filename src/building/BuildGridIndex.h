#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "building/BuildableType.h"
#include "engine/Math.h"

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

// Lookup tables kept beside the build list so that grid queries do not walk the whole raft. The
// list stays the truth (order for saving, "first found wins"); every entry here mirrors one entry
// there, and the spawn sequence number stands in for the list position when breaking ties.
class BuildGridIndex {
public:
    void add(Buildable* b);
    void remove(Buildable* b);
    void clear();

    // Elements in one slot, in no particular order; empty when none.
    const std::vector<Buildable*>& at(int32_t x, int32_t y, int32_t z) const;
    int count(BuildableType t) const;
    // Earliest spawned element of a kind still on the grid.
    Buildable* first(BuildableType t) const;
    // Nearest element of a kind to p by straight-line distance (between slot positions), the
    // earliest spawned on a tie; only on level *level when given.
    Buildable* nearest(const Vec3& p, BuildableType t, const int32_t* level) const;
    size_t size() const { return size_; }

private:
    static constexpr int32_t kChunk = 8;  // cells per chunk side for the nearest search
    struct TypeIndex {
        std::map<uint64_t, Buildable*> bySeq;
        std::unordered_map<GridSlot, std::vector<Buildable*>, GridSlotHash> chunks;  // (cx, level, cz)
    };
    static GridSlot chunkOf(int32_t x, int32_t y, int32_t z);
    static bool validType(BuildableType t) {
        return static_cast<int>(t) >= 0 && static_cast<int>(t) < kBuildableTypeCount;
    }

    std::unordered_map<GridSlot, std::vector<Buildable*>, GridSlotHash> slots_;
    std::array<TypeIndex, kBuildableTypeCount> types_;
    size_t size_ = 0;
};
