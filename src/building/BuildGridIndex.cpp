/*
 * Finds buildables by grid slot, by type in spawn order, and by nearness to a point.
 * BuildGridIndex holds plain pointers and enters each element in a hash table of slots, a list
 * sorted by spawn number, and chunks grouped by type and level. remove() finds those entries again
 * through the element's type, grid position and spawn number, so these must stay unchanged while
 * it is indexed. SlotTable keeps up to two items in the entry itself and moves larger slots to
 * side lists.
 */
#include "building/BuildGridIndex.h"

#include <algorithm>
#include <cmath>

#include "building/BuildSystem.h"
#include "building/Buildable.h"

namespace {

// Rounds down where C++ division rounds towards zero: -5 / 4 gives -1 with a remainder, the signs
// differ, and the result becomes -2. b must not be zero.
int32_t floorDiv(int32_t a, int32_t b) {
    int32_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
}  // namespace

// ---- SlotTable ----

SlotItem SlotTable::inlineItem(const Entry& e, uint32_t i) {
    // The marker stands for a rotation too large for its byte, which is then read from the element
    // itself.
    const int32_t rot = e.rot[i] == kRotOnElement ? e.b[i]->rotIndex : e.rot[i];
    return {e.b[i], kindOf(e, i), rot};
}

void SlotTable::setInline(Entry& e, uint32_t i, const SlotItem& item) {
    e.b[i] = item.b;
    // Two types share one byte, four bits each. Storing type 5 at i = 1 over kinds 0x03 clears the
    // upper half and gives 0x53, so a type has to be below 16.
    const unsigned shift = 4 * i;
    e.kinds =
        static_cast<uint8_t>((e.kinds & ~(0xFu << shift)) | (static_cast<unsigned>(item.type) << shift));
    // Rotations from -127 to 127 are stored directly. For 200 the marker is stored, and inlineItem
    // looks at the element's rotIndex.
    e.rot[i] = item.rot > INT8_MIN && item.rot <= INT8_MAX ? static_cast<int8_t>(item.rot) : kRotOnElement;
}

const SlotTable::Entry* SlotTable::find(const GridSlot& k) const {
    if (table_.empty()) return nullptr;
    // The size starts at 64 and doubles, so it is a power of two and the mask does the work of a
    // modulo.
    const size_t mask = table_.size() - 1;
    for (size_t i = home(k);; i = (i + 1) & mask) {
        const Entry& e = table_[i];
        // An empty place ends the probe run, so the key is absent. This relies on remove() leaving
        // no gaps inside a run, and the loop ends because add() keeps a quarter of the table
        // empty.
        if (e.state == 0) return nullptr;
        if (e.key == k) return &e;
    }
}

void SlotTable::grow() {
    std::vector<Entry> old;
    old.swap(table_);
    table_.resize(old.empty() ? 64 : old.size() * 2);
    const size_t mask = table_.size() - 1;
    // Every entry is placed afresh from its home in the new table. Keys are already distinct, so
    // the probe only looks for an empty place; side lists stay put, as entries carry just their
    // index.
    for (const Entry& e : old) {
        if (e.state == 0) continue;
        size_t i = home(e.key);
        while (table_[i].state != 0)
            i = (i + 1) & mask;
        table_[i] = e;
    }
}

uint32_t SlotTable::takeSpill() {
    if (!freeSpills_.empty()) {
        const uint32_t i = freeSpills_.back();
        freeSpills_.pop_back();
        return i;
    }
    spills_.emplace_back();
    return static_cast<uint32_t>(spills_.size() - 1);
}

void SlotTable::releaseSpill(uint32_t i) {
    // Swapping with an empty vector frees the memory, which clear() would keep. The list's place
    // stays, so the indexes held by other entries remain right.
    std::vector<SlotItem>().swap(spills_[i]);
    freeSpills_.push_back(i);
}

void SlotTable::add(const GridSlot& k, const SlotItem& item) {
    // Filled to three quarters at most: probe runs stay short, and a large raft does not pay for
    // a half-empty table.
    if ((used_ + 1) * 4 > table_.size() * 3) grow();
    // Computed after the possible growth. A table of 64 takes 48 keys, and the next add doubles
    // it, because 49 * 4 = 196 exceeds 64 * 3 = 192.
    const size_t mask = table_.size() - 1;
    size_t i = home(k);
    while (table_[i].state != 0 && !(table_[i].key == k))
        i = (i + 1) & mask;
    Entry& e = table_[i];
    if (e.state == 0) {
        e.key = k;
        ++used_;
    }
    if (e.state < kInline) {
        // For inline entries state is also the item count, so its old value is the first free
        // position.
        setInline(e, e.state++, item);
    } else if (e.state == kInline) {
        // The slot gets crowded: all its elements move to a side list, in the same order.
        const uint32_t s = takeSpill();
        spills_[s] = {inlineItem(e, 0), inlineItem(e, 1), item};
        e.spill = s;
        e.state = kCrowded;
    } else {
        spills_[e.spill].push_back(item);
    }
}

// An unknown slot or element leaves the table as it was. The order of a slot's items is not kept.
void SlotTable::remove(const GridSlot& k, const Buildable* b) {
    if (table_.empty()) return;
    const size_t mask = table_.size() - 1;
    size_t i = home(k);
    while (table_[i].state != 0 && !(table_[i].key == k))
        i = (i + 1) & mask;
    Entry& e = table_[i];
    if (e.state == 0) return;
    // The item's place is filled from the last item of the slot.
    if (e.state == kCrowded) {
        std::vector<SlotItem>& list = spills_[e.spill];
        auto it = std::find_if(list.begin(), list.end(), [b](const SlotItem& s) { return s.b == b; });
        if (it == list.end()) return;
        *it = list.back();
        list.pop_back();
        if (list.size() > kInline) return;
        // Copied by value because releaseSpill frees the list they stand in. A slot that falls
        // from three items to two becomes inline again.
        const SlotItem first = list[0], second = list[1];
        releaseSpill(e.spill);
        setInline(e, 0, first);
        setInline(e, 1, second);
        e.state = kInline;
        return;
    }
    const uint32_t n = e.state;
    uint32_t j = 0;
    while (j < n && e.b[j] != b)
        ++j;
    if (j == n) return;
    if (j != n - 1) setInline(e, j, inlineItem(e, n - 1));
    if (--e.state > 0) return;
    // The slot is empty: close the gap so that later keys of the same run stay reachable.
    e = Entry{};
    --used_;
    size_t hole = i;
    // Suppose the hole is at 5. An entry at 6 with home 6 stays, but one at 7 with home 5 moves to
    // 5 and leaves the hole at 7. The walk ends at the first empty place, where the run ends too.
    for (size_t j2 = (i + 1) & mask; table_[j2].state != 0; j2 = (j2 + 1) & mask) {
        const size_t h = home(table_[j2].key);
        // Move j2 back into the hole unless its home lies cyclically in (hole, j2].
        const bool stays = hole <= j2 ? (hole < h && h <= j2) : (hole < h || h <= j2);
        if (stays) continue;
        table_[hole] = table_[j2];
        table_[j2] = Entry{};
        hole = j2;
    }
}

void SlotTable::clear() {
    // An emptied raft gives its memory back.
    std::vector<Entry>().swap(table_);
    used_ = 0;
    std::vector<std::vector<SlotItem>>().swap(spills_);
    std::vector<uint32_t>().swap(freeSpills_);
}

// ---- BuildGridIndex ----

int32_t BuildGridIndex::chunkCoord(int32_t v) {
    // Rounding down gives chunk -1 the cells from -kChunk to -1. Rounding towards zero would put
    // cells from both sides of the origin into chunk 0.
    return floorDiv(v, kChunk);
}

// Gives the first element whose spawn number is not below seq: the element itself or the place
// where it belongs. The list has to be sorted.
std::vector<Buildable*>::iterator BuildGridIndex::bySeqPlace(TypeIndex& ti, uint64_t seq) {
    return std::lower_bound(ti.bySeq.begin(), ti.bySeq.end(), seq,
                            [](const Buildable* e, uint64_t s) { return e->buildSeq < s; });
}

void BuildGridIndex::add(Buildable* b) {
    // remove() ignores the same types, so size_ stays in step.
    if (!validType(b->type)) return;
    const GridSlot slot{b->gridX, b->gridY, b->gridZ};
    slots_.add(slot, {b, b->type, b->rotIndex});
    if (ownTable(b->type)) byKind_[static_cast<size_t>(b->type)].add(slot, {b, b->type, b->rotIndex});
    TypeIndex& ti = types_[static_cast<size_t>(b->type)];
    // A number above the last one is appended without a search; an older one is inserted in its
    // place, which keeps the order that bySeqPlace() and first() rely on.
    if (ti.bySeq.empty() || ti.bySeq.back()->buildSeq < b->buildSeq)
        ti.bySeq.push_back(b);
    else
        ti.bySeq.insert(bySeqPlace(ti, b->buildSeq), b);
    LevelChunks& lc = ti.levels[b->gridY];
    const GridSlot key{chunkCoord(b->gridX), 0, chunkCoord(b->gridZ)};
    // The current chunk count is the index that a new chunk gets when it is pushed just below.
    auto [it, fresh] = lc.where.try_emplace(key, lc.chunks.size());
    if (fresh) {
        lc.chunks.push_back({key.x, key.z, {}});
        // A maximum below the minimum marks a level without chunks yet. From then on the bounds
        // only widen, which is enough for limiting the ring search.
        if (lc.maxCx < lc.minCx) {
            lc.minCx = lc.maxCx = key.x;
            lc.minCz = lc.maxCz = key.z;
        }
        lc.minCx = std::min(lc.minCx, key.x);
        lc.maxCx = std::max(lc.maxCx, key.x);
        lc.minCz = std::min(lc.minCz, key.z);
        lc.maxCz = std::max(lc.maxCz, key.z);
    }
    // The position is stored beside the pointer, so a search can measure distances without
    // touching the elements.
    lc.chunks[it->second].items.push_back({b->slotPosition(), b});
    ++size_;
}

void BuildGridIndex::remove(Buildable* b) {
    if (!validType(b->type)) return;
    TypeIndex& ti = types_[static_cast<size_t>(b->type)];
    auto s = bySeqPlace(ti, b->buildSeq);
    // An element that is not indexed leaves here, before any of the structures or the count has
    // changed.
    if (s == ti.bySeq.end() || *s != b) return;
    ti.bySeq.erase(s);
    slots_.remove({b->gridX, b->gridY, b->gridZ}, b);
    if (ownTable(b->type)) byKind_[static_cast<size_t>(b->type)].remove({b->gridX, b->gridY, b->gridZ}, b);
    if (auto lv = ti.levels.find(b->gridY); lv != ti.levels.end()) {
        LevelChunks& lc = lv->second;
        if (auto w = lc.where.find({chunkCoord(b->gridX), 0, chunkCoord(b->gridZ)}); w != lc.where.end()) {
            const size_t ci = w->second;
            auto& items = lc.chunks[ci].items;
            auto it = std::find_if(items.begin(), items.end(), [b](const NearItem& n) { return n.b == b; });
            if (it != items.end()) {
                *it = items.back();
                items.pop_back();
            }
            if (items.empty()) {
                // Move the last chunk into the gap and repoint its entry.
                lc.where.erase(w);
                if (ci + 1 != lc.chunks.size()) {
                    lc.chunks[ci] = std::move(lc.chunks.back());
                    lc.where[{lc.chunks[ci].cx, 0, lc.chunks[ci].cz}] = ci;
                }
                lc.chunks.pop_back();
                // Dropping the empty level also discards its bounds, so a later element there
                // starts them anew. lc is dangling from here on.
                if (lc.chunks.empty()) ti.levels.erase(lv);
            }
        }
    }
    --size_;
}

void BuildGridIndex::clear() {
    slots_.clear();
    for (auto& k : byKind_)
        k.clear();
    for (auto& t : types_) {
        std::vector<Buildable*>().swap(t.bySeq);
        t.levels.clear();
    }
    size_ = 0;
}

// Returns a copy, so the caller may change the index while walking the result. The callback
// returns false to go on to the slot's next item.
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

// The list is sorted by spawn number, so its front is the earliest element still indexed.
Buildable* BuildGridIndex::first(BuildableType t) const {
    if (!validType(t)) return nullptr;
    const auto& m = types_[static_cast<size_t>(t)].bySeq;
    return m.empty() ? nullptr : m.front();
}

// best and bestD are both input and output: what one level finds lets the next skip chunks. The
// least distance wins, and equal distances go to the lower spawn number.
void BuildGridIndex::searchLevel(const LevelChunks& lc, int32_t level, const Vec3& p, Buildable*& best,
                                 float& bestD) {
    const float g = BuildSystem::GRIDSIZE;
    const float dy = static_cast<float>(level) * BuildSystem::GRID_Y - p.y;
    // A chunk's box is never nearer than its lower bound; the margin keeps float rounding from
    // skipping an exact tie.
    auto lower = [&](const Chunk& c) {
        // Widened before multiplying, as a chunk number times its size could leave the 32-bit
        // range at the edges.
        const int64_t cx = static_cast<int64_t>(c.cx) * kChunk, cz = static_cast<int64_t>(c.cz) * kChunk;
        const float x0 = static_cast<float>(cx) * g, x1 = static_cast<float>(cx + kChunk - 1) * g;
        const float z0 = static_cast<float>(cz) * g, z1 = static_cast<float>(cz + kChunk - 1) * g;
        // Distance to the box along one axis, zero inside it. For a box from 0 to 10, x = 13 gives
        // max(-13, 0, 3) = 3 and x = 4 gives 0.
        const float dx = std::max({x0 - p.x, 0.f, p.x - x1});
        const float dz = std::max({z0 - p.z, 0.f, p.z - z1});
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    auto scan = [&](const Chunk& c) {
        for (const NearItem& n : c.items) {
            const float d = math::distance(p, n.pos);
            // Both spawn numbers are read only on an exact tie, which is rare off the grid points.
            if (!best || d < bestD || (d == bestD && n.b->buildSeq < best->buildSeq)) {
                best = n.b;
                bestD = d;
            }
        }
    };
    // Nothing can be skipped before something is found. With bestD at 10 the limit is 10.0011, so
    // a chunk at 10.0005 is still scanned.
    auto prunable = [&](float lb) { return best && lb > bestD * 1.0001f + 1e-4f; };
    // The best is the least (distance, spawn order) of everything not pruned, so the order in
    // which chunks are scanned does not change it.
    if (lc.chunks.size() > 16) {
        // Rings of chunks around the point's chunk, outward, within the chunks ever used, until
        // a ring lies beyond the best found: a query costs what lies near it, not the raft.
        const float side = static_cast<float>(kChunk) * g;
        auto chunkOf = [&](float v) {
            // The clamp keeps a far-off coordinate within what the integer cast can represent.
            return static_cast<int64_t>(std::floor(std::clamp(v / side, -1e9f, 1e9f)));
        };
        const int64_t pcx = chunkOf(p.x), pcz = chunkOf(p.z);
        const int64_t x0 = lc.minCx, x1 = lc.maxCx, z0 = lc.minCz, z1 = lc.maxCz;
        // Rings closer than this miss the used area. With chunks 5 to 9 on x and the point in
        // chunk 2, the search starts at ring 3 at the earliest, and ring 7 reaches the far side.
        const int64_t rStart = std::max({x0 - pcx, pcx - x1, z0 - pcz, pcz - z1, int64_t{0}});
        const int64_t rEnd =
            std::max({std::abs(x0 - pcx), std::abs(x1 - pcx), std::abs(z0 - pcz), std::abs(z1 - pcz)});
        auto visit = [&](int64_t cx, int64_t cz) {
            // Leaves out positions beyond the bounds, which also makes the casts to int32_t below
            // lossless.
            if (cx < x0 || cx > x1 || cz < z0 || cz > z1) return;
            auto it = lc.where.find({static_cast<int32_t>(cx), 0, static_cast<int32_t>(cz)});
            if (it == lc.where.end()) return;
            const Chunk& c = lc.chunks[it->second];
            if (!prunable(lower(c))) scan(c);
        };
        for (int64_t r = rStart; r <= rEnd; ++r) {
            // The point may lie at the edge of its own chunk, so ring r is sure to be only r - 1
            // whole chunks away: ring 3 counts as two chunk sides.
            const float gap = static_cast<float>(std::max<int64_t>(r - 1, 0)) * side;
            // The gap does not shrink as r grows, so the remaining rings can be given up as well.
            if (prunable(std::sqrt(gap * gap + dy * dy))) break;
            if (r == 0) {
                // Ring 0 is a single chunk, which the row loop below would visit twice.
                visit(pcx, pcz);
                continue;
            }
            for (int64_t cx = std::max(pcx - r, x0); cx <= std::min(pcx + r, x1); ++cx) {
                visit(cx, pcz - r);
                visit(cx, pcz + r);
            }
            // The rows above already took the corners, so the columns start one chunk in and end
            // one chunk early.
            for (int64_t cz = std::max(pcz - r + 1, z0); cz <= std::min(pcz + r - 1, z1); ++cz) {
                visit(pcx - r, cz);
                visit(pcx + r, cz);
            }
        }
        return;
    }
    // The chunk that looks nearest first, then only those that could still beat it.
    size_t first = lc.chunks.size();
    float firstLb = 0.f;
    for (size_t i = 0; i < lc.chunks.size(); ++i) {
        const float lb = lower(lc.chunks[i]);
        if (first == lc.chunks.size() || lb < firstLb) {
            first = i;
            firstLb = lb;
        }
    }
    // first is still the chunk count only when there are no chunks. If even the nearest chunk
    // cannot beat a result from an earlier level, none here can.
    if (first == lc.chunks.size() || prunable(firstLb)) return;
    scan(lc.chunks[first]);
    for (size_t i = 0; i < lc.chunks.size(); ++i)
        if (i != first && !prunable(lower(lc.chunks[i]))) scan(lc.chunks[i]);
}

// A null level means all levels. Their order does not affect the result, because ties are settled
// by spawn number. Returns null when nothing matches.
Buildable* BuildGridIndex::nearest(const Vec3& p, BuildableType t, const int32_t* level) const {
    if (!validType(t)) return nullptr;
    const TypeIndex& ti = types_[static_cast<size_t>(t)];
    Buildable* best = nullptr;
    float bestD = 0.f;
    if (level) {
        if (auto it = ti.levels.find(*level); it != ti.levels.end())
            searchLevel(it->second, *level, p, best, bestD);
    } else {
        for (const auto& [lvl, lc] : ti.levels)
            searchLevel(lc, lvl, p, best, bestD);
    }
    return best;
}
