#pragma once
// Bullet-side state of the physics; only the engine's physics sources include this.
#include <btBulletCollisionCommon.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/Physics.h"

namespace physics_detail {

enum class ShapeKind : uint8_t { None, Box, Sphere, Capsule, Controller };

inline btVector3 toBt(const Vec3& v) {
    return {v.x, v.y, v.z};
}
inline Vec3 toVec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion toBt(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}

// Collision filter groups: static colliders only ever pair with moving ones.
constexpr int kMovingGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kStaticGroup = btBroadphaseProxy::StaticFilter;

// Layer test shared by every query; layers outside 0..31 match nothing.
inline bool layerInMask(int layer, int mask) {
    return layer >= 0 && layer < 32 && (static_cast<unsigned>(mask) >> layer) & 1u;
}

}  // namespace physics_detail

namespace physics_detail {
struct StaticChunk;
class ChunkContacts;

// A collision shape with the dimensions it was made for (see shapeDimsOf). Boxes of one size
// share one (a raft is thousands of the same few boxes), counted by users; the others have one
// each.
struct ShapeRef {
    std::unique_ptr<btConvexInternalShape> shape;
    Vec3 made{0};
    uint32_t users = 0;
    bool shared = false;
};
void releaseShape(ShapeRef* s);
}  // namespace physics_detail

struct Collider::Impl {
    // Fields run from the widest to the narrowest so that a raft's many colliders carry no padding.
    // Bullet's object: always for a moving collider; a static one has it only while something
    // that listens touches it (a raft's thousands of resting boxes go without).
    std::unique_ptr<btCollisionObject> object;
    Collider* owner = nullptr;
    Physics* physics = nullptr;  // set while registered
    physics_detail::ShapeRef* shape = nullptr;
    // Object that carries the Rigidbody this collider moves with (nullptr for static colliders;
    // a character controller's own object when no Rigidbody is above it). Compared only.
    const GameObject* body = nullptr;
    // Static colliders in the world stand in a chunk of the static store.
    physics_detail::StaticChunk* chunk = nullptr;
    uint32_t index = 0;      // in World::colliders
    uint32_t chunkSlot = 0;  // in chunk->items

    // Synced world pose. Box: half extents. Sphere: dims.x radius. Capsule/controller: dims.x radius,
    // dims.y half the distance between the cap centres.
    Quat rot{1, 0, 0, 0};
    Vec3 pos{0};
    Vec3 dims{0};
    Vec3 aabbMin{0}, aabbMax{0};

    uint32_t id = 0;
    int pairCount = 0;
    physics_detail::ShapeKind kind = physics_detail::ShapeKind::None;
    bool inWorld = false;
    bool isStatic = true;
    bool listenedWhenStored = false;  // counted in its chunk's listeners
    bool fresh = false;        // inserted since the last sync: fields may still be set after addComponent
    uint16_t contactRefs = 0;  // a static collider's contacts with movers that hold its object

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() { physics_detail::releaseShape(shape); }

    btConvexInternalShape* shapePtr() const { return shape ? shape->shape.get() : nullptr; }
    // True when the collider may be hit or raise events right now.
    bool live() const;
};

namespace physics_detail {

// Static colliders stand in chunks of the world; each chunk is one proxy in the broadphase.
// Ray casts, sweeps and overlap tests that meet a chunk look at its colliders, and a moving
// collider that meets a chunk is paired with the colliders in it that it touches.
constexpr float kChunkSize = 4.f;

struct StaticChunk {
    std::vector<Collider::Impl*> items;
    btBroadphaseProxy* proxy = nullptr;  // its client object is the chunk, marked (see chunkOf)
    Vec3 mn{0}, mx{0};                   // bounds of the items
    uint64_t key = 0;
    int listeners = 0;         // items whose object listens for events
    bool dirty = false;        // waits in World::dirtyChunks
    bool boundsStale = false;  // an item left or moved: recompute the bounds at the flush
    bool rePair = false;       // gained listeners: pair again with what stands in it

    // What a chunk's proxy carries as its client object: the chunk's address with the low bit
    // set, where every other proxy carries a collider's Bullet object.
    void* client() { return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(this) | 1u); }
};

inline StaticChunk* chunkOf(const void* client) {
    const auto v = reinterpret_cast<uintptr_t>(client);
    return v & 1u ? reinterpret_cast<StaticChunk*>(v & ~uintptr_t(1)) : nullptr;
}
inline StaticChunk* chunkOf(const btBroadphaseProxy* p) {
    return chunkOf(p->m_clientObject);
}

// Leaves out pairs that no one would hear of: contacts and trigger events go only to the
// components of each side's object and of the object it moves with, so when neither side has a
// listener the pair is never tested (debris among the raft's boxes).
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

}  // namespace physics_detail

struct Physics::World {
    Physics* owner = nullptr;
    physics_detail::PairFilter pairFilter;
    Scene* scene = nullptr;  // the scene whose moved objects queries pick up
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};

    std::vector<Collider::Impl*> colliders;
    std::vector<Collider::Impl*> fresh;
    std::unordered_map<uint64_t, std::unique_ptr<physics_detail::StaticChunk>> chunks;
    std::vector<physics_detail::StaticChunk*> dirtyChunks;
    // The pairs of a moving collider and a chunk, with the contacts inside them.
    std::vector<physics_detail::ChunkContacts*> chunkContacts;
    int bulkDepth = 0;
    std::vector<Ref<Rigidbody>> bodies;
    // Scratch objects for overlap tests and for the static colliders queries meet (never added
    // to the world).
    btCollisionObject probe;
    btCollisionObject scratch;
    uint32_t nextId = 1;
    uint32_t frame = 0;
    int insertedSinceOptimize = 0;
    int settleFrames = 0;

    struct Pair {
        Collider::Impl* a = nullptr;
        Collider::Impl* b = nullptr;
        bool trigger = false;
        // Which sides have been told of the enter: only they hear of the exit.
        bool toldA = false, toldB = false;
        uint32_t seen = 0;
    };
    std::unordered_map<uint64_t, Pair> pairs;

    static uint64_t key(uint32_t a, uint32_t b) {
        if (a > b) std::swap(a, b);
        return (uint64_t(a) << 32) | b;
    }
};

namespace physics_detail {

// Closest hit of a convex sweep through the world, filtered like the character mover wants.
struct SweepHit {
    bool hit = false;
    float fraction = 1.f;
    Vec3 point{0};
    Vec3 normal{0};
    Collider::Impl* impl = nullptr;
};

// A convex sweep's result that also picks the colliders it looks at.
struct SweepResult : btCollisionWorld::ConvexResultCallback {
    virtual bool wants(const Collider::Impl* im) const = 0;
};
// Sweeps shape from..to through the world, chunks included, as Bullet's convexSweepTest does.
void convexSweep(Physics::World& w, const btConvexShape* shape, const btTransform& from,
                 const btTransform& to, SweepResult& result);
// Colliders whose bounds meet the box, in the broadphase's order.
void collidersInBox(Physics::World& w, const Vec3& mn, const Vec3& mx, std::vector<Collider::Impl*>& out);
// The Bullet object to hand a query for a collider (a static one may borrow a scratch object,
// good until the next call).
btCollisionObject& queryObject(Physics::World& w, Collider::Impl& im);

// Static or moving, and which body the collider moves with.
void classify(Collider::Impl& impl);
// Brings one registered collider up to date with its object (full: re-insert even if unchanged).
void resync(Physics::World& w, Collider::Impl& impl, bool full);
// Sync with the scene last seen, before a query.
void syncAll(Physics& ph);
// Reads the shape parameters and pose of c from its object into impl (no Bullet update).
void readPose(Collider::Impl& impl);
// Face normal of a box at a point on its surface: among the faces the point lies on, the one most
// aligned with +y (preferUp: standing on an edge counts as standing on its top) or else with the
// contact normal. Other shapes return the contact normal.
Vec3 surfaceNormal(const Collider::Impl& impl, const Vec3& point, const Vec3& contactNormal, bool preferUp);

}  // namespace physics_detail
