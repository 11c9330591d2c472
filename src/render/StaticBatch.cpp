#include "render/StaticBatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include "engine/GameObject.h"

namespace {

// A vertex compared bit for bit: only exact copies are folded.
struct VertexKey {
    Vertex v;
    bool operator==(const VertexKey& o) const { return std::memcmp(&v, &o.v, sizeof(Vertex)) == 0; }
};
struct VertexKeyHash {
    size_t operator()(const VertexKey& k) const {
        const auto* p = reinterpret_cast<const unsigned char*>(&k.v);
        size_t h = 1469598103934665603ull;
        for (size_t i = 0; i < sizeof(Vertex); ++i)
            h = (h ^ p[i]) * 1099511628211ull;
        return h;
    }
};
static_assert(sizeof(Vertex) == 10 * sizeof(float), "Vertex must have no padding to be compared bytewise");

// Where a tile stands, to a sixteenth of a unit, with its mesh: neighbours are copies of the same mesh.
using TileKey = std::tuple<const Mesh*, int64_t, int64_t, int64_t>;
TileKey tileKey(const Mesh* mesh, const Vec3& p) {
    auto q = [](float v) { return static_cast<int64_t>(std::llround(v * 16.f)); };
    return {mesh, q(p.x), q(p.y), q(p.z)};
}

// Which triangles of a tile its neighbours hide. Sides: 0 -x, 1 +x, 2 -z, 3 +z of the tile's own axes.
struct TileCover {
    bool side[4] = {false, false, false, false};
    bool all() const { return side[0] && side[1] && side[2] && side[3]; }
};

TileCover tileCover(const StaticPart& p, const std::set<TileKey>& tiles) {
    TileCover c;
    const float t = p.mesh->tileSize;
    const Vec3 dirs[4] = {{-t, 0, 0}, {t, 0, 0}, {0, 0, -t}, {0, 0, t}};
    for (int i = 0; i < 4; ++i)
        c.side[i] = tiles.count(tileKey(p.mesh, Vec3(p.world * Vec4(dirs[i], 1)))) > 0;
    return c;
}

// True when the triangle lies on the tile's edge facing a neighbour, or hangs under a tile
// surrounded on all sides. Only faces a neighbour covers go: the raft's outer edge keeps its look.
bool hiddenByNeighbours(const Mesh& mesh, uint32_t first, const TileCover& c) {
    if (first >= mesh.underTileFrom && c.all()) return true;
    const Vertex& a = mesh.vertices[mesh.indices[first]];
    const Vertex& b = mesh.vertices[mesh.indices[first + 1]];
    const Vertex& d = mesh.vertices[mesh.indices[first + 2]];
    // Flat shaded: each vertex of a triangle carries its face's normal.
    const Vec3 u = a.normal;
    // The planks stop a hair short of the cell's edge; anything that close counts as on it.
    const float edge = mesh.tileSize * 0.5f - 0.03f;
    auto onEdge = [&](int axis, float sign) {
        return a.position[axis] * sign >= edge && b.position[axis] * sign >= edge &&
               d.position[axis] * sign >= edge;
    };
    if (u.x < -0.99f) return c.side[0] && onEdge(0, -1.f);
    if (u.x > 0.99f) return c.side[1] && onEdge(0, 1.f);
    if (u.z < -0.99f) return c.side[2] && onEdge(2, -1.f);
    if (u.z > 0.99f) return c.side[3] && onEdge(2, 1.f);
    return false;
}

// One face of a box lying in a plane across an axis, for the far stand-ins.
struct FlatQuad {
    int axis = 0;            // of the face's normal
    float plane = 0.f;       // its coordinate on that axis
    float lo[2]{}, hi[2]{};  // extents on the next two axes, (axis + 1) % 3 and (axis + 2) % 3
    bool ccw = true;         // the triangles turn positively about the axis
    Vec3 normal{0};
    Vec4 color{0};  // area-weighted while merged
    float area = 0.f;
};

// Planks stop a hair short of the cell's edge; gaps up to this wide close in the far stand-in.
constexpr float kFarGap = 0.03f;
constexpr float kFlat = 1e-4f;

// Same hue: box faces differ in brightness only (MeshBuilder's face variation scales the colour).
bool sameHue(const Vec4& a, const Vec4& b) {
    const float sa = a.x + a.y + a.z, sb = b.x + b.y + b.z;
    if (a.w != b.w || sa <= 0.f || sb <= 0.f) return sa == sb && a.w == b.w;
    const Vec3 d = Vec3(a) / sa - Vec3(b) / sb;
    return std::fabs(d.x) < 0.01f && std::fabs(d.y) < 0.01f && std::fabs(d.z) < 0.01f;
}

// The two triangles at `first` as one axis-aligned rectangle, when they are one.
bool asFlatQuad(const StaticBatch& b, size_t first, FlatQuad& q) {
    const uint32_t* t = &b.indices[first];
    const Vertex& v0 = b.vertices[t[0]];
    int axis = -1;
    for (int k = 0; k < 3; ++k)
        if (std::fabs(v0.normal[k]) > 0.999f) axis = k;
    if (axis < 0) return false;
    // The builder works out each triangle's normal on its own: a face's two may differ in the last bit.
    for (int k = 1; k < 6; ++k) {
        const Vertex& v = b.vertices[t[k]];
        if (glm::dot(v.normal, v0.normal) < 0.9999f || v.color != v0.color) return false;
    }
    // Four corners, told apart by position.
    Vec3 corner[4];
    int n = 0;
    for (int k = 0; k < 6; ++k) {
        const Vec3& p = b.vertices[t[k]].position;
        bool seen = false;
        for (int j = 0; j < n; ++j)
            seen |= glm::all(glm::lessThan(glm::abs(corner[j] - p), Vec3(kFlat)));
        if (!seen) {
            if (n == 4) return false;
            corner[n++] = p;
        }
    }
    if (n != 4) return false;
    const int u = (axis + 1) % 3, w = (axis + 2) % 3;
    q.axis = axis;
    q.plane = v0.position[axis];
    q.lo[0] = q.hi[0] = v0.position[u];
    q.lo[1] = q.hi[1] = v0.position[w];
    for (const Vec3& p : corner) {
        if (std::fabs(p[axis] - q.plane) > kFlat) return false;
        q.lo[0] = std::min(q.lo[0], p[u]);
        q.hi[0] = std::max(q.hi[0], p[u]);
        q.lo[1] = std::min(q.lo[1], p[w]);
        q.hi[1] = std::max(q.hi[1], p[w]);
    }
    if (q.hi[0] - q.lo[0] < kFlat || q.hi[1] - q.lo[1] < kFlat) return false;
    int corners = 0;
    for (const Vec3& p : corner) {
        const bool atU = std::fabs(p[u] - q.lo[0]) < kFlat || std::fabs(p[u] - q.hi[0]) < kFlat;
        const bool atW = std::fabs(p[w] - q.lo[1]) < kFlat || std::fabs(p[w] - q.hi[1]) < kFlat;
        corners += atU && atW;
    }
    // Each triangle must be half the rectangle, else they overlap and leave a corner open.
    auto area = [&](const uint32_t* tri) {
        const Vec3 c = glm::cross(b.vertices[tri[1]].position - b.vertices[tri[0]].position,
                                  b.vertices[tri[2]].position - b.vertices[tri[0]].position);
        return c[axis];
    };
    const float rect = (q.hi[0] - q.lo[0]) * (q.hi[1] - q.lo[1]);
    const float a0 = area(t), a1 = area(t + 3);
    if (corners != 4 || (a0 > 0) != (a1 > 0) ||
        std::fabs(std::fabs(a0) + std::fabs(a1) - 2.f * rect) > 1e-3f * rect + 1e-6f)
        return false;
    q.ccw = a0 > 0;
    q.normal = v0.normal;
    q.color = v0.color;
    q.area = rect;
    return true;
}

// Merges quads that continue one another along extent `d` (0 or 1) with the same extent across it.
std::vector<FlatQuad> mergeAlong(std::vector<FlatQuad> qs, int d) {
    const int e = 1 - d;
    auto q1000 = [](float v) { return std::lround(v * 1000.f); };
    std::sort(qs.begin(), qs.end(), [&](const FlatQuad& a, const FlatQuad& b) {
        return std::tuple(q1000(a.lo[e]), q1000(a.hi[e]), a.ccw, a.lo[d]) <
               std::tuple(q1000(b.lo[e]), q1000(b.hi[e]), b.ccw, b.lo[d]);
    });
    std::vector<FlatQuad> out;
    for (const FlatQuad& q : qs) {
        if (!out.empty()) {
            FlatQuad& r = out.back();
            if (q1000(r.lo[e]) == q1000(q.lo[e]) && q1000(r.hi[e]) == q1000(q.hi[e]) && r.ccw == q.ccw &&
                q.lo[d] <= r.hi[d] + kFarGap &&
                std::max(r.hi[d], q.hi[d]) - r.lo[d] <= kFarMergeLength + kFlat &&
                sameHue(r.color, q.color)) {
                r.color = (r.color * r.area + q.color * q.area) / (r.area + q.area);
                r.area += q.area;
                r.hi[d] = std::max(r.hi[d], q.hi[d]);
                continue;
            }
        }
        out.push_back(q);
    }
    return out;
}

// The far stand-in of a batch: the triangles in `inner` (ranges of b.indices that belong to tiles
// with neighbours all round) merged where they can be, everything else as it is.
void buildFar(StaticBatch& b, const std::vector<std::pair<size_t, size_t>>& inner) {
    std::vector<int64_t> remap(b.vertices.size(), -1);
    auto copyTriangle = [&](size_t first) {
        for (size_t k = 0; k < 3; ++k) {
            const uint32_t src = b.indices[first + k];
            if (remap[src] < 0) {
                remap[src] = static_cast<int64_t>(b.farVertices.size());
                b.farVertices.push_back(b.vertices[src]);
            }
            b.farIndices.push_back(static_cast<uint32_t>(remap[src]));
        }
    };
    using Plane = std::tuple<int, bool, long>;
    std::map<Plane, std::vector<FlatQuad>> planes;
    size_t at = 0;
    for (const auto& [from, to] : inner) {
        for (; at < from; at += 3)
            copyTriangle(at);
        for (at = from; at < to;) {
            FlatQuad q;
            if (at + 6 <= to && asFlatQuad(b, at, q)) {
                planes[{q.axis, q.normal[q.axis] > 0, std::lround(q.plane * 1000.f)}].push_back(q);
                at += 6;
            } else {
                copyTriangle(at);
                at += 3;
            }
        }
    }
    for (; at + 3 <= b.indices.size(); at += 3)
        copyTriangle(at);
    for (auto& [key, qs] : planes) {
        // Whichever way round merges more.
        auto one = mergeAlong(mergeAlong(qs, 1), 0);
        auto two = mergeAlong(mergeAlong(qs, 0), 1);
        for (const FlatQuad& q : one.size() <= two.size() ? one : two) {
            const int u = (q.axis + 1) % 3, w = (q.axis + 2) % 3;
            const uint32_t base = static_cast<uint32_t>(b.farVertices.size());
            const float cu[4] = {q.lo[0], q.hi[0], q.hi[0], q.lo[0]};
            const float cw[4] = {q.lo[1], q.lo[1], q.hi[1], q.hi[1]};
            for (int k = 0; k < 4; ++k) {
                Vertex v;
                v.position[q.axis] = q.plane;
                v.position[u] = cu[k];
                v.position[w] = cw[k];
                v.normal = q.normal;
                v.color = q.color;
                b.farVertices.push_back(v);
            }
            // Corners 0-1-2-3 turn positively about the axis (u x w is the axis).
            if (q.ccw)
                b.farIndices.insert(b.farIndices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
            else
                b.farIndices.insert(b.farIndices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
        }
    }
    // Not worth a second buffer when it saves little.
    if (b.farIndices.size() * 5 > b.indices.size() * 4) {
        b.farVertices = {};
        b.farIndices = {};
    }
}

const Material& defaultMaterial() {
    static const Material m;
    return m;
}

}  // namespace

size_t StaticBatchSet::triangleCount() const {
    size_t n = 0;
    for (auto& b : batches)
        n += b.indices.size() / 3;
    return n;
}

bool batchable(const MeshRenderer& r) {
    return r.batchStatic && !r.viewModel && r.mesh && !r.mesh->indices.empty() && r.isActiveAndEnabled();
}

std::vector<StaticPart> collectStaticParts(const std::vector<MeshRenderer*>& renderers, StaticBatchSet& set) {
    std::vector<StaticPart> parts;
    for (const MeshRenderer* r : renderers) {
        if (!r || !batchable(*r)) continue;
        bool anyMerged = false;
        const size_t n = r->mesh->submeshCount();
        for (size_t s = 0; s < n; ++s) {
            const Material* m = nullptr;
            if (!r->materials.empty()) {
                const auto& sp = r->materials[std::min(s, r->materials.size() - 1)];
                m = sp.get();
                if (sp) set.bakedColors.emplace_back(sp, sp->color);
            }
            if (m && m->transparent) continue;
            parts.push_back({r->mesh.get(), s, m ? m : &defaultMaterial(), r->transform()->localToWorld(),
                             r->castShadows, r->gameObject()->layer()});
            anyMerged = true;
        }
        if (anyMerged) set.merged.push_back(r);
    }
    return parts;
}

void buildStaticBatches(const std::vector<StaticPart>& parts, StaticBatchSet& out) {
    // Blocks first, each a batch of its own, then gathered by chunk below.
    StaticBatchSet set;
    using Key = std::tuple<int, int, int, bool, float, float, bool>;
    // A batch with nothing in it yet, drawn as its key says: layer, chunk, unlit, emission,
    // shininess, shadows.
    auto emptyBatch = [](const Key& k) {
        StaticBatch b;
        std::tie(b.layer, b.chunkX, b.chunkZ, b.unlit, b.emission, b.shininess, b.castShadows) = k;
        b.boundsMin = Vec3(1e30f);
        b.boundsMax = Vec3(-1e30f);
        return b;
    };
    std::map<Key, size_t> index;
    // Per batch, the stretches of its indices that belong to tiles with neighbours all round.
    std::vector<std::vector<std::pair<size_t, size_t>>> inner;
    std::set<TileKey> tiles;
    for (const StaticPart& p : parts)
        if (p.mesh->tileSize > 0.f) tiles.insert(tileKey(p.mesh, Vec3(p.world[3])));
    for (const StaticPart& p : parts) {
        const Vec3 origin = Vec3(p.world[3]);
        const int cx = static_cast<int>(std::floor(origin.x / kStaticBlockSize));
        const int cz = static_cast<int>(std::floor(origin.z / kStaticBlockSize));
        const Material& m = *p.material;
        const Key key{p.layer, cx, cz, m.unlit, m.emission, m.shininess, p.castShadows};
        auto [it, fresh] = index.emplace(key, set.batches.size());
        if (fresh) {
            set.batches.push_back(emptyBatch(key));
            inner.emplace_back();
        }
        StaticBatch& b = set.batches[it->second];
        const size_t firstIndex = b.indices.size();
        const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(p.world)));
        const Mesh::Submesh sm = p.mesh->submesh(p.submesh);
        // Vertices are copied per part in the order the indices first use them. Flat-shaded meshes
        // repeat a vertex for each triangle of a face; the copies are folded into one, which spares
        // the vertex stage (the bottleneck of a software renderer on a large raft) a third of its work.
        std::vector<int64_t> remap(p.mesh->vertices.size(), -1);
        std::unordered_map<VertexKey, uint32_t, VertexKeyHash> same;
        const bool tile = p.mesh->tileSize > 0.f;
        const TileCover cover = tile ? tileCover(p, tiles) : TileCover{};
        const uint32_t end =
            std::min<uint32_t>(sm.firstIndex + sm.indexCount, static_cast<uint32_t>(p.mesh->indices.size()));
        for (uint32_t t = sm.firstIndex; t + 3 <= end; t += 3) {
            bool valid = true;
            for (uint32_t k = 0; k < 3; ++k)
                valid &= p.mesh->indices[t + k] < p.mesh->vertices.size();
            if (!valid) continue;
            if (tile && hiddenByNeighbours(*p.mesh, t, cover)) continue;
            for (uint32_t k = 0; k < 3; ++k) {
                const uint32_t src = p.mesh->indices[t + k];
                if (remap[src] < 0) {
                    const Vertex& v = p.mesh->vertices[src];
                    auto [it, fresh] = same.emplace(VertexKey{v}, static_cast<uint32_t>(b.vertices.size()));
                    if (fresh) {
                        Vertex w;
                        w.position = Vec3(p.world * Vec4(v.position, 1));
                        w.normal = math::normalizeSafe(nm * v.normal);
                        w.color = v.color * m.color;
                        b.vertices.push_back(w);
                        b.boundsMin = glm::min(b.boundsMin, w.position);
                        b.boundsMax = glm::max(b.boundsMax, w.position);
                    }
                    remap[src] = it->second;
                }
                b.indices.push_back(static_cast<uint32_t>(remap[src]));
            }
        }
        if (tile && cover.all() && b.indices.size() > firstIndex)
            inner[it->second].emplace_back(firstIndex, b.indices.size());
    }
    for (size_t i = 0; i < set.batches.size(); ++i)
        if (!inner[i].empty()) buildFar(set.batches[i], inner[i]);

    // The blocks of a chunk become one batch, block after block in both of its buffers: one draw
    // call while all of it is drawn alike.
    constexpr int kPerChunk = kStaticBlocksPerChunk;
    auto chunkOf = [](int c) { return c >= 0 ? c / kPerChunk : -((-c + kPerChunk - 1) / kPerChunk); };
    std::map<Key, size_t> chunks;
    for (StaticBatch& blk : set.batches) {
        const Key key{blk.layer,    chunkOf(blk.chunkX), chunkOf(blk.chunkZ), blk.unlit,
                      blk.emission, blk.shininess,       blk.castShadows};
        auto [it, fresh] = chunks.emplace(key, out.batches.size());
        if (fresh) out.batches.push_back(emptyBatch(key));
        StaticBatch& b = out.batches[it->second];
        StaticBatch::Block k;
        k.boundsMin = blk.boundsMin;
        k.boundsMax = blk.boundsMax;
        b.boundsMin = glm::min(b.boundsMin, blk.boundsMin);
        b.boundsMax = glm::max(b.boundsMax, blk.boundsMax);
        k.first = static_cast<uint32_t>(b.indices.size());
        k.count = static_cast<uint32_t>(blk.indices.size());
        k.merged = !blk.farIndices.empty();
        k.farFirst = static_cast<uint32_t>(b.farIndices.size());
        k.farCount = static_cast<uint32_t>(blk.farIndices.size());
        auto append = [](std::vector<Vertex>& v, std::vector<uint32_t>& idx, const std::vector<Vertex>& from,
                         const std::vector<uint32_t>& fromIdx) {
            const auto base = static_cast<uint32_t>(v.size());
            v.insert(v.end(), from.begin(), from.end());
            for (uint32_t i : fromIdx)
                idx.push_back(base + i);
        };
        append(b.vertices, b.indices, blk.vertices, blk.indices);
        append(b.farVertices, b.farIndices, blk.farVertices, blk.farIndices);
        b.blocks.push_back(k);
    }
    for (StaticBatch& b : out.batches) {
        const bool anyMerged =
            std::any_of(b.blocks.begin(), b.blocks.end(), [](auto& k) { return k.merged; });
        if (!anyMerged) {
            b.farVertices = {};
            b.farIndices = {};
        }
    }
}

bool bakedColorsChanged(const StaticBatchSet& set) {
    for (const auto& [w, c] : set.bakedColors) {
        auto m = w.lock();
        if (!m || m->color != c) return true;
    }
    return false;
}
