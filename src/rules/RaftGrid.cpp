/*
 * Keeps a raft's elements in one append-only list and finds them by slot through a hash table.
 * Each used table entry heads a chain of list indices, so adding links an element at its chain's
 * tail, while removing unlinks it and only marks it gone. Once gone elements outnumber live ones
 * in a longer list, everything is rebuilt from the survivors.
 */
#include "rules/RaftGrid.h"

#include <algorithm>

#include "rules/RaftRules.h"

namespace rules {

namespace {
bool countable(BuildableType t) {
    return static_cast<int32_t>(t) >= 0 && static_cast<int32_t>(t) < kBuildableTypeCount;
}
}  // namespace

size_t RaftGrid::hash(const Key& k) {
    // Negative coordinates wrap to unsigned first, which keeps the arithmetic well defined.
    uint64_t h = static_cast<uint32_t>(k.x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint32_t>(k.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= static_cast<uint32_t>(k.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return static_cast<size_t>(h ^ (h >> 29));
}

const RaftGrid::Slot* RaftGrid::find(const Key& k) const {
    // The mask needs a power-of-two size, and probing ends only because some entries are always
    // unused.
    if (table_.empty()) return nullptr;
    const size_t mask = table_.size() - 1;
    for (size_t i = hash(k) & mask;; i = (i + 1) & mask) {
        const Slot& s = table_[i];
        if (!s.used) return nullptr;
        if (s.key == k) return &s;
    }
}

RaftGrid::Slot& RaftGrid::slotFor(const Key& k) {
    // Filled to three quarters at most, so that probe runs stay short.
    if ((usedSlots_ + 1) * 4 > table_.size() * 3) grow();
    const size_t mask = table_.size() - 1;
    size_t i = hash(k) & mask;
    while (table_[i].used && !(table_[i].key == k))
        i = (i + 1) & mask;
    Slot& s = table_[i];
    if (!s.used) {
        s.used = true;
        s.key = k;
        ++usedSlots_;
    }
    return s;
}

void RaftGrid::grow() {
    std::vector<Slot> old;
    old.swap(table_);
    table_.resize(old.empty() ? 16 : old.size() * 2);
    const size_t mask = table_.size() - 1;
    for (const Slot& s : old) {
        if (!s.used) continue;
        size_t i = hash(s.key) & mask;
        while (table_[i].used)
            i = (i + 1) & mask;
        // Keys are already distinct, and heads are list indices, so entries move without touching
        // the chains.
        table_[i] = s;
    }
}

void RaftGrid::assign(const std::vector<MapElement>& raft) {
    list_.clear();
    table_.clear();
    usedSlots_ = 0;
    live_ = 0;
    std::fill(std::begin(counts_), std::end(counts_), 0);
    box_ = {};
    list_.reserve(raft.size());
    for (const MapElement& e : raft)
        add(e);
}

void RaftGrid::add(const MapElement& e) {
    // Appended to the end of its slot's chain, so that a slot lists its elements as they came.
    Slot& s = slotFor({e.x, e.y, e.z});
    const auto at = static_cast<uint32_t>(list_.size());
    list_.push_back({e, kEnd, false});
    uint32_t* link = &s.head;
    while (*link != kEnd)
        link = &list_[*link].next;
    *link = at;
    ++live_;
    if (countable(e.type)) ++counts_[static_cast<size_t>(e.type)];
    box_.widen(e.x, e.y, e.z);
}

size_t RaftGrid::remove(BuildableType kind, int32_t x, int32_t y, int32_t z, int32_t rot) {
    const Slot* found = find({x, y, z});
    if (!found) return 0;
    Slot& s = const_cast<Slot&>(*found);
    size_t n = 0;
    // The link stays put after an unlinking, so doubles go in the same pass.
    for (uint32_t* link = &s.head; *link != kEnd;) {
        Node& node = list_[*link];
        if (!removes(kind, rot, node.e.type, node.e.rot)) {
            link = &node.next;
            continue;
        }
        node.gone = true;
        *link = node.next;
        ++n;
    }
    live_ -= n;
    if (countable(kind)) counts_[static_cast<size_t>(kind)] -= n;
    // For example, 65 listed with 32 live gets packed, but with 33 live it does not.
    if (list_.size() > 64 && list_.size() > 2 * live_) compact();
    return n;
}

void RaftGrid::compact() {
    const RaftBox box = box_;
    // elements() returns a copy, so assign() can clear the list it came from.
    assign(elements());
    // Removals never shrink the box.
    box_ = box;
}

size_t RaftGrid::count(BuildableType t) const {
    return countable(t) ? counts_[static_cast<size_t>(t)] : 0;
}

std::vector<MapElement> RaftGrid::elements() const {
    std::vector<MapElement> out;
    out.reserve(live_);
    // Walks the list, not the chains, because only the list holds build order across slots.
    for (const Node& n : list_)
        if (!n.gone) out.push_back(n.e);
    return out;
}

std::vector<MapElement> RaftGrid::at(int32_t x, int32_t y, int32_t z) const {
    std::vector<MapElement> out;
    const Slot* s = find({x, y, z});
    for (uint32_t i = s ? s->head : kEnd; i != kEnd; i = list_[i].next)
        out.push_back(list_[i].e);
    return out;
}

}  // namespace rules
