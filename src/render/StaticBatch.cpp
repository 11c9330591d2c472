#include "render/StaticBatch.h"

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

std::vector<StaticPart> collectStaticParts(const std::vector<Ref<MeshRenderer>>& renderers,
                                           StaticBatchSet& set) {
    std::vector<StaticPart> parts;
    for (const auto& ref : renderers) {
        const MeshRenderer* r = ref.get();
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

void buildStaticBatches(const std::vector<StaticPart>& parts, StaticBatchSet& set) {
    using Key = std::tuple<int, int, int, bool, float, float, bool>;
    std::map<Key, size_t> index;
    std::set<TileKey> tiles;
    for (const StaticPart& p : parts)
        if (p.mesh->tileSize > 0.f) tiles.insert(tileKey(p.mesh, Vec3(p.world[3])));
    for (const StaticPart& p : parts) {
        const Vec3 origin = Vec3(p.world[3]);
        const int cx = static_cast<int>(std::floor(origin.x / kStaticChunkSize));
        const int cz = static_cast<int>(std::floor(origin.z / kStaticChunkSize));
        const Material& m = *p.material;
        const Key key{p.layer, cx, cz, m.unlit, m.emission, m.shininess, p.castShadows};
        auto [it, fresh] = index.emplace(key, set.batches.size());
        if (fresh) {
            StaticBatch b;
            b.unlit = m.unlit;
            b.emission = m.emission;
            b.shininess = m.shininess;
            b.castShadows = p.castShadows;
            b.layer = p.layer;
            b.chunkX = cx;
            b.chunkZ = cz;
            b.boundsMin = Vec3(1e30f);
            b.boundsMax = Vec3(-1e30f);
            set.batches.push_back(std::move(b));
        }
        StaticBatch& b = set.batches[it->second];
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
    }
}

bool bakedColorsChanged(const StaticBatchSet& set) {
    for (const auto& [w, c] : set.bakedColors) {
        auto m = w.lock();
        if (!m || m->color != c) return true;
    }
    return false;
}
