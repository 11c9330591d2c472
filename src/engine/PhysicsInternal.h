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

struct Collider::Impl {
    // Fields run from the widest to the narrowest so that a raft's many colliders carry no padding.
    btCollisionObject object;
    Collider* owner = nullptr;
    Physics* physics = nullptr;  // set while registered
    // Boxes of one size share their shape (a raft is thousands of the same few boxes).
    std::shared_ptr<btConvexInternalShape> shape;
    // Object that carries the Rigidbody this collider moves with (nullptr for static colliders;
    // a character controller's own object when no Rigidbody is above it). Compared only.
    const GameObject* body = nullptr;
    size_t index = 0;  // in World::colliders
    // Static colliders made in a bulk section wait here (index in World::pendingStatic) until
    // its end or the next query puts them into Bullet together; kNotPending once they are in.
    static constexpr size_t kNotPending = ~size_t(0);
    size_t pendingSlot = kNotPending;

    // Synced world pose. Box: half extents. Sphere: dims.x radius. Capsule/controller: dims.x radius,
    // dims.y half the distance between the cap centres.
    Quat rot{1, 0, 0, 0};
    Vec3 pos{0};
    Vec3 dims{0};
    Vec3 aabbMin{0}, aabbMax{0};
    Vec3 shapeDims{-1};
    // Character controllers: where the last move left the capsule, to notice teleports.
    Vec3 moverEnd{0};

    uint32_t id = 0;
    int pairCount = 0;
    physics_detail::ShapeKind kind = physics_detail::ShapeKind::None;
    bool inWorld = false;
    bool isStatic = true;
    bool madeInBulk = false;  // went straight into the tree of resting proxies
    bool fresh = false;       // inserted since the last sync: fields may still be set after addComponent
    bool moverEndValid = false;

    // True when the collider may be hit or raise events right now.
    bool live() const;
};

namespace physics_detail {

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
    // The box shapes in use, by their half extents' bits.
    std::map<std::array<uint32_t, 3>, std::weak_ptr<btBoxShape>> boxes;
    size_t boxesPruneAt = 64;
    std::vector<Collider::Impl*> pendingStatic;
    int bulkDepth = 0;
    std::vector<Ref<Rigidbody>> bodies;
    // Scratch object for overlap tests (never added to the world).
    btCollisionObject probe;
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
