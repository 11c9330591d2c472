#include "building/BuildGridIndex.h"

#include <algorithm>
#include <cmath>

#include "building/BuildSystem.h"
#include "building/Buildable.h"

namespace {

void eraseOne(std::vector<Buildable*>& v, Buildable* b) {
    auto it = std::find(v.begin(), v.end(), b);
    if (it == v.end()) return;
    *it = v.back();
    v.pop_back();
}

int32_t floorDiv(int32_t a, int32_t b) {
    int32_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
}  // namespace

// ---- SlotTable ----

const SlotTable::Entry* SlotTable::find(const GridSlot& k) const {
    if (table_.empty()) return nullptr;
    const size_t mask = table_.size() - 1;
    for (size_t i = home(k);; i = (i + 1) & mask) {
        const Entry& e = table_[i];
        if (e.count == 0) return nullptr;
        if (e.key == k) return &e;
    }
}

void SlotTable::grow() {
    std::vector<Entry> old;
    old.swap(table_);
    table_.resize(old.empty() ? 64 : old.size() * 2);
    const size_t mask = table_.size() - 1;
    for (Entry& e : old) {
        if (e.count == 0) continue;
        size_t i = home(e.key);
        while (table_[i].count != 0)
            i = (i + 1) & mask;
        table_[i] = std::move(e);
    }
}

void SlotTable::add(const GridSlot& k, const SlotItem& item) {
    if ((used_ + 1) * 2 > table_.size()) grow();
    const size_t mask = table_.size() - 1;
    size_t i = home(k);
    while (table_[i].count != 0 && !(table_[i].key == k))
        i = (i + 1) & mask;
    Entry& e = table_[i];
    if (e.count == 0) {
        e.key = k;
        ++used_;
    }
    if (e.count < kInline) {
        e.inl[e.count] = item;
    } else {
        if (!e.more) e.more = std::make_unique<std::vector<SlotItem>>();
        e.more->push_back(item);
    }
    ++e.count;
}

void SlotTable::remove(const GridSlot& k, const Buildable* b) {
    if (table_.empty()) return;
    const size_t mask = table_.size() - 1;
    size_t i = home(k);
    while (table_[i].count != 0 && !(table_[i].key == k))
        i = (i + 1) & mask;
    Entry& e = table_[i];
    if (e.count == 0) return;
    // Take the item out, filling its place from the side list or the last inline item.
    const uint32_t n = e.count < kInline ? e.count : kInline;
    bool found = false;
    for (uint32_t j = 0; j < n && !found; ++j) {
        if (e.inl[j].b != b) continue;
        found = true;
        if (e.more && !e.more->empty()) {
            e.inl[j] = e.more->back();
            e.more->pop_back();
        } else {
            e.inl[j] = e.inl[n - 1];
        }
    }
    if (!found && e.more) {
        auto it = std::find_if(e.more->begin(), e.more->end(), [b](const SlotItem& s) { return s.b == b; });
        if (it == e.more->end()) return;
        *it = e.more->back();
        e.more->pop_back();
        found = true;
    }
    if (!found) return;
    if (--e.count > 0) return;
    // The slot is empty: close the gap so that later keys of the same run stay reachable.
    e.more.reset();
    --used_;
    size_t hole = i;
    for (size_t j = (i + 1) & mask; table_[j].count != 0; j = (j + 1) & mask) {
        const size_t h = home(table_[j].key);
        // Move j back into the hole unless its home lies cyclically in (hole, j].
        const bool stays = hole <= j ? (hole < h && h <= j) : (hole < h || h <= j);
        if (stays) continue;
        table_[hole] = std::move(table_[j]);
        table_[j].count = 0;
        table_[j].more.reset();
        hole = j;
    }
}

void SlotTable::clear() {
    table_.clear();
    used_ = 0;
}

// ---- BuildGridIndex ----

GridSlot BuildGridIndex::chunkOf(int32_t x, int32_t y, int32_t z) {
    return {floorDiv(x, kChunk), y, floorDiv(z, kChunk)};
}

void BuildGridIndex::add(Buildable* b) {
    if (!validType(b->type)) return;
    slots_.add({b->gridX, b->gridY, b->gridZ}, {b, b->type, b->rotIndex});
    TypeIndex& ti = types_[static_cast<size_t>(b->type)];
    ti.bySeq[b->buildSeq] = b;
    ti.chunks[chunkOf(b->gridX, b->gridY, b->gridZ)].push_back(b);
    ++size_;
}

void BuildGridIndex::remove(Buildable* b) {
    if (!validType(b->type)) return;
    TypeIndex& ti = types_[static_cast<size_t>(b->type)];
    auto s = ti.bySeq.find(b->buildSeq);
    if (s == ti.bySeq.end() || s->second != b) return;
    ti.bySeq.erase(s);
    slots_.remove({b->gridX, b->gridY, b->gridZ}, b);
    if (auto it = ti.chunks.find(chunkOf(b->gridX, b->gridY, b->gridZ)); it != ti.chunks.end()) {
        eraseOne(it->second, b);
        if (it->second.empty()) ti.chunks.erase(it);
    }
    --size_;
}

void BuildGridIndex::clear() {
    slots_.clear();
    for (auto& t : types_) {
        t.bySeq.clear();
        t.chunks.clear();
    }
    size_ = 0;
}

std::vector<Buildable*> BuildGridIndex::at(int32_t x, int32_t y, int32_t z) const {
    std::vector<Buildable*> out;
    slots_.any({x, y, z}, [&](const SlotItem& s) {
        out.push_back(s.b);
        return false;
    });
    return out;
}

int BuildGridIndex::count(BuildableType t) const {
    return validType(t) ? static_cast<int>(types_[static_cast<size_t>(t)].bySeq.size()) : 0;
}

Buildable* BuildGridIndex::first(BuildableType t) const {
    if (!validType(t)) return nullptr;
    const auto& m = types_[static_cast<size_t>(t)].bySeq;
    return m.empty() ? nullptr : m.begin()->second;
}

Buildable* BuildGridIndex::nearest(const Vec3& p, BuildableType t, const int32_t* level) const {
    if (!validType(t)) return nullptr;
    const TypeIndex& ti = types_[static_cast<size_t>(t)];
    const float g = BuildSystem::GRIDSIZE, gy = BuildSystem::GRID_Y;

    // Visit chunks closest first; a chunk whose box is farther than the best hit cannot hold a
    // nearer element. The margin keeps float rounding from skipping an exact tie.
    struct Cand {
        float lower;
        const std::vector<Buildable*>* items;
    };
    std::vector<Cand> cands;
    cands.reserve(ti.chunks.size());
    for (const auto& [c, items] : ti.chunks) {
        if (level && c.y != *level) continue;
        const int64_t cx = static_cast<int64_t>(c.x) * kChunk, cz = static_cast<int64_t>(c.z) * kChunk;
        const float x0 = static_cast<float>(cx) * g, x1 = static_cast<float>(cx + kChunk - 1) * g;
        const float z0 = static_cast<float>(cz) * g, z1 = static_cast<float>(cz + kChunk - 1) * g;
        const float dx = std::max({x0 - p.x, 0.f, p.x - x1});
        const float dz = std::max({z0 - p.z, 0.f, p.z - z1});
        const float dy = static_cast<float>(c.y) * gy - p.y;
        cands.push_back({std::sqrt(dx * dx + dy * dy + dz * dz), &items});
    }
    std::sort(cands.begin(), cands.end(), [](const Cand& a, const Cand& b) { return a.lower < b.lower; });

    Buildable* best = nullptr;
    float bestD = 0.f;
    for (const Cand& c : cands) {
        if (best && c.lower > bestD * 1.0001f + 1e-4f) break;
        for (Buildable* b : *c.items) {
            const float d = math::distance(p, b->slotPosition());
            if (!best || d < bestD || (d == bestD && b->buildSeq < best->buildSeq)) {
                best = b;
                bestD = d;
            }
        }
    }
    return best;
}
