#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/Render.h"
#include "render/GlUtil.h"
#include "render/Quality.h"
#include "render/SkyModel.h"
#include "render/StaticBatch.h"
#include "render/WaterGrid.h"

class Engine;
class Scene;

// Draws the engine's scene with OpenGL 3.3 core: sky with sun, moon and stars, the animated sea,
// static batches, every other mesh renderer, lines and the first-person view models. It needs a
// current GL context for its whole life and is also the engine's off-screen renderer.
class Renderer : public IOffscreenRenderer {
public:
    struct Stats {
        int drawCalls = 0;
        int triangles = 0;
        int staticBatches = 0;
        int staticDrawCalls = 0;  // of drawCalls, those spent on the static batches
        int shadowDrawCalls = 0;  // of drawCalls, those of the sun's shadow map
        int objects = 0;          // renderers drawn one by one
        int rebuilds = 0;         // times the static batches were rebuilt
        int farBlocks = 0;        // blocks of the static batches drawn by their merged stand-in
    };

    explicit Renderer(Engine& engine);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Builds shaders and buffers; false with a reason when the context cannot do it.
    bool init(std::string& err);

    // Draws `cam`'s view into framebuffer `fbo` (0: the window) of w x h pixels. With
    // `useRenderScale` the quality level's render scale and anti-aliasing apply.
    void render(const Camera& cam, int w, int h, GLuint fbo, bool useRenderScale = true);
    // IOffscreenRenderer: the camera's view at full scale, read back top row first.
    bool capture(const Camera& cam, int width, int height, Image& out) override;
    // Reads back the colour of framebuffer `fbo`, top row first.
    static bool readPixels(GLuint fbo, int w, int h, Image& out);

    const Stats& stats() const { return stats_; }
    // Off: every renderer is drawn one by one (to compare against the batches).
    void setBatching(bool on) {
        batching_ = on;
        forceRebatch_ = true;
    }
    // Seconds of animation for the sea and the stars; the engine's unscaled time when not set.
    void setAnimationTime(double t) { animTime_ = t; }

private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        std::weak_ptr<Mesh> owner;
        const Mesh* raw = nullptr;
        size_t vertexCount = 0, indexCount = 0;
        int64_t lastUsed = 0;
    };
    struct GpuBatch {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
        // The merged stand-in for far away (vao 0: none).
        GLuint farVao = 0, farVbo = 0, farIbo = 0;
        GLsizei farIndexCount = 0;
        StaticBatch info;
    };
    struct DrawItem {
        const MeshRenderer* r;
        const GpuMesh* gm;
        Mat4 world;
        size_t submesh;
        const Material* mat;
        float distance;
    };
    struct Frame;

    GpuMesh* gpuMesh(const std::shared_ptr<Mesh>& m);
    void uploadVertices(GLuint vao, GLuint vbo, GLuint ibo, const std::vector<Vertex>& v,
                        const std::vector<uint32_t>& idx);
    void refreshBatches();
    void releaseBatches();
    void ensureWater(const QualitySettings& q);
    void collectSceneExtras(Frame& f);
    void setCommonUniforms(GlProgram& p, const Frame& f);
    void renderShadowMap(Frame& f);
    void drawSky(const Frame& f);
    void drawSkyDome(const Frame& f, const Mat4& viewRotProj);
    void drawWorld(Frame& f, bool viewModels);
    void drawSea(const Frame& f);
    void drawUnderWaterTint(const Frame& f);
    void drawLines(const Frame& f);
    void drawMaterialItem(const DrawItem& d, const Frame& f);
    void drawBatch(const GpuBatch& b, const Frame& f);
    void collectGarbage();

    Engine& engine_;
    bool ready_ = false;
    bool batching_ = true;
    bool forceRebatch_ = true;
    double animTime_ = -1;
    Stats stats_;
    int64_t frameNo_ = 0;

    GlProgram world_, shadow_, sky_, stars_, sea_, line_;
    GlProgram worldLit_, seaLit_, skyDome_, skySprite_;  // the per-vertex variants of the low levels
    GlProgram deep_, tint_;                              // the view into and from under the sea
    GLuint emptyVao_ = 0;
    GLuint starVao_ = 0, starVbo_ = 0;
    GLsizei starCount_ = 0;
    GLuint seaVao_ = 0, seaVbo_ = 0, seaIbo_ = 0;
    GLsizei seaIndexCount_ = 0;
    GLsizei seaGridIndexCount_ = 0;  // the fine grid, the only part near enough to see into
    float seaCell_ = 0, seaReach_ = 0;
    int seaCells_ = 0, seaRings_ = 0;
    GLuint domeVao_ = 0, domeVbo_ = 0, domeIbo_ = 0;
    GLsizei domeIndexCount_ = 0;
    GLuint lineVao_ = 0, lineVbo_ = 0;
    GLuint shadowFbo_ = 0, shadowTex_ = 0;
    int shadowSize_ = 0;
    GlTarget scene_, resolve_, capture_, captureResolve_;

    std::unordered_map<uint64_t, GpuMesh> meshes_;
    std::vector<GpuBatch> batches_;
    StaticBatchSet batchSet_;
    std::unordered_set<const MeshRenderer*> merged_;
    uint64_t batchedVersion_ = ~0ull;
};
