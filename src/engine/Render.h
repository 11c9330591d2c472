#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Physics.h"

// What the game sets and the renderer reads. Nothing here draws; in headless runs nobody reads it.

struct Vertex {
    Vec3 position{0};
    Vec3 normal{0, 1, 0};
    Vec4 color{1};  // per-vertex colour, multiplied by the material colour
};

// Triangle mesh; submeshes index into the renderer's materials by position.
struct Mesh {
    std::string name;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    struct Submesh {
        uint32_t firstIndex = 0;
        uint32_t indexCount = 0;
    };
    std::vector<Submesh> submeshes;  // empty: one submesh over all indices
    uint64_t id = nextId();
    Vec3 boundsMin{0}, boundsMax{0};
    // A raft tile fills a square cell of this side (0: not a tile). Merged with others, its faces on
    // the cell's edge are left out where a copy of the same mesh stands next to it, and the triangles
    // from `underTileFrom` on (what hangs under the deck) where copies stand on all four sides.
    float tileSize = 0.f;
    uint32_t underTileFrom = UINT32_MAX;

    void recalcBounds();
    size_t submeshCount() const { return submeshes.empty() ? 1 : submeshes.size(); }
    Submesh submesh(size_t i) const {
        return submeshes.empty() ? Submesh{0, static_cast<uint32_t>(indices.size())} : submeshes.at(i);
    }
    static uint64_t nextId();
};

struct Material {
    std::string name;
    Vec4 color{1};
    bool transparent = false;  // blended with color.a
    bool unlit = false;
    float emission = 0.f;  // glows by itself (fire, lamp)
    float shininess = 0.1f;
    uint64_t id = Mesh::nextId();
    std::shared_ptr<Material> copy(const std::string& newName) const;
};

class MeshRenderer : public ComponentT<MeshRenderer> {
public:
    ~MeshRenderer() override;

    // The flags first: they fit in the end of the component's last word.
    bool castShadows = true;
    // Immovable: may be merged with others of the same material into a few draw calls.
    bool batchStatic = false;
    // Drawn after the world, over it, without shadows (the first-person hand).
    bool viewModel = false;
    std::shared_ptr<Mesh> mesh;
    std::vector<std::shared_ptr<Material>> materials;
    std::shared_ptr<Material> material() const { return materials.empty() ? nullptr : materials[0]; }
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void leaveDrawList();
    // Where this renderer stands in its scene's RenderSettings::renderers while listed. A copy
    // starts out unlisted.
    struct Slot {
        static constexpr size_t kNone = static_cast<size_t>(-1);
        size_t at = kNone;
        Slot() = default;
        Slot(const Slot&) {}
        Slot& operator=(const Slot&) { return *this; }
    };
    Slot slot_;
};

class Light : public ComponentT<Light> {
public:
    enum class Type { Directional, Point };
    Type type = Type::Point;
    Vec3 color{1};
    float intensity = 1.f;
    float range = 10.f;
    enum class Shadows { None, Hard, Soft };
    Shadows shadows = Shadows::None;
};

class LineRenderer : public ComponentT<LineRenderer> {
public:
    std::vector<Vec3> positions;
    bool useWorldSpace = true;
    float width = 0.02f;
    Vec4 color{0.9f, 0.9f, 0.85f, 1};
    void setPositionCount(int n) { positions.resize(static_cast<size_t>(n < 0 ? 0 : n)); }
    void setPosition(int i, const Vec3& p) {
        if (i >= 0 && static_cast<size_t>(i) < positions.size()) positions[static_cast<size_t>(i)] = p;
    }
};

// Boolean and float parameters read by whatever animates the model.
class Animator : public ComponentT<Animator> {
public:
    std::unordered_map<std::string, bool> bools;
    std::unordered_map<std::string, float> floats;
    float speed = 1.f;
    void setBool(const std::string& k, bool v) { bools[k] = v; }
    bool getBool(const std::string& k) const {
        auto it = bools.find(k);
        return it != bools.end() && it->second;
    }
    void setFloat(const std::string& k, float v) { floats[k] = v; }
    float getFloat(const std::string& k) const {
        auto it = floats.find(k);
        return it != floats.end() ? it->second : 0.f;
    }
};

// Perspective camera looking down its object's +z.
class Camera : public ComponentT<Camera> {
public:
    float fieldOfView = 65.f;  // vertical, degrees
    float nearClip = 0.05f;
    float farClip = 512.f;
    Vec4 clearColor{0.5f, 0.7f, 0.9f, 1};
    // Layers of the objects this camera draws (item icons use a layer of their own).
    int cullingMask = kAllLayers;
    // Off: no sky and no sea, only the objects on a clearColor background.
    bool drawEnvironment = true;

    // View and projection in OpenGL's frame (camera looks down -z there).
    Mat4 viewMatrix() const;
    Mat4 projectionMatrix(float aspect) const;
    // Pixels from the bottom-left (x right, y up) and z the distance in front of the camera;
    // z < 0 means behind.
    Vec3 worldToScreenPoint(const Vec3& world, float width, float height) const;
    Ray screenPointToRay(const Vec2& pixel, float width, float height) const;
    // (0,0) bottom-left .. (1,1); aspect 0 means the screen's.
    Ray viewportPointToRay(const Vec2& viewport, float aspect = 0.f) const;
};

// Off-screen picture of the main camera; provided by the renderer, absent when headless.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // top row first
};

class IOffscreenRenderer {
public:
    virtual ~IOffscreenRenderer() = default;
    virtual bool capture(const Camera& cam, int width, int height, Image& out) = 0;
};

// Render-side bits the game touches.
struct RenderSettings {
    Vec4 fogColor{0.7f, 0.78f, 0.85f, 1};
    float fogDensity = 0.f;
    bool fogEnabled = true;
    Vec4 ambientColor{0.4f, 0.4f, 0.45f, 1};
    int qualityLevel = 5;  // 0 lowest .. 5 highest
    int waterVariant = 0;  // index of the water surface shown; beyond the variants shows none
    int screenWidth = 1280;
    int screenHeight = 720;
    // Raised when static geometry changed; the renderer rebuilds its batches.
    uint64_t staticVersion = 0;
    void rebatchWorld() { ++staticVersion; }
    IOffscreenRenderer* offscreen = nullptr;
    // Every enabled renderer of the engine's scene, in enable order. A disabled one leaves an
    // empty entry (readers skip them) that is squeezed out now and then: clearing a large raft
    // stays linear. A renderer takes itself out when disabled or destroyed, so the entries are
    // plain pointers.
    std::vector<MeshRenderer*> renderers;
    size_t rendererHoles = 0;
    // The quality levels the renderer offers, lowest first; qualityLevel indexes this list.
    std::vector<std::string> qualityNames{"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
    // What the machine says about itself, for the first quality guess; the renderer fills in what
    // its GL context can tell.
    struct DeviceInfo {
        float graphicsPixelFillrate = -1.f;  // megapixels per second; negative: not reported
        int graphicsShaderLevel = 40;        // shader model x 10 (GL 3.3 is about 40)
        int graphicsMemorySize = 1024;       // MB
        int processorCount = 0;              // 0: ask the standard library
    };
    DeviceInfo device;
    // Sky by hour of day, written by the environment each frame.
    Vec4 horizonColor{0.16f, 0.42f, 0.55f, 0};  // water colour toward the horizon
    float sunIntensity = 1.f;                   // daylight: 0 at night .. 1 by day
    Vec3 sunDirection{0, -1, 0};                // the way the sunlight travels (unit, world)
};
