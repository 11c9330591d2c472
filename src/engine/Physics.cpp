#include "engine/Physics.h"

#include <LinearMath/btAabbUtil2.h>
#include <LinearMath/btTransformUtil.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/Engine.h"
#include "engine/PhysicsInternal.h"

using namespace physics_detail;

namespace {

constexpr float kGravity = -9.81f;
// Manifold points closer than this count as touching (Bullet keeps points a little apart).
constexpr float kTouchDistance = 1e-3f;

Physics* enginePhysics() {
    Engine* e = Engine::current();
    return e ? &e->physics : nullptr;
}

ShapeKind kindOf(const Collider* c) {
    if (dynamic_cast<const CharacterController*>(c)) return ShapeKind::Controller;
    if (dynamic_cast<const BoxCollider*>(c)) return ShapeKind::Box;
    if (dynamic_cast<const SphereCollider*>(c)) return ShapeKind::Sphere;
    if (dynamic_cast<const CapsuleCollider*>(c)) return ShapeKind::Capsule;
    return ShapeKind::None;
}

Collider::Impl* implOf(const btCollisionObject* o) {
    return static_cast<Collider::Impl*>(o->getUserPointer());
}

// Closest point to p on the segment a-b.
Vec3 closestOnSegment(const Vec3& p, const Vec3& a, const Vec3& b) {
    const Vec3 ab = b - a;
    const float l2 = glm::dot(ab, ab);
    if (l2 < 1e-12f) return a;
    const float t = std::clamp(glm::dot(p - a, ab) / l2, 0.f, 1.f);
    return a + ab * t;
}

// Entry distance of a ray (unit dir) into a sphere; false when it misses or starts inside.
bool raySphere(const Vec3& o, const Vec3& d, const Vec3& c, float r, float& t) {
    const Vec3 oc = o - c;
    const float cc = glm::dot(oc, oc) - r * r;
    if (cc < 0.f) return false;
    const float b = glm::dot(oc, d);
    const float disc = b * b - cc;
    if (disc < 0.f) return false;
    t = -b - std::sqrt(disc);
    return t >= 0.f;
}

// Analytic ray tests in the collider's synced pose. A ray that starts inside a collider does not
// hit it, so a player standing in a trigger or a camera inside a wall sees through it.
bool rayCollider(const Collider::Impl& im, const Vec3& o, const Vec3& d, float& t, Vec3& n) {
    switch (im.kind) {
        case ShapeKind::Box: {
            const Quat inv = glm::conjugate(im.rot);
            const Vec3 lo = inv * (o - im.pos);
            const Vec3 ld = inv * d;
            const Vec3& h = im.dims;
            float tmin = -1e30f, tmax = 1e30f;
            int axis = -1;
            float sign = 0.f;
            for (int i = 0; i < 3; ++i) {
                if (std::fabs(ld[i]) < 1e-12f) {
                    if (std::fabs(lo[i]) > h[i]) return false;
                    continue;
                }
                const float inv_d = 1.f / ld[i];
                float tn = (-h[i] - lo[i]) * inv_d, tf = (h[i] - lo[i]) * inv_d;
                float s = -1.f;
                if (tn > tf) {
                    std::swap(tn, tf);
                    s = 1.f;
                }
                if (tn > tmin) {
                    tmin = tn;
                    axis = i;
                    sign = s;
                }
                tmax = std::min(tmax, tf);
                if (tmin > tmax) return false;
            }
            if (axis < 0 || tmin < 0.f) return false;
            Vec3 ln(0);
            ln[axis] = sign;
            t = tmin;
            n = im.rot * ln;
            return true;
        }
        case ShapeKind::Sphere: {
            if (!raySphere(o, d, im.pos, im.dims.x, t)) return false;
            n = (o + d * t - im.pos) / im.dims.x;
            return true;
        }
        case ShapeKind::Capsule:
        case ShapeKind::Controller: {
            const float r = im.dims.x;
            const Vec3 axisDir = im.rot * Vec3(0, 1, 0);
            const Vec3 a = im.pos - axisDir * im.dims.y, b = im.pos + axisDir * im.dims.y;
            const Vec3 q0 = closestOnSegment(o, a, b);
            if (glm::dot(o - q0, o - q0) < r * r) return false;
            // The capsule is the union of a cylinder and two spheres: the entry into the union is
            // the earliest entry into any part.
            float best = 1e30f, ts;
            if (raySphere(o, d, a, r, ts)) best = std::min(best, ts);
            if (raySphere(o, d, b, r, ts)) best = std::min(best, ts);
            const Vec3 ba = b - a, oa = o - a;
            const float baba = glm::dot(ba, ba), bard = glm::dot(ba, d), baoa = glm::dot(ba, oa);
            const float qa = baba - bard * bard;
            if (baba > 1e-12f && qa > 1e-9f) {
                const float qb = baba * glm::dot(d, oa) - baoa * bard;
                const float qc = baba * glm::dot(oa, oa) - baoa * baoa - r * r * baba;
                const float hq = qb * qb - qa * qc;
                if (hq >= 0.f) {
                    const float tc = (-qb - std::sqrt(hq)) / qa;
                    const float y = baoa + tc * bard;
                    if (tc >= 0.f && y > 0.f && y < baba) best = std::min(best, tc);
                }
            }
            if (best >= 1e29f) return false;
            t = best;
            const Vec3 p = o + d * t;
            n = math::normalizeSafe(p - closestOnSegment(p, a, b));
            return true;
        }
        case ShapeKind::None:
            break;
    }
    return false;
}

struct RayFilter {
    int mask;
    bool triggers;
    bool accepts(const Collider::Impl* im) const {
        if (!im || !im->inWorld || !im->live()) return false;
        if (!triggers && im->owner->isTrigger) return false;
        return layerInMask(im->owner->gameObject()->layer(), mask);
    }
};

// Walks the broadphase along the ray and keeps either the nearest hit or all of them.
struct RayCallback : btBroadphaseRayCallback {
    Vec3 origin, dir;
    float maxDist;
    RayFilter filter;
    bool all = false;
    RaycastHit best;
    bool found = false;
    std::vector<RaycastHit>* hits = nullptr;

    RayCallback(const Vec3& o, const Vec3& d, float maxD, RayFilter f)
        : origin(o), dir(d), maxDist(maxD), filter(f) {
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = d[i] == 0.f ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / d[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0;
        }
        m_lambda_max = maxD;
    }

    bool process(const btBroadphaseProxy* proxy) override {
        if (const StaticChunk* c = chunkOf(proxy)) {
            for (const Collider::Impl* im : c->items)
                consider(im);
        } else {
            consider(implOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)));
        }
        return true;
    }

    void consider(const Collider::Impl* im) {
        if (!filter.accepts(im)) return;
        float t;
        Vec3 n;
        if (!rayCollider(*im, origin, dir, t, n) || t > maxDist) return;
        if (!all && found && t >= best.distance) return;
        RaycastHit h;
        h.collider = im->owner;
        h.gameObject = im->owner->gameObject();
        h.distance = t;
        h.point = origin + dir * t;
        h.normal = n;
        if (all) {
            hits->push_back(h);
        } else {
            best = h;
            found = true;
        }
    }
};

// Sends f to every component of the collider's object, and of the object carrying its Rigidbody
// when that is an ancestor. Components destroyed by an earlier handler are skipped.
template <class F>
void sendToObject(GameObject* o, F&& f) {
    std::vector<std::pair<Component*, std::shared_ptr<Life>>> comps;
    comps.reserve(o->components().size());
    for (auto& c : o->components())
        comps.emplace_back(c.get(), c->lifeToken());
    for (auto& [c, life] : comps)
        if (life->alive) f(c);
}

template <class F>
void deliver(Collider* self, F&& f) {
    GameObject* o = self->gameObject();
    auto objLife = o->lifeToken();
    sendToObject(o, f);
    if (!objLife->alive) return;
    Transform* p = o->transform().parent();
    if (Rigidbody* rb = p ? p->gameObject()->getComponentInParent<Rigidbody>() : nullptr)
        if (!o->getComponent<Rigidbody>()) sendToObject(rb->gameObject(), f);
}

// True when x sits on or below the object y moves with.
bool partOf(const Collider::Impl& x, const Collider::Impl& y) {
    return y.body && x.owner->gameObject()->transform().isChildOf(&y.body->transform());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared helpers

void Collider::ImplDeleter::operator()(Impl* p) const {
    delete p;
}

bool Collider::Impl::live() const {
    return owner && owner->isActiveAndEnabled();
}

namespace physics_detail {

static bool listens(const Collider::Impl& im) {
    const GameObject* o = im.owner ? im.owner->gameObject() : nullptr;
    if (!o) return true;
    return o->eventListeners > 0 || (im.body && im.body != o && im.body->eventListeners > 0);
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
        return false;
    const StaticChunk* ca = chunkOf(p0);
    const StaticChunk* cb = chunkOf(p1);
    if (ca && cb) return false;
    if (ca || cb) {
        // A chunk pairs with a mover when either may hear of it; the colliders inside are sorted
        // out pair by pair.
        const auto* m = implOf(static_cast<const btCollisionObject*>((ca ? p1 : p0)->m_clientObject));
        return !m || listens(*m) || (ca ? ca : cb)->listeners > 0;
    }
    const auto* a = implOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
    const auto* b = implOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
    return !a || !b || listens(*a) || listens(*b);
}

}  // namespace physics_detail

namespace physics_detail {

void readPose(Collider::Impl& im) {
    Collider* c = im.owner;
    const Transform& t = c->gameObject()->transform();
    const Vec3 s = glm::abs(t.lossyScale());
    im.pos = t.transformPoint(c->center);
    switch (im.kind) {
        case ShapeKind::Box: {
            im.rot = t.rotation();
            im.dims = 0.5f * glm::abs(static_cast<BoxCollider*>(c)->size) * s;
            break;
        }
        case ShapeKind::Sphere: {
            im.rot = t.rotation();
            im.dims =
                Vec3(std::fabs(static_cast<SphereCollider*>(c)->radius) * std::max({s.x, s.y, s.z}), 0, 0);
            break;
        }
        case ShapeKind::Capsule: {
            auto* cap = static_cast<CapsuleCollider*>(c);
            im.rot = t.rotation();
            const float r = std::fabs(cap->radius) * std::max(s.x, s.z);
            const float h = std::max(std::fabs(cap->height) * s.y, 2.f * r);
            im.dims = Vec3(r, 0.5f * h - r, 0);
            break;
        }
        case ShapeKind::Controller: {
            // The mover stays upright whatever its object's rotation.
            auto* cc = static_cast<CharacterController*>(c);
            im.rot = Quat(1, 0, 0, 0);
            const float r = std::fabs(cc->radius) * std::max(s.x, s.z);
            const float h = std::max(std::fabs(cc->height) * s.y, 2.f * r);
            im.dims = Vec3(r, 0.5f * h - r, 0);
            break;
        }
        case ShapeKind::None:
            break;
    }
}

Vec3 surfaceNormal(const Collider::Impl& im, const Vec3& point, const Vec3& contactNormal, bool preferUp) {
    if (im.kind != ShapeKind::Box) return contactNormal;
    const Quat inv = glm::conjugate(im.rot);
    const Vec3 lp = inv * (point - im.pos);
    const float tol = 0.02f + 0.01f * std::max({im.dims.x, im.dims.y, im.dims.z});
    bool any = false;
    Vec3 best = contactNormal;
    float bestScore = 0.f;
    for (int i = 0; i < 3; ++i) {
        for (float s : {-1.f, 1.f}) {
            if (std::fabs(lp[i] - s * im.dims[i]) > tol) continue;
            Vec3 ln(0);
            ln[i] = s;
            const Vec3 wn = im.rot * ln;
            // Only faces that face the contact can be touched.
            const float facing = glm::dot(wn, contactNormal);
            if (facing <= 0.f) continue;
            const float score = preferUp ? wn.y : facing;
            if (!any || score > bestScore) {
                best = wn;
                bestScore = score;
                any = true;
            }
        }
    }
    return best;
}

}  // namespace physics_detail

// ---------------------------------------------------------------------------------------------
// Registry: colliders in and out of the Bullet world

namespace physics_detail {

// Moving: under a Rigidbody, or a character controller and whatever its object carries (a
// pickup trigger on the player must meet the static things it passes).
static const GameObject* bodyOf(const Collider* c) {
    const GameObject* o = c->gameObject();
    if (const Rigidbody* rb = o->getComponentInParent<Rigidbody>()) return rb->gameObject();
    if (const CharacterController* cc = o->getComponentInParent<CharacterController>())
        return cc->gameObject();
    if (dynamic_cast<const CharacterController*>(c)) return o;  // a disabled one still moves
    return nullptr;
}

void classify(Collider::Impl& im) {
    im.body = bodyOf(im.owner);
    im.isStatic = im.body == nullptr;
}

// What a shape is made from: a box's half extents (no thinner than a millimetre, so boxes that
// differ below that share one), a sphere's or a capsule's dims as they are.
static Vec3 shapeDimsOf(const Collider::Impl& im) {
    return im.kind == ShapeKind::Box ? glm::max(im.dims, Vec3(1e-3f)) : im.dims;
}

namespace {

// The box shapes in use, by their half extents' bits. Shapes are never changed once made, so one
// box serves the colliders of every world in the process.
struct BoxCache {
    std::mutex mutex;
    std::map<std::array<uint32_t, 3>, ShapeRef*> boxes;
};
BoxCache& boxCache() {
    static auto* cache = new BoxCache;  // left to the end of the process, after every collider
    return *cache;
}
std::array<uint32_t, 3> boxKey(const Vec3& d) {
    std::array<uint32_t, 3> key{};
    std::memcpy(key.data(), &d, sizeof key);
    return key;
}

}  // namespace

static ShapeRef* boxShape(const Vec3& d) {
    BoxCache& c = boxCache();
    std::lock_guard lock(c.mutex);
    ShapeRef*& slot = c.boxes[boxKey(d)];
    if (!slot) {
        auto box = std::make_unique<btBoxShape>(toBt(d));
        // Bullet rounds box corners by the margin; keep it small and within thin boxes.
        box->setMargin(std::min(0.02f, 0.5f * std::min({d.x, d.y, d.z})));
        slot = new ShapeRef{std::move(box), d, 0, true};
    }
    ++slot->users;
    return slot;
}

void releaseShape(ShapeRef* s) {
    if (!s) return;
    if (s->shared) {
        BoxCache& c = boxCache();
        std::lock_guard lock(c.mutex);
        if (--s->users > 0) return;
        c.boxes.erase(boxKey(s->made));
    }
    delete s;
}

static void rebuildShape(Collider::Impl& im) {
    const Vec3 d = glm::max(im.dims, Vec3(1e-3f));
    ShapeRef* old = im.shape;
    switch (im.kind) {
        case ShapeKind::Box:
            im.shape = boxShape(d);
            break;
        case ShapeKind::Sphere:
            im.shape = new ShapeRef{std::make_unique<btSphereShape>(d.x), im.dims, 1, false};
            break;
        case ShapeKind::Capsule:
        case ShapeKind::Controller:
            im.shape = new ShapeRef{std::make_unique<btCapsuleShape>(d.x, 2.f * std::max(im.dims.y, 0.f)),
                                    im.dims, 1, false};
            break;
        case ShapeKind::None:
            im.shape = nullptr;
            break;
    }
    releaseShape(old);
    if (im.object) im.object->setCollisionShape(im.shapePtr());
}

static btTransform poseOf(const Collider::Impl& im) {
    btTransform tr;
    tr.setOrigin(toBt(im.pos));
    tr.setRotation(toBt(im.rot));
    return tr;
}

static void place(Collider::Impl& im) {
    const btTransform tr = poseOf(im);
    if (im.object) im.object->setWorldTransform(tr);
    btVector3 mn, mx;
    im.shapePtr()->getAabb(tr, mn, mx);
    im.aabbMin = toVec(mn);
    im.aabbMax = toVec(mx);
}

constexpr int kStaticMask = btBroadphaseProxy::AllFilter ^ kStaticGroup;

// Dresses a Bullet object as the collider, standing still where it stands.
static btCollisionObject& dress(btCollisionObject& o, Collider::Impl& im) {
    o.setUserPointer(&im);
    o.setCollisionShape(im.shapePtr());
    o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    o.setWorldTransform(poseOf(im));
    return o;
}

// Bullet's object for a collider, made for a static one when something first needs it.
btCollisionObject& objectOf(Collider::Impl& im) {
    if (!im.object) dress(*(im.object = std::make_unique<btCollisionObject>()), im);
    return *im.object;
}

// A static collider handed to Bullet for one query: its own object when it has one, else the
// world's scratch object dressed as it.
btCollisionObject& queryObject(Physics::World& w, Collider::Impl& im) {
    return im.object ? *im.object : dress(w.scratch, im);
}

// Bounds tested before the exact shape are padded a little: a ray along the face two tiles
// share must not slip between their bounds through rounding.
const Vec3 kChunkPad(0.01f);

static uint64_t chunkKey(const Collider::Impl& im) {
    // A collider larger than a chunk (the wide aiming planes) stands in one of its own, so that
    // the chunks about it keep their size.
    if (glm::any(glm::greaterThan(im.aabbMax - im.aabbMin, Vec3(2.f * kChunkSize))))
        return (uint64_t(1) << 63) | im.id;
    // Shifted half a unit up, a chunk holds two whole storeys of a raft (a floor's boxes sit just
    // below and above its deck, its walls above).
    const Vec3 c = (0.5f * (im.aabbMin + im.aabbMax) + Vec3(0, 0.5f, 0)) / kChunkSize;
    auto cell = [](float v) {
        const float f = std::floor(std::clamp(v, -1e6f, 1e6f));
        return static_cast<uint64_t>(static_cast<uint32_t>(static_cast<int32_t>(f)) & 0x1fffffu);
    };
    return (cell(c.x) << 42) | (cell(c.y) << 21) | cell(c.z);
}

static void markDirty(Physics::World& w, StaticChunk& c) {
    if (c.dirty) return;
    c.dirty = true;
    w.dirtyChunks.push_back(&c);
}

static void addToChunk(Physics::World& w, Collider::Impl& im) {
    const uint64_t key = chunkKey(im);
    std::unique_ptr<StaticChunk>& slot = w.chunks[key];
    if (!slot) {
        slot = std::make_unique<StaticChunk>();
        slot->key = key;
    }
    StaticChunk& c = *slot;
    if (c.items.empty() && !c.boundsStale) {
        c.mn = im.aabbMin;
        c.mx = im.aabbMax;
    } else {
        c.mn = glm::min(c.mn, im.aabbMin);
        c.mx = glm::max(c.mx, im.aabbMax);
    }
    im.chunk = &c;
    im.chunkSlot = static_cast<uint32_t>(c.items.size());
    c.items.push_back(&im);
    im.listenedWhenStored = listens(im);
    if (im.listenedWhenStored && c.listeners++ == 0 && c.proxy) c.rePair = true;
    markDirty(w, c);
}

namespace {

void destroyAlgorithm(btCollisionDispatcher& d, btCollisionAlgorithm* a) {
    a->~btCollisionAlgorithm();
    d.freeCollisionAlgorithm(a);
}

}  // namespace

// The pair of a moving collider and a chunk: one Bullet algorithm, with its contact manifold,
// for each collider of the chunk that the mover touches and that someone listens to.
class ChunkContacts : public btCollisionAlgorithm {
public:
    ChunkContacts(Physics::World& w, StaticChunk& c, btCollisionObject& mover)
        : btCollisionAlgorithm(info(w)), w_(w), chunk_(c), mover_(mover) {
        w_.chunkContacts.push_back(this);
    }
    ~ChunkContacts() override {
        for (Sub& s : subs_)
            release(s);
        auto& v = w_.chunkContacts;
        v.erase(std::find(v.begin(), v.end(), this));
    }
    const StaticChunk& chunk() const { return chunk_; }
    size_t pairCount() const { return subs_.size(); }

    void update(const btDispatcherInfo& info) {
        Collider::Impl* m = implOf(&mover_);
        ++stamp_;
        const bool moverListens = m && listens(*m);
        if (m && (moverListens || chunk_.listeners > 0)) {
            // As the broadphase keeps its pairs: bounds a little larger than the mover's own.
            const btBroadphaseProxy* proxy = mover_.getBroadphaseHandle();
            const Vec3 margin(0.05f);
            const Vec3 mn = toVec(proxy->m_aabbMin) - margin, mx = toVec(proxy->m_aabbMax) + margin;
            for (Collider::Impl* s : chunk_.items) {
                if (glm::any(glm::lessThan(mx, s->aabbMin)) || glm::any(glm::greaterThan(mn, s->aabbMax)))
                    continue;
                Sub* sub = find(s);
                if (!sub) {
                    if (!moverListens && !listens(*s)) continue;
                    subs_.push_back({s, nullptr, 0});
                    sub = &subs_.back();
                    ++s->contactRefs;
                }
                // The older collider comes first, as the broadphase orders its pairs.
                btCollisionObject& so = objectOf(*s);
                btCollisionObject* a = &mover_;
                btCollisionObject* b = &so;
                if (s->id < m->id) std::swap(a, b);
                btCollisionObjectWrapper wa(nullptr, a->getCollisionShape(), a, a->getWorldTransform(), -1,
                                            -1);
                btCollisionObjectWrapper wb(nullptr, b->getCollisionShape(), b, b->getWorldTransform(), -1,
                                            -1);
                if (!sub->algo)
                    sub->algo = w_.dispatcher.findAlgorithm(&wa, &wb, nullptr, BT_CONTACT_POINT_ALGORITHMS);
                sub->seen = stamp_;
                if (!sub->algo) continue;
                btManifoldResult result(&wa, &wb);
                sub->algo->processCollision(&wa, &wb, info, &result);
            }
        }
        for (size_t i = 0; i < subs_.size();) {
            if (subs_[i].seen == stamp_) {
                ++i;
                continue;
            }
            release(subs_[i]);
            subs_[i] = subs_.back();
            subs_.pop_back();
        }
    }
    // A collider leaving the chunk takes its contacts with it.
    void drop(const Collider::Impl* s) {
        for (size_t i = 0; i < subs_.size(); ++i)
            if (subs_[i].s == s) {
                release(subs_[i]);
                subs_[i] = subs_.back();
                subs_.pop_back();
                return;
            }
    }

    void processCollision(const btCollisionObjectWrapper*, const btCollisionObjectWrapper*,
                          const btDispatcherInfo& info, btManifoldResult*) override {
        update(info);
    }
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1.f;
    }
    void getAllContactManifolds(btManifoldArray& out) override {
        for (Sub& s : subs_)
            if (s.algo) s.algo->getAllContactManifolds(out);
    }

private:
    struct Sub {
        Collider::Impl* s;
        btCollisionAlgorithm* algo;
        uint32_t seen;
    };
    static btCollisionAlgorithmConstructionInfo info(Physics::World& w) {
        btCollisionAlgorithmConstructionInfo ci;
        ci.m_dispatcher1 = &w.dispatcher;
        return ci;
    }
    // Ends one contact; a static collider that touches nothing any more gives up its object.
    void release(Sub& sub) {
        if (sub.algo) destroyAlgorithm(w_.dispatcher, sub.algo);
        sub.algo = nullptr;
        if (--sub.s->contactRefs == 0) sub.s->object.reset();
    }
    Sub* find(const Collider::Impl* s) {
        for (Sub& sub : subs_)
            if (sub.s == s) return &sub;
        return nullptr;
    }
    Physics::World& w_;
    StaticChunk& chunk_;
    btCollisionObject& mover_;
    std::vector<Sub> subs_;
    uint32_t stamp_ = 0;
};

static void removeFromChunk(Physics::World& w, Collider::Impl& im) {
    StaticChunk& c = *im.chunk;
    for (ChunkContacts* cc : w.chunkContacts)
        if (&cc->chunk() == &c) cc->drop(&im);
    auto& v = c.items;
    v[im.chunkSlot] = v.back();
    v[im.chunkSlot]->chunkSlot = im.chunkSlot;
    v.pop_back();
    if (im.listenedWhenStored) --c.listeners;
    im.listenedWhenStored = false;
    im.chunk = nullptr;
    im.object.reset();
    c.boundsStale = true;
    markDirty(w, c);
}

namespace {

// Tells the pair cache of the overlaps between one proxy and the leaves of a tree.
struct PairsWith : btDbvt::ICollide {
    btOverlappingPairCache* cache = nullptr;
    btBroadphaseProxy* proxy = nullptr;
    void Process(const btDbvtNode* leaf) override {
        auto* other = static_cast<btBroadphaseProxy*>(leaf->data);
        if (other != proxy) cache->addOverlappingPair(proxy, other);
    }
};

}  // namespace

// Brings the chunks that changed into the broadphase: new ones get a proxy, grown or shrunk ones
// new bounds, empty ones leave.
static void flushChunks(Physics::World& w) {
    if (w.dirtyChunks.empty()) return;
    std::vector<StaticChunk*> dirty;
    dirty.swap(w.dirtyChunks);
    btOverlappingPairCache* cache = w.broadphase.getOverlappingPairCache();
    std::vector<StaticChunk*> fresh;
    for (StaticChunk* c : dirty) {
        c->dirty = false;
        btBroadphaseProxy* proxy = c->proxy;
        if (c->items.empty() || c->rePair) {
            if (proxy) {
                cache->cleanProxyFromPairs(proxy, &w.dispatcher);
                w.broadphase.destroyProxy(proxy, &w.dispatcher);
                c->proxy = nullptr;
                proxy = nullptr;
            }
            c->rePair = false;
            if (c->items.empty()) {
                w.chunks.erase(c->key);
                continue;
            }
        }
        if (c->boundsStale) {
            c->boundsStale = false;
            c->mn = c->items[0]->aabbMin;
            c->mx = c->items[0]->aabbMax;
            for (const Collider::Impl* im : c->items) {
                c->mn = glm::min(c->mn, im->aabbMin);
                c->mx = glm::max(c->mx, im->aabbMax);
            }
        }
        if (!proxy)
            fresh.push_back(c);
        else if (toVec(proxy->m_aabbMin) != c->mn - kChunkPad || toVec(proxy->m_aabbMax) != c->mx + kChunkPad)
            w.broadphase.setAabb(proxy, toBt(c->mn - kChunkPad), toBt(c->mx + kChunkPad), &w.dispatcher);
    }
    constexpr size_t kBulk = 64;
    if (fresh.size() < kBulk) {
        for (StaticChunk* c : fresh) {
            c->proxy = w.broadphase.createProxy(toBt(c->mn - kChunkPad), toBt(c->mx + kChunkPad),
                                                BOX_SHAPE_PROXYTYPE, c->client(), kStaticGroup, kStaticMask,
                                                &w.dispatcher);
            ++w.insertedSinceOptimize;
        }
        return;
    }
    // A raft built or loaded in one go goes straight into the tree of resting proxies, which is
    // then rebuilt once, instead of being inserted leaf by leaf (each insertion walks a tree that
    // grows lopsided in grid order) and moved from the moving tree to the resting one over the
    // next frames.
    btDbvtBroadphase& bp = w.broadphase;
    btDbvt& fixed = bp.m_sets[1];
    std::vector<btDbvtNode*> nodes;
    nodes.reserve(fresh.size() + 1);
    if (fixed.m_root) nodes.push_back(fixed.m_root);
    // Nodes and proxies are allocated as Bullet allocates its own, which frees them later.
    auto newNode = []() { return new (btAlignedAlloc(sizeof(btDbvtNode), 16)) btDbvtNode(); };
    for (StaticChunk* c : fresh) {
        const btVector3 mn = toBt(c->mn - kChunkPad), mx = toBt(c->mx + kChunkPad);
        auto* proxy = new (btAlignedAlloc(sizeof(btDbvtProxy), 16))
            btDbvtProxy(mn, mx, c->client(), kStaticGroup, kStaticMask);
        proxy->m_uniqueId = ++bp.m_gid;
        proxy->stage = btDbvtBroadphase::STAGECOUNT;
        btDbvtNode* leaf = newNode();
        leaf->volume = btDbvtVolume::FromMM(mn, mx);
        leaf->parent = nullptr;
        leaf->data = proxy;
        leaf->childs[1] = nullptr;
        proxy->leaf = leaf;
        btDbvtProxy*& list = bp.m_stageRoots[btDbvtBroadphase::STAGECOUNT];
        proxy->links[0] = nullptr;
        proxy->links[1] = list;
        if (list) list->links[0] = proxy;
        list = proxy;
        c->proxy = proxy;
        nodes.push_back(leaf);
        ++fixed.m_leaves;
    }
    // A shallow tree over everything, then a top-down rebuild.
    while (nodes.size() > 1) {
        size_t out = 0;
        for (size_t i = 0; i + 1 < nodes.size(); i += 2) {
            btDbvtNode* n = newNode();
            n->childs[0] = nodes[i];
            n->childs[1] = nodes[i + 1];
            nodes[i]->parent = nodes[i + 1]->parent = n;
            Merge(nodes[i]->volume, nodes[i + 1]->volume, n->volume);
            nodes[out++] = n;
        }
        if (nodes.size() % 2) nodes[out++] = nodes.back();
        nodes.resize(out);
    }
    fixed.m_root = nodes[0];
    fixed.m_root->parent = nullptr;
    // Split all the way down: Bullet's default finishes groups of 128 bottom-up, which costs
    // the cube of the group size.
    fixed.optimizeTopDown(3);
    bp.m_needcleanup = true;
    // Moving colliders that rest among the new chunks pair with them now, as they would have on
    // insertion.
    PairsWith pw;
    pw.cache = bp.getOverlappingPairCache();
    for (Collider::Impl* m : w.colliders) {
        if (m->isStatic || !m->inWorld || !m->object) continue;
        auto* proxy = static_cast<btDbvtProxy*>(m->object->getBroadphaseHandle());
        if (!proxy || !proxy->leaf) continue;
        pw.proxy = proxy;
        fixed.collideTV(fixed.m_root, proxy->leaf->volume, pw);
    }
}

static void putIn(Physics::World& w, Collider::Impl& im) {
    if (im.isStatic) {
        im.object.reset();
        place(im);
        addToChunk(w, im);
    } else {
        objectOf(im);
        place(im);
        im.object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
        w.world.addCollisionObject(im.object.get(), kMovingGroup, btBroadphaseProxy::AllFilter);
        ++w.insertedSinceOptimize;
    }
    im.inWorld = true;
}

// Out of Bullet, or out of its chunk.
static void pullOut(Physics::World& w, Collider::Impl& im) {
    if (im.chunk)
        removeFromChunk(w, im);
    else if (im.object)
        w.world.removeCollisionObject(im.object.get());
}

void resync(Physics::World& w, Collider::Impl& im, bool full) {
    const bool wasStatic = im.isStatic;
    classify(im);
    readPose(im);
    const bool shapeDiffers =
        !im.shape || glm::any(glm::greaterThan(glm::abs(shapeDimsOf(im) - im.shape->made), Vec3(1e-6f)));
    if (wasStatic != im.isStatic || shapeDiffers || full) {
        // Re-inserting keeps Bullet's proxy and pair state consistent; our own pair records stay.
        pullOut(w, im);
        im.inWorld = false;
        if (shapeDiffers || !im.shape) rebuildShape(im);
        putIn(w, im);
        return;
    }
    const Vec3 mn = im.aabbMin, mx = im.aabbMax;
    place(im);
    if (!im.chunk) {
        w.world.updateSingleAabb(im.object.get());
        return;
    }
    // A tile that is told it moved but stands where it stood changes nothing.
    if (mn == im.aabbMin && mx == im.aabbMax) return;
    if (chunkKey(im) != im.chunk->key) {
        pullOut(w, im);
        addToChunk(w, im);
        return;
    }
    // The chunk's bounds are worked out again at the flush, before any query.
    im.chunk->boundsStale = true;
    markDirty(w, *im.chunk);
}

static void takeOut(Physics::World& w, Collider::Impl& im, bool sendExits) {
    if (im.inWorld) {
        pullOut(w, im);
        im.inWorld = false;
    }
    if (im.pairCount == 0) return;
    // Trigger pairs of this collider end now; the other side hears of it at once, while the
    // collider handed to it is still valid (a destroyed one is freed at the end of the batch).
    std::vector<std::pair<Ref<Collider>, Ref<Collider>>> exits;
    for (auto it = w.pairs.begin(); it != w.pairs.end();) {
        Physics::World::Pair& p = it->second;
        if (p.a != &im && p.b != &im) {
            ++it;
            continue;
        }
        Collider::Impl* other = p.a == &im ? p.b : p.a;
        --p.a->pairCount;
        --p.b->pairCount;
        const bool otherTold = p.a == &im ? p.toldB : p.toldA;
        if (p.trigger && sendExits && otherTold)
            exits.emplace_back(Ref<Collider>(other->owner), Ref<Collider>(im.owner));
        it = w.pairs.erase(it);
    }
    for (auto& [survivor, gone] : exits) {
        Collider* s = survivor.get();
        Collider* g = gone.rawUnchecked();
        if (!s || s->gameObject()->isPendingDestroy() || !gone.lifeToken()->alive) continue;
        deliver(s, [g](Component* comp) { comp->OnTriggerExit(g); });
    }
}

static void enableCollider(Physics::World& w, Collider* c) {
    Collider::Impl& im = *c->impl;
    if (im.inWorld || im.kind == ShapeKind::None || !c->isActiveAndEnabled()) return;
    classify(im);
    readPose(im);
    rebuildShape(im);
    putIn(w, im);
    if (!im.fresh) {
        im.fresh = true;
        w.fresh.push_back(&im);
    }
}

static void detach(Physics::World& w, Collider* c) {
    Collider::Impl& im = *c->impl;
    if (im.inWorld || im.pairCount > 0) takeOut(w, im, false);
    auto& v = w.colliders;
    v[im.index] = v.back();
    v[im.index]->index = im.index;
    v.pop_back();
    if (im.fresh) w.fresh.erase(std::remove(w.fresh.begin(), w.fresh.end(), &im), w.fresh.end());
    im.fresh = false;
    im.physics = nullptr;
    if (c->gameObject()) --c->gameObject()->colliderCount;
}

static void restatusTree(Physics::World& w, Physics* ph, GameObject* o) {
    if (o->colliderCount > 0)
        for (auto& c : o->components())
            if (auto* col = dynamic_cast<Collider*>(c.get()))
                if (col->impl && col->impl->physics == ph && col->impl->inWorld) resync(w, *col->impl, false);
    for (Transform* ch : o->transform().children())
        restatusTree(w, ph, ch->gameObject());
}

void syncAll(Physics& ph) {
    if (ph.world->scene) ph.sync(*ph.world->scene);
}

}  // namespace physics_detail

// ---------------------------------------------------------------------------------------------
// Components

Collider::~Collider() {
    // Normally OnDestroy has unregistered us; a collider torn down otherwise leaves quietly.
    if (impl && impl->physics) detach(*impl->physics->world, this);
}

bool Collider::isStatic() const {
    if (impl && impl->physics) return impl->isStatic;
    return !gameObject() || !bodyOf(this);
}

void Collider::worldBounds(Vec3& mn, Vec3& mx) const {
    if (impl && impl->inWorld) {
        mn = impl->aabbMin;
        mx = impl->aabbMax;
        return;
    }
    mn = mx = gameObject() ? gameObject()->transform().transformPoint(center) : center;
}

void Collider::Awake() {
    if (Physics* p = enginePhysics()) p->add(this);
}

void Collider::OnEnable() {
    if (impl && impl->physics) enableCollider(*impl->physics->world, this);
}

void Collider::OnDisable() {
    if (impl && impl->physics) takeOut(*impl->physics->world, *impl, true);
}

void Collider::OnDestroy() {
    if (impl && impl->physics) impl->physics->remove(this);
}

void Collider::shapeChanged() {
    if (impl && impl->physics && impl->inWorld) resync(*impl->physics->world, *impl, true);
}

void Rigidbody::Awake() {
    if (Physics* p = enginePhysics()) {
        p->world->bodies.emplace_back(this);
        restatusTree(*p->world, p, gameObject());
    }
}

void Rigidbody::OnDestroy() {
    if (Physics* p = enginePhysics()) {
        auto& v = p->world->bodies;
        v.erase(std::remove_if(v.begin(), v.end(),
                               [this](const Ref<Rigidbody>& r) { return !r || r.rawUnchecked() == this; }),
                v.end());
        restatusTree(*p->world, p, gameObject());
    }
}

// ---------------------------------------------------------------------------------------------
// Physics

namespace {

// Bullet's own aligned allocator pads every block by a pointer and the alignment to align it by
// hand; the system allocator already aligns to 16, which is all Bullet asks for. Each collider
// makes three blocks (its broadphase proxy and two tree nodes), so a large raft saves a good part
// of its physics heap. Installed before the first Bullet object exists, never changed after.
void* bulletAlloc(size_t size, int alignment) {
    if (alignment <= static_cast<int>(alignof(std::max_align_t))) return std::malloc(size);
    void* p = nullptr;
    return posix_memalign(&p, static_cast<size_t>(alignment), size) == 0 ? p : nullptr;
}
void bulletFree(void* p) {
    std::free(p);
}
bool useBulletAllocator() {
    static const bool installed = (btAlignedAllocSetCustomAligned(bulletAlloc, bulletFree), true);
    return installed;
}

// Pairs with a chunk are worked out collider by collider; the rest as Bullet does.
void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
    StaticChunk* c0 = chunkOf(pair.m_pProxy0);
    StaticChunk* c1 = chunkOf(pair.m_pProxy1);
    auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!c0 && !c1) {
        btCollisionDispatcher::defaultNearCallback(pair, d, info);
        return;
    }
    if (c0 && c1) return;
    StaticChunk& c = c0 ? *c0 : *c1;
    btCollisionObject& mover = c0 ? *o1 : *o0;
    Collider::Impl* m = implOf(&mover);
    if (!m || !m->physics) return;
    if (!pair.m_algorithm)
        pair.m_algorithm =
            new (btAlignedAlloc(sizeof(ChunkContacts), 16)) ChunkContacts(*m->physics->world, c, mover);
    static_cast<ChunkContacts*>(pair.m_algorithm)->update(info);
}

}  // namespace

Physics::Physics() : world((useBulletAllocator(), std::make_unique<World>())) {
    world->owner = this;
    world->broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&world->pairFilter);
    // Static colliders hardly ever move: keep the tree rebalancing work per frame small.
    world->broadphase.m_fupdates = 0;
    world->world.setForceUpdateAllAabbs(false);
    world->dispatcher.setNearCallback(&nearCallback);
}

Physics::~Physics() {
    for (Collider::Impl* im : world->colliders) {
        if (im->inWorld) pullOut(*world, *im);
        im->inWorld = false;
        im->physics = nullptr;
        im->fresh = false;
        if (im->owner && im->owner->gameObject()) --im->owner->gameObject()->colliderCount;
    }
    world->colliders.clear();
    // The chunks are empty now: their proxies leave the broadphase before it goes.
    flushChunks(*world);
}

void Physics::beginBulkStatics() {
    ++world->bulkDepth;
}

void Physics::endBulkStatics() {
    if (world->bulkDepth > 0 && --world->bulkDepth == 0) flushChunks(*world);
}

size_t Physics::colliderCount() const {
    return world->colliders.size();
}

size_t Physics::broadphasePairCount() const {
    // A mover's pair with a chunk counts as the pairs with the colliders inside that it touches.
    size_t n = size_t(world->broadphase.getOverlappingPairCache()->getNumOverlappingPairs());
    for (const ChunkContacts* cc : world->chunkContacts)
        n += cc->pairCount();
    return n - world->chunkContacts.size();
}

void Physics::add(Collider* c) {
    if (!c || !c->gameObject()) return;
    if (c->impl && c->impl->physics == this) return;
    if (c->impl && c->impl->physics) c->impl->physics->remove(c);
    if (!c->impl) c->impl.reset(new Collider::Impl);
    Collider::Impl& im = *c->impl;
    im.owner = c;
    im.physics = this;
    im.kind = kindOf(c);
    im.id = world->nextId++;
    im.index = static_cast<uint32_t>(world->colliders.size());
    if (im.object) im.object->setUserPointer(&im);
    if (im.kind == ShapeKind::Controller) static_cast<CharacterController*>(c)->moverEndValid_ = false;
    world->colliders.push_back(&im);
    ++c->gameObject()->colliderCount;
    if (Scene* s = c->gameObject()->scene(); s && !s->isTemplateStore()) {
        world->scene = s;
        lastScene_ = s;
    }
    if (c->isActiveAndEnabled()) enableCollider(*world, c);
    // What the object already carries now moves with the character.
    if (im.kind == ShapeKind::Controller)
        for (Transform* ch : c->gameObject()->transform().children())
            restatusTree(*world, this, ch->gameObject());
}

void Physics::remove(Collider* c) {
    if (!c || !c->impl || c->impl->physics != this) return;
    takeOut(*world, *c->impl, true);
    detach(*world, c);
    // A character controller taken off an object that stays: what it carried is static again.
    if (c->impl->kind == ShapeKind::Controller && c->gameObject() && !c->gameObject()->isPendingDestroy())
        for (Transform* ch : c->gameObject()->transform().children())
            restatusTree(*world, this, ch->gameObject());
}

void Physics::sync(Scene& scene) {
    lastScene_ = &scene;
    world->scene = &scene;
    if (!world->fresh.empty()) {
        std::vector<Collider::Impl*> f;
        f.swap(world->fresh);
        for (Collider::Impl* im : f) {
            im->fresh = false;
            if (im->physics == this && im->inWorld) resync(*world, *im, false);
        }
    }
    for (GameObject* o : scene.takeMovedObjects()) {
        if (o->colliderCount == 0) continue;
        for (auto& c : o->components())
            if (auto* col = dynamic_cast<Collider*>(c.get()))
                if (col->impl && col->impl->physics == this && col->impl->inWorld)
                    resync(*world, *col->impl, false);
    }
    flushChunks(*world);
}

// ---------------------------------------------------------------------------------------------
// Queries

namespace {

// Entry distance of the ray into an AABB, or a negative value when it misses within maxT.
inline float rayBox(const Vec3& mn, const Vec3& mx, const Vec3& o, const Vec3& inv, float maxT) {
    float t0 = 0.f, t1 = maxT;
    for (int i = 0; i < 3; ++i) {
        float a = (mn[i] - o[i]) * inv[i], b = (mx[i] - o[i]) * inv[i];
        if (a > b) std::swap(a, b);
        t0 = a > t0 ? a : t0;
        t1 = b < t1 ? b : t1;
        if (t0 > t1) return -1.f;
    }
    return t0;
}

inline float rayBox(const btDbvtVolume& v, const Vec3& o, const Vec3& inv, float maxT) {
    return rayBox(toVec(v.Mins()), toVec(v.Maxs()), o, inv, maxT);
}

}  // namespace

bool Physics::raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, bool hitTriggers) {
    syncAll(*this);
    const float len = glm::length(direction);
    if (!(len > 1e-12f) || !(maxDistance > 0.f)) return false;
    const Vec3 d = direction / len;
    // Front-to-back walk of both broadphase trees that stops as soon as every box left starts
    // beyond the nearest hit: a ray over a big raft looks at a handful of tiles.
    Vec3 inv;
    for (int i = 0; i < 3; ++i)
        inv[i] = d[i] == 0.f ? 1e30f : 1.f / d[i];
    const RayFilter filter{layerMask, hitTriggers};
    float best = maxDistance;
    const Collider::Impl* bestImpl = nullptr;
    Vec3 bestNormal(0);
    struct Item {
        const btDbvtNode* node;
        float t;
    };
    Item stack[128];
    int top = 0;
    for (const btDbvt& set : world->broadphase.m_sets)
        if (set.m_root) {
            const float t = rayBox(set.m_root->volume, origin, inv, best);
            if (t >= 0.f) stack[top++] = {set.m_root, t};
        }
    while (top > 0) {
        const Item it = stack[--top];
        if (it.t > best) continue;
        const btDbvtNode* n = it.node;
        if (n->isleaf()) {
            auto* proxy = static_cast<const btBroadphaseProxy*>(n->data);
            auto consider = [&](const Collider::Impl* im) {
                if (!filter.accepts(im)) return;
                float t;
                Vec3 nrm;
                if (rayCollider(*im, origin, d, t, nrm) && t <= best) {
                    best = t;
                    bestImpl = im;
                    bestNormal = nrm;
                }
            };
            if (const StaticChunk* c = chunkOf(proxy)) {
                for (const Collider::Impl* im : c->items)
                    if (rayBox(im->aabbMin - kChunkPad, im->aabbMax + kChunkPad, origin, inv, best) >= 0.f)
                        consider(im);
            } else {
                consider(implOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)));
            }
            continue;
        }
        const float ta = rayBox(n->childs[0]->volume, origin, inv, best);
        const float tb = rayBox(n->childs[1]->volume, origin, inv, best);
        if (top + 2 > 128) {
            // Deeper than any tree we build; fall back on the plain walk.
            RayCallback cb(origin, d, maxDistance, filter);
            world->broadphase.rayTest(toBt(origin), toBt(origin + d * maxDistance), cb);
            if (!cb.found) return false;
            hit = cb.best;
            return true;
        }
        // Nearer child on top, so it is opened first.
        if (ta >= 0.f && tb >= 0.f) {
            if (ta < tb) {
                stack[top++] = {n->childs[1], tb};
                stack[top++] = {n->childs[0], ta};
            } else {
                stack[top++] = {n->childs[0], ta};
                stack[top++] = {n->childs[1], tb};
            }
        } else if (ta >= 0.f) {
            stack[top++] = {n->childs[0], ta};
        } else if (tb >= 0.f) {
            stack[top++] = {n->childs[1], tb};
        }
    }
    if (!bestImpl) return false;
    hit.collider = bestImpl->owner;
    hit.gameObject = bestImpl->owner->gameObject();
    hit.distance = best;
    hit.point = origin + d * best;
    hit.normal = bestNormal;
    return true;
}

std::vector<RaycastHit> Physics::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                            int layerMask, bool hitTriggers) {
    syncAll(*this);
    std::vector<RaycastHit> hits;
    const float len = glm::length(direction);
    if (!(len > 1e-12f) || !(maxDistance > 0.f)) return hits;
    const Vec3 d = direction / len;
    RayCallback cb(origin, d, maxDistance, RayFilter{layerMask, hitTriggers});
    cb.all = true;
    cb.hits = &hits;
    world->broadphase.rayTest(toBt(origin), toBt(origin + d * maxDistance), cb);
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return hits;
}

namespace {

struct SphereSweepCallback : SweepResult {
    RayFilter filter;
    RaycastHit hit;
    bool found = false;
    explicit SphereSweepCallback(RayFilter f) : filter(f) {}
    bool wants(const Collider::Impl* im) const override { return filter.accepts(im); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        // A sphere that starts in a collider does not hit it (like a ray).
        if (r.m_hitFraction <= 0.f) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        auto* im = implOf(r.m_hitCollisionObject);
        hit.collider = im->owner;
        hit.gameObject = im->owner->gameObject();
        hit.point = toVec(r.m_hitPointLocal);
        hit.normal = toVec(normalInWorldSpace
                               ? r.m_hitNormalLocal
                               : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal);
        found = true;
        return r.m_hitFraction;
    }
};

// Walks the broadphase along a sweep and tries the shape against what it passes.
struct SweepWalker : btBroadphaseRayCallback {
    Physics::World& w;
    const btConvexShape* shape;
    btTransform from, to;
    SweepResult& result;
    btVector3 castMin, castMax;
    btScalar allowed = 0;  // Bullet's sweep allows no penetration unless asked

    SweepWalker(Physics::World& world, const btConvexShape* s, const btTransform& f, const btTransform& t,
                SweepResult& r, const btVector3& cmn, const btVector3& cmx)
        : w(world), shape(s), from(f), to(t), result(r), castMin(cmn), castMax(cmx) {
        const btVector3 unnormalized = to.getOrigin() - from.getOrigin();
        const btVector3 dir = unnormalized.fuzzyZero() ? btVector3(0, 0, 0) : unnormalized.normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] =
                dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0;
        }
        m_lambda_max = dir.dot(unnormalized);
    }

    void query(btCollisionObject& o) {
        btCollisionWorld::objectQuerySingle(shape, from, to, &o, o.getCollisionShape(), o.getWorldTransform(),
                                            result, allowed);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        if (result.m_closestHitFraction == btScalar(0)) return false;
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (StaticChunk* c = chunkOf(proxy)) {
            // The same test the tree makes of its nodes: the ray against the bounds grown by the
            // shape's.
            btVector3 bounds[2];
            for (Collider::Impl* im : c->items) {
                bounds[0] = toBt(im->aabbMin - kChunkPad) - castMax;
                bounds[1] = toBt(im->aabbMax + kChunkPad) - castMin;
                btScalar tmin = 1;
                if (!btRayAabb2(from.getOrigin(), m_rayDirectionInverse, m_signs, bounds, tmin, 0,
                                m_lambda_max))
                    continue;
                if (!result.wants(im)) continue;
                query(queryObject(w, *im));
                if (result.m_closestHitFraction == btScalar(0)) return false;
            }
            return true;
        }
        if (result.wants(implOf(o))) query(*o);
        return true;
    }
};

// Collects the colliders whose bounds meet a box.
struct BoxWalker : btBroadphaseAabbCallback {
    Vec3 mn, mx;
    std::vector<Collider::Impl*>& out;
    BoxWalker(const Vec3& a, const Vec3& b, std::vector<Collider::Impl*>& o) : mn(a), mx(b), out(o) {}
    bool process(const btBroadphaseProxy* proxy) override {
        if (StaticChunk* c = chunkOf(proxy)) {
            for (Collider::Impl* im : c->items)
                if (!glm::any(glm::lessThan(mx, im->aabbMin - kChunkPad)) &&
                    !glm::any(glm::greaterThan(mn, im->aabbMax + kChunkPad)))
                    out.push_back(im);
        } else if (Collider::Impl* im =
                       implOf(static_cast<const btCollisionObject*>(proxy->m_clientObject))) {
            out.push_back(im);
        }
        return true;
    }
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    RayFilter filter;
    const btCollisionObject* self;
    std::vector<Collider*>* out;
    std::vector<const Collider::Impl*> seen;
    OverlapCallback(RayFilter f, const btCollisionObject* s, std::vector<Collider*>* o)
        : filter(f), self(s), out(o) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.accepts(implOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        if (cp.getDistance() > kTouchDistance) return 0;
        const btCollisionObject* other =
            w0->getCollisionObject() == self ? w1->getCollisionObject() : w0->getCollisionObject();
        const Collider::Impl* im = implOf(other);
        if (std::find(seen.begin(), seen.end(), im) != seen.end()) return 0;
        seen.push_back(im);
        out->push_back(im->owner);
        return 0;
    }
};

}  // namespace

namespace physics_detail {

void convexSweep(Physics::World& w, const btConvexShape* shape, const btTransform& from,
                 const btTransform& to, SweepResult& result) {
    // The bounds of the shape over its motion, as Bullet's own sweep works them out.
    btVector3 linVel, angVel;
    btTransformUtil::calculateVelocity(from, to, 1.f, linVel, angVel);
    btTransform r;
    r.setIdentity();
    r.setRotation(from.getRotation());
    btVector3 castMin, castMax;
    shape->calculateTemporalAabb(r, btVector3(0, 0, 0), angVel, 1.f, castMin, castMax);
    SweepWalker walker(w, shape, from, to, result, castMin, castMax);
    w.broadphase.rayTest(from.getOrigin(), to.getOrigin(), walker, castMin, castMax);
}

void collidersInBox(Physics::World& w, const Vec3& mn, const Vec3& mx, std::vector<Collider::Impl*>& out) {
    BoxWalker walker(mn, mx, out);
    w.broadphase.aabbTest(toBt(mn), toBt(mx), walker);
}

}  // namespace physics_detail

bool Physics::sphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit,
                         float maxDistance, int layerMask) {
    syncAll(*this);
    const float len = glm::length(direction);
    if (!(len > 1e-12f) || !(maxDistance > 0.f)) return false;
    if (!(radius > 0.f)) return raycast(origin, direction, hit, maxDistance, layerMask, false);
    const Vec3 d = direction / len;
    btSphereShape sphere(radius);
    btTransform from, to;
    from.setIdentity();
    to.setIdentity();
    from.setOrigin(toBt(origin));
    to.setOrigin(toBt(origin + d * maxDistance));
    SphereSweepCallback cb(RayFilter{layerMask, false});
    convexSweep(*world, &sphere, from, to, cb);
    if (!cb.found) return false;
    hit = cb.hit;
    hit.distance = cb.m_closestHitFraction * maxDistance;
    return true;
}

std::vector<Collider*> Physics::overlapSphere(const Vec3& center, float radius, int layerMask,
                                              bool hitTriggers) {
    syncAll(*this);
    std::vector<Collider*> out;
    if (!(radius > 0.f)) return out;
    btSphereShape sphere(radius);
    btCollisionObject& probe = world->probe;
    btTransform tr;
    tr.setIdentity();
    tr.setOrigin(toBt(center));
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(tr);
    OverlapCallback cb(RayFilter{layerMask, hitTriggers}, &probe, &out);
    // As Bullet's contact test, with the chunks looked into.
    btVector3 mn, mx;
    sphere.getAabb(tr, mn, mx);
    std::vector<Collider::Impl*> near;
    collidersInBox(*world, toVec(mn), toVec(mx), near);
    for (Collider::Impl* im : near)
        if (cb.filter.accepts(im)) world->world.contactPairTest(&probe, &queryObject(*world, *im), cb);
    probe.setCollisionShape(nullptr);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Frame step

void Physics::step(Scene& scene, float dt) {
    sync(scene);

    // Bodies that are not kinematic fall and drift; they do not bounce off anything.
    bool anyMoved = false;
    for (size_t i = 0; i < world->bodies.size(); ++i) {
        Rigidbody* rb = world->bodies[i].get();
        if (!rb || rb->isKinematic || !rb->isActiveAndEnabled() || dt <= 0.f) continue;
        if (rb->useGravity) rb->velocity.y += kGravity * dt;
        if (rb->velocity != Vec3(0)) {
            Transform& t = rb->gameObject()->transform();
            t.setPosition(t.position() + rb->velocity * dt);
            anyMoved = true;
        }
    }
    auto& bodies = world->bodies;
    bodies.erase(std::remove_if(bodies.begin(), bodies.end(), [](const Ref<Rigidbody>& r) { return !r; }),
                 bodies.end());
    if (anyMoved) sync(scene);

    ++world->frame;
    if (world->colliders.empty() && world->pairs.empty()) return;
    // Only pairs with a moving collider exist, so this costs what moves, not what stands still.
    world->broadphase.calculateOverlappingPairs(&world->dispatcher);
    // A raft built or loaded in one go leaves the trees shaped by insertion order; rebuild them
    // once so ray casts stay logarithmic. Bullet moves resting proxies into the fixed tree over
    // its first frames, so wait until that has settled.
    if (world->insertedSinceOptimize > 256 &&
        world->insertedSinceOptimize * 4 >
            world->broadphase.m_sets[0].m_leaves + world->broadphase.m_sets[1].m_leaves) {
        if (++world->settleFrames > 2) {
            world->broadphase.m_sets[0].optimizeTopDown();
            world->broadphase.m_sets[1].optimizeTopDown();
            world->insertedSinceOptimize = 0;
            world->settleFrames = 0;
        }
    }
    world->dispatcher.dispatchAllCollisionPairs(world->broadphase.getOverlappingPairCache(),
                                                world->world.getDispatchInfo(), &world->dispatcher);

    struct Event {
        enum Kind { Enter, Exit, Contact } kind;
        Ref<Collider> self, other;
        ContactInfo contact;
    };
    std::vector<Event> events;

    const int nm = world->dispatcher.getNumManifolds();
    for (int i = 0; i < nm; ++i) {
        btPersistentManifold* m = world->dispatcher.getManifoldByIndexInternal(i);
        const int np = m->getNumContacts();
        if (np == 0) continue;
        int deepest = -1;
        for (int k = 0; k < np; ++k)
            if (m->getContactPoint(k).getDistance() < kTouchDistance &&
                (deepest < 0 ||
                 m->getContactPoint(k).getDistance() < m->getContactPoint(deepest).getDistance()))
                deepest = k;
        if (deepest < 0) continue;
        Collider::Impl* a = implOf(m->getBody0());
        Collider::Impl* b = implOf(m->getBody1());
        if (!a || !b || !a->inWorld || !b->inWorld || !a->live() || !b->live()) continue;
        // Colliders that move with the same body (a Rigidbody's parts, what a character carries),
        // or sit on the same object, never meet.
        if (a->owner->gameObject() == b->owner->gameObject() || partOf(*a, *b) || partOf(*b, *a)) continue;
        auto [it, isNew] = world->pairs.try_emplace(World::key(a->id, b->id));
        World::Pair& p = it->second;
        p.seen = world->frame;
        if (!isNew) continue;
        p.a = a;
        p.b = b;
        p.trigger = a->owner->isTrigger || b->owner->isTrigger;
        ++a->pairCount;
        ++b->pairCount;
        if (p.trigger) {
            events.push_back({Event::Enter, a->owner, b->owner, {}});
            events.push_back({Event::Enter, b->owner, a->owner, {}});
        } else {
            const btManifoldPoint& pt = m->getContactPoint(deepest);
            const Vec3 point = 0.5f * (toVec(pt.getPositionWorldOnA()) + toVec(pt.getPositionWorldOnB()));
            const Vec3 n = toVec(pt.m_normalWorldOnB);  // from B toward A
            events.push_back({Event::Contact, a->owner, b->owner, {a->owner, b->owner, point, n}});
            events.push_back({Event::Contact, b->owner, a->owner, {b->owner, a->owner, point, -n}});
        }
    }
    for (auto it = world->pairs.begin(); it != world->pairs.end();) {
        World::Pair& p = it->second;
        if (p.seen == world->frame) {
            ++it;
            continue;
        }
        if (p.trigger && p.toldA) events.push_back({Event::Exit, p.a->owner, p.b->owner, {}});
        if (p.trigger && p.toldB) events.push_back({Event::Exit, p.b->owner, p.a->owner, {}});
        --p.a->pairCount;
        --p.b->pairCount;
        it = world->pairs.erase(it);
    }

    // Handlers may destroy or deactivate anything: check both sides before each call.
    for (Event& e : events) {
        Collider* self = e.self.get();
        Collider* other = e.other.get();
        if (!self || !other) continue;
        if (e.kind != Event::Exit) {
            // An enter or contact is stale once either side has left the world since.
            if (!self->impl || !self->impl->inWorld || !other->impl || !other->impl->inWorld) continue;
            auto it = world->pairs.find(World::key(self->impl->id, other->impl->id));
            if (it == world->pairs.end()) continue;
            (it->second.a == self->impl.get() ? it->second.toldA : it->second.toldB) = true;
        }
        switch (e.kind) {
            case Event::Enter:
                deliver(self, [other](Component* c) { c->OnTriggerEnter(other); });
                break;
            case Event::Exit:
                deliver(self, [other](Component* c) { c->OnTriggerExit(other); });
                break;
            case Event::Contact:
                deliver(self, [&e](Component* c) { c->OnContactBegin(e.contact); });
                break;
        }
    }
}
