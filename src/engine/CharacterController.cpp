// The capsule mover: collide and slide with convex sweeps through the Bullet world.
#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/PhysicsInternal.h"

using namespace physics_detail;

namespace {

constexpr int kSlideIterations = 4;
constexpr float kMinMove = 1e-5f;

enum class Pass { Up, Side, Down };

// Everything one move needs to know about the mover.
struct Mover {
    Physics::World* w = nullptr;
    CharacterController* cc = nullptr;
    Collider::Impl* self = nullptr;
    const Transform* root = nullptr;
    btCapsuleShape* shape = nullptr;
    float radius = 0.f, halfSeg = 0.f, skin = 0.f, cosSlope = 0.f;
    int mask = kAllLayers;
};

struct Contact {
    Collider::Impl* impl;
    Vec3 point, normal, moveDirection;
    float moveLength;
};

// One attempt at the whole move (with or without climbing a step).
struct Attempt {
    Vec3 pos{0};
    int flags = 0;
    bool groundSteep = false;  // the last ground touched going down is too steep to stand on
    bool touchedGround = false;
    std::vector<Contact> contacts;
};

bool blocks(const Mover& m, const Collider::Impl* im) {
    if (!im || im == m.self || !im->inWorld || !im->live() || im->owner->isTrigger) return false;
    GameObject* o = im->owner->gameObject();
    if (!layerInMask(o->layer(), m.mask)) return false;
    // Our own colliders, and those of objects we carry, do not stop us.
    return !o->transform().isChildOf(m.root);
}

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    const Mover& m;
    SweepHit best;
    explicit SweepCallback(const Mover& mv) : m(mv) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return blocks(m, static_cast<const Collider::Impl*>(o->getUserPointer()));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        best.hit = true;
        best.fraction = r.m_hitFraction;
        best.point = toVec(r.m_hitPointLocal);
        best.normal = toVec(normalInWorldSpace ? r.m_hitNormalLocal
                                               : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                                     r.m_hitNormalLocal);
        best.impl = static_cast<Collider::Impl*>(r.m_hitCollisionObject->getUserPointer());
        return r.m_hitFraction;
    }
};

SweepHit sweep(const Mover& m, const Vec3& from, const Vec3& to) {
    btTransform a, b;
    a.setIdentity();
    b.setIdentity();
    a.setOrigin(toBt(from));
    b.setOrigin(toBt(to));
    SweepCallback cb(m);
    m.w->world.convexSweepTest(m.shape, a, b, cb);
    return cb.best;
}

// Pushes the capsule out of whatever it overlaps (after a teleport, or a collider that appeared
// on top of it). Returns true when it moved.
struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
    const Mover& m;
    const btCollisionObject* probe;
    float deepest = 0.f;
    Vec3 push{0};
    PenetrationCallback(const Mover& mv, const btCollisionObject* p) : m(mv), probe(p) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return blocks(m, static_cast<const Collider::Impl*>(o->getUserPointer()));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        const float d = cp.getDistance();
        if (d >= deepest) return 0;
        deepest = d;
        // The normal on B points from B toward A; we want it pointing toward the mover.
        const Vec3 n = toVec(cp.m_normalWorldOnB);
        push = w0->getCollisionObject() == probe ? n : -n;
        return 0;
    }
};

bool depenetrate(const Mover& m, Vec3& p) {
    bool moved = false;
    btCollisionObject& probe = m.w->probe;
    probe.setCollisionShape(m.shape);
    for (int i = 0; i < 4; ++i) {
        btTransform tr;
        tr.setIdentity();
        tr.setOrigin(toBt(p));
        probe.setWorldTransform(tr);
        PenetrationCallback cb(m, &probe);
        m.w->world.contactTest(&probe, cb);
        if (cb.deepest > -1e-4f) break;
        p += cb.push * (-cb.deepest + m.skin * 0.5f);
        moved = true;
    }
    probe.setCollisionShape(nullptr);
    return moved;
}

int classifyContact(const Mover& m, const Vec3& centre, const Vec3& point) {
    if (point.y <= centre.y - m.halfSeg) return CollidedBelow;
    if (point.y >= centre.y + m.halfSeg) return CollidedAbove;
    return CollidedSides;
}

void record(Attempt& at, const SweepHit& h, const Vec3& normal, const Vec3& dir, float moved) {
    for (const Contact& c : at.contacts)
        if (c.impl == h.impl) return;  // one report per collider and move
    at.contacts.push_back({h.impl, h.point, normal, dir, moved});
}

// Moves p along motion, sliding along what it meets.
Vec3 slide(const Mover& m, Vec3 p, Vec3 motion, Pass pass, Attempt& at, bool report, bool& depenetrated) {
    const Vec3 wanted = motion;
    for (int it = 0; it < kSlideIterations; ++it) {
        const float len = glm::length(motion);
        if (len < kMinMove) break;
        const Vec3 dir = motion / len;
        const SweepHit h = sweep(m, p, p + dir * (len + m.skin));
        if (!h.hit) {
            p += motion;
            break;
        }
        if (h.fraction <= 0.f && !depenetrated) {
            // Started inside something: get out first, then try the same motion again.
            depenetrated = true;
            if (depenetrate(m, p)) continue;
        }
        const float travel = std::clamp(h.fraction * (len + m.skin) - m.skin, 0.f, len);
        p += dir * travel;
        Vec3 n = h.normal;
        if (glm::dot(n, dir) > 0.f) n = -n;
        const int where = classifyContact(m, p, h.point);
        if (report) {
            at.flags |= where;
            record(at, h, n, dir, travel);
        }
        Vec3 slideNormal = n;
        if (pass == Pass::Side) {
            // Too steep to walk: a wall. Only its horizontal part stops us, so we slide along it
            // instead of being pushed up it.
            const Vec3 sn = surfaceNormal(*h.impl, h.point, n, false);
            if (sn.y < m.cosSlope) {
                Vec3 flat(n.x, 0.f, n.z);
                if (glm::length(flat) > 1e-4f) slideNormal = glm::normalize(flat);
            }
        } else if (pass == Pass::Down) {
            at.touchedGround = true;
            const Vec3 sn = surfaceNormal(*h.impl, h.point, n, true);
            at.groundSteep = sn.y < m.cosSlope;
            // Standing ground stops the fall; a steep face lets us slide down it.
            if (!at.groundSteep) break;
        }
        motion = dir * (len - travel);
        motion -= slideNormal * glm::dot(motion, slideNormal);
        if (glm::dot(motion, wanted) <= 0.f) break;
    }
    return p;
}

Attempt attempt(const Mover& m, const Vec3& start, const Vec3& motion, bool withStep, bool& depenetrated) {
    Attempt at;
    Vec3 p = start;
    const Vec3 lateral(motion.x, 0.f, motion.z);
    const float up = std::max(motion.y, 0.f);
    const float down = std::max(-motion.y, 0.f);
    const float lift = withStep ? m.cc->stepOffset : 0.f;
    float lifted = 0.f;
    if (up + lift > 0.f) {
        const Vec3 before = p;
        // Bumping the head while only lifting for a step is no contact worth reporting.
        p = slide(m, p, Vec3(0, up + lift, 0), Pass::Up, at, up > 0.f, depenetrated);
        lifted = std::clamp(p.y - before.y - up, 0.f, lift);
    }
    if (glm::length(lateral) >= kMinMove) p = slide(m, p, lateral, Pass::Side, at, true, depenetrated);
    if (down + lifted > 0.f)
        p = slide(m, p, Vec3(0, -(down + lifted), 0), Pass::Down, at, true, depenetrated);
    at.pos = p;
    return at;
}

void sendHits(CharacterController* cc, const std::vector<ControllerHit>& hits) {
    GameObject* o = cc->gameObject();
    auto life = o->lifeToken();
    for (const ControllerHit& h : hits) {
        std::vector<std::pair<Component*, std::shared_ptr<Life>>> comps;
        for (auto& c : o->components())
            comps.emplace_back(c.get(), c->lifeToken());
        for (auto& [c, l] : comps)
            if (l->alive) c->OnControllerColliderHit(h);
        if (!life->alive) return;
    }
}

}  // namespace

int CharacterController::move(const Vec3& motion) {
    Engine* eng = Engine::current();
    flags_ = CollidedNone;
    // A mover outside the physics (disabled, inactive) does not move, as a disabled capsule would.
    if (!impl || !impl->physics || !impl->inWorld || !isActiveAndEnabled() || !eng) {
        velocity_ = Vec3(0);
        return flags_;
    }
    Physics& ph = *impl->physics;
    // Catch up with teleports and anything else that moved since the last query.
    syncAll(ph);
    if (!impl->inWorld) return flags_;

    Mover m;
    m.w = ph.world.get();
    m.cc = this;
    m.self = impl.get();
    m.root = transform();
    m.shape = static_cast<btCapsuleShape*>(impl->shape.get());
    m.radius = impl->dims.x;
    m.halfSeg = impl->dims.y;
    m.skin = std::max(skinWidth, 1e-3f);
    m.cosSlope = std::cos(std::clamp(slopeLimit, 0.f, 90.f) * math::Deg2Rad);
    m.mask = collisionMask;

    const Vec3 start = impl->pos;
    Vec3 from = start;
    bool depenetrated = false;
    const bool canStep = stepOffset > 0.f && glm::length(Vec3(motion.x, 0, motion.z)) >= kMinMove;
    Attempt at = attempt(m, from, motion, canStep, depenetrated);
    // Climbing a step must not carry us up a face too steep to walk: redo the move flat.
    if (canStep && at.touchedGround && at.groundSteep && at.pos.y > start.y + 1e-4f)
        at = attempt(m, from, motion, false, depenetrated);

    grounded_ = (at.flags & CollidedBelow) != 0;
    if (!grounded_) {
        const SweepHit g = sweep(m, at.pos, at.pos - Vec3(0, 2.f * m.skin, 0));
        grounded_ = g.hit && g.point.y <= at.pos.y - m.halfSeg;
    }
    flags_ = at.flags;

    const Vec3 delta = at.pos - start;
    Transform* t = transform();
    t->setPosition(t->position() + delta);
    // Keep our own capsule where we are, so the next move this frame starts from here.
    resync(*m.w, *impl, false);
    const float dt = eng->time.deltaTime;
    velocity_ = dt > 0.f ? delta / dt : Vec3(0);

    std::vector<ControllerHit> hits;
    hits.reserve(at.contacts.size());
    for (const Contact& c : at.contacts) {
        ControllerHit h;
        h.collider = c.impl->owner;
        h.gameObject = c.impl->owner->gameObject();
        h.point = c.point;
        h.normal = c.normal;
        h.moveDirection = c.moveDirection;
        h.moveLength = c.moveLength;
        hits.push_back(h);
    }
    const int flags = flags_;
    sendHits(this, hits);
    return flags;
}
