#include "building/BuildGridIndex.h"

#include <algorithm>
#include <cmath>

#include "building/BuildSystem.h"
#include "building/Buildable.h"

namespace {
const std::vector<Buildable*> kNone;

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

GridSlot BuildGridIndex::chunkOf(int32_t x, int32_t y, int32_t z) {
    return {floorDiv(x, kChunk), y, floorDiv(z, kChunk)};
}

void BuildGridIndex::add(Buildable* b) {
    if (!validType(b->type)) return;
    slots_[{b->gridX, b->gridY, b->gridZ}].push_back(b);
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
    const GridSlot key{b->gridX, b->gridY, b->gridZ};
    if (auto it = slots_.find(key); it != slots_.end()) {
        eraseOne(it->second, b);
        if (it->second.empty()) slots_.erase(it);
    }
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

const std::vector<Buildable*>& BuildGridIndex::at(int32_t x, int32_t y, int32_t z) const {
    auto it = slots_.find({x, y, z});
    return it == slots_.end() ? kNone : it->second;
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
