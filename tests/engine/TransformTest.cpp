/*
 * Pins down the rotation conventions and the parent-child arithmetic of transforms. The first
 * tests check the math helpers alone; the later ones apply the same conventions through scene
 * objects, where a world pose comes from the parent's scale, rotation and position in turn.
 */
#include <gtest/gtest.h>

#include "support/EngineFixture.h"

namespace {

// Compares each component on its own, since rotations leave small rounding errors.
void expectVec(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

using TransformTest = EngineFixture;

TEST_F(TransformTest, YawPitchRollFollowTheWorldFrame) {
    // Positive yaw turns +z toward +x; positive pitch lowers the forward direction.
    expectVec(math::euler(0, 90, 0) * math::Forward, {1, 0, 0});
    expectVec(math::euler(90, 0, 0) * math::Forward, {0, -1, 0});
    expectVec(math::euler(0, 0, 90) * math::Right, {0, 1, 0});
    // Roll first, then pitch, then yaw.
    expectVec(math::euler(30, 90, 0) * math::Forward,
              math::euler(0, 90, 0) * (math::euler(30, 0, 0) * math::Forward));
}

TEST_F(TransformTest, EulerAnglesRoundTrip) {
    const Vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {350, 270, 5}, {45, 180, 0}, {0, 90, 0}, {300, 10, 200}};
    for (const Vec3& e : cases) {
        const Quat q = math::euler(e);
        const Vec3 back = math::eulerAngles(q);
        const Quat q2 = math::euler(back);
        // Several angle triples can describe one rotation, so the rotations are compared, not the
        // angles. q and -q turn a vector alike, hence the absolute value: 1 means the same
        // rotation.
        EXPECT_NEAR(std::abs(glm::dot(q, q2)), 1.f, 1e-4f) << e.x << "," << e.y << "," << e.z;
    }
    const Vec3 simple = math::eulerAngles(math::euler(10, 20, 30));
    expectVec(simple, {10, 20, 30}, 1e-3f);
}

TEST_F(TransformTest, LookRotationSlerpAndAxes) {
    const Quat q = math::lookRotation({1, 0, 0});
    expectVec(q * math::Forward, {1, 0, 0});
    expectVec(q * math::Up, {0, 1, 0});
    // Looking straight down is parallel to the up axis, which then can't settle the roll, so only
    // the forward direction is checked.
    const Quat down = math::lookRotation({0, -1, 0});
    expectVec(down * math::Forward, {0, -1, 0});
    // Quat takes w first, so this is the identity; halfway to a yaw of 90 is a yaw of 45.
    const Quat half = math::slerp(Quat(1, 0, 0, 0), math::euler(0, 90, 0), 0.5f);
    expectVec(half * math::Forward, glm::normalize(Vec3(1, 0, 1)));
    GameObject* o = eng().scene.createObject("o");
    o->transform().setEulerAngles({0, 90, 0});
    expectVec(o->transform().forward(), {1, 0, 0});
    expectVec(o->transform().right(), {0, 0, -1});
    expectVec(o->transform().up(), {0, 1, 0});
}

TEST_F(TransformTest, ParentingKeepsOrResetsTheWorldPose) {
    GameObject* p = eng().scene.createObject("p");
    p->transform().setPosition({10, 0, 0});
    p->transform().setEulerAngles({0, 90, 0});
    p->transform().setLocalScale({2, 2, 2});
    GameObject* c = eng().scene.createObject("c");
    c->transform().setPosition({10, 0, 2});
    // Keeping the world pose means working out a new local one. The offset from the parent is (0,
    // 0, 2); undoing the yaw gives (-2, 0, 0) and undoing the scale of 2 gives (-1, 0, 0).
    c->transform().setParent(&p->transform(), true);
    expectVec(c->transform().position(), {10, 0, 2});
    expectVec(c->transform().localPosition(), {-1, 0, 0});
    expectVec(c->transform().lossyScale(), {1, 1, 1});

    GameObject* d = eng().scene.createObject("d");
    d->transform().setLocalPosition({0, 0, 1});
    d->transform().setParent(&p->transform(), false);
    expectVec(d->transform().localPosition(), {0, 0, 1});
    // Here the local pose is kept and the world pose moves: (0, 0, 1) scaled by 2 is (0, 0, 2),
    // turned by the yaw it is (2, 0, 0), and the parent's position makes it (12, 0, 0).
    expectVec(d->transform().position(), {12, 0, 0});

    // Local/world conversions and moving the parent carries the child.
    expectVec(p->transform().transformPoint({0, 0, 1}), {12, 0, 0});
    expectVec(p->transform().inverseTransformPoint({12, 0, 0}), {0, 0, 1});
    // A direction is only rotated: neither the scale of 2 nor the parent's position enters.
    expectVec(p->transform().transformDirection({0, 0, 1}), {1, 0, 0});
    p->transform().setPosition({0, 5, 0});
    expectVec(d->transform().position(), {2, 5, 0});
    d->transform().setParent(nullptr, true);
    expectVec(d->transform().position(), {2, 5, 0});
}

TEST_F(TransformTest, ReparentingUnderADescendantIsRefused) {
    GameObject* a = eng().scene.createObject("a");
    GameObject* b = eng().scene.createObject("b", &a->transform());
    // This would close a loop in the hierarchy, so the call must leave both parent links as they
    // were.
    a->transform().setParent(&b->transform());
    EXPECT_EQ(a->transform().parent(), nullptr);
    EXPECT_EQ(b->transform().parent(), &a->transform());
}

}  // namespace
