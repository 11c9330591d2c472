#include "rules/RaftGrid.h"

#include <algorithm>

#include "rules/RaftRules.h"

namespace rules {

namespace {
bool countable(BuildableType t) {
    return static_cast<int32_t>(t) >= 0 && static_cast<int32_t>(t) < kBuildableTypeCount;
}
}  // namespace

void RaftGrid::assign(const std::vector<MapElement>& raft) {
    list_.clear();
    gone_.clear();
    index_.clear();
    live_ = 0;
    std::fill(std::begin(counts_), std::end(counts_), 0);
    box_ = {};
    list_.reserve(raft.size());
    for (const MapElement& e : raft)
        add(e);
}

void RaftGrid::add(const MapElement& e) {
    index_[{e.x, e.y, e.z}].push_back(static_cast<uint32_t>(list_.size()));
    list_.push_back(e);
    gone_.push_back(false);
    ++live_;
    if (countable(e.type)) ++counts_[static_cast<size_t>(e.type)];
    box_.widen(e.x, e.y, e.z);
}

size_t RaftGrid::remove(BuildableType kind, int32_t x, int32_t y, int32_t z, int32_t rot) {
    const auto it = index_.find({x, y, z});
    if (it == index_.end()) return 0;
    std::vector<uint32_t>& slot = it->second;
    size_t n = 0;
    std::erase_if(slot, [&](uint32_t i) {
        if (!removes(kind, rot, list_[i].type, list_[i].rot)) return false;
        gone_[i] = true;
        ++n;
        return true;
    });
    if (slot.empty()) index_.erase(it);
    live_ -= n;
    if (countable(kind)) counts_[static_cast<size_t>(kind)] -= n;
    if (list_.size() > 64 && list_.size() > 2 * live_) compact();
    return n;
}

void RaftGrid::compact() {
    std::vector<MapElement> kept;
    kept.reserve(live_);
    for (size_t i = 0; i < list_.size(); ++i)
        if (!gone_[i]) kept.push_back(list_[i]);
    const RaftBox box = box_;
    assign(kept);
    // Removals never shrink the box.
    box_ = box;
}

size_t RaftGrid::count(BuildableType t) const {
    return countable(t) ? counts_[static_cast<size_t>(t)] : 0;
}

std::vector<MapElement> RaftGrid::elements() const {
    std::vector<MapElement> out;
    out.reserve(live_);
    for (size_t i = 0; i < list_.size(); ++i)
        if (!gone_[i]) out.push_back(list_[i]);
    return out;
}

std::vector<MapElement> RaftGrid::at(int32_t x, int32_t y, int32_t z) const {
    std::vector<MapElement> out;
    if (const auto it = index_.find({x, y, z}); it != index_.end())
        for (uint32_t i : it->second)
            out.push_back(list_[i]);
    return out;
}

}  // namespace rules
