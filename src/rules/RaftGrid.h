#pragma once
// A raft as a room keeps it: its elements in the order they were built, with an index by slot so
// that every rule asks about a slot in constant time however large the raft grows. It answers
// the rules' grid questions (RaftRules.h). Small: about 40 bytes an element with its index.
#include <cstddef>
#include <cstdint>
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
        const Slot* s = find({x, y, z});
        for (uint32_t i = s ? s->head : kEnd; i != kEnd; i = list_[i].next)
            if (f(list_[i].e.type, list_[i].e.rot)) return true;
        return false;
    }
    template <class F>
    bool anyOf(BuildableType t, int32_t x, int32_t y, int32_t z, F f) const {
        return any(x, y, z, [&](BuildableType k, int32_t r) { return k == t && f(r); });
    }
    // The elements standing in one slot.
    std::vector<MapElement> at(int32_t x, int32_t y, int32_t z) const;

private:
    static constexpr uint32_t kEnd = UINT32_MAX;
    struct Key {
        int32_t x, y, z;
        bool operator==(const Key&) const = default;
    };
    // An element, and the next one standing in its slot.
    struct Node {
        MapElement e;
        uint32_t next = kEnd;
        bool gone = false;
    };
    // Open addressing, linear probing: a slot once used keeps its entry (with no elements when
    // they went) until the list is packed again.
    struct Slot {
        Key key{};
        uint32_t head = kEnd;
        bool used = false;
    };
    static size_t hash(const Key& k);
    const Slot* find(const Key& k) const;
    Slot& slotFor(const Key& k);
    void grow();
    // Gone elements stay in the list until they are many, then the list is packed again.
    void compact();

    std::vector<Node> list_;
    std::vector<Slot> table_;
    size_t usedSlots_ = 0;
    size_t live_ = 0;
    size_t counts_[kBuildableTypeCount] = {};
    RaftBox box_;
};

}  // namespace rules
