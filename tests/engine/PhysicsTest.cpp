/*
 * Checks the engine's physics from outside, through queries and through the events that components
 * receive. Rays, sphere casts and overlaps answer at once and follow transforms, layers and
 * enabled states without a step in between. Trigger and contact events are dispatched by eng.step,
 * so those tests change something, step, and compare the lines an EventLog has written. Colliders
 * without a Rigidbody count as static and do not pair with each other, and a pair is only tracked
 * if someone listens. The bulk tests rest on both rules.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"

namespace {

// Sixty steps of this length make one second, which the falling test uses for its expected
// numbers.
constexpr float kDt = 1.f / 60.f;

// Compares each component separately, so a failure names the axis. It is reported at these lines,
// and a SCOPED_TRACE in the caller tells which case it was.
void expectNear(const Vec3& a, const Vec3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Writes every physics event it hears as one line: "enter other", "exit other", "contact other".
class EventLog : public ComponentT<EventLog> {
public:
    std::vector<std::string> lines;
    // Filled for contact lines only, so contacts[0] belongs to the first contact line and not to
    // lines[0] when other events came earlier.
    std::vector<ContactInfo> contacts;
    // Optional; an empty function is skipped. It runs after the line has been written, so a
    // handler that destroys or disables things still leaves its own enter in the log.
    std::function<void(Collider*)> onEnter;
    void OnTriggerEnter(Collider* other) override {
        lines.push_back("enter " + other->gameObject()->name);
        if (onEnter) onEnter(other);
    }
    // The name is read while the exit is being delivered, also when the exit comes from destroying
    // the other object, so that object must still be readable at this point.
    void OnTriggerExit(Collider* other) override { lines.push_back("exit " + other->gameObject()->name); }
    void OnContactBegin(const ContactInfo& c) override {
        lines.push_back("contact " + c.otherCollider->gameObject()->name);
        contacts.push_back(c);
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    Engine eng{Engine::Options{}};

    GameObject* box(const std::string& name, const Vec3& pos, const Vec3& size = Vec3(1),
                    Transform* parent = nullptr) {
        GameObject* o = eng.scene.createObject(name, parent);
        // Sets the world position after the object has got its parent, so pos is where the box
        // stands whatever the parent's placement is.
        o->transform().setPosition(pos);
        o->addComponent<BoxCollider>()->size = size;
        return o;
    }
    GameObject* sphere(const std::string& name, const Vec3& pos, float r) {
        GameObject* o = eng.scene.createObject(name);
        o->transform().setPosition(pos);
        o->addComponent<SphereCollider>()->radius = r;
        return o;
    }
    // A kinematic mover: a sphere on an object with a Rigidbody.
    GameObject* mover(const std::string& name, const Vec3& pos, float r = 0.25f) {
        GameObject* o = sphere(name, pos, r);
        // The body is left kinematic, so neither gravity nor velocity moves it. Tests place it
        // through its transform, and its one effect is that the collider no longer counts as
        // static.
        o->addComponent<Rigidbody>();
        return o;
    }
    bool rayZ(RaycastHit& h, float maxDistance = 1e6f, int mask = kAllLayers, bool triggers = false) {
        // The ray starts at the origin and runs along +z, so a unit box centred at z = 5 is hit at
        // 4.5. Triggers are left out unless a test asks for them.
        return eng.physics.raycast(Vec3(0), Vec3(0, 0, 1), h, maxDistance, mask, triggers);
    }
};

// One target and the ray sent at it. The object to be hit must be named "t", because the check
// looks it up by that name. The direction has unit length, as the expected point is origin + dir *
// distance.
struct ShapeCase {
    const char* what;
    std::function<void(Scene&)> build;
    Vec3 origin, dir;
    float distance;
    Vec3 normal;
};

TEST_F(PhysicsTest, RayHitsEachShapeAtItsSurfaceWithNormalAndPoint) {
    // In the sphere case the ray passes 0.5 above the centre of a unit sphere, so it meets the
    // surface at z = -sqrt(1 - 0.25), about -0.87. That makes the distance about 4.13, and the
    // normal is the hit point itself.
    const std::vector<ShapeCase> cases = {
        {"box",
         [](Scene& s) { s.createObject("t")->addComponent<BoxCollider>(); },
         {0, 0, -5},
         {0, 0, 1},
         4.5f,
         {0, 0, -1}},
        {"box seen from above",
         [](Scene& s) {
             auto* o = s.createObject("t");
             // Two high, so the top is at y = 1 and a ray starting at y = 10 travels 9.
             o->addComponent<BoxCollider>()->size = {4, 2, 4};
         },
         {1, 10, 1},
         {0, -1, 0},
         9.f,
         {0, 1, 0}},
        {"box turned on its side",
         [](Scene& s) {
             auto* o = s.createObject("t");
             // A quarter turn about x lays the long axis, 4, along z. The near face is then at z =
             // -2, 3 away from the start at -5.
             o->transform().setEulerAngles({90, 0, 0});
             o->addComponent<BoxCollider>()->size = {1, 4, 1};
         },
         {0, 0, -5},
         {0, 0, 1},
         3.f,
         {0, 0, -1}},
        {"box with centre offset",
         [](Scene& s) {
             auto* o = s.createObject("t");
             o->transform().setPosition({0, 0, 1});
             // The offset of -1 cancels the object's position of z = 1, so the box sits at the
             // origin again and the distance is 4.5.
             o->addComponent<BoxCollider>()->center = {0, 0, -1};
         },
         {0, 0, -5},
         {0, 0, 1},
         4.5f,
         {0, 0, -1}},
        {"box scaled by its parent",
         [](Scene& s) {
             auto* p = s.createObject("p");
             // The child has a unit box, but the parent's scale makes it 2 wide, with the near
             // face at z = -1 and a distance of 4.
             p->transform().setLocalScale(Vec3(2));
             auto* o = s.createObject("t", &p->transform());
             o->addComponent<BoxCollider>();
         },
         {0, 0, -5},
         {0, 0, 1},
         4.f,
         {0, 0, -1}},
        {"sphere",
         [](Scene& s) { s.createObject("t")->addComponent<SphereCollider>()->radius = 1.f; },
         {0, 0.5f, -5},
         {0, 0, 1},
         5.f - std::sqrt(0.75f),
         {0, 0.5f, -std::sqrt(0.75f)}},
        {"capsule end",
         [](Scene& s) {
             auto* c = s.createObject("t")->addComponent<CapsuleCollider>();
             c->radius = 0.5f;
             // The height includes both round ends, so the capsule reaches from y = -1.5 to 1.5
             // and the ray from -5 travels 3.5.
             c->height = 3.f;
         },
         {0, -5, 0},
         {0, 1, 0},
         3.5f,
         {0, -1, 0}},
        {"capsule side",
         [](Scene& s) {
             auto* c = s.createObject("t")->addComponent<CapsuleCollider>();
             c->radius = 0.5f;
             // The straight part covers y from -1 to 1, that is half the height less the radius.
             // At y = 0.9 the ray still meets the side, where the normal is purely sideways.
             c->height = 3.f;
         },
         {-5, 0.9f, 0},
         {1, 0, 0},
         4.5f,
         {-1, 0, 0}},
        {"capsule lying along x",
         [](Scene& s) {
             auto* o = s.createObject("t");
             // Turned about z, the long axis lies along x, so the round end is met at x = -1.5.
             o->transform().setEulerAngles({0, 0, 90});
             auto* c = o->addComponent<CapsuleCollider>();
             c->radius = 0.5f;
             c->height = 3.f;
         },
         {-5, 0, 0},
         {1, 0, 0},
         3.5f,
         {-1, 0, 0}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e(Engine::Options{});
        c.build(e.scene);
        RaycastHit h;
        // The direction is three times too long on purpose. Distances must still come out in world
        // units and not as multiples of its length.
        ASSERT_TRUE(e.physics.raycast(c.origin, c.dir * 3.f, h));  // any length of direction
        EXPECT_NEAR(h.distance, c.distance, 1e-3f);
        expectNear(h.normal, c.normal);
        expectNear(h.point, c.origin + c.dir * c.distance);
        EXPECT_EQ(h.gameObject, e.scene.find("t"));
        EXPECT_EQ(h.collider, h.gameObject->getComponent<Collider>());
    }
}

TEST_F(PhysicsTest, RayReportsTheNearestOfSeveral) {
    box("far", {0, 0, 10});
    box("near", {0, 0, 5});
    box("behind", {0, 0, -5});
    RaycastHit h;
    ASSERT_TRUE(rayZ(h));
    EXPECT_EQ(h.gameObject->name, "near");
    EXPECT_NEAR(h.distance, 4.5f, 1e-4f);

    const auto all = eng.physics.raycastAll(Vec3(0), Vec3(0, 0, 1));
    // The far box was made first, so the order checked below comes from sorting by distance and
    // not from creation. The box at z = -5 lies behind the start and is not counted.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].gameObject->name, "near");
    EXPECT_EQ(all[1].gameObject->name, "far");
    // The near face is at 4.5 and the far one at 9.5, so a limit of 5 leaves a single hit.
    EXPECT_TRUE(eng.physics.raycastAll(Vec3(0), Vec3(0, 0, 1), 5.f).size() == 1u);
}

TEST_F(PhysicsTest, RayFiltersByLayerDistanceTriggerAndState) {
    struct Case {
        const char* what;
        std::function<void(GameObject* nearObj)> change;
        float maxDistance;
        // Layer 31 is the sign bit of a 32-bit int, so its mask is negative; a filter that tested
        // for a result above zero would lose that layer.
        int mask;
        bool triggers;
        const char* expect;  // name hit, or "" for none
    };
    const std::vector<Case> cases = {
        {"plain", [](GameObject*) {}, 1e6f, kAllLayers, false, "near"},
        {"mask leaves out the near layer", [](GameObject* o) { o->setLayer(3); }, 1e6f, ~layerBit(3), false,
         "far"},
        {"mask picks only the near layer", [](GameObject* o) { o->setLayer(31); }, 1e6f, layerBit(31), false,
         "near"},
        {"empty mask", [](GameObject*) {}, 1e6f, 0, false, ""},
        {"max distance short of everything", [](GameObject*) {}, 4.4f, kAllLayers, false, ""},
        {"max distance reaches the near one only", [](GameObject*) {}, 5.f, kAllLayers, false, "near"},
        {"trigger skipped", [](GameObject* o) { o->getComponent<Collider>()->isTrigger = true; }, 1e6f,
         kAllLayers, false, "far"},
        {"trigger hit when asked", [](GameObject* o) { o->getComponent<Collider>()->isTrigger = true; }, 1e6f,
         kAllLayers, true, "near"},
        {"inactive object", [](GameObject* o) { o->setActive(false); }, 1e6f, kAllLayers, false, "far"},
        {"inactive parent",
         [](GameObject* o) {
             // The new parent stands at the origin, so taking it does not move the box. The near
             // object itself stays active, and only the parent's state hides it.
             auto* p = o->scene()->createObject("parent");
             o->transform().setParent(&p->transform());
             p->setActive(false);
         },
         1e6f, kAllLayers, false, "far"},
        {"disabled collider", [](GameObject* o) { o->getComponent<Collider>()->setEnabled(false); }, 1e6f,
         kAllLayers, false, "far"},
        {"re-enabled collider",
         [](GameObject* o) {
             o->getComponent<Collider>()->setEnabled(false);
             // Switching off and on again has to put the collider back just as it was, without a
             // step in between.
             o->getComponent<Collider>()->setEnabled(true);
         },
         1e6f, kAllLayers, false, "near"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e(Engine::Options{});
        auto* nearObj = e.scene.createObject("near");
        nearObj->transform().setPosition({0, 0, 5});
        nearObj->addComponent<BoxCollider>();
        auto* farObj = e.scene.createObject("far");
        farObj->transform().setPosition({0, 0, 10});
        farObj->addComponent<BoxCollider>();
        // Runs after both boxes exist, so each change has to reach a collider that the physics
        // already knows, and the ray follows with no step between.
        c.change(nearObj);
        RaycastHit h;
        const bool hit = e.physics.raycast(Vec3(0), Vec3(0, 0, 1), h, c.maxDistance, c.mask, c.triggers);
        // The hit is read only when the ray reports one; on a miss the name counts as empty, which
        // matches the "" in the table.
        EXPECT_EQ(hit ? h.gameObject->name : std::string(), c.expect);
    }
}

TEST_F(PhysicsTest, RayStartingInsideAColliderPassesThroughIt) {
    // Four wide, so the origin is inside and the box's far side at z = 2 lies on the ray's way.
    // That side must not count as a hit either.
    box("around", Vec3(0), Vec3(4));
    // Covers z from -0.3 to 0.7, so the start lies inside the ball too, though off its centre.
    sphere("ball", Vec3(0, 0, 0.2f), 0.5f);  // starts inside this one too
    box("beyond", {0, 0, 6});
    RaycastHit h;
    ASSERT_TRUE(rayZ(h));
    EXPECT_EQ(h.gameObject->name, "beyond");
    EXPECT_NEAR(h.distance, 5.5f, 1e-4f);
    // A zero vector cannot be normalised, so the query has to return false before using it.
    EXPECT_FALSE(eng.physics.raycast(Vec3(0), Vec3(0), h));  // no direction, no hit
}

TEST_F(PhysicsTest, ColliderFollowsItsOwnAndItsParentsTransform) {
    GameObject* parent = eng.scene.createObject("raft");
    GameObject* child = box("tile", {0, 0, 5}, Vec3(1), &parent->transform());
    RaycastHit h;
    ASSERT_TRUE(rayZ(h));
    EXPECT_NEAR(h.distance, 4.5f, 1e-4f);

    // The child stands at z = 2 + 5 = 7 now, with its face at 6.5. No step runs in this test, so
    // each query must pick up the moved transforms by itself.
    parent->transform().setPosition({0, 0, 2});
    ASSERT_TRUE(rayZ(h));
    EXPECT_EQ(h.gameObject, child);
    EXPECT_NEAR(h.distance, 6.5f, 1e-4f);

    // Now the box is at (3, 0, 5) and covers x from 2.5 to 3.5, clear of a ray along x = 0.
    parent->transform().setPosition({3, 0, 0});
    EXPECT_FALSE(rayZ(h));
    // Parent and child offsets cancel in x: 3 - 3 = 0. At z = 8 the near face is 7.5 away.
    child->transform().setLocalPosition({-3, 0, 8});
    ASSERT_TRUE(rayZ(h));
    EXPECT_NEAR(h.distance, 7.5f, 1e-4f);

    // Parent turned a quarter about y: the child now sits on -x... and the ray misses it.
    parent->transform().setPosition(Vec3(0));
    child->transform().setLocalPosition({0, 0, 5});
    parent->transform().setEulerAngles({0, 90, 0});
    EXPECT_FALSE(rayZ(h));
    // The quarter turn about y takes the local offset (0, 0, 5) to (5, 0, 0), so a ray along +x
    // meets the near face at 4.5.
    ASSERT_TRUE(eng.physics.raycast(Vec3(0), Vec3(1, 0, 0), h));
    EXPECT_NEAR(h.distance, 4.5f, 1e-4f);

    // The layer is read at query time.
    child->setLayer(7);
    EXPECT_FALSE(eng.physics.raycast(Vec3(0), Vec3(1, 0, 0), h, 1e6f, ~layerBit(7)));

    // Size changed at run time, announced.
    child->getComponent<BoxCollider>()->size = Vec3(3);
    // A size written while the collider is in use takes effect through this call. At 3 wide the
    // near face moves from 4.5 to 3.5, and the bounds run from 3.5 to 6.5.
    child->getComponent<BoxCollider>()->shapeChanged();
    ASSERT_TRUE(eng.physics.raycast(Vec3(0), Vec3(1, 0, 0), h));
    EXPECT_NEAR(h.distance, 3.5f, 1e-4f);
    Vec3 mn, mx;
    child->getComponent<Collider>()->worldBounds(mn, mx);
    EXPECT_NEAR(mn.x, 3.5f, 0.05f);
    EXPECT_NEAR(mx.x, 6.5f, 0.05f);
}

TEST_F(PhysicsTest, DestroyedAndInstantiatedObjectsComeAndGo) {
    GameObject* a = box("a", {0, 0, 5});
    box("b", {0, 0, 10});
    EXPECT_EQ(eng.physics.colliderCount(), 2u);
    eng.scene.destroy(a);
    // The count is read after a step has followed the destroy; the same order is used further down
    // for removing a component.
    eng.step(kDt);
    EXPECT_EQ(eng.physics.colliderCount(), 1u);
    RaycastHit h;
    ASSERT_TRUE(rayZ(h));
    EXPECT_EQ(h.gameObject->name, "b");

    // A template never collides; its copies do.
    GameObject* tmpl = eng.templates.createObject("crate");
    tmpl->addComponent<BoxCollider>()->size = Vec3(2);
    EXPECT_EQ(eng.physics.colliderCount(), 1u);
    // The copy counts at once, without a step. It is 2 wide at z = 3, so it is met at 2, before
    // "b".
    GameObject* copy = Instantiate(*tmpl, {0, 0, 3}, Quat(1, 0, 0, 0));
    EXPECT_EQ(eng.physics.colliderCount(), 2u);
    ASSERT_TRUE(rayZ(h));
    EXPECT_EQ(h.gameObject, copy);
    EXPECT_NEAR(h.distance, 2.f, 1e-4f);

    // Removing just the component works too.
    eng.scene.destroy(copy->getComponent<BoxCollider>());
    eng.step(kDt);
    // The object stays in the scene and only its count of colliders drops to zero; the ray then
    // passes it and reaches "b".
    EXPECT_EQ(copy->colliderCount, 0);
    ASSERT_TRUE(rayZ(h));
    EXPECT_EQ(h.gameObject->name, "b");
}

TEST_F(PhysicsTest, BoxesOfOneSizeStayApartWhenOneIsResizedOrGoes) {
    GameObject* a = box("a", {0, 0, 5});
    GameObject* b = box("b", {3, 0, 5});
    box("c", {6, 0, 5});
    // Swept, so that Bullet's own shapes are what is met.
    auto along = [&](float x) {
        RaycastHit h;
        // The sweep measures how far the sphere's centre travels, so its radius of 0.1 is added to
        // get the z of the face that was met. A miss gives -1, which no face here can have.
        return eng.physics.sphereCast({x, 0, 0}, 0.1f, {0, 0, 1}, h, 20.f) ? h.distance + 0.1f : -1.f;
    };
    auto* ac = a->getComponent<BoxCollider>();
    // Three deep, the face of "a" moves from 4.5 to 3.5 while "b" must stay at 4.5. If equal boxes
    // used one shape and it were changed in place, both would read 3.5.
    ac->size = {1, 1, 3};
    ac->shapeChanged();
    EXPECT_NEAR(along(0), 3.5f, 1e-4f);
    EXPECT_NEAR(along(3), 4.5f, 1e-4f);
    // The last of the old size going leaves the others theirs.
    eng.scene.destroy(b);
    eng.step(kDt);
    EXPECT_NEAR(along(6), 4.5f, 1e-4f);
    box("d", {9, 0, 5});
    EXPECT_NEAR(along(9), 4.5f, 1e-4f);
    // Going back to the first size must again give 4.5 for "a" and leave "c" alone.
    ac->size = {1, 1, 1};
    ac->shapeChanged();
    EXPECT_NEAR(along(0), 4.5f, 1e-4f);
    EXPECT_NEAR(along(6), 4.5f, 1e-4f);
}

TEST_F(PhysicsTest, SphereCastAndOverlapSphere) {
    box("wall", {0, 0, 5});
    box("side", {3, 0, 0});
    GameObject* zone = box("zone", {-3, 0, 0});
    zone->getComponent<Collider>()->isTrigger = true;
    RaycastHit h;
    ASSERT_TRUE(eng.physics.sphereCast(Vec3(0), 0.5f, Vec3(0, 0, 1), h));
    EXPECT_EQ(h.gameObject->name, "wall");
    // The centre stops one radius before the face: 4.5 - 0.5 = 4. The point lies on the wall
    // itself, at 4.5.
    EXPECT_NEAR(h.distance, 4.f, 0.03f);
    EXPECT_NEAR(h.point.z, 4.5f, 0.03f);
    EXPECT_NEAR(h.normal.z, -1.f, 0.01f);
    // A sphere that just clears the wall's edge misses; a wider one grazes it.
    EXPECT_FALSE(eng.physics.sphereCast(Vec3(1.2f, 0, 0), 0.5f, Vec3(0, 0, 1), h, 100.f));
    EXPECT_TRUE(eng.physics.sphereCast(Vec3(1.2f, 0, 0), 0.8f, Vec3(0, 0, 1), h, 100.f));
    // The sweep would need 4 to touch the wall, so a limit of 3 ends it too early.
    EXPECT_FALSE(eng.physics.sphereCast(Vec3(0), 0.5f, Vec3(0, 0, 1), h, 3.f));

    auto names = [](const std::vector<Collider*>& v) {
        std::vector<std::string> n;
        for (Collider* c : v)
            n.push_back(c->gameObject()->name);
        // Sorted so that the checks do not depend on the order in which the overlap finds things.
        std::sort(n.begin(), n.end());
        return n;
    };
    EXPECT_EQ(names(eng.physics.overlapSphere(Vec3(0), 2.f)), (std::vector<std::string>{}));
    // The near faces of "side" and "zone" are 2.5 from the origin: a radius of 2 reaches neither,
    // 2.6 reaches both, and the wall at 4.5 stays out. The zone is listed only when triggers are
    // asked for.
    EXPECT_EQ(names(eng.physics.overlapSphere(Vec3(0), 2.6f)), (std::vector<std::string>{"side"}));
    EXPECT_EQ(names(eng.physics.overlapSphere(Vec3(0), 2.6f, kAllLayers, true)),
              (std::vector<std::string>{"side", "zone"}));
    eng.scene.find("side")->setLayer(4);
    EXPECT_EQ(names(eng.physics.overlapSphere(Vec3(0), 2.6f, ~layerBit(4), true)),
              (std::vector<std::string>{"zone"}));
}

TEST_F(PhysicsTest, TriggerEnterAndExitArriveOnceEachOnBothSides) {
    GameObject* zone = box("zone", Vec3(0), Vec3(2));
    zone->getComponent<Collider>()->isTrigger = true;
    auto* zoneLog = zone->addComponent<EventLog>();
    GameObject* m = mover("ball", {-3, 0, 0});
    auto* ballLog = m->addComponent<EventLog>();
    // A static collider inside the zone never meets it: statics do not pair.
    box("post", Vec3(0, 0.8f, 0), Vec3(0.2f));

    // The ball at x = -3 is far from the zone, which ends at -1. The post inside the zone gets
    // five steps to prove that it raises nothing.
    for (int i = 0; i < 5; ++i)
        eng.step(kDt);
    EXPECT_TRUE(zoneLog->lines.empty());
    // The ball jumps straight to the inside and then moves from -0.5 to 0 over five steps. Staying
    // inside must not repeat the enter.
    m->transform().setPosition({-0.5f, 0, 0});
    for (int i = 0; i < 5; ++i) {
        eng.step(kDt);
        m->transform().translate({0.1f, 0, 0});  // still inside
    }
    // At x = 3 the ball's near side is at 2.75, well past the zone's face at 1. Several steps
    // follow to show that the exit comes once only.
    m->transform().setPosition({3, 0, 0});
    for (int i = 0; i < 5; ++i)
        eng.step(kDt);
    EXPECT_EQ(zoneLog->lines, (std::vector<std::string>{"enter ball", "exit ball"}));
    EXPECT_EQ(ballLog->lines, (std::vector<std::string>{"enter zone", "exit zone"}));
}

TEST_F(PhysicsTest, TriggerEventsReachTheObjectCarryingTheRigidbody) {
    GameObject* zone = box("zone", Vec3(0), Vec3(2));
    zone->getComponent<Collider>()->isTrigger = true;
    GameObject* body = eng.scene.createObject("body");
    body->addComponent<Rigidbody>();
    auto* bodyLog = body->addComponent<EventLog>();
    // The body itself has no collider. Its part starts 5 away from the zone, and moving the body
    // to z = -5 brings the part to the origin, inside the zone.
    GameObject* part = box("part", {0, 0, 5}, Vec3(0.5f), &body->transform());
    auto* partLog = part->addComponent<EventLog>();
    EXPECT_FALSE(part->getComponent<Collider>()->isStatic());
    eng.step(kDt);
    body->transform().setPosition({0, 0, -5});
    eng.step(kDt);
    // Both hear of the zone: the object with the collider that touched it and the one above it
    // that carries the Rigidbody.
    EXPECT_EQ(bodyLog->lines, (std::vector<std::string>{"enter zone"}));
    EXPECT_EQ(partLog->lines, (std::vector<std::string>{"enter zone"}));
}

TEST_F(PhysicsTest, RigidbodyAddedAfterItsColliderMakesItMoving) {
    GameObject* zone = box("zone", Vec3(0), Vec3(2));
    zone->getComponent<Collider>()->isTrigger = true;
    auto* zoneLog = zone->addComponent<EventLog>();
    GameObject* crate = box("crate", Vec3(0), Vec3(0.5f));
    eng.step(kDt);
    EXPECT_TRUE(crate->getComponent<Collider>()->isStatic());
    // The crate sits inside the zone from the start, but as long as both are static no enter is
    // raised.
    EXPECT_TRUE(zoneLog->lines.empty());
    crate->addComponent<Rigidbody>();
    // Turns non-static as soon as the body is added, while the enter waits for the next step.
    EXPECT_FALSE(crate->getComponent<Collider>()->isStatic());
    eng.step(kDt);
    EXPECT_EQ(zoneLog->lines, (std::vector<std::string>{"enter crate"}));
    // And static again once the body goes: the pair ends.
    eng.scene.destroy(crate->getComponent<Rigidbody>());
    // Two steps give the removal time to show and would also reveal an exit that was raised twice.
    eng.step(kDt);
    eng.step(kDt);
    EXPECT_TRUE(crate->getComponent<Collider>()->isStatic());
    EXPECT_EQ(zoneLog->lines, (std::vector<std::string>{"enter crate", "exit crate"}));
}

TEST_F(PhysicsTest, PairEndsWithAnExitWhenOneSideLeavesThePhysics) {
    struct Case {
        const char* what;
        // Takes the ball out of the physics in one of three ways; the zone must hear the same exit
        // each time although the ball has not moved away.
        std::function<void(Engine&, GameObject* ball)> leave;
    };
    const std::vector<Case> cases = {
        {"destroyed", [](Engine& e, GameObject* b) { e.scene.destroy(b); }},
        {"deactivated", [](Engine&, GameObject* b) { b->setActive(false); }},
        {"collider disabled", [](Engine&, GameObject* b) { b->getComponent<Collider>()->setEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e(Engine::Options{});
        GameObject* zone = e.scene.createObject("zone");
        auto* bc = zone->addComponent<BoxCollider>();
        bc->size = Vec3(2);
        bc->isTrigger = true;
        auto* zoneLog = zone->addComponent<EventLog>();
        GameObject* ball = e.scene.createObject("ball");
        ball->addComponent<SphereCollider>()->radius = 0.3f;
        ball->addComponent<Rigidbody>();
        e.step(kDt);
        // Stops the test here if the pair never began, since the exit below would then mean
        // nothing.
        ASSERT_EQ(zoneLog->lines, (std::vector<std::string>{"enter ball"}));
        c.leave(e, ball);
        e.step(kDt);
        e.step(kDt);
        EXPECT_EQ(zoneLog->lines, (std::vector<std::string>{"enter ball", "exit ball"}));
    }
}

TEST_F(PhysicsTest, HandlersMayDestroyAndDeactivateDuringDispatch) {
    GameObject* zone = box("zone", Vec3(0), Vec3(2));
    zone->getComponent<Collider>()->isTrigger = true;
    auto* zoneLog = zone->addComponent<EventLog>();
    GameObject* a = mover("a", Vec3(0.5f, 0, 0));
    GameObject* b = mover("b", Vec3(-0.5f, 0, 0));
    auto* aLog = a->addComponent<EventLog>();
    auto* bLog = b->addComponent<EventLog>();
    // The first one the zone hears of switches off the zone and destroys the other ball.
    zoneLog->onEnter = [&](Collider* other) {
        // Done in the middle of the dispatch, while the enter of the second ball may still be
        // waiting. The zone ends with a single line: once inactive it hears neither that enter nor
        // an exit.
        zone->setActive(false);
        // Destroys the ball that the handler was not told about, so an event still waiting may
        // name an object that is going away.
        eng.scene.destroy(other->gameObject() == a ? b : a);
    };
    eng.step(kDt);
    eng.step(kDt);
    ASSERT_EQ(zoneLog->lines.size(), 1u) << ::testing::PrintToString(zoneLog->lines);
    // The balls also touch each other; nothing may reach a dead object, and the ball that is left
    // hears of the zone's end exactly when it heard of the zone at all.
    EXPECT_TRUE(eng.scene.find("a") == nullptr || eng.scene.find("b") == nullptr);
    // Exactly one of the two balls may be looked at from here on, since the other one is destroyed
    // together with its log.
    auto* left = eng.scene.find("a") ? aLog : bLog;
    const auto count = [left](const char* line) {
        return std::count(left->lines.begin(), left->lines.end(), line);
    };
    // Whether the remaining ball heard of the zone depends on the order of dispatch, so zero and
    // one are both fine. What must hold is that its enters and exits are equal in number.
    EXPECT_LE(count("enter zone"), 1);
    EXPECT_EQ(count("enter zone"), count("exit zone"));
}

TEST_F(PhysicsTest, NobodyHearsAnExitWithoutItsEnter) {
    GameObject* zone = box("zone", Vec3(0), Vec3(4));
    zone->getComponent<Collider>()->isTrigger = true;
    // The zone's log comes first, so logs[i] belongs to balls[i - 1] for i from 1 on; the loop
    // that sets the handlers relies on this.
    std::vector<EventLog*> logs{zone->addComponent<EventLog>()};
    std::vector<GameObject*> balls;
    for (int i = 0; i < 3; ++i) {
        // The balls stand at x = -1, 0 and 1, all inside the zone, which reaches 2 out. With a
        // radius of 0.25 they do not touch each other.
        balls.push_back(mover("ball" + std::to_string(i), Vec3(float(i) - 1.f, 0, 0)));
        logs.push_back(balls.back()->addComponent<EventLog>());
    }
    // The first ball to hear of the zone switches the others off, before some of them (or the
    // zone) have been told of their own enter.
    for (size_t i = 1; i < logs.size(); ++i)
        logs[i]->onEnter = [&balls, self = balls[i - 1]](Collider*) {
            // Each side of a pair is told separately, so a ball may be switched off when only one
            // side, or neither, has heard the enter. An exit may then go only to a listener that
            // did hear it.
            for (GameObject* b : balls)
                if (b != self) b->getComponent<Collider>()->setEnabled(false);
        };
    eng.step(kDt);
    // Far outside the zone, so any pair still open has to end in the next step.
    for (GameObject* b : balls)
        b->transform().setPosition({20, 0, 0});
    eng.step(kDt);
    for (EventLog* log : logs)
        for (const char* name : {"zone", "ball0", "ball1", "ball2"}) {
            const auto n = [log](const std::string& l) {
                return std::count(log->lines.begin(), log->lines.end(), l);
            };
            // Compares counts and not fixed lines, because the order of dispatch decides who hears
            // what. A listener that heard nothing passes with 0 and 0.
            EXPECT_EQ(n(std::string("enter ") + name), n(std::string("exit ") + name))
                << ::testing::PrintToString(log->lines);
        }
}

TEST_F(PhysicsTest, ContactBeginsOnceForAMovingColliderOnBothSides) {
    GameObject* wall = box("wall", {0, 0, 0}, {1, 4, 4});
    auto* wallLog = wall->addComponent<EventLog>();
    GameObject* ball = mover("ball", {-3, 0, 0}, 0.5f);
    auto* ballLog = ball->addComponent<EventLog>();
    eng.step(kDt);
    // The ball reaches to x = -0.4 and the wall's face is at -0.5. The overlap stays for four
    // steps but must give one contact line on each side.
    ball->transform().setPosition({-0.9f, 0, 0});  // 0.1 into the wall
    for (int i = 0; i < 4; ++i)
        eng.step(kDt);
    EXPECT_EQ(wallLog->lines, (std::vector<std::string>{"contact ball"}));
    ASSERT_EQ(ballLog->lines, (std::vector<std::string>{"contact wall"}));
    // Each receiver gets the contact from its own point of view: thisCollider is its own, and the
    // normal is reversed for the other side, -x for the ball and +x for the wall.
    const ContactInfo& c = ballLog->contacts[0];
    EXPECT_EQ(c.thisCollider, ball->getComponent<Collider>());
    EXPECT_EQ(c.otherCollider, wall->getComponent<Collider>());
    expectNear(c.normal, {-1, 0, 0}, 0.02f);  // points from the other toward this one
    // Halfway between the two surfaces at -0.5 and -0.4; the tolerance accepts a point on either
    // of them.
    EXPECT_NEAR(c.point.x, -0.45f, 0.06f);
    expectNear(wallLog->contacts[0].normal, {1, 0, 0}, 0.02f);
    // Leaving and coming back is a new contact.
    ball->transform().setPosition({-3, 0, 0});
    eng.step(kDt);
    // The step before this one saw them apart, so the old contact is over and this counts as a
    // second one.
    ball->transform().setPosition({-0.9f, 0, 0});
    eng.step(kDt);
    EXPECT_EQ(wallLog->lines.size(), 2u);
}

TEST_F(PhysicsTest, FallingBodyIntegratesGravityAndEntersTriggers) {
    GameObject* water = box("water", {0, -5, 0}, {10, 2, 10});
    water->getComponent<Collider>()->isTrigger = true;
    auto* waterLog = water->addComponent<EventLog>();
    GameObject* rock = sphere("rock", Vec3(0), 0.2f);
    auto* rb = rock->addComponent<Rigidbody>();
    // Bodies begin kinematic, so this must be cleared before gravity or velocity can move them.
    rb->isKinematic = false;
    rb->useGravity = true;
    GameObject* plank = sphere("plank", {5, 0, 0}, 0.2f);
    auto* drift = plank->addComponent<Rigidbody>();
    drift->isKinematic = false;
    drift->velocity = {1, 0, 0};
    for (int i = 0; i < 60; ++i)
        eng.step(kDt);
    // One second of fall: about g/2, a little more with per-frame integration.
    EXPECT_NEAR(rock->transform().position().y, -0.5f * 9.81f, 0.15f);
    EXPECT_NEAR(rb->velocity.y, -9.81f, 1e-3f);
    EXPECT_NEAR(plank->transform().position().x, 6.f, 1e-3f);
    // The water's top is at y = -4, so the rock with radius 0.2 touches it from -3.8 on. It is
    // still inside after one second, so no exit follows.
    EXPECT_EQ(waterLog->lines, (std::vector<std::string>{"enter rock"}));
}

TEST_F(PhysicsTest, RaftOfStaticBoxesCostsNothingPerFrame) {
    GameObject* raft = eng.scene.createObject("raft");
    for (int x = 0; x < 30; ++x)
        for (int z = 0; z < 30; ++z)
            box("tile", {float(x), 0, float(z)}, {1, 0.2f, 1}, &raft->transform());
    EXPECT_EQ(eng.physics.colliderCount(), 900u);
    eng.step(kDt);
    // Neighbouring tiles touch, but statics never pair.
    EXPECT_EQ(eng.physics.broadphasePairCount(), 0u);
    // A mover that no one listens to is not tested against the tiles at all.
    GameObject* ball = mover("ball", {5, 0.3f, 5});
    eng.step(kDt);
    EXPECT_EQ(eng.physics.broadphasePairCount(), 0u);
    // Once it has a listener, it pairs with the few tiles it touches, and hears of them.
    auto* log = ball->addComponent<EventLog>();
    eng.step(kDt);
    EXPECT_GT(eng.physics.broadphasePairCount(), 0u);
    // A loose upper bound: the ball lies within one tile, and a few neighbours may be paired as
    // well, but never a large part of the 900.
    EXPECT_LT(eng.physics.broadphasePairCount(), 10u);
    EXPECT_FALSE(log->lines.empty());
    eng.scene.destroy(ball);
    eng.step(kDt);
    RaycastHit h;
    ASSERT_TRUE(eng.physics.raycast({10.2f, 5, 10.2f}, {0, -1, 0}, h, 10.f));
    EXPECT_NEAR(h.distance, 4.9f, 1e-4f);
    // All tiles share one name, so the position tells which of them was hit.
    EXPECT_EQ(h.gameObject->transform().position(), Vec3(10, 0, 10));
    // A few frames on, the trees have been rebuilt for the bulk load; rays still find every tile.
    for (int i = 0; i < 5; ++i)
        eng.step(kDt);
    for (int x = 0; x < 30; x += 7)
        for (int z = 0; z < 30; z += 5) {
            // Aims off the tile's centre by 0.3, still within its half width of 0.5, so only the
            // tile at (x, z) can be right.
            ASSERT_TRUE(eng.physics.raycast({x + 0.3f, 5, z - 0.3f}, {0, -1, 0}, h, 10.f));
            EXPECT_EQ(h.gameObject->transform().position(), Vec3(x, 0, z));
        }
    // Moving the whole raft moves every tile.
    raft->transform().setPosition({0, 1, 0});
    // The tops have gone from 0.1 to 1.1, so the ray travels 3.9. No step runs between moving the
    // raft and asking.
    ASSERT_TRUE(eng.physics.raycast({10.2f, 5, 10.2f}, {0, -1, 0}, h, 10.f));
    EXPECT_NEAR(h.distance, 3.9f, 1e-4f);
}

TEST_F(PhysicsTest, StaticsMadeInOneGoAreFoundLikeOthersAndMeetWhatRestsAmongThem) {
    // A listening mover already resting where the tiles will be.
    GameObject* ball = mover("ball", {12, 0.3f, 12});
    auto* log = ball->addComponent<EventLog>();
    eng.step(kDt);
    GameObject* raft = eng.scene.createObject("raft");
    {
        // The section lasts as long as this object is in scope. Static colliders made meanwhile
        // are handled together, and they have to behave like ones made singly both inside the
        // braces and after them.
        Physics::BulkStatics bulk(eng.physics);
        for (int x = 0; x < 20; ++x)
            for (int z = 0; z < 20; ++z)
                box("tile" + std::to_string(x) + "_" + std::to_string(z), {float(x), 0, float(z)},
                    {1, 0.2f, 1}, &raft->transform());
        // A query inside the section already sees what was made so far.
        RaycastHit h;
        ASSERT_TRUE(eng.physics.raycast({3.2f, 5, 4.2f}, {0, -1, 0}, h, 10.f));
        EXPECT_EQ(h.gameObject->name, "tile3_4");
        // Made after a query has already run within the section, so it checks that such a query
        // does not close the section to later additions.
        box("late", {30, 0, 30}, {1, 0.2f, 1}, &raft->transform());
    }
    RaycastHit h;
    for (int x = 0; x < 20; x += 3)
        for (int z = 0; z < 20; z += 7) {
            ASSERT_TRUE(eng.physics.raycast({x + 0.3f, 5, z - 0.3f}, {0, -1, 0}, h, 10.f));
            EXPECT_EQ(h.gameObject->transform().position(), Vec3(x, 0, z));
        }
    ASSERT_TRUE(eng.physics.raycast({30.2f, 5, 30.2f}, {0, -1, 0}, h, 10.f));
    EXPECT_EQ(h.gameObject->name, "late");
    eng.step(kDt);
    // The ball covers 11.75 to 12.25 in x and z and so lies on one tile alone. It was there before
    // the tiles, and must hear of that tile once and of no neighbour.
    EXPECT_EQ(log->lines, std::vector<std::string>{"contact tile12_12"});
    // Taken away again, a tile is gone from the rays and the pairs.
    eng.scene.destroy(eng.scene.find("tile12_12"));
    eng.step(kDt);
    // The ray passes the ball, whose radius is 0.25, at a sideways distance of 0.2 * sqrt(2),
    // about 0.28. With the tile gone there is nothing left to hit.
    EXPECT_FALSE(eng.physics.raycast({12.2f, 5, 12.2f}, {0, -1, 0}, h, 4.9f));
    EXPECT_EQ(eng.physics.broadphasePairCount(), 0u);
}

TEST_F(PhysicsTest, StaticThatStartsListeningHearsOfAMoverBesideItAndFollowsItsObjectFar) {
    GameObject* raft = eng.scene.createObject("raft");
    for (int x = 0; x < 8; ++x)
        for (int z = 0; z < 8; ++z)
            box("tile", {float(x), 0, float(z)}, {1, 0.2f, 1}, &raft->transform());
    // One unit high around y = 0, so its top at 0.5 stands above the tile it shares its place
    // with, whose top is at 0.1.
    GameObject* post = box("post", {3, 0, 3});
    // Straight down a seam between two tiles, a corner of four, and the raft's very edge: the deck
    // is there (bounds meeting exactly at a face must not let a ray slip through by rounding).
    RaycastHit seam;
    for (const Vec3& at : {Vec3(0.5f, 5, 2), Vec3(5.5f, 5, 5.5f), Vec3(2, 5, -0.5f), Vec3(7.5f, 5, 7.5f),
                           Vec3(-0.5f, 5, 3.5f)}) {
        // The ray must land on the deck at y = 0.1 in every case, which makes 5 - 0.1 = 4.9,
        // whichever of the touching tiles is reported.
        ASSERT_TRUE(eng.physics.raycast(at, {0, -1, 0}, seam, 10.f)) << at.x << " " << at.z;
        EXPECT_NEAR(seam.distance, 4.9f, 1e-4f);
    }
    // Resting on the post, heard by no one: no pair, no events.
    mover("ball", {3, 0.7f, 3});
    eng.step(kDt);
    EXPECT_EQ(eng.physics.broadphasePairCount(), 0u);
    // The post starts listening while the ball already touches it.
    auto* log = post->addComponent<EventLog>();
    eng.step(kDt);
    EXPECT_EQ(log->lines, std::vector<std::string>{"contact ball"});
    RaycastHit h;
    // Misses the ball by about 0.03 sideways and meets the post's top at 0.5, before the tile
    // below it.
    ASSERT_TRUE(eng.physics.raycast({3.2f, 5, 3.2f}, {0, -1, 0}, h, 10.f));
    EXPECT_EQ(h.gameObject, post);
    // Moved far off the raft, it is found where it now stands and no longer where it stood.
    post->transform().setPosition({40, 0, 40});
    // No step has run since the move, so a stale place for the post would show up here as a hit on
    // it.
    ASSERT_TRUE(eng.physics.raycast({3.2f, 5, 3.2f}, {0, -1, 0}, h, 10.f));
    EXPECT_EQ(h.gameObject->name, "tile");
    ASSERT_TRUE(eng.physics.raycast({40.2f, 5, 40.2f}, {0, -1, 0}, h, 10.f));
    EXPECT_EQ(h.gameObject, post);
    EXPECT_NEAR(h.distance, 4.5f, 1e-4f);
    eng.step(kDt);
    // The post has left the ball behind, and the ball has no listener of its own, so no pair
    // remains.
    EXPECT_EQ(eng.physics.broadphasePairCount(), 0u);
}

}  // namespace
