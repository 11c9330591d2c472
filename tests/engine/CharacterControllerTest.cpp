/*
 * Drives a CharacterController through small hand-built scenes and checks where it ends up, which
 * flags it returns and which hits it reports. The fixture owns an engine holding a floor and a
 * player. A call to move changes the player's transform and raises collider hits at once, so many
 * tests never step the engine. Tests about contact or trigger events also call eng.step after each
 * move, since those events come out of the step. The step and slope tables build a fresh engine
 * for each case, so nothing carries over between them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"

namespace {

// Velocity is checked as distance covered divided by this frame time, so a move of 0.3 must read
// as 0.3 * 60 = 18 per second.
constexpr float kDt = 1.f / 60.f;

// Keeps the hits in the order they arrive and never clears them, so touched answers for the whole
// test so far. It reads names through the stored object pointers, so the objects that were hit
// must still exist when it is called.
class HitLog : public ComponentT<HitLog> {
public:
    std::vector<ControllerHit> hits;
    void OnControllerColliderHit(const ControllerHit& h) override { hits.push_back(h); }
    bool touched(const std::string& name) const {
        for (const ControllerHit& h : hits)
            if (h.gameObject->name == name) return true;
        return false;
    }
};

// A floor whose top is y = 0 and a player-sized mover standing on it, feet at its origin.
class CharacterControllerTest : public ::testing::Test {
protected:
    // The pointers below refer to objects that live in this engine's scene; the fixture does not
    // own them separately.
    Engine eng{Engine::Options{}};
    GameObject* player = nullptr;
    CharacterController* cc = nullptr;
    HitLog* log = nullptr;

    // The controller's height stays at its default, while the tests read the player's origin as
    // its feet. That holds only if center.y, here 0.9, is half the height. The frame time is set
    // by hand because move is often called without any engine step before it.
    void SetUp() override {
        // Centred at y = -0.5 and 1 thick, so the top lies at y = 0; the floor reaches 20 out from
        // the origin on each side.
        box("floor", {0, -0.5f, 0}, {40, 1, 40});
        player = eng.scene.createObject("player");
        cc = player->addComponent<CharacterController>();
        cc->center = {0, 0.9f, 0};
        log = player->addComponent<HitLog>();
        eng.time.deltaTime = kDt;
    }

    // The position is the centre of the box, not its base, and the angles are in degrees. The size
    // is written straight after the collider is added, before anything queries or steps the scene.
    GameObject* box(const std::string& name, const Vec3& pos, const Vec3& size, const Vec3& euler = Vec3(0)) {
        GameObject* o = eng.scene.createObject(name);
        o->transform().setPositionAndRotation(pos, math::euler(euler));
        o->addComponent<BoxCollider>()->size = size;
        return o;
    }
    // Walks like a player would: a little each frame, with gravity pulling down.
    void walk(const Vec3& perFrame, int frames) {
        // The pull of 0.1 is added to the caller's motion, so a perFrame.y of -0.05 makes 0.15
        // down each frame. Pressing down each time is what keeps the mover on the ground along the
        // way.
        for (int i = 0; i < frames; ++i)
            cc->move(perFrame + Vec3(0, -0.1f, 0));
    }
    Vec3 feet() const { return player->transform().position(); }
};

TEST_F(CharacterControllerTest, FallsOntoTheFloorAndIsGrounded) {
    player->transform().setPosition({0, 1, 0});
    // Goes from y = 1 to 0.5 without meeting anything, so there are no flags and the velocity is
    // -0.5 * 60 = -30.
    cc->move({0, -0.5f, 0});
    EXPECT_FALSE(cc->isGrounded());
    EXPECT_EQ(cc->collisionFlags(), CollidedNone);
    EXPECT_NEAR(cc->velocity().y, -0.5f / kDt, 1e-2f);
    // Asks for 2 down with only 0.5 of air left. The velocity must come from the distance really
    // covered, about -0.5 * 60 = -30, and not from the requested -120.
    const int flags = cc->move({0, -2, 0});
    EXPECT_EQ(flags, CollidedBelow);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(feet().y, 0.f, cc->skinWidth + 0.01f);
    // The gap the mover keeps may leave it slightly above the floor, but never below it.
    EXPECT_GE(feet().y, 0.f);
    EXPECT_NEAR(cc->velocity().y, (feet().y - 0.5f) / kDt, 0.1f);
    ASSERT_FALSE(log->hits.empty());
    EXPECT_EQ(log->hits.back().gameObject->name, "floor");
    EXPECT_NEAR(log->hits.back().normal.y, 1.f, 1e-3f);
    EXPECT_NEAR(log->hits.back().point.y, 0.f, 0.03f);

    // Walking on flat ground without gravity still counts as grounded (within the skin).
    const float y = feet().y;
    cc->move({0.3f, 0, 0});
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(feet().x, 0.3f, 1e-4f);
    EXPECT_NEAR(feet().y, y, 1e-3f);
    EXPECT_NEAR(cc->velocity().x, 0.3f / kDt, 1e-2f);

    // Walking off into the air is not.
    player->transform().setPosition({0, 5, 0});
    cc->move({0.3f, 0, 0});
    EXPECT_FALSE(cc->isGrounded());
    // With no time passed there is no rate to compute, so the velocity must be exactly zero and
    // not the result of a division by zero.
    eng.time.deltaTime = 0.f;
    cc->move({0.3f, 0, 0});
    EXPECT_EQ(cc->velocity(), Vec3(0));
}

TEST_F(CharacterControllerTest, SlidesAlongAWallAndReportsIt) {
    box("wall", {1.5f, 1, 0}, {1, 2, 10});  // face at x = 1
    // Asks for 3 units along x and 3 along z in total. The wall spans z from -5 to 5, so the mover
    // is still beside it at z = 3 and never slides round its end.
    walk({0.1f, 0, 0.1f}, 30);
    EXPECT_NEAR(feet().x, 1.f - cc->radius, cc->skinWidth + 0.01f);
    // Strictly less: a gap to the wall has to remain, and resting exactly on the face would fail.
    EXPECT_LT(feet().x, 1.f - cc->radius);
    EXPECT_NEAR(feet().z, 3.f, 0.01f);  // the wall takes nothing off the motion along it
    EXPECT_TRUE(cc->isGrounded());
    ASSERT_TRUE(log->touched("wall"));
    for (const ControllerHit& h : log->hits)
        if (h.gameObject->name == "wall") {
            // The normal points from the wall back toward the mover, against the move direction
            // checked below.
            EXPECT_NEAR(h.normal.x, -1.f, 1e-3f);
            EXPECT_NEAR(h.point.x, 1.f, 0.01f);
            EXPECT_EQ(h.collider, h.gameObject->getComponent<Collider>());
            EXPECT_GT(h.moveDirection.x, 0.f);
        }
    // Pressing into it once more: sides and below.
    EXPECT_EQ(cc->move({0.1f, -0.1f, 0}), CollidedSides | CollidedBelow);
}

TEST_F(CharacterControllerTest, ClimbsStepsUpToTheStepOffsetOnly) {
    struct Case {
        float height;
        bool climbs;
    };
    for (const Case c : {Case{0.1f, true}, Case{0.28f, true}, Case{0.45f, false}, Case{0.8f, false}}) {
        SCOPED_TRACE(c.height);
        Engine e(Engine::Options{});
        auto* floor = e.scene.createObject("floor");
        floor->transform().setPosition({0, -0.5f, 0});
        floor->addComponent<BoxCollider>()->size = {40, 1, 40};
        auto* step = e.scene.createObject("step");
        // Half the height as centre puts the bottom of the step on the floor and its top at
        // exactly c.height.
        step->transform().setPosition({2, c.height / 2, 0});
        step->addComponent<BoxCollider>()->size = {2, c.height, 4};  // from x = 1 to 3
        auto* p = e.scene.createObject("player");
        auto* m = p->addComponent<CharacterController>();
        m->center = {0, 0.9f, 0};
        m->stepOffset = 0.3f;
        e.time.deltaTime = kDt;
        for (int i = 0; i < 30; ++i)
            m->move({0.05f, -0.1f, 0});
        const Vec3 at = p->transform().position();
        if (c.climbs) {
            EXPECT_NEAR(at.y, c.height, 0.03f);
            // The tight tolerance means that climbing may not cost any of the forward motion.
            EXPECT_NEAR(at.x, 1.5f, 1e-3f);
        } else {
            EXPECT_NEAR(at.y, 0.f, 0.03f);
            EXPECT_NEAR(at.x, 1.f - m->radius, 0.03f);
        }
        EXPECT_TRUE(m->isGrounded());
    }
}

TEST_F(CharacterControllerTest, WalksUpGentleSlopesButNotSteepOnes) {
    struct Case {
        float degrees;
        bool climbs;
    };
    for (const Case c : {Case{20.f, true}, Case{35.f, true}, Case{55.f, false}, Case{70.f, false}}) {
        SCOPED_TRACE(c.degrees);
        Engine e(Engine::Options{});
        auto* floor = e.scene.createObject("floor");
        floor->transform().setPosition({0, -0.5f, 0});
        floor->addComponent<BoxCollider>()->size = {40, 1, 40};
        // A long plank turned about z so that its top rises toward +x from x = 1 at floor level.
        const float a = c.degrees * math::Deg2Rad;
        auto* ramp = e.scene.createObject("ramp");
        // Starts from the foot of the ramp's top face at (1, 0), goes half the length, 3, along
        // the slope (cos a, sin a), then half the thickness, 0.1, down along the normal (-sin a,
        // cos a). At 20 degrees this gives a centre near (3.85, 0.93).
        ramp->transform().setPositionAndRotation(
            {1 + 3 * std::cos(a) + 0.1f * std::sin(a), 3 * std::sin(a) - 0.1f * std::cos(a), 0},
            math::euler(0, 0, c.degrees));
        ramp->addComponent<BoxCollider>()->size = {6, 0.2f, 4};
        auto* p = e.scene.createObject("player");
        auto* m = p->addComponent<CharacterController>();
        m->center = {0, 0.9f, 0};
        m->slopeLimit = 45.f;
        e.time.deltaTime = kDt;
        for (int i = 0; i < 60; ++i)
            m->move({0.05f, -0.1f, 0});
        const Vec3 at = p->transform().position();
        if (c.climbs) {
            // Three metres of walking: most of it up the ramp.
            EXPECT_GT(at.y, 1.5f * std::tan(a));
            EXPECT_TRUE(m->isGrounded());
        } else {
            // On a slope over the limit the mover may nudge the foot of the ramp, but its centre
            // must not get past x = 1 and it must not gain height.
            EXPECT_LT(at.y, 0.1f);
            EXPECT_LT(at.x, 1.f);
        }
    }
}

TEST_F(CharacterControllerTest, HeadHitsTheCeilingOnTheWayUp) {
    box("ceiling", {0, 2.5f, 0}, {4, 1, 4});  // underside at y = 2
    const int flags = cc->move({0, 1, 0});
    // Only this one bit is tested, so the move may report other sides as well.
    EXPECT_TRUE(flags & CollidedAbove);
    EXPECT_NEAR(feet().y + cc->height, 2.f, cc->skinWidth + 0.01f);
    EXPECT_TRUE(log->touched("ceiling"));
}

// The zone fills x from 1.5 to 2.5, the ghost 3.5 to 4.5 and the wall starts at 6. Forty moves of
// 0.2 ask for 8, so the mover must pass through the first two and be stopped by the wall.
TEST_F(CharacterControllerTest, IgnoresTriggersOwnPartsAndMaskedLayers) {
    GameObject* zone = box("zone", {2, 1, 0}, {1, 2, 4});
    zone->getComponent<Collider>()->isTrigger = true;
    GameObject* ghost = box("ghost", {4, 1, 0}, {1, 2, 4});
    ghost->setLayer(9);
    // Clears bit 9 alone, so the floor and the wall, whose layers are not changed, still collide.
    cc->collisionMask = ~layerBit(9);
    // Something the player carries, sticking out in front of it.
    GameObject* held = eng.scene.createObject("held", &player->transform());
    // The box reaches 0.75 ahead of the player's centre. It must neither block its own carrier nor
    // be reported as a hit.
    held->transform().setLocalPosition({0.6f, 1, 0});
    held->addComponent<BoxCollider>()->size = Vec3(0.3f);
    box("wall", {6.5f, 1, 0}, {1, 2, 4});
    walk({0.2f, 0, 0}, 40);
    EXPECT_NEAR(feet().x, 6.f - cc->radius, cc->skinWidth + 0.01f);
    EXPECT_FALSE(log->touched("zone"));
    EXPECT_FALSE(log->touched("ghost"));
    EXPECT_FALSE(log->touched("held"));
    EXPECT_TRUE(log->touched("wall"));
}

TEST_F(CharacterControllerTest, TeleportsAndGetsOutOfWhatItLandsIn) {
    GameObject* crate = box("crate", {10, 0.5f, 0}, {1, 1, 1});
    player->transform().setPosition({5, 0, 0});
    // The new position was written straight to the transform, and the move has to start from
    // there: 5 + 0.1 = 5.1.
    cc->move({0.1f, -0.1f, 0});
    EXPECT_NEAR(feet().x, 5.1f, 1e-3f);
    // Dropped half into a crate: the next move gets out of it instead of sticking.
    player->transform().setPosition({10.3f, 0.01f, 0});
    for (int i = 0; i < 5; ++i)
        cc->move({0.05f, -0.1f, 0});
    EXPECT_GE(feet().x, 10.5f + cc->radius);  // the crate spans x 9.5 to 10.5
    (void)crate;
    // Disabled, it does not move at all.
    const Vec3 before = feet();
    cc->setEnabled(false);
    // A disabled controller also drops the velocity left from its earlier moves, while the
    // position stays bit for bit the same.
    EXPECT_EQ(cc->move({1, 0, 0}), CollidedNone);
    EXPECT_EQ(feet(), before);
    EXPECT_EQ(cc->velocity(), Vec3(0));
}

TEST_F(CharacterControllerTest, WhatTheMoverCarriesRaisesNoContactWithIt) {
    class Contacts : public ComponentT<Contacts> {
    public:
        std::vector<std::string> with;
        void OnContactBegin(const ContactInfo& c) override {
            with.push_back(c.otherCollider->gameObject()->name);
        }
    };
    auto* seen = player->addComponent<Contacts>();
    GameObject* held = eng.scene.createObject("held", &player->transform());
    // The box overlaps the capsule from the first frame on, so without an exception for carried
    // parts the player would hear of a contact with its own child.
    held->transform().setLocalPosition({0.45f, 1, 0});  // half inside the capsule
    held->addComponent<BoxCollider>()->size = Vec3(0.3f);
    box("crate", {0.6f, 1, 3}, Vec3(0.5f));
    for (int i = 0; i < 70; ++i) {
        cc->move({0, -0.1f, 0.05f});
        eng.step(kDt);
    }
    // The capsule stops at the crate, the carried box pokes into it.
    EXPECT_EQ(std::count(seen->with.begin(), seen->with.end(), "held"), 0);
    auto* heldSeen = held->addComponent<Contacts>();
    // Writing the transform skips the collision handling of move, so this shifts the player and
    // its box by the full 0.3. The carried box has no Rigidbody and is expected to hear nothing,
    // even with a listener of its own.
    player->transform().translate({0, 0, 0.3f});
    eng.step(kDt);
    EXPECT_EQ(heldSeen->with, (std::vector<std::string>{}));  // statics never meet
    EXPECT_TRUE(log->touched("crate"));
}

TEST_F(CharacterControllerTest, ATriggerTheMoverCarriesMeetsStaticThings) {
    class Near : public ComponentT<Near> {
    public:
        std::vector<std::string> seen;
        void OnTriggerEnter(Collider* o) override { seen.push_back(o->gameObject()->name); }
    };
    GameObject* reach = eng.scene.createObject("reach", &player->transform());
    // At 1.6 up with radius 1 the sphere's lowest point is about 0.6 above the floor, so the floor
    // never shows up in the list.
    reach->transform().setLocalPosition({0, 1.6f, 0});  // clear of the floor
    auto* s = reach->addComponent<SphereCollider>();
    s->radius = 1.f;
    s->isTrigger = true;
    auto* near = reach->addComponent<Near>();
    EXPECT_FALSE(s->isStatic());
    // The top of the plank is at y = 1.1, 0.5 below the sphere's centre, so they meet once the
    // horizontal gap falls to sqrt(1 - 0.25), about 0.87. The near edge is at z = 2.85, so that
    // happens near z = 2, around the 40th of the 45 moves.
    box("plank", {0, 1, 3}, {1, 0.2f, 0.3f});
    for (int i = 0; i < 45; ++i) {
        cc->move({0, -0.1f, 0.05f});
        eng.step(kDt);
    }
    // An exact list: the player's own capsule, which the sphere overlaps all the time, must not
    // appear in it.
    EXPECT_EQ(near->seen, (std::vector<std::string>{"plank"}));
    // Without the mover it is an ordinary static collider again.
    eng.scene.destroy(cc);
    eng.step(kDt);
    EXPECT_TRUE(s->isStatic());
}

TEST_F(CharacterControllerTest, ClimbsAFlightOfSteps) {
    // Eight steps of 0.25, each 0.4 deep: the capsule stands on two at once.
    for (int k = 0; k < 8; ++k)
        box("step", {6 + 0.4f * k, 0.125f * (k + 1), 0}, {8, 0.25f * (k + 1), 4});
    // The front of step k is at x = 2 + 0.4 * k and its top at 0.25 * (k + 1), so the last one
    // begins at 4.8 with its top at 2. Walking 120 * 0.06 = 7.2 ends on that last step, and the
    // climb may not take anything off the distance.
    walk({0.06f, -0.05f, 0}, 120);
    EXPECT_NEAR(feet().y, 2.f, cc->skinWidth + 0.01f);
    EXPECT_NEAR(feet().x, 7.2f, 1e-3f);
    EXPECT_TRUE(cc->isGrounded());
}

TEST_F(CharacterControllerTest, MoverWalkingIntoATriggerRaisesItsEvents) {
    class Zone : public ComponentT<Zone> {
    public:
        int enters = 0, exits = 0;
        void OnTriggerEnter(Collider*) override { ++enters; }
        void OnTriggerExit(Collider*) override { ++exits; }
    };
    GameObject* water = box("water", {3, 1, 0}, {2, 2, 4});
    water->getComponent<Collider>()->isTrigger = true;
    auto* z = water->addComponent<Zone>();
    // The zone fills x from 2 to 4 and the walk covers 6, so the mover goes in at one side and
    // fully out at the other. Stepping after each move lets the physics see the places in between;
    // the many frames spent inside must not repeat the enter.
    for (int i = 0; i < 120; ++i) {
        cc->move({0.05f, -0.1f, 0});
        eng.step(kDt);
    }
    EXPECT_GT(feet().x, 5.f);
    EXPECT_EQ(z->enters, 1);
    EXPECT_EQ(z->exits, 1);
}

}  // namespace
