#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Render.h"

// Immovable geometry merged ahead of time: every static renderer's triangles, already in world
// space with the material colour folded into the vertex colours, grouped by what still differs
// between materials (lighting mode, glow, shine, shadow casting, layer) and by area, so that a
// large raft becomes a few draw calls that can still be culled.
struct StaticBatch {
    // What the draw call sets per batch.
    bool unlit = false;
    float emission = 0.f;
    float shininess = 0.1f;
    bool castShadows = true;
    int layer = 0;
    int chunkX = 0, chunkZ = 0;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    Vec3 boundsMin{0}, boundsMax{0};
};

// One submesh of a renderer that takes part in batching.
struct StaticPart {
    const Mesh* mesh = nullptr;
    size_t submesh = 0;
    const Material* material = nullptr;
    Mat4 world{1};
    bool castShadows = true;
    int layer = 0;
};

struct StaticBatchSet {
    std::vector<StaticBatch> batches;
    // Materials whose colour was folded in, with the colour they had: a change calls for a rebuild.
    std::vector<std::pair<std::weak_ptr<Material>, Vec4>> bakedColors;
    // Renderers merged; the per-object pass draws only their transparent submeshes.
    std::vector<const MeshRenderer*> merged;
    size_t triangleCount() const;
};

// Side of the square areas that batches are split into (world units).
constexpr float kStaticChunkSize = 24.f;

// Which renderers are merged: static, not view models, with a mesh, active and enabled. Parts
// with a transparent material stay out (they are sorted and drawn one by one).
bool batchable(const MeshRenderer& r);
// Gathers the parts of the renderers that are batchable.
std::vector<StaticPart> collectStaticParts(const std::vector<Ref<MeshRenderer>>& renderers,
                                           StaticBatchSet& set);
// Merges parts into batches.
void buildStaticBatches(const std::vector<StaticPart>& parts, StaticBatchSet& set);
// True when a merged material changed colour (or went away) since the batches were built.
bool bakedColorsChanged(const StaticBatchSet& set);
