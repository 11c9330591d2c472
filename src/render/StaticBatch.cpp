#include "render/StaticBatch.h"

#include <cmath>
#include <cstring>
#include <map>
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
        for (uint32_t i = sm.firstIndex; i < sm.firstIndex + sm.indexCount && i < p.mesh->indices.size();
             ++i) {
            const uint32_t src = p.mesh->indices[i];
            if (src >= p.mesh->vertices.size()) continue;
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

bool bakedColorsChanged(const StaticBatchSet& set) {
    for (const auto& [w, c] : set.bakedColors) {
        auto m = w.lock();
        if (!m || m->color != c) return true;
    }
    return false;
}
