#pragma once
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

class GameObject;
class Scene;
class Collider;

constexpr int kAllLayers = -1;
inline constexpr int layerBit(int layer) {
    return 1 << layer;
}

struct RaycastHit {
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;
    Vec3 point{0};
    Vec3 normal{0};
    float distance = 0.f;
};

struct Ray {
    Vec3 origin{0};
    Vec3 direction{0, 0, 1};
    Vec3 at(float d) const { return origin + direction * d; }
};

// A contact that began this frame between two solid colliders, one of them moving.
struct ContactInfo {
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
    Vec3 point{0};
    Vec3 normal{0};
};

// Marks an object (and its child colliders) as moving. Without one, colliders are static: they
// never meet other static colliders, which keeps a large raft cheap. Kinematic bodies are moved
// by code; others are integrated with gravity and velocity.
class Rigidbody : public ComponentT<Rigidbody> {
public:
    bool isKinematic = true;
    bool useGravity = false;
    Vec3 velocity{0};

    // Tell the physics that the colliders below this object changed between static and moving.
    void Awake() override;
    void OnDestroy() override;
};

// Collision shape on an object; it follows its object's world pose and uses its object's layer.
class Collider : public Component {
public:
    Collider() = default;
    Collider(const Collider& o) : Component(o), isTrigger(o.isTrigger), center(o.center) {}
    ~Collider() override;

    bool isTrigger = false;
    Vec3 center{0};

    // Engine bookkeeping; filled by Physics.
    struct Impl;
    struct ImplDeleter {
        void operator()(Impl* p) const;  // defined with Impl, so the type stays opaque here
    };
    std::unique_ptr<Impl, ImplDeleter> impl;
    // Static unless a Rigidbody or a CharacterController sits on its object or an ancestor (or
    // it is a CharacterController itself).
    bool isStatic() const;
    // World bounds as last synced.
    void worldBounds(Vec3& mn, Vec3& mx) const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    // Call after changing size fields at run time.
    void shapeChanged();
};

class BoxCollider : public ComponentT<BoxCollider, Collider> {
public:
    Vec3 size{1};
};

class SphereCollider : public ComponentT<SphereCollider, Collider> {
public:
    float radius = 0.5f;
};

// Capsule along the object's local y axis.
class CapsuleCollider : public ComponentT<CapsuleCollider, Collider> {
public:
    float radius = 0.5f;
    float height = 2.f;
};

enum CollisionFlags : int { CollidedNone = 0, CollidedSides = 1, CollidedAbove = 2, CollidedBelow = 4 };

struct ControllerHit {
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;
    Vec3 point{0};
    Vec3 normal{0};
    Vec3 moveDirection{0};
    float moveLength = 0.f;
};

// A capsule moved by code with collide-and-slide, climbing steps up to stepOffset and walking
// slopes up to slopeLimit. Each contact during a move is reported to the components of its
// object through OnControllerColliderHit.
class CharacterController : public ComponentT<CharacterController, Collider> {
public:
    float radius = 0.4f;
    float height = 1.8f;
    float stepOffset = 0.3f;
    float slopeLimit = 45.f;
    float skinWidth = 0.02f;
    // Layers the mover collides with.
    int collisionMask = kAllLayers;

    int move(const Vec3& motion);
    bool isGrounded() const { return grounded_; }
    Vec3 velocity() const { return velocity_; }
    int collisionFlags() const { return flags_; }

private:
    friend class Physics;
    bool grounded_ = false;
    Vec3 velocity_{0};
    int flags_ = 0;
    // Where the last move left the capsule, to notice teleports.
    Vec3 moverEnd_{0};
    bool moverEndValid_ = false;
};

// The collision world of the scene (Bullet used as a collision library).
class Physics {
public:
    Physics();
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    // First hit along the ray within maxDistance on the layers of layerMask. Triggers are hit only
    // when asked. Inactive objects and disabled colliders are never hit.
    bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance = 1e6f,
                 int layerMask = kAllLayers, bool hitTriggers = false);
    bool raycast(const Ray& ray, RaycastHit& hit, float maxDistance = 1e6f, int layerMask = kAllLayers,
                 bool hitTriggers = false) {
        return raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, hitTriggers);
    }
    std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance = 1e6f,
                                       int layerMask = kAllLayers, bool hitTriggers = false);
    bool sphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit,
                    float maxDistance = 1e6f, int layerMask = kAllLayers);
    std::vector<Collider*> overlapSphere(const Vec3& center, float radius, int layerMask = kAllLayers,
                                         bool hitTriggers = false);

    // Brings every moved collider up to date; queries call it themselves.
    void sync(Scene& scene);
    // Once per frame: integrates non-kinematic bodies and sends trigger enter/exit and
    // contact-begin events.
    // Events go to every component of each side's object (disabled ones too, so that they can
    // switch themselves on) and of the object carrying its Rigidbody. A trigger pair that ends
    // because one side is destroyed, deactivated or disabled sends OnTriggerExit to the side that
    // stays, at that moment.
    void step(Scene& scene, float dt);

    // Static colliders made between begin and end (a map loaded, a raft built in one go) go
    // into the collision world together at the end, or at the first query before it: one tree
    // build instead of an insertion each. Sections nest.
    void beginBulkStatics();
    void endBulkStatics();
    struct BulkStatics {
        Physics& p;
        explicit BulkStatics(Physics& ph) : p(ph) { p.beginBulkStatics(); }
        ~BulkStatics() { p.endBulkStatics(); }
        BulkStatics(const BulkStatics&) = delete;
        BulkStatics& operator=(const BulkStatics&) = delete;
    };

    void add(Collider* c);
    void remove(Collider* c);
    size_t colliderCount() const;
    // Pairs of colliders whose bounds overlap in the broadphase (each has a moving side).
    size_t broadphasePairCount() const;

    struct World;
    std::unique_ptr<World> world;

private:
    Scene* lastScene_ = nullptr;
};
