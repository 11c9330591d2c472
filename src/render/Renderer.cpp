/*
 * Draws a camera's view of the scene with OpenGL into a framebuffer, or into a picture through
 * capture. init has to succeed first, with the GL context current. Each render works out the sky,
 * refreshes the merged batches, gathers lights, lines and water and fills the shadow map; then it
 * draws the world, the sea, the sky, translucent things, lines and the view models, in that order.
 * The values of one call travel in a Frame, while meshes, batches and the sea grid stay on the GPU
 * between calls and are uploaded again when their sources change.
 */
#include "render/Renderer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "kinds/Palette.h"
#include "render/Shaders.h"

namespace {

// The weather's fog densities (light 0.01-0.1, heavy 0.3-0.5, bought 0.5-0.8) are in the sky
// package's units; this turns them into per-metre density: light fog is a haze over a few hundred
// metres, rolled heavy fog leaves 30-45 metres to see and the bought one under 20.
constexpr float kFogScale = 0.11f;
// How far out the sea reaches (it is clipped by the camera's far plane anyway).
constexpr float kSeaReach = 1500.f;
// The sun's shadow map covers this square around the player.
constexpr float kShadowRange = 56.f;
// setCommonUniforms sends this many entries of uPointPos and uPointColor whatever the number of
// lights, so the shaders' arrays have to keep the same length.
constexpr int kMaxPointLights = 4;
// The number of directions tried. init drops those too close to the centre, so starCount_ can be
// lower.
constexpr int kStarCount = 900;
// View models are drawn with a near plane close enough for a hand held at the camera.
constexpr float kViewModelNear = 0.01f;
// The share of the depth range in front of the world that the view models are drawn in.
constexpr double kViewModelDepth = 0.004;

// Declared ahead because withCommon needs it, while the wave table it is made from comes further
// down.
std::string wavesGlsl();

// A shader's source with its shared parts put in: %COMMON% (lighting and fog), %NOISE%, %WAVES%.
std::string withCommon(const char* src) {
    // A tag is replaced at its first occurrence only, and a source without it passes through
    // unchanged, so one function serves shaders that use different parts. The 7 below is the
    // length of %WAVES%.
    std::string s = src;
    if (const size_t at = s.find("%WAVES%"); at != std::string::npos) s.replace(at, 7, wavesGlsl());
    for (const auto& [tag, part] :
         {std::pair{"%COMMON%", shaders::kLightingCommon}, std::pair{"%NOISE%", shaders::kNoise}})
        if (const size_t at = s.find(tag); at != std::string::npos) s.replace(at, std::strlen(tag), part);
    return s;
}

// The same source with `name` defined, for the variants of one shader.
std::string withDefine(const std::string& src, const char* name) {
    // The define goes in after the first line because GLSL does not accept one ahead of #version.
    const size_t eol = src.find('\n');
    return src.substr(0, eol + 1) + "#define " + name + " 1\n" + src.substr(eol + 1);
}

// Unit directions of the low levels' sky dome, in rings of elevation: close together at the
// horizon, where the colours change fastest, and where the sea's band meets the sky. It stops a
// little below the horizon: the sea covers the rest out to the far clip, and a software renderer
// would still pay for every hidden pixel of a lower half.
void skyDome(std::vector<Vec3>& dirs, std::vector<uint32_t>& idx) {
    // Degrees above the horizon, in rising order, so that neighbouring rings can be joined into
    // strips.
    static const float elevations[] = {-8, -2, -0.86f, 0, 0.6f, 1.5f, 3, 5.5f, 9, 14, 21, 30, 42, 57, 73, 90};
    constexpr int segments = 32;
    const int rings = static_cast<int>(std::size(elevations));
    for (int r = 0; r < rings; ++r) {
        const float e = elevations[r] * math::Deg2Rad;
        // Runs up to and including segments, so a ring has 33 points, the last in the same place
        // as the first. The spare point closes the circle without wrapping an index: the last quad
        // simply uses points 31 and 32.
        for (int k = 0; k <= segments; ++k) {
            const float a = static_cast<float>(k) / segments * 2.f * math::kPi;
            dirs.emplace_back(std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a));
        }
    }
    for (int r = 0; r + 1 < rings; ++r)
        for (int k = 0; k < segments; ++k) {
            // The four corners of the quad between ring r and the next. With 33 points a ring, r =
            // 1 and k = 2 give a = 35, b = 36, c = 68 and d = 69.
            const uint32_t a = static_cast<uint32_t>(r * (segments + 1) + k), b = a + 1, c = a + segments + 1,
                           d = c + 1;
            idx.insert(idx.end(), {a, b, d, a, d, c});
        }
}

// A point p is on the inner side when dot(n, p) + d is not negative. With n of length 1 that sum
// is also the distance from the plane.
struct Plane {
    Vec3 n;
    float d;
};

// Reads the six planes straight from the matrix. A point is in view when its clip x, y and z lie
// between -w and w, and each of these six tests is the last row plus or minus another row, applied
// to the point. glm stores columns, so the matrix is transposed to reach its rows. This holds for
// perspective and orthographic matrices, and the shadow map uses it for the latter.
std::array<Plane, 6> frustumPlanes(const Mat4& vp) {
    std::array<Plane, 6> p{};
    const glm::mat4 m = glm::transpose(vp);
    const Vec4 rows[4] = {m[0], m[1], m[2], m[3]};
    const Vec4 eq[6] = {rows[3] + rows[0], rows[3] - rows[0], rows[3] + rows[1],
                        rows[3] - rows[1], rows[3] + rows[2], rows[3] - rows[2]};
    for (int i = 0; i < 6; ++i) {
        // Dividing by the normal's length turns d into a distance, which sphereVisible compares
        // with a radius.
        const float len = glm::length(Vec3(eq[i]));
        p[static_cast<size_t>(i)] = {Vec3(eq[i]) / len, eq[i].w / len};
    }
    return p;
}

// False only when the sphere lies wholly outside one plane. A sphere just past a corner of the
// view can still pass, which costs a draw but hides nothing.
bool sphereVisible(const std::array<Plane, 6>& planes, const Vec3& c, float r) {
    for (const Plane& p : planes)
        if (glm::dot(p.n, c) + p.d < -r) return false;
    return true;
}

bool boxVisible(const std::array<Plane, 6>& planes, const Vec3& mn, const Vec3& mx) {
    for (const Plane& p : planes) {
        // The corner that reaches furthest along the plane's normal: if even this one is outside,
        // so is the whole box. For a normal pointing along (1, 0, -1) it is (mx.x, mx.y, mn.z).
        const Vec3 v{p.n.x >= 0 ? mx.x : mn.x, p.n.y >= 0 ? mx.y : mn.y, p.n.z >= 0 ? mx.z : mn.z};
        if (glm::dot(p.n, v) + p.d < 0) return false;
    }
    return true;
}

// The sea's four waves, written once: the sea's vertex shader gets them as constants (%WAVES%) and
// the camera's side of the surface is worked out from the same numbers.
// Crests stay below the boards under a floor's planks (0.11): the sea never shows through the deck.
struct Wave {
    // The direction has a length of about 1 in the x-z plane, and freq is in radians per metre
    // along it. The time term is added to the phase, so crests travel against the direction given.
    float dirX, dirZ, amp, freq, speed;
};
// The amplitudes add up to 0.122; with kWaveRest at -0.015 the highest possible crest is 0.107,
// just under the limit of 0.11. Work the sum out again before raising an amplitude.
constexpr Wave kWaves[4] = {{0.958f, 0.287f, 0.052f, 0.50f, 1.05f},
                            {-0.371f, 0.928f, 0.036f, 0.86f, 1.45f},
                            {0.659f, -0.752f, 0.022f, 1.55f, 2.05f},
                            {-0.976f, -0.217f, 0.012f, 2.70f, 2.60f}};
constexpr float kWaveRest = -0.015f;

// Writes the table as GLSL constants. The array sizes in the text are fixed at 4, so adding or
// removing a wave means changing them here too.
std::string wavesGlsl() {
    // Shortest exact form, whatever the locale says about decimal points.
    auto n = [](float v) {
        // to_chars writes no closing zero; the end pointer it returns gives the string its length.
        char buf[32];
        std::string t(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
        // A whole number such as 2 comes out as "2", which GLSL reads as an integer, so it gets
        // ".0" added. 2.05 stays as it is.
        return t.find_first_of(".e") == std::string::npos ? t + ".0" : t;
    };
    std::string dir, amp, freq, speed;
    for (const Wave& w : kWaves) {
        // dir is empty only before the first wave, so this one test places the commas for all four
        // lists.
        const char* sep = dir.empty() ? "" : ", ";
        dir += sep + ("vec2(" + n(w.dirX) + ", " + n(w.dirZ) + ")");
        amp += sep + n(w.amp);
        freq += sep + n(w.freq);
        speed += sep + n(w.speed);
    }
    return "const vec2 kDir[4] = vec2[4](" + dir + ");\nconst float kAmp[4] = float[4](" + amp +
           ");\nconst float kFreq[4] = float[4](" + freq + ");\nconst float kSpeed[4] = float[4](" + speed +
           ");\nconst float kRest = " + n(kWaveRest) + ";\n";
}

// The sea's height at (x, z) at wave time `t`, as the sea's vertex shader works it out near the
// camera (where the waves are at full height): which side of it the camera is on.
float waveHeight(float x, float z, float t) {
    float h = kWaveRest;
    for (const Wave& w : kWaves)
        h += w.amp * std::sin((x * w.dirX + z * w.dirZ) * w.freq + t * w.speed);
    return h;
}

// The depths' floor under the camera, wide enough to lie behind the clear water close by.
constexpr float kDeepFloor = -9.f;
constexpr float kDeepHalf = 70.f;

// Stands in for a null material, so that drawMaterialItem can read plain default values without
// testing each one.
const Material& fallbackMaterial() {
    static const Material m;
    return m;
}

}  // namespace

// What the drawing steps of one render call share. render fills it and makes a second copy for the
// view models, so a step has to take matrices and planes from the Frame it is given, not from the
// camera. It holds plain pointers into the scene and must not outlive the call.
struct Renderer::Frame {
    const Camera* cam = nullptr;
    int w = 0, h = 0;
    QualitySettings q{};
    SkyState sky;
    Mat4 view{1}, proj{1}, viewProj{1};
    std::array<Plane, 6> planes{};
    Vec3 camPos{0};
    float farClip = 500.f;
    // -1 has every bit set, so each layer passes until the camera's own mask is copied in.
    int cullingMask = -1;
    bool environment = true;
    float time = 0.f;
    int numPoints = 0;
    Vec4 pointPos[kMaxPointLights]{};
    Vec3 pointColor[kMaxPointLights]{};
    std::vector<const LineRenderer*> lines;
    bool shadowOn = false;
    Mat4 shadowMatrix{1};
    const GameObject* water = nullptr;  // the active water surface, if any
    // True for the water object named "WaterPlane". The other kind gets slower waves over half the
    // reach, and no sparkle.
    bool waterDetailed = true;
    // Set aside by drawWorld and drawn by render once the sea and the sky are in place.
    std::vector<DrawItem> transparent;
    GlProgram* world = nullptr;  // the lit world shader of this level
    float skyVeil = 0.f;         // how much of the sky the fog hides
    Vec3 waterColor{0};          // the water seen from within
    bool camUnder = false;       // the camera is below the waves where it is
};

Renderer::Renderer(Engine& engine) : engine_(engine) {}

// Deletes GL objects, so the context has to be current still. The engine's pointer is cleared only
// if it is this renderer, so that another one registered since is not cut off. init can fail only
// before it makes its buffers, so a renderer that never became ready has none to delete here.
Renderer::~Renderer() {
    if (engine_.render.offscreen == this) engine_.render.offscreen = nullptr;
    if (!ready_) return;
    for (auto& [id, gm] : meshes_) {
        glDeleteVertexArrays(1, &gm.vao);
        glDeleteBuffers(1, &gm.vbo);
        glDeleteBuffers(1, &gm.ibo);
    }
    releaseBatches();
    // GL ignores the name 0 in its delete calls, so names that were never made need no test.
    const GLuint vaos[] = {emptyVao_, starVao_, seaVao_, lineVao_, domeVao_};
    glDeleteVertexArrays(5, vaos);
    const GLuint bufs[] = {starVbo_, seaVbo_, seaIbo_, lineVbo_, domeVbo_, domeIbo_};
    glDeleteBuffers(6, bufs);
    if (shadowTex_) glDeleteTextures(1, &shadowTex_);
    if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
}

// Stops at the first shader that does not build and leaves the reason in err. ready_ is set at the
// very end, so after a failure render and capture return without drawing.
bool Renderer::init(std::string& err) {
    if (!world_.build("world", withCommon(shaders::kWorldVS), withCommon(shaders::kWorldFS), err))
        return false;
    if (!shadow_.build("shadow", shaders::kShadowVS, shaders::kShadowFS, err)) return false;
    if (!sky_.build("sky", shaders::kSkyVS, withCommon(shaders::kSkyFS), err)) return false;
    if (!stars_.build("stars", shaders::kStarsVS, shaders::kStarsFS, err)) return false;
    if (!sea_.build("sea", withCommon(shaders::kSeaVS), withCommon(shaders::kSeaFS), err)) return false;
    if (!line_.build("line", shaders::kLineVS, withCommon(shaders::kLineFS), err)) return false;
    // The low levels use the same vertex source with VERTEX_LIT defined, so an edit to that source
    // reaches both variants.
    if (!worldLit_.build("world, lit per vertex", withDefine(withCommon(shaders::kWorldVS), "VERTEX_LIT"),
                         shaders::kVertexColourFS, err))
        return false;
    if (!seaLit_.build("sea, lit per vertex", withDefine(withCommon(shaders::kSeaVS), "VERTEX_LIT"),
                       withDefine(withCommon(shaders::kSeaFS), "VERTEX_LIT"), err))
        return false;
    if (!skyDome_.build("sky dome", shaders::kSkyDomeVS, shaders::kVertexColourFS, err)) return false;
    if (!skySprite_.build("sun and moon", shaders::kSkySpriteVS, withCommon(shaders::kSkySpriteFS), err))
        return false;
    if (!deep_.build("depths", shaders::kDeepVS, withCommon(shaders::kDeepFS), err)) return false;
    if (!tint_.build("under-water tint", shaders::kTintVS, shaders::kTintFS, err)) return false;

    // A core profile needs a vertex array bound even for draws that read no buffer; this empty one
    // serves them.
    glGenVertexArrays(1, &emptyVao_);

    // Stars: fixed random directions over the sky, brighter ones rarer.
    Random rnd(0x57a25);
    std::vector<Vec4> stars;
    for (int i = 0; i < kStarCount; ++i) {
        // Starting y just below 0 keeps the stars above the horizon, but for a thin band under it.
        Vec3 d{rnd.range(-1.f, 1.f), rnd.range(-0.05f, 1.f), rnd.range(-1.f, 1.f)};
        // A vector this short has a poorly defined direction, and one of length 0 could not be
        // normalised at all.
        if (glm::length(d) < 0.2f) continue;
        d = glm::normalize(d);
        // The power makes bright stars rare: 0.15 becomes about 0.015, 0.5 about 0.22, and 1 stays
        // 1.
        const float b = std::pow(rnd.range(0.15f, 1.f), 2.2f);
        // Direction in xyz and brightness in w, read by the shader as a single attribute of four
        // floats.
        stars.emplace_back(d, b);
    }
    starCount_ = static_cast<GLsizei>(stars.size());
    glGenVertexArrays(1, &starVao_);
    glGenBuffers(1, &starVbo_);
    glBindVertexArray(starVao_);
    glBindBuffer(GL_ARRAY_BUFFER, starVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(stars.size() * sizeof(Vec4)), stars.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(Vec4), nullptr);

    std::vector<Vec3> dome;
    std::vector<uint32_t> domeIdx;
    skyDome(dome, domeIdx);
    domeIndexCount_ = static_cast<GLsizei>(domeIdx.size());
    glGenVertexArrays(1, &domeVao_);
    glGenBuffers(1, &domeVbo_);
    glGenBuffers(1, &domeIbo_);
    // The vertex array has to be bound before the index buffer, because it is the vertex array
    // that remembers that binding.
    glBindVertexArray(domeVao_);
    glBindBuffer(GL_ARRAY_BUFFER, domeVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(dome.size() * sizeof(Vec3)), dome.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, domeIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(domeIdx.size() * sizeof(uint32_t)),
                 domeIdx.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);

    // Only the names are made here. ensureWater fills the buffers when the sea is first drawn,
    // since their size depends on the quality level.
    glGenVertexArrays(1, &seaVao_);
    glGenBuffers(1, &seaVbo_);
    glGenBuffers(1, &seaIbo_);

    glGenVertexArrays(1, &lineVao_);
    glGenBuffers(1, &lineVbo_);
    glBindVertexArray(lineVao_);
    // Lines share the Vertex layout but feed just position and colour, at the same locations as
    // uploadVertices; attribute 1, the normal, stays off. drawLines supplies the data.
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, color)));
    glBindVertexArray(0);

    // What the automatic quality's first guess goes by. A software renderer draws with the
    // processor: fewer shader features, memory of no use, and only the threads it was given.
    RenderSettings::DeviceInfo& dev = engine_.render.device;
    // glGetString can return null, from which a std::string must not be built.
    const char* rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string name = rendererName ? rendererName : "";
    // Mesa's software renderers carry these names.
    if (name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos) {
        dev.graphicsShaderLevel = 25;
        dev.graphicsMemorySize = 256;
        // atoi gives 0 for text that is not a number, and the max turns that into one processor.
        if (const char* t = std::getenv("LP_NUM_THREADS")) dev.processorCount = std::max(1, std::atoi(t));
    } else {
        GLint mem = 0;  // NVX_gpu_memory_info, in KB, where the driver offers it
        glGetIntegerv(0x9048, &mem);
        // Where the query is unknown it leaves an error behind and mem at 0. The error is cleared
        // so that a later glGetError does not report it.
        while (glGetError() != GL_NO_ERROR) {
        }
        // From KB to MB: 8388608 becomes 8192. A result of 0 keeps the value the device info
        // already had.
        if (mem > 0) dev.graphicsMemorySize = mem / 1024;
    }

    ready_ = true;
    engine_.render.offscreen = this;
    return true;
}

// Replaces the whole contents of both buffers, so it serves a first upload and a changed mesh
// alike. The vertex array is bound first because it records the index buffer and the attribute
// pointers, and released at the end so that later index buffer bindings do not alter it.
void Renderer::uploadVertices(GLuint vao, GLuint vbo, GLuint ibo, const std::vector<Vertex>& v,
                              const std::vector<uint32_t>& idx) {
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)), v.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, color)));
    glBindVertexArray(0);
}

// Gives the GPU copy of a mesh, which must not be null, and uploads it if it is new or has
// changed. Each call also marks the copy as used, which holds off collectGarbage. The pointer is
// kept in DrawItems until later in the frame, so meshes_ must not move its entries when it grows.
Renderer::GpuMesh* Renderer::gpuMesh(const std::shared_ptr<Mesh>& m) {
    auto it = meshes_.find(m->id);
    if (it != meshes_.end()) {
        GpuMesh& gm = it->second;
        // Meshes are built once; one that was rebuilt in place (new sizes) is uploaded again.
        if (gm.owner.lock() == m && gm.vertexCount == m->vertices.size() &&
            gm.indexCount == m->indices.size()) {
            gm.lastUsed = frameNo_;
            return &gm;
        }
        // The id is known but the owner or a size differs: the GL names are kept and their
        // contents replaced. A change that leaves owner and both counts as they were is not
        // noticed here.
        gm.owner = m;
        gm.raw = m.get();
        gm.vertexCount = m->vertices.size();
        gm.indexCount = m->indices.size();
        gm.lastUsed = frameNo_;
        uploadVertices(gm.vao, gm.vbo, gm.ibo, m->vertices, m->indices);
        return &gm;
    }
    GpuMesh gm;
    glGenVertexArrays(1, &gm.vao);
    glGenBuffers(1, &gm.vbo);
    glGenBuffers(1, &gm.ibo);
    // The owner is held weakly, so this cache does not keep a mesh alive, and collectGarbage can
    // tell when it has gone.
    gm.owner = m;
    gm.raw = m.get();
    gm.vertexCount = m->vertices.size();
    gm.indexCount = m->indices.size();
    gm.lastUsed = frameNo_;
    uploadVertices(gm.vao, gm.vbo, gm.ibo, m->vertices, m->indices);
    return &meshes_.emplace(m->id, gm).first->second;
}

// Frees copies whose mesh is gone or that were not drawn for more than 600 frames. A mesh dropped
// for lack of use is uploaded again by gpuMesh when next drawn. render calls this after its last
// draw, when no DrawItem points into the map any more.
void Renderer::collectGarbage() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.owner.expired() || frameNo_ - it->second.lastUsed > 600) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

// Batches and merged_ have to be emptied together: a renderer still listed as merged would be
// skipped by the per-object passes with no batch left to show it.
void Renderer::releaseBatches() {
    for (auto& b : batches_) {
        glDeleteVertexArrays(1, &b.vao);
        glDeleteBuffers(1, &b.vbo);
        glDeleteBuffers(1, &b.ibo);
        if (b.farVao) {
            glDeleteVertexArrays(1, &b.farVao);
            glDeleteBuffers(1, &b.farVbo);
            glDeleteBuffers(1, &b.farIbo);
        }
    }
    batches_.clear();
    merged_.clear();
    batchSet_ = StaticBatchSet{};
}

// Rebuilds all static batches when a rebuild was asked for, the static version moved on, or baked
// colours changed. Otherwise the ones on the GPU stay as they are. There is no partial rebuild, so
// one changed part costs the whole set.
void Renderer::refreshBatches() {
    const RenderSettings& rs = engine_.render;
    const bool stale = forceRebatch_ || rs.staticVersion != batchedVersion_ || bakedColorsChanged(batchSet_);
    if (!stale) return;
    releaseBatches();
    // Both marks are settled before the batching_ test, so that with batching off they do not call
    // for another release on each frame.
    forceRebatch_ = false;
    batchedVersion_ = rs.staticVersion;
    ++stats_.rebuilds;
    if (!batching_) return;
    const auto parts = collectStaticParts(rs.renderers, batchSet_);
    buildStaticBatches(parts, batchSet_);
    // From here on the per-object passes leave the opaque parts of these renderers to the batches.
    merged_.insert(batchSet_.merged.begin(), batchSet_.merged.end());
    for (auto& b : batchSet_.batches) {
        GpuBatch g;
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        uploadVertices(g.vao, g.vbo, g.ibo, b.vertices, b.indices);
        g.indexCount = static_cast<GLsizei>(b.indices.size());
        if (!b.farIndices.empty()) {
            glGenVertexArrays(1, &g.farVao);
            glGenBuffers(1, &g.farVbo);
            glGenBuffers(1, &g.farIbo);
            uploadVertices(g.farVao, g.farVbo, g.farIbo, b.farVertices, b.farIndices);
            g.farIndexCount = static_cast<GLsizei>(b.farIndices.size());
        }
        // The CPU copies are no longer needed once uploaded.
        b.vertices = {};
        b.indices = {};
        b.farVertices = {};
        b.farIndices = {};
        // Copied after the vertex data was dropped, so that info carries bounds, blocks and
        // material values but no second set of vertices.
        g.info = b;
        batches_.push_back(std::move(g));
    }
}

// Builds the sea's grid again only when the quality level asks for another cell size, cell count
// or ring count. In the index buffer the fine grid comes first and the rings after it; drawSea
// relies on that to draw the two parts differently.
void Renderer::ensureWater(const QualitySettings& q) {
    if (seaCell_ == q.waterCell && seaCells_ == q.waterCells && seaRings_ == q.waterRings) return;
    const WaterGrid g = makeWaterGrid(q.waterCell, q.waterCells, q.waterRings, kSeaReach);
    seaCell_ = q.waterCell;
    seaCells_ = q.waterCells;
    seaRings_ = q.waterRings;
    seaReach_ = g.waveReach;
    glBindVertexArray(seaVao_);
    glBindBuffer(GL_ARRAY_BUFFER, seaVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.xz.size() * sizeof(Vec2)), g.xz.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, seaIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.indices.size() * sizeof(uint32_t)),
                 g.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vec2), nullptr);
    glBindVertexArray(0);
    seaIndexCount_ = static_cast<GLsizei>(g.indices.size());
    seaGridIndexCount_ = static_cast<GLsizei>(g.gridIndexCount);
    seaReach_ = g.waveReach;
}

// Finds the lines, the nearest point lights and the water this camera may see. It reads camPos,
// farClip and cullingMask from the Frame, so those have to be set first.
void Renderer::collectSceneExtras(Frame& f) {
    struct Pt {
        float d;
        Vec4 pos;
        Vec3 col;
    };
    std::vector<Pt> pts;
    // Lines and lights come from the scene's lists by type (in object order, as a walk over every
    // object would find them): a large raft has thousands of objects and none of these.
    Scene& scene = engine_.scene;
    auto shown = [&](const Component* c) {
        return c->enabled() && (f.cullingMask & layerBit(c->gameObject()->layer()));
    };
    // A line needs two points to have a segment.
    for (const LineRenderer* l : scene.findObjectsOfType<LineRenderer>())
        if (shown(l) && l->positions.size() >= 2) f.lines.push_back(l);
    for (const Light* li : scene.findObjectsOfType<Light>()) {
        if (!shown(li) || li->type != Light::Type::Point || li->intensity <= 0.f) continue;
        const Vec3 p = li->transform()->position();
        // w carries the light's range, raised to at least 0.1; the distance test below reads it
        // from there.
        pts.push_back(
            {glm::length(p - f.camPos), Vec4(p, std::max(li->range, 0.1f)), li->color * li->intensity});
    }
    static const std::string kCalm = "WaterPlane", kRough = "WaterProDaytime";
    for (const auto& o : scene.objects()) {
        const std::string& n = o->name;
        // This loop can pass over every object in the scene, so names whose length cannot match
        // are skipped before more costly tests.
        if (n.size() != kCalm.size() && n.size() != kRough.size()) continue;
        if (o->isPendingDestroy() || !o->activeInHierarchy()) continue;
        if (!(f.cullingMask & layerBit(o->layer()))) continue;
        if (n == kCalm || n == kRough) {
            // The first match wins and ends the search, so a second water object would have no
            // effect.
            f.water = o.get();
            f.waterDetailed = n == kCalm;
            break;
        }
    }
    // Nearest first, so that the lights beyond the limit are the ones furthest from the camera.
    std::sort(pts.begin(), pts.end(), [](const Pt& a, const Pt& b) { return a.d < b.d; });
    for (const Pt& p : pts) {
        if (f.numPoints >= kMaxPointLights) break;
        // A light whose reach ends beyond the far clip cannot touch anything drawn: with a range
        // of 10 and a far clip of 500 it is dropped past 510. The loop goes on because a light
        // further off may have a longer range.
        if (p.d > p.pos.w + f.farClip) continue;
        f.pointPos[f.numPoints] = p.pos;
        f.pointColor[f.numPoints] = p.col;
        ++f.numPoints;
    }
}

// The program has to be in use already, since glUniform calls act on the current one. A shader
// without one of these names gets location -1, which GL ignores, so the same list serves the
// world, the sea, the depths and the lines.
void Renderer::setCommonUniforms(GlProgram& p, const Frame& f) {
    p.set("uCamPos", f.camPos);
    p.set("uLightDir", f.sky.lightDir);
    p.set("uLightColor", f.sky.sunColor);
    // So that a wall turned from the sun is still wood and not a dark cut-out.
    p.set("uFillDir", glm::normalize(Vec3(-f.sky.lightDir.x, 0.35f, -f.sky.lightDir.z)));
    p.set("uAmbSky", f.sky.ambientSky);
    p.set("uAmbGround", f.sky.ambientGround);
    p.set("uFogColor", f.sky.fogColor);
    p.set("uFogDensity", f.sky.fogDensity * kFogScale);
    p.set("uFarColor",
          f.environment ? glm::mix(f.sky.horizon, f.sky.seaHorizon, 0.5f) : Vec3(f.cam->clearColor));
    p.set("uFarClip", f.farClip);
    p.set("uNumPoints", f.numPoints);
    glUniform4fv(p.loc("uPointPos"), kMaxPointLights, &f.pointPos[0].x);
    glUniform3fv(p.loc("uPointColor"), kMaxPointLights, &f.pointColor[0].x);
    p.set("uShadowOn", f.shadowOn ? 1 : 0);
    p.set("uShadowTaps", f.q.shadowTaps);
    p.set("uShadowMatrix", f.shadowMatrix);
    // The width of one texel as a share of the map, 1/2048 for a map of 2048, and 0 while no map
    // has been made.
    p.set("uShadowTexel", shadowSize_ > 0 ? 1.f / static_cast<float>(shadowSize_) : 0.f);
    // The number of the texture unit the map is bound to below, not a GL texture name.
    p.set("uShadowMap", 1);
    p.set("uWaterColor", f.waterColor);
    p.set("uCamUnder", f.camUnder ? 1 : 0);
    p.set("uSeaOn", f.water ? 1 : 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, f.shadowOn ? shadowTex_ : 0);
    // Unit 0 becomes active again, so that texture calls made later do not land on the shadow
    // map's unit.
    glActiveTexture(GL_TEXTURE0);
}

// Draws the depth of shadow casters as seen from the sun. An early return leaves shadowOn false: a
// quality level without shadows, a camera without environment, or a sun too dim or too low. It
// needs the batches refreshed beforehand, and it leaves its own framebuffer and viewport bound,
// which render then replaces.
void Renderer::renderShadowMap(Frame& f) {
    f.shadowOn = false;
    if (f.q.shadowMapSize <= 0 || !f.environment) return;
    // For a unit vector a height of 0.06 is about 3.4 degrees above the horizon, where shadows
    // would stretch far across the map.
    if (glm::length(f.sky.sunColor) < 0.05f || f.sky.lightDir.y < 0.06f) return;
    // Another map size gives the same texture new storage; the names are made just once.
    if (shadowSize_ != f.q.shadowMapSize) {
        if (!shadowTex_) glGenTextures(1, &shadowTex_);
        glBindTexture(GL_TEXTURE_2D, shadowTex_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, f.q.shadowMapSize, f.q.shadowMapSize, 0,
                     GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // With compare mode on, sampling gives the outcome of a depth comparison and not the
        // stored depth itself.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        if (!shadowFbo_) glGenFramebuffers(1, &shadowFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
        // There is no colour attachment, so drawing and reading colour are turned off; without
        // this, older GL versions treat the framebuffer as incomplete.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        shadowSize_ = f.q.shadowMapSize;
    }
    // Centred a little ahead of the player, snapped to whole texels so edges do not crawl.
    const Vec3 fwd = f.cam->transform()->forward();
    // Moves the square by up to 0.3 * 56 = 16.8 metres the way the camera faces, so that more of
    // the map falls in view. Looking straight down moves it not at all.
    Vec3 centre = f.camPos + Vec3(fwd.x, 0, fwd.z) * (kShadowRange * 0.3f);
    centre.y = 0;
    const Vec3 l = f.sky.lightDir;
    // The eye stands 80 units from the centre towards the sun. With the clip distances of 1 and
    // 200 below, casters up to 79 units on the sun's side and 120 beyond the centre are covered.
    // The up vector changes when the light is nearly vertical, since lookAt fails with an up
    // vector parallel to the view.
    const Mat4 lightView =
        glm::lookAt(centre + l * 80.f, centre, std::fabs(l.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0));
    const float half = kShadowRange * 0.5f;
    const float texel = kShadowRange / static_cast<float>(shadowSize_);
    Vec4 o = lightView * Vec4(centre, 1);
    const Vec2 snap{std::fmod(o.x, texel), std::fmod(o.y, texel)};
    const Mat4 lightProj =
        glm::ortho(-half - snap.x, half - snap.x, -half - snap.y, half - snap.y, 1.f, 200.f);
    const Mat4 lightVP = lightProj * lightView;
    // Casters are tested against the light's box and not the camera's view: something behind the
    // camera can still throw a shadow into the picture.
    const auto planes = frustumPlanes(lightVP);

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowSize_, shadowSize_);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    // Both sides of a face are drawn, so an open or thin shape casts a shadow whichever side it
    // turns to the sun.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth slightly away from the light, so that a lit surface does not shade
    // itself in stripes.
    glPolygonOffset(1.5f, 2.f);
    shadow_.use();
    shadow_.set("uViewProj", lightVP);
    // Batched vertices are in world space already, so one identity matrix does for all the
    // batches.
    shadow_.set("uModel", Mat4(1));
    for (auto& b : batches_) {
        if (!b.info.castShadows || !(f.cullingMask & layerBit(b.info.layer))) continue;
        if (!boxVisible(planes, b.info.boundsMin, b.info.boundsMax)) continue;
        glBindVertexArray(b.vao);
        glDrawElements(GL_TRIANGLES, b.indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats_.drawCalls;
        ++stats_.shadowDrawCalls;
    }
    for (const MeshRenderer* r : engine_.render.renderers) {
        if (!r || !r->castShadows || r->viewModel || !r->mesh || r->mesh->indices.empty()) continue;
        // Merged renderers were drawn with their batch just above; drawing them again would be
        // wasted work.
        if (merged_.count(r) || !r->isActiveAndEnabled()) continue;
        const GameObject* go = r->gameObject();
        if (!(f.cullingMask & layerBit(go->layer()))) continue;
        const Mat4& m = r->transform()->localToWorld();
        const Vec3 c = Vec3(m * Vec4((r->mesh->boundsMin + r->mesh->boundsMax) * 0.5f, 1));
        // A sphere around the box after the transform: half its diagonal times the largest axis
        // scale. A box of 2 by 2 by 2 scaled by (1, 3, 1) gives 1.73 * 3, about 5.2.
        const float rad =
            glm::length(r->mesh->boundsMax - r->mesh->boundsMin) * 0.5f *
            std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
        if (!sphereVisible(planes, c, rad)) continue;
        // One opaque material is enough, and then the whole mesh casts, translucent submeshes
        // included. A null material or an empty list counts as opaque.
        bool opaque = false;
        for (auto& mat : r->materials)
            opaque |= !mat || !mat->transparent;
        if (!opaque && !r->materials.empty()) continue;
        GpuMesh* gm = gpuMesh(r->mesh);
        shadow_.set("uModel", m);
        glBindVertexArray(gm->vao);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(gm->indexCount), GL_UNSIGNED_INT, nullptr);
        ++stats_.drawCalls;
        ++stats_.shadowDrawCalls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    f.shadowMatrix = lightVP;
    f.shadowOn = true;
}

// Fills the pixels nothing nearer has covered, so it has to run after the world and the sea. Depth
// is tested but not written, which leaves the stored depth free for the translucent things and
// lines that follow.
void Renderer::drawSky(const Frame& f) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    // Direction only: the sky is infinitely far.
    const Mat4 rotView = Mat4(glm::mat3(f.view));
    // The sky has clip distances of its own, so the camera's near and far planes cannot cut it.
    // Field of view and aspect have to match the world's, or the horizon would drift against the
    // sea.
    const Mat4 skyProj =
        glm::perspective(f.cam->fieldOfView * math::Deg2Rad,
                         static_cast<float>(f.w) / static_cast<float>(std::max(f.h, 1)), 0.1f, 10.f);
    if (f.q.vertexLit) {
        drawSkyDome(f, skyProj * rotView);
    } else {
        sky_.use();
        sky_.set("uInvViewProj", glm::inverse(skyProj * rotView));
        sky_.set("uZenith", f.sky.zenith);
        sky_.set("uHorizon", f.sky.horizon);
        sky_.set("uSeaHorizon", f.sky.seaHorizon);
        sky_.set("uSunPos", f.sky.sunPos);
        sky_.set("uSunColor", glm::max(f.sky.sunColor, Vec3(0)));
        sky_.set("uSunDisc", f.sky.sunDisc);
        sky_.set("uMoonPos", f.sky.moonPos);
        sky_.set("uMoonDisc", f.sky.moonDisc);
        sky_.set("uFogColor", f.sky.fogColor);
        sky_.set("uFogVeil", f.skyVeil);
        sky_.set("uTime", f.time);
        sky_.set("uClouds", f.q.skyClouds ? 1 : 0);
        glBindVertexArray(emptyVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats_.drawCalls;
        ++stats_.triangles;
    }

    // Fog puts the stars out quickly: a density of 0.1 leaves 45 percent, and at 0.6 the result is
    // below 0.01 and the draw is skipped.
    const float starAlpha = f.sky.stars * std::exp(-f.sky.fogDensity * 8.f);
    if (starAlpha > 0.01f) {
        glEnable(GL_BLEND);
        // Adds the stars' light to the sky already there, so a faint star cannot darken it.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glEnable(GL_PROGRAM_POINT_SIZE);
        stars_.use();
        stars_.set("uViewRotProj", skyProj * rotView);
        stars_.set("uStars", starAlpha);
        stars_.set("uTime", f.time);
        // Star points grow with the height of the picture, 1.5 times at 1080 rows, and do not
        // shrink below 720.
        stars_.set("uPointScale", std::max(1.f, static_cast<float>(f.h) / 720.f));
        glBindVertexArray(starVao_);
        glDrawArrays(GL_POINTS, 0, starCount_);
        ++stats_.drawCalls;
        glDisable(GL_PROGRAM_POINT_SIZE);
        glDisable(GL_BLEND);
    }
    glDepthMask(GL_TRUE);
}

// The low levels' sky: a coloured dome, then sun and moon on small squares over it. It runs inside
// drawSky and relies on the depth and culling state set there.
void Renderer::drawSkyDome(const Frame& f, const Mat4& viewRotProj) {
    const float veil = f.skyVeil;
    const Vec3 sunColor = glm::max(f.sky.sunColor, Vec3(0));
    skyDome_.use();
    skyDome_.set("uViewRotProj", viewRotProj);
    skyDome_.set("uZenith", f.sky.zenith);
    skyDome_.set("uHorizon", f.sky.horizon);
    skyDome_.set("uSeaHorizon", f.sky.seaHorizon);
    skyDome_.set("uSunPos", f.sky.sunPos);
    skyDome_.set("uSunColor", sunColor);
    skyDome_.set("uSunDisc", f.sky.sunDisc);
    skyDome_.set("uFogColor", f.sky.fogColor);
    skyDome_.set("uFogVeil", veil);
    glBindVertexArray(domeVao_);
    glDrawElements(GL_TRIANGLES, domeIndexCount_, GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
    stats_.triangles += domeIndexCount_ / 3;

    // The discs and their tight glow, each on a square just large enough for its glow to fade out.
    struct Body {
        // The sun and the moon differ in these values alone, so one shader and one loop draw both.
        Vec3 dir, glow;
        float glowPower, halfSize;
        Vec3 disc;
        Vec2 edge;
        float vis, mare;
    };
    const Body bodies[] = {
        {f.sky.sunPos,
         sunColor * 0.5f * f.sky.sunDisc,
         64.f,
         0.4f,
         Vec3(1.f, 0.97f, 0.86f) * 1.4f,
         {0.99955f, 0.99975f},
         f.sky.sunDisc,
         0.f},
        {f.sky.moonPos,
         Vec3(0.55f, 0.62f, 0.8f) * 0.25f * f.sky.moonDisc,
         80.f,
         0.33f,
         Vec3(0.92f, 0.93f, 0.88f),
         {0.99935f, 0.99955f},
         f.sky.moonDisc,
         0.18f},
    };
    glEnable(GL_BLEND);
    // Colours arrive already multiplied by alpha. An alpha of 0 then adds pure light, as a glow
    // needs, while an alpha of 1 covers the sky behind.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    skySprite_.use();
    skySprite_.set("uViewRotProj", viewRotProj);
    skySprite_.set("uFogColor", f.sky.fogColor);
    skySprite_.set("uFogVeil", veil);
    glBindVertexArray(emptyVao_);
    for (const Body& b : bodies) {
        // A height of -0.3 is about 17 degrees below the horizon. The margin keeps a body drawn
        // while its glow may still reach above the horizon.
        if (b.vis < 0.01f || b.dir.y < -0.3f) continue;
        // Two axes at right angles to the direction span the square. Near the zenith the y axis is
        // almost parallel to the direction and its cross product almost zero, so the x axis is
        // used there.
        const Vec3 right =
            glm::normalize(glm::cross(std::fabs(b.dir.y) > 0.99f ? Vec3(1, 0, 0) : Vec3(0, 1, 0), b.dir));
        skySprite_.set("uBody", b.dir);
        skySprite_.set("uRight", right * b.halfSize);
        skySprite_.set("uUp", glm::cross(b.dir, right) * b.halfSize);
        skySprite_.set("uGlowColor", b.glow);
        skySprite_.set("uGlowPower", b.glowPower);
        skySprite_.set("uDiscColor", b.disc);
        skySprite_.set("uDiscEdge", b.edge);
        skySprite_.set("uDiscVis", b.vis);
        skySprite_.set("uMare", b.mare);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        ++stats_.drawCalls;
        stats_.triangles += 2;
    }
    glDisable(GL_BLEND);
}

// Draws one submesh with f.world. The caller must have that program in use, with the common
// uniforms and the view matrix set; just the model and material values change here.
void Renderer::drawMaterialItem(const DrawItem& d, const Frame& f) {
    const Material& m = d.mat ? *d.mat : fallbackMaterial();
    GlProgram& world = *f.world;
    world.set("uModel", d.world);
    // Normals take the inverse transpose, because a model stretched unevenly would otherwise tilt
    // them off their surfaces.
    world.set("uNormalMat", glm::mat3(glm::transpose(glm::inverse(glm::mat3(d.world)))));
    world.set("uColor", m.color);
    world.set("uUnlit", m.unlit ? 1 : 0);
    world.set("uEmission", m.emission);
    world.set("uShininess", m.shininess);
    const Mesh::Submesh sm = d.gm->raw->submesh(d.submesh);
    if (sm.indexCount == 0) return;
    glBindVertexArray(d.gm->vao);
    // GL takes the start as a byte offset in the form of a pointer: index 12 starts at byte 48.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<uintptr_t>(sm.firstIndex) * sizeof(uint32_t)));
    ++stats_.drawCalls;
    stats_.triangles += static_cast<int>(sm.indexCount / 3);
}

// Draws a batch in one call while no block of it is far, else in runs of blocks. drawWorld has
// already set the batch's material values.
void Renderer::drawBatch(const GpuBatch& b, const Frame& f) {
    auto draw = [&](GLuint vao, uint32_t first, uint32_t count) {
        if (count == 0) return;
        glBindVertexArray(vao);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(first) * sizeof(uint32_t)));
        ++stats_.drawCalls;
        ++stats_.staticDrawCalls;
        stats_.triangles += static_cast<int>(count / 3);
    };
    // Far enough away, a block is drawn by its merged stand-in: the same deck in a fraction of
    // the vertices. Blocks out of view are left out then, and neighbours drawn alike go in one call.
    const auto& blocks = b.info.blocks;
    enum Mode : uint8_t { Hidden, Near, Far };
    // A fixed table with one mode per block. A batch with more blocks than it holds is drawn whole
    // in full detail by the test below.
    std::array<Mode, kStaticBlocksPerChunk * kStaticBlocksPerChunk> mode{};
    bool anyFar = false;
    if (b.farVao && f.q.farRaftFrom > 0.f && blocks.size() <= mode.size())
        for (size_t i = 0; i < blocks.size(); ++i) {
            const StaticBatch::Block& k = blocks[i];
            // Distance to the nearest point of the block's box, axis by axis, and 0 on an axis
            // where the camera is within it. Camera at 0 and a box from 5 to 8 give max(5, -8, 0)
            // = 5.
            const Vec3 gap = glm::max(glm::max(k.boundsMin - f.camPos, f.camPos - k.boundsMax), Vec3(0));
            mode[i] = !boxVisible(f.planes, k.boundsMin, k.boundsMax)   ? Hidden
                      : k.merged && glm::length(gap) >= f.q.farRaftFrom ? Far
                                                                        : Near;
            anyFar |= mode[i] == Far;
        }
    // Without far blocks a single call for everything is preferred, even if some blocks are out of
    // view.
    if (!anyFar) {
        draw(b.vao, 0, static_cast<uint32_t>(b.indexCount));
        return;
    }
    for (size_t i = 0; i < blocks.size();) {
        size_t j = i;
        uint32_t count = 0;
        for (; j < blocks.size() && mode[j] == mode[i]; ++j) {
            count += mode[i] == Far ? blocks[j].farCount : blocks[j].count;
            stats_.farBlocks += mode[i] == Far ? 1 : 0;
        }
        if (mode[i] != Hidden)
            draw(mode[i] == Far ? b.farVao : b.vao, mode[i] == Far ? blocks[i].farFirst : blocks[i].first,
                 count);
        i = j;
    }
}

// Draws batches and single renderers for the world, or with viewModels set just the things held at
// the camera. Opaque parts are drawn as they are found. Translucent ones are collected: those of
// the world go to f.transparent for render to draw later, those of the view models are drawn at
// the end of this call.
void Renderer::drawWorld(Frame& f, bool viewModels) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The view mirrors z (our world is left-handed), so front faces arrive clockwise.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    GlProgram& world = *f.world;
    world.use();
    setCommonUniforms(world, f);
    world.set("uViewProj", f.viewProj);
    world.set("uReceiveShadows", viewModels ? 0 : 1);

    if (!viewModels) {
        // Batched vertices carry their place in the world and their colour, so the model, the
        // normal matrix and the colour stay neutral.
        world.set("uModel", Mat4(1));
        world.set("uNormalMat", glm::mat3(1));
        world.set("uColor", Vec4(1));
        for (auto& b : batches_) {
            if (!(f.cullingMask & layerBit(b.info.layer))) continue;
            if (!boxVisible(f.planes, b.info.boundsMin, b.info.boundsMax)) continue;
            world.set("uUnlit", b.info.unlit ? 1 : 0);
            world.set("uEmission", b.info.emission);
            world.set("uShininess", b.info.shininess);
            drawBatch(b, f);
        }
    }

    std::vector<DrawItem> transparent;
    for (const MeshRenderer* r : engine_.render.renderers) {
        if (!r || r->viewModel != viewModels || !r->mesh || r->mesh->indices.empty()) continue;
        if (!r->isActiveAndEnabled()) continue;
        const GameObject* go = r->gameObject();
        if (!(f.cullingMask & layerBit(go->layer()))) continue;
        const bool merged = merged_.count(r) > 0;
        const Mat4& m = r->transform()->localToWorld();
        const Vec3 c = Vec3(m * Vec4((r->mesh->boundsMin + r->mesh->boundsMax) * 0.5f, 1));
        const float rad =
            glm::length(r->mesh->boundsMax - r->mesh->boundsMin) * 0.5f *
            std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
        if (!sphereVisible(f.planes, c, rad)) continue;
        GpuMesh* gm = gpuMesh(r->mesh);
        bool drewAny = false;
        for (size_t s = 0; s < r->mesh->submeshCount(); ++s) {
            // Submeshes beyond the end of the material list share its last entry: with 2
            // materials, submesh 3 gets index 1. An empty list gives null, which drawMaterialItem
            // replaces.
            const Material* mat =
                r->materials.empty() ? nullptr : r->materials[std::min(s, r->materials.size() - 1)].get();
            const bool transp = mat && mat->transparent;
            // The opaque submeshes of a merged renderer are in a batch already; its translucent
            // ones are not and still have to be collected here.
            if (merged && !transp) continue;
            // The distance is measured to the centre of the mesh and is the same for all its
            // submeshes; it serves only to sort the translucent ones.
            DrawItem d{r, gm, m, s, mat, glm::length(c - f.camPos)};
            if (transp) {
                transparent.push_back(d);
            } else {
                drawMaterialItem(d, f);
                drewAny = true;
            }
        }
        if (drewAny) ++stats_.objects;
    }
    if (viewModels) {
        // The hand's translucent bits go straight after it.
        std::sort(transparent.begin(), transparent.end(),
                  [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
        glEnable(GL_BLEND);
        // Alpha has its own factors so that an opaque target stays opaque: 0.4 over 1 gives 0.4 +
        // 0.6 = 1, where the colour factors would give 0.16 + 0.6 = 0.76.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Depth is still tested, but not written, so a translucent part does not cut out another
        // one drawn after it.
        glDepthMask(GL_FALSE);
        for (auto& d : transparent)
            drawMaterialItem(d, f);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    } else {
        f.transparent = std::move(transparent);
    }
}

// Draws the floor of the depths, then the surface. It has to follow drawWorld, because the blended
// part shows what is already in the framebuffer. It writes depth, so the sky drawn next does not
// cover it.
void Renderer::drawSea(const Frame& f) {
    if (!f.water) return;
    ensureWater(f.q);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    deep_.use();
    setCommonUniforms(deep_, f);
    deep_.set("uViewProj", f.viewProj);
    // The floor follows the camera in x and z at a fixed height, so the camera does not come near
    // its edge.
    deep_.set("uCentre", Vec3(f.camPos.x, kDeepFloor, f.camPos.z));
    deep_.set("uHalf", kDeepHalf);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++stats_.drawCalls;
    stats_.triangles += 2;

    GlProgram& sea = f.q.vertexLit ? seaLit_ : sea_;
    sea.use();
    setCommonUniforms(sea, f);
    sea.set("uViewProj", f.viewProj);
    // The grid moves with the player in whole cells (twice, so the diagonals keep their pattern).
    const float step = seaCell_ * 2.f;
    // With cells of 2 metres the step is 4: a camera at x = 11 gives 8, and one at x = -1 gives
    // -4, since floor rounds down on both sides of zero. Whole steps keep the vertices on the same
    // points of the world, so the waves do not swim as the player moves.
    const Vec2 origin{std::floor(f.camPos.x / step) * step, std::floor(f.camPos.z / step) * step};
    sea.set("uOrigin", origin);
    // render slows the wave time by the same 0.6 when it tests whether the camera is under water;
    // the two have to change together.
    sea.set("uTime", f.waterDetailed ? f.time : f.time * 0.6f);
    sea.set("uWaveReach", f.waterDetailed ? seaReach_ : seaReach_ * 0.5f);
    const Vec3 hz = f.sky.seaHorizon;
    sea.set("uSeaHorizon", hz);
    sea.set("uSeaDeep", hz * Vec3(0.32f, 0.55f, 0.68f) + Vec3(0.0f, 0.02f, 0.04f) * f.sky.daylight);
    sea.set("uFoam", Vec3(palette::SeaFoam));
    sea.set("uSunDisc", f.sky.sunDisc);
    sea.set("uSparkle", f.q.waterSparkle && f.waterDetailed ? 1 : 0);
    // The near sea is see-through: what lies under it was drawn already, and so is the floor of
    // the depths, which stands in for the open water below. Only the fine grid is near enough
    // (a software renderer pays for every blended pixel); the rings beyond are drawn solid.
    glEnable(GL_BLEND);
    // The last two factors leave the target's alpha as it was, whatever alpha the water has.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glBindVertexArray(seaVao_);
    glDrawElements(GL_TRIANGLES, seaGridIndexCount_, GL_UNSIGNED_INT, nullptr);
    glDisable(GL_BLEND);
    // Starts where the fine grid's indices end and runs to the end of the buffer, so between them
    // the two calls cover the sea exactly once.
    glDrawElements(GL_TRIANGLES, seaIndexCount_ - seaGridIndexCount_, GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<uintptr_t>(seaGridIndexCount_) * sizeof(uint32_t)));
    stats_.drawCalls += 2;
    stats_.triangles += seaIndexCount_ / 3;
}

// Lays one screen-wide triangle of water colour over the picture, with an alpha of 0.35. It comes
// after the view models, so the hand is tinted as well, and the depth test is off so that nothing
// stands in its way.
void Renderer::drawUnderWaterTint(const Frame& f) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    tint_.use();
    tint_.set("uTint", Vec4(f.waterColor, 0.35f));
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    ++stats_.triangles;
    glDisable(GL_BLEND);
}

// Turns the segments of all lines into flat ribbons facing the camera, gathered in one list and
// drawn in one call.
void Renderer::drawLines(const Frame& f) {
    if (f.lines.empty()) return;
    std::vector<Vertex> v;
    // A line is a rope or a string: one to two pixels wide at any distance, so that it neither
    // swells into a pole next to the eyes nor breaks up far away.
    const float pixel =
        2.f * std::tan(f.cam->fieldOfView * math::Deg2Rad * 0.5f) / static_cast<float>(std::max(f.h, 1));
    // pixel is the size of one picture pixel at a distance of 1. With a field of view of 60
    // degrees and 720 rows it is about 0.0016, so 10 metres away the half width is held between
    // 0.008 and 0.016, which makes one to two pixels in full.
    auto halfWidth = [&](float hw, const Vec3& p) {
        const float d = glm::length(p - f.camPos);
        return std::clamp(hw, d * pixel * 0.5f, d * pixel);
    };
    for (const LineRenderer* l : f.lines) {
        const Mat4& m = l->transform()->localToWorld();
        const float hw = std::max(l->width, 0.001f) * 0.5f;
        for (size_t i = 0; i + 1 < l->positions.size(); ++i) {
            Vec3 a = l->positions[i], b = l->positions[i + 1];
            if (!l->useWorldSpace) {
                a = Vec3(m * Vec4(a, 1));
                b = Vec3(m * Vec4(b, 1));
            }
            const Vec3 dir = b - a;
            // At right angles to both the segment and the line of sight, so the ribbon turns its
            // flat side to the camera. A segment without length, or one pointing straight at the
            // camera, gives zero and is skipped before the normalising.
            Vec3 side = glm::cross(dir, f.camPos - (a + b) * 0.5f);
            if (glm::length(side) < 1e-8f) continue;
            side = glm::normalize(side);
            const Vec3 sa = side * halfWidth(hw, a), sb = side * halfWidth(hw, b);
            // The normal is just a filler: the vertex array for lines does not read it.
            const Vertex q[4] = {{a - sa, Vec3(0, 1, 0), l->color},
                                 {a + sa, Vec3(0, 1, 0), l->color},
                                 {b + sb, Vec3(0, 1, 0), l->color},
                                 {b - sb, Vec3(0, 1, 0), l->color}};
            v.insert(v.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
        }
    }
    // Lines may exist and still give no vertices when each of their segments was skipped.
    if (v.empty()) return;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    line_.use();
    setCommonUniforms(line_, f);
    line_.set("uViewProj", f.viewProj);
    glBindVertexArray(lineVao_);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)), v.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size()));
    ++stats_.drawCalls;
    stats_.triangles += static_cast<int>(v.size() / 3);
    glDisable(GL_BLEND);
}

// Draws one picture of w by h into fbo. With useRenderScale the quality level sets the real
// drawing size and the multisampling; without it the scene goes straight into fbo, which is how
// capture supplies targets of its own. Afterwards fbo is bound, with depth test, culling and
// program off.
void Renderer::render(const Camera& cam, int w, int h, GLuint fbo, bool useRenderScale) {
    if (!ready_ || w <= 0 || h <= 0) return;
    ++frameNo_;
    // The counts start again from 0 for each picture, while rebuilds is carried over and keeps
    // growing.
    stats_ = Stats{0, 0, 0, 0, 0, 0, stats_.rebuilds, 0};
    Frame f;
    f.cam = &cam;
    f.q = qualitySettings(engine_.render.qualityLevel);
    f.world = f.q.vertexLit ? &worldLit_ : &world_;
    const RenderSettings& rs = engine_.render;
    // Without a sky system it is noon.
    const float hour = engine_.sky ? engine_.sky->hour() : 12.f;
    f.sky = computeSky(hour, rs);
    // A fog density of 0.1 hides about 45 percent of the sky, 0.5 about 95.
    f.skyVeil = 1.f - std::exp(-f.sky.fogDensity * 6.f);
    // An animTime_ of 0 or more takes the place of the running clock, so waves, clouds and stars
    // can be held at a chosen moment.
    f.time = static_cast<float>(animTime_ >= 0 ? animTime_ : engine_.time.unscaledTime);
    f.camPos = cam.transform()->position();
    // The far plane is kept at least 1 beyond the near one; a perspective matrix with both in the
    // same place would divide by zero.
    f.farClip = std::max(cam.farClip, cam.nearClip + 1.f);
    f.cullingMask = cam.cullingMask;
    f.environment = cam.drawEnvironment;

    int rw = w, rh = h, samples = 0;
    if (useRenderScale) {
        // Rounded to the nearest pixel: 1366 at 0.75 is 1024.5 and becomes 1025. The lower limit
        // of 1 keeps a tiny window from asking for an empty target.
        rw = std::max(1, static_cast<int>(std::lround(static_cast<float>(w) * f.q.renderScale)));
        rh = std::max(1, static_cast<int>(std::lround(static_cast<float>(h) * f.q.renderScale)));
        samples = f.q.msaaSamples;
    }
    f.w = rw;
    f.h = rh;
    // Taken from the final size and not from the rounded drawing size, so the picture is not
    // distorted once it is scaled back.
    const float aspect = static_cast<float>(w) / static_cast<float>(std::max(h, 1));
    f.view = cam.viewMatrix();
    f.proj = glm::perspective(cam.fieldOfView * math::Deg2Rad, aspect, cam.nearClip, f.farClip);
    f.viewProj = f.proj * f.view;
    f.planes = frustumPlanes(f.viewProj);

    // Has to come before the shadow map and the world, since both draw batches_ and use merged_ to
    // skip what the batches contain.
    refreshBatches();
    stats_.staticBatches = static_cast<int>(batches_.size());
    collectSceneExtras(f);
    // Clearing the water here also makes drawSea return at once and keeps camUnder false.
    if (!f.environment) f.water = nullptr;
    if (f.water) {
        // The sea's own deep colour, greener: the water lit from above as seen inside it.
        f.waterColor = f.sky.seaHorizon * Vec3(0.1f, 0.4f, 0.42f) + Vec3(0.f, 0.05f, 0.04f) * f.sky.daylight;
        const float waveTime = f.waterDetailed ? f.time : f.time * 0.6f;
        // Decides more than the tint: below the waves the sky is left out and the picture is
        // cleared to the water's colour.
        f.camUnder = f.camPos.y < waveHeight(f.camPos.x, f.camPos.z, waveTime);
    }
    renderShadowMap(f);

    // Straight into the target when nothing is scaled or multisampled.
    const bool direct = rw == w && rh == h && samples == 0;
    GLuint drawFbo = fbo;
    if (!direct) {
        scene_.ensure(rw, rh, samples);
        drawFbo = scene_.fbo;
    }
    // The shadow map may have left its own framebuffer and viewport bound, so both are set here in
    // any case.
    glBindFramebuffer(GL_FRAMEBUFFER, drawFbo);
    glViewport(0, 0, rw, rh);
    // glClear obeys the depth mask; with writing off, old depth values would survive the clear.
    glDepthMask(GL_TRUE);
    // Where nothing is drawn the sky is seen: at the low levels only under the dome's rim, which
    // is far sea.
    Vec4 clear = cam.clearColor;
    if (f.environment)
        clear =
            Vec4(f.q.vertexLit ? glm::mix(f.sky.seaHorizon, f.sky.fogColor, f.skyVeil) : f.sky.horizon, 1);
    // Under the waves the open water is all there is beyond the surface overhead.
    if (f.camUnder) clear = Vec4(f.waterColor, 1);
    glClearColor(clear.x, clear.y, clear.z, clear.w);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Sky last of the opaque things: it is drawn at the far plane where nothing else was, so the
    // sea and the raft spare it most of its pixels.
    glDepthRange(kViewModelDepth, 1.0);
    drawWorld(f, false);
    drawSea(f);
    if (f.environment && !f.camUnder) drawSky(f);

    // Translucent things (build preview, ghosts) back to front, over the world and the sea.
    if (!f.transparent.empty()) {
        std::sort(f.transparent.begin(), f.transparent.end(),
                  [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
        glEnable(GL_DEPTH_TEST);
        // Set again because drawSea and drawSky turned culling off.
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        // The sea and the sky have put other programs in use, and drawMaterialItem sets its values
        // on the one in use.
        f.world->use();
        setCommonUniforms(*f.world, f);
        f.world->set("uViewProj", f.viewProj);
        f.world->set("uReceiveShadows", 1);
        for (auto& d : f.transparent)
            drawMaterialItem(d, f);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    drawLines(f);

    // The hand: its own depth range, always in front of the world.
    bool anyViewModel = false;
    for (const MeshRenderer* r : engine_.render.renderers)
        if (r && r->viewModel && r->isActiveAndEnabled()) {
            anyViewModel = true;
            break;
        }
    if (anyViewModel) {
        // In front of everything by its own slice of the depth range: no second depth clear.
        glDepthRange(0.0, kViewModelDepth);
        // A copy, so that the projection for the hand does not reach the rest of this call.
        Frame vf = f;
        vf.shadowOn = false;
        vf.proj = glm::perspective(cam.fieldOfView * math::Deg2Rad, aspect, kViewModelNear, 50.f);
        vf.viewProj = vf.proj * vf.view;
        // The planes have to follow the new projection: those of the world would cull a hand held
        // nearer than the camera's near plane.
        vf.planes = frustumPlanes(vf.viewProj);
        drawWorld(vf, true);
    }
    // The full range is put back, since the setting would otherwise last beyond this call.
    glDepthRange(0.0, 1.0);
    if (f.camUnder) drawUnderWaterTint(f);

    if (!direct) {
        GLuint src = scene_.fbo;
        if (samples > 0 && (rw != w || rh != h)) {
            // A multisampled picture must be resolved at its own size before it is scaled.
            resolve_.ensure(rw, rh, 0);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, scene_.fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_.fbo);
            glBlitFramebuffer(0, 0, rw, rh, 0, 0, rw, rh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            src = resolve_.fbo;
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        // At equal size this copies, or resolves the samples, one pixel to one, so no filter is
        // wanted; a smaller picture is smoothed as it is scaled up.
        glBlitFramebuffer(0, 0, rw, rh, 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                          rw == w && rh == h ? GL_NEAREST : GL_LINEAR);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, w, h);
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glDisable(GL_DEPTH_TEST);
    // On every 300th frame, and after the last draw, because the Frame's DrawItems point at the
    // entries this may free.
    if (frameNo_ % 300 == 0) collectGarbage();
}

// Copies a framebuffer into out as RGBA bytes. The result is false if any GL error is pending,
// even one raised before this call, which is why capture clears them first.
bool Renderer::readPixels(GLuint fbo, int w, int h, Image& out) {
    out.width = w;
    out.height = h;
    out.rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    // Rows are packed without padding, as the stride below assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> rows(out.rgba.size());
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL reads bottom row first; pictures go top row first.
    const size_t stride = static_cast<size_t>(w) * 4;
    // Turns the rows over: with h = 3, row 0 comes from 2, row 1 from 1 and row 2 from 0.
    for (int y = 0; y < h; ++y)
        std::copy_n(rows.data() + static_cast<size_t>(h - 1 - y) * stride, stride,
                    out.rgba.data() + static_cast<size_t>(y) * stride);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return glGetError() == GL_NO_ERROR;
}

// Renders a picture of a chosen size into targets of its own, without the render scale, and puts
// the caller's framebuffer and viewport back afterwards. Sizes outside 1 to 8192 are refused. If a
// target cannot be made the result is false and out is left untouched.
bool Renderer::capture(const Camera& cam, int width, int height, Image& out) {
    if (!ready_ || width <= 0 || height <= 0 || width > 8192 || height > 8192) return false;
    while (glGetError() != GL_NO_ERROR) {
    }
    // Read before the first ensure, which binds a framebuffer when it has to create one.
    GLint prevFbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prevFbo);
    GLint prevViewport[4];
    glGetIntegerv(GL_VIEWPORT, prevViewport);
    const int samples = qualitySettings(engine_.render.qualityLevel).msaaSamples;
    bool ok = captureResolve_.ensure(width, height, 0);
    // glReadPixels cannot read a multisampled framebuffer, so the picture is drawn into one and
    // then resolved by a blit at equal size. Without multisampling it is drawn into the readable
    // target directly.
    if (ok && samples > 0) {
        ok = capture_.ensure(width, height, samples);
        if (ok) {
            render(cam, width, height, capture_.fbo, false);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, capture_.fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, captureResolve_.fbo);
            glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
    } else if (ok) {
        render(cam, width, height, captureResolve_.fbo, false);
    }
    if (ok) ok = readPixels(captureResolve_.fbo, width, height, out);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prevFbo));
    glViewport(prevViewport[0], prevViewport[1], prevViewport[2], prevViewport[3]);
    return ok;
}
