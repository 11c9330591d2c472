#pragma once
// A raft as a room keeps it: its elements in the order they were built, with an index by slot so
// that every rule asks about a slot in constant time however large the raft grows. It answers
// the rules' grid questions (RaftRules.h).
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "formats/map/MapData.h"
#include "rules/WorldRules.h"

namespace rules {

class RaftGrid {
public:
    // Every element of a map, as the map lists them (doubles included: a file may hold them).
    void assign(const std::vector<MapElement>& raft);
    void add(const MapElement& e);
    // Removes every element of kind `kind` with rotation `rot` in the slot; how many went.
    size_t remove(BuildableType kind, int32_t x, int32_t y, int32_t z, int32_t rot);

    size_t size() const { return live_; }
    size_t count(BuildableType t) const;
    // In the order they were built.
    std::vector<MapElement> elements() const;
    const RaftBox& box() const { return box_; }

    template <class F>
    bool any(int32_t x, int32_t y, int32_t z, F f) const {
        const auto it = index_.find({x, y, z});
        if (it == index_.end()) return false;
        for (uint32_t i : it->second)
            if (f(list_[i].type, list_[i].rot)) return true;
        return false;
    }
    template <class F>
    bool anyOf(BuildableType t, int32_t x, int32_t y, int32_t z, F f) const {
        return any(x, y, z, [&](BuildableType k, int32_t r) { return k == t && f(r); });
    }
    // The elements standing in one slot.
    std::vector<MapElement> at(int32_t x, int32_t y, int32_t z) const;

private:
    struct Key {
        int32_t x, y, z;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            uint64_t h = static_cast<uint32_t>(k.x) * 0x9E3779B97F4A7C15ull;
            h ^= static_cast<uint32_t>(k.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
            h ^= static_cast<uint32_t>(k.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
            return static_cast<size_t>(h ^ (h >> 29));
        }
    };
    // Gone elements stay in the list until they are many, then the list is packed again.
    void compact();

    std::vector<MapElement> list_;
    std::vector<bool> gone_;
    std::unordered_map<Key, std::vector<uint32_t>, KeyHash> index_;
    size_t live_ = 0;
    size_t counts_[kBuildableTypeCount] = {};
    RaftBox box_;
};

}  // namespace rules
