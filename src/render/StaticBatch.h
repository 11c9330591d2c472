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
    // The same batch for far away (empty when it would save nothing): the faces of the tiles with
    // neighbours on all four sides merged into longer quads where they lie flush in one plane
    // with the same hue; the raft's rim and everything else keep their own triangles.
    std::vector<Vertex> farVertices;
    std::vector<uint32_t> farIndices;
    // The square blocks the chunk is made of, each a stretch of the index lists (of the far
    // lists only when it has a stand-in: one without is always drawn in full).
    struct Block {
        uint32_t first = 0, count = 0;
        uint32_t farFirst = 0, farCount = 0;
        bool merged = false;
        Vec3 boundsMin{0}, boundsMax{0};
    };
    std::vector<Block> blocks;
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

// Side of the square areas that batches are split into (world units), and of the blocks in them
// that are drawn near or far each on its own.
constexpr float kStaticChunkSize = 24.f;
constexpr float kStaticBlockSize = 6.f;
constexpr int kStaticBlocksPerChunk = static_cast<int>(kStaticChunkSize / kStaticBlockSize);
// Longest quad the far stand-ins merge (world units): the lighting and fog, worked out at the
// corners, stay close to what the tiles' own corners would give.
constexpr float kFarMergeLength = 6.f;

// Which renderers are merged: static, not view models, with a mesh, active and enabled. Parts
// with a transparent material stay out (they are sorted and drawn one by one).
bool batchable(const MeshRenderer& r);
// Gathers the parts of the renderers that are batchable.
std::vector<StaticPart> collectStaticParts(const std::vector<MeshRenderer*>& renderers, StaticBatchSet& set);
// Merges parts into batches.
void buildStaticBatches(const std::vector<StaticPart>& parts, StaticBatchSet& set);
// True when a merged material changed colour (or went away) since the batches were built.
bool bakedColorsChanged(const StaticBatchSet& set);
