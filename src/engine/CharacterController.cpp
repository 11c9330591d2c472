// The capsule mover: collide and slide with convex sweeps through the collision world.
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
    float groundY = -1e30f;  // height of the last ground contact going down
    std::vector<Contact> contacts;
};

bool blocks(const Mover& m, const Collider::Impl* im) {
    if (!im || im == m.self || !im->inWorld || !im->live() || im->owner->isTrigger) return false;
    GameObject* o = im->owner->gameObject();
    if (!layerInMask(o->layer(), m.mask)) return false;
    // Our own colliders, and those of objects we carry, do not stop us.
    return !o->transform().isChildOf(m.root);
}

struct SweepCallback : SweepResult {
    const Mover& m;
    SweepHit best;
    explicit SweepCallback(const Mover& mv) : m(mv) {}
    bool wants(const Collider::Impl* im) const override { return blocks(m, im); }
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
    convexSweep(*m.w, m.shape, a, b, cb);
    return cb.best;
}

Vec3 closestOnSegment(const Vec3& p, const Vec3& a, const Vec3& b) {
    const Vec3 ab = b - a;
    const float l2 = glm::dot(ab, ab);
    if (l2 < 1e-12f) return a;
    return a + ab * std::clamp(glm::dot(p - a, ab) / l2, 0.f, 1.f);
}

// Closest points of the segments p1-q1 and p2-q2.
void closestSegments(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2, Vec3& c1, Vec3& c2) {
    const Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    float s = 0.f, t = 0.f;
    if (a < 1e-12f && e < 1e-12f) {
    } else if (a < 1e-12f) {
        t = std::clamp(f / e, 0.f, 1.f);
    } else {
        const float c = glm::dot(d1, r);
        if (e < 1e-12f) {
            s = std::clamp(-c / a, 0.f, 1.f);
        } else {
            const float b = glm::dot(d1, d2), den = a * e - b * b;
            s = den > 1e-12f ? std::clamp((b * f - c * e) / den, 0.f, 1.f) : 0.f;
            t = (b * s + f) / e;
            if (t < 0.f) {
                t = 0.f;
                s = std::clamp(-c / a, 0.f, 1.f);
            } else if (t > 1.f) {
                t = 1.f;
                s = std::clamp((b - c) / a, 0.f, 1.f);
            }
        }
    }
    c1 = p1 + d1 * s;
    c2 = p2 + d2 * t;
}

// Shortest push that takes the capsule (segment a-b, radius r) out of a collider; zero when apart.
// Done by hand because Bullet's penetration depth is unreliable for a capsule deep inside a box.
Vec3 separation(const Collider::Impl& im, const Vec3& a, const Vec3& b, float r) {
    auto pushApart = [r](const Vec3& mine, const Vec3& theirs, float theirRadius) {
        const Vec3 d = mine - theirs;
        const float len = glm::length(d);
        const float need = r + theirRadius - len;
        if (need <= 0.f) return Vec3(0);
        return (len > 1e-6f ? d / len : Vec3(0, 1, 0)) * need;
    };
    switch (im.kind) {
        case ShapeKind::Sphere:
            return pushApart(closestOnSegment(im.pos, a, b), im.pos, im.dims.x);
        case ShapeKind::Capsule:
        case ShapeKind::Controller: {
            const Vec3 ax = im.rot * Vec3(0, im.dims.y, 0);
            Vec3 c1, c2;
            closestSegments(a, b, im.pos - ax, im.pos + ax, c1, c2);
            return pushApart(c1, c2, im.dims.x);
        }
        case ShapeKind::Box: {
            const Quat inv = glm::conjugate(im.rot);
            const Vec3 la = inv * (a - im.pos), lb = inv * (b - im.pos);
            const Vec3& h = im.dims;
            auto boxDist = [&h](const Vec3& p) { return glm::length(p - glm::clamp(p, -h, h)); };
            // The distance from the box along the segment is convex: narrow it down.
            float lo = 0.f, hi = 1.f;
            for (int i = 0; i < 40; ++i) {
                const float m1 = lo + (hi - lo) / 3.f, m2 = hi - (hi - lo) / 3.f;
                if (boxDist(la + (lb - la) * m1) <= boxDist(la + (lb - la) * m2))
                    hi = m2;
                else
                    lo = m1;
            }
            const Vec3 p = la + (lb - la) * (0.5f * (lo + hi));
            const float dist = boxDist(p);
            if (dist >= r) return Vec3(0);
            if (dist > 1e-5f) {
                const Vec3 q = glm::clamp(p, -h, h);
                return im.rot * ((p - q) / dist * (r - dist));
            }
            // The core is inside: leave through the nearest face.
            float best = 1e30f;
            Vec3 dir(0);
            for (int i = 0; i < 3; ++i) {
                const float up = h[i] + r - std::min(la[i], lb[i]);
                const float down = h[i] + r + std::max(la[i], lb[i]);
                if (up < best) {
                    best = up;
                    dir = Vec3(0);
                    dir[i] = 1.f;
                }
                if (down < best) {
                    best = down;
                    dir = Vec3(0);
                    dir[i] = -1.f;
                }
            }
            return im.rot * (dir * best);
        }
        case ShapeKind::None:
            break;
    }
    return Vec3(0);
}

// Pushes the capsule out of whatever it overlaps (after a teleport, or when something appeared
// around it). Returns true when it moved.
bool depenetrate(const Mover& m, Vec3& p) {
    bool moved = false;
    for (int i = 0; i < 4; ++i) {
        const Vec3 ext(m.radius, m.radius + m.halfSeg, m.radius);
        std::vector<Collider::Impl*> found;
        collidersInBox(*m.w, p - ext, p + ext, found);
        Vec3 push(0);
        float deepest = 1e-4f;
        const Vec3 a = p - Vec3(0, m.halfSeg, 0), b = p + Vec3(0, m.halfSeg, 0);
        for (Collider::Impl* im : found) {
            if (!blocks(m, im)) continue;
            const Vec3 s = separation(*im, a, b, m.radius);
            const float l = glm::length(s);
            if (l > deepest) {
                deepest = l;
                push = s;
            }
        }
        if (push == Vec3(0)) break;
        p += push + push / deepest * (m.skin * 0.5f);
        moved = true;
    }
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
            at.groundY = h.point.y;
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
    m.shape = static_cast<btCapsuleShape*>(impl->shapePtr());
    m.radius = impl->dims.x;
    m.halfSeg = impl->dims.y;
    m.skin = std::max(skinWidth, 1e-3f);
    // A face right at the limit is still walkable.
    m.cosSlope = std::cos(std::clamp(slopeLimit, 0.f, 90.f) * math::Deg2Rad) - 1e-4f;
    m.mask = collisionMask;

    const Vec3 start = impl->pos;
    Vec3 from = start;
    bool depenetrated = false;
    // Put somewhere else since the last move (a teleport): get out of whatever we landed in.
    if (moverEndValid_ && glm::length(start - moverEnd_) > 1e-4f) {
        depenetrated = true;
        depenetrate(m, from);
    }
    const float bottom = from.y - m.halfSeg - m.radius;
    const bool canStep = stepOffset > 0.f && glm::length(Vec3(motion.x, 0, motion.z)) >= kMinMove;
    Attempt at = attempt(m, from, motion, canStep, depenetrated);
    // A step attempt that ends on ground higher than the step offset (resting on the edge of
    // something taller) or up a face too steep to walk is redone flat.
    if (canStep && at.touchedGround &&
        (at.groundY > bottom + stepOffset + 0.01f || (at.groundSteep && at.pos.y > from.y + 1e-4f)))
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
    moverEnd_ = impl->pos;
    moverEndValid_ = true;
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
