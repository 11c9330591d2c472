// Whole-game tests of the player's body: speeds, the in-water test, jumps, ladders, look limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "building/BuildSystem.h"
#include "engine/Engine.h"
#include "items/Item.h"
#include "player/PlayerLifeFunctionsSystem.h"
#include "player/PlayerMovement.h"
#include "player/PlayerSystem.h"
#include "score/PurseAndDate.h"
#include "support/GameFixture.h"

namespace {

class MovementTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        run("new-map Walk\nframes 30\n");
        ASSERT_NE(PlayerMovement::Singleton, nullptr);
        // Debris would be picked up or bumped into on the way; these tests walk alone.
        for (GameObject* o : eng().scene.findAllWithTag("Items"))
            Destroy(o);
        frames(1);
    }
    PlayerMovement& pm() { return *PlayerMovement::Singleton; }
    Vec3 pos() { return pm().transform()->position(); }
    static float flat(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

    // A strip of floors from z = -1 to z = 12 along x = 0 and 1: room to walk a few seconds.
    void buildDeck() {
        std::string s;
        for (int z = -1; z <= 12; ++z)
            for (int x = 0; x <= 1; ++x)
                s += "build-at Floor " + std::to_string(x) + " 0 " + std::to_string(z) + " 0\n";
        run(s);
    }

    // Horizontal speed over one second of full forward input, after a moment to get going.
    float walkSpeed() {
        run("aim 0 0\nmove 0 1\nframes 10\n");
        const Vec3 a = pos();
        run("frames 60\n");
        const Vec3 b = pos();
        run("move 0 0\nframes 2\n");
        return flat(a, b);
    }
};

TEST_F(MovementTest, WalkingSpeedDependsOnWhatIsInTheHandAndSwimmingIsSlow) {
    buildDeck();
    run("teleport 0.5 1.2 0\nframes 20\n");
    ASSERT_FALSE(pm().isInWater());
    // A new map starts with the hook in hand.
    ASSERT_EQ(PlayerSystem::Singleton->activeItem, ItemType::Hook);
    EXPECT_NEAR(walkSpeed(), 2.8f, 0.06f);

    run("teleport 0.5 1.2 0\nframes 10\nhold None\n");
    EXPECT_NEAR(walkSpeed(), 3.5f, 0.07f);

    // Planks show no model in the hand, and still count as holding something.
    run("teleport 0.5 1.2 0\nframes 10\ngive Plank 3\nhold Plank\n");
    ASSERT_EQ(PlayerSystem::Singleton->activeItem, ItemType::Plank);
    EXPECT_NEAR(walkSpeed(), 2.8f, 0.06f);

    run("hold Hook\nteleport 20 0 20\nframes 60\n");
    ASSERT_TRUE(pm().isInWater());
    EXPECT_NEAR(walkSpeed(), 0.75f, 0.02f);
}

TEST_F(MovementTest, TheSwimmerFloatsWithTheCameraJustAboveTheWaves) {
    run("teleport 20 0 20\nframes 90\n");
    const Json d = dump();
    EXPECT_TRUE(d.at("player").at("inWater").asBool());
    EXPECT_LT(pos().y, 0.5f);
    EXPECT_GT(pm().GetDistToWater(), 0.15f);
    EXPECT_LT(pm().GetDistToWater(), 0.5f);
    EXPECT_EQ(pm().groundType, GroundType::Water);
}

TEST_F(MovementTest, TheLastDryPlaceStaysOnTheRaftWhileSwimming) {
    run("teleport 0.5 1.3 0.5\nframes 30\n");
    const Vec3 dry = pm().pozition;
    EXPECT_EQ(dry, eng().mainCamera->transform()->position());
    // Falling off (not a teleport, which sets the place itself).
    pm().transform()->setPosition({6, 0, 6});
    run("frames 60\n");
    ASSERT_TRUE(pm().isInWater());
    EXPECT_EQ(pm().pozition, dry);
}

TEST_F(MovementTest, InWaterTestByHeightAndWhatIsBelow) {
    // Standing on the raft.
    run("teleport 0.5 1.3 0.5\nframes 30\n");
    EXPECT_FALSE(pm().isInWater());
    EXPECT_GT(pos().y, 0.5f);
    EXPECT_LT(pos().y, 1.5f);
    EXPECT_EQ(pm().groundType, GroundType::WoodRaft);

    // Off the ground, the heights and the short ray decide.
    GameObject* crate = eng().scene.createObject("Crate");
    crate->setLayer(10);
    crate->transform().setPosition({30, 0.2f, 30});
    crate->addComponent<BoxCollider>()->size = Vec3(1, 0.2f, 1);
    frames(1);
    Ref<CharacterController> mover = pm().ch;
    pm().ch.reset();  // no mover: never on the ground
    struct Case {
        Vec3 at;
        bool wet;
    } cases[] = {
        {{20, 0.45f, 20}, true},                              // low: in the sea whatever is below
        {{0.5f, 0.45f, 0.5f}, true}, {{20, 1.0f, 20}, true},  // nothing within a unit below
        {{0.5f, 1.0f, 0.5f}, false},                          // a floor top 0.85 below
        {{30, 1.2f, 30}, false},                              // a device top 0.9 below
        {{30, 1.45f, 30}, true},                              // too far above it
        {{20, 1.6f, 20}, false},                              // too high to be swimming
    };
    for (const Case& c : cases) {
        pm().transform()->setPosition(c.at);
        EXPECT_EQ(pm().isInWater(), c.wet) << c.at.x << " " << c.at.y << " " << c.at.z;
    }
    EXPECT_TRUE(eng().log.contains("我太高了，不能在水中蜂拥而至"));
    pm().ch = mover;
}

TEST_F(MovementTest, AJumpLiftsAboutOneUnitAndASwimmerCanJumpBackOntoTheRaft) {
    run("teleport 0.5 1.3 0.5\nframes 30\n");
    const float standing = pos().y;
    run("jump\nframes 1\n");
    // 13 up against one constant pull of 8.5, for one frame.
    EXPECT_NEAR(pos().y - standing, (13.f - 8.5f) / 60.f, 0.02f);
    float top = pos().y;
    for (int i = 0; i < 90; ++i) {
        frames(1);
        top = std::max(top, pos().y);
    }
    EXPECT_GT(top - standing, 1.f);
    EXPECT_LT(top - standing, 1.5f);
    EXPECT_NEAR(pos().y, standing, 0.02f);

    // In the sea a little off the raft's -z edge, swimming toward it.
    run("teleport 0.5 0 -1.4\naim 0 0\nframes 60\n");
    ASSERT_TRUE(pm().isInWater());
    run("move 0 1\nframes 10\njump\nframes 45\nmove 0 0\nframes 30\n");
    EXPECT_FALSE(pm().isInWater());
    EXPECT_GT(pos().y, 0.5f);
    EXPECT_GT(pos().z, -0.5f);
}

TEST_F(MovementTest, ASwimmerPressingForwardClimbsOntoTheDeckFromEveryEdge) {
    // A wider raft than the start: x 0..3, z 0..2, so that some edges are long and some short.
    std::string s;
    for (int x = 0; x <= 3; ++x)
        for (int z = 0; z <= 2; ++z)
            s += "build-at Floor " + std::to_string(x) + " 0 " + std::to_string(z) + " 0\n";
    run(s);
    struct Case {
        Vec3 from;
        float yaw;
        bool jump;
    } cases[] = {
        {{4.2f, 0, 1.f}, -90, false},  {{-1.2f, 0, 0.3f}, 90, false},  {{1.5f, 0, 3.2f}, 180, false},
        {{2.7f, 0, -1.2f}, 0, false},  {{4.0f, 0, 3.0f}, -135, false},  // toward a corner
        {{-1.0f, 0, -1.0f}, 45, true}, {{4.2f, 0, 2.3f}, -90, true},    // and with jump held
        {{1.f, 0, -1.2f}, 0, true},
    };
    for (const Case& c : cases) {
        char setup[160];
        std::snprintf(setup, sizeof setup, "move 0 0\nkey-up 44\nteleport %g 0 %g\naim %g 0\nframes 40\n",
                      c.from.x, c.from.z, c.yaw);
        run(setup);
        ASSERT_TRUE(pm().isInWater()) << c.from.x << " " << c.from.z;
        // Swim the few tenths to the edge, then a second to be up.
        run(std::string("move 0 1\n") + (c.jump ? "key-down 44\n" : "") + "frames 30\n");
        const Vec3 reached = pos();
        run("frames 60\n");
        EXPECT_FALSE(pm().isInWater()) << c.from.x << " " << c.from.z << " from " << reached.x << " "
                                       << reached.z << " now " << pos().x << " " << pos().y << " " << pos().z;
        EXPECT_GT(pos().y, 0.5f);
        EXPECT_GT(pos().x, -0.5f);
        EXPECT_LT(pos().x, 3.5f);
        EXPECT_GT(pos().z, -0.5f);
        EXPECT_LT(pos().z, 2.5f);
    }
    run("move 0 0\nkey-up 44\n");

    // Pressing forward under a wall on the edge does not lift the swimmer through it.
    run("build-at Wall 1 0 0 0\nteleport 1 0 -1.1\naim 0 0\nframes 40\nmove 0 1\nframes 90\nmove 0 0\n");
    EXPECT_TRUE(pm().isInWater());
    EXPECT_LT(pos().z, -0.5f);
}

TEST_F(MovementTest, AnIdlePlayerWhoseTileIsBittenAwayClimbsBackOnBoard) {
    // Standing still on the start raft's tile (0, 0); the shark comes for that tile first.
    run("teleport 0 1 0\naim 0 0\nframes 30\nshark-at -10 -10 45\nshark-countdown 0\n");
    int waited = 0;
    while (!pm().isInWater() && waited < 60 * 120) {
        frames(1);
        ++waited;
    }
    ASSERT_TRUE(pm().isInWater()) << "the tile under the player was never bitten away";
    EXPECT_EQ(BuildSystem::Singleton->build().size(), 3u);
    // Forward is the tile at z = 1: out within a second, and alive.
    run("move 0 1\n");
    int took = 0;
    while ((pm().isInWater() || pos().y < 0.5f) && took < 60) {
        frames(1);
        ++took;
    }
    run("move 0 0\nframes 30\n");
    EXPECT_LT(took, 60);
    EXPECT_FALSE(pm().isInWater());
    EXPECT_GT(pos().z, 0.5f);
    EXPECT_GT(PlayerLifeFunctionsSystem::Singleton->health.cur, 0.f);
}

TEST_F(MovementTest, LadderClimbsAtOneUnitASecondAndAJumpPushesOff) {
    run("build-at Floor 5 0 5 0\nbuild-at Ladder 5 0 5 0\nbuild-at Floor 5 1 4 0\n");
    // Inside the ladder's cell, facing the rungs on its -z side.
    run("teleport 5 1.3 5.1\naim 180 0\nframes 30\n");
    ASSERT_EQ(pm().ladders.size(), 1u);
    const float y0 = pos().y;
    run("move 0 1\nframes 60\n");
    EXPECT_NEAR(pos().y - y0, 1.f, 0.08f);
    // Off the ladder backward, without gravity for half a second.
    run("move 0 0\njump\nframes 1\n");
    EXPECT_FLOAT_EQ(pm().jmpTime, 0.5f);
    const Vec3 pushed = pos();
    run("frames 10\n");
    // Back and slightly down, with no gravity pulling.
    EXPECT_GT(pos().z, pushed.z + 0.4f);
    EXPECT_NEAR(pos().y, pushed.y - 10.f / 60.f, 0.02f);
    run("frames 60\n");
    EXPECT_TRUE(pm().ladders.empty());

    // All the way up: at the top the player walks off onto the floor above.
    run("teleport 5 1.3 5.1\naim 180 0\nframes 30\nmove 0 1\nframes 125\nmove 0 0\nframes 30\n");
    EXPECT_GT(pos().y, 2.5f);
    EXPECT_LT(pos().y, 3.5f);
    EXPECT_LT(pos().z, 4.6f);
    EXPECT_FALSE(pm().isInWater());
}

TEST_F(MovementTest, StairsCarryTheWalkerUpOneStoreyInEveryTurn) {
    // The ramp climbs from the foot cell toward the element's -z side, up to a landing two cells on.
    struct Case {
        int rot;
        int dx, dz;  // the way up, in grid cells
        float yaw;
    } cases[] = {{0, 0, -1, 180.f}, {1, -1, 0, -90.f}, {2, 0, 1, 0.f}, {3, 1, 0, 90.f}};
    int n = 0;
    for (const Case& c : cases) {
        const int fx = 10 * (n + 1), fz = 10;  // foot cell, each case on a raft of its own
        ++n;
        std::string s;
        for (int i = -1; i <= 4; ++i)
            s += "build-at Floor " + std::to_string(fx + c.dx * i) + " 0 " + std::to_string(fz + c.dz * i) +
                 " 0\n";
        s += "build-at Stairs " + std::to_string(fx) + " 0 " + std::to_string(fz) + " " +
             std::to_string(c.rot) + "\n";
        for (int i = 3; i <= 4; ++i)
            s += "build-at Floor " + std::to_string(fx + c.dx * i) + " 1 " + std::to_string(fz + c.dz * i) +
                 " 0\n";
        run(s);
        // On the floor in front of the foot, facing up the stairs.
        run("teleport " + std::to_string(fx - c.dx * 0.9f) + " 1.2 " + std::to_string(fz - c.dz * 0.9f) +
            "\naim " + std::to_string(c.yaw) + " 0\nframes 20\nmove 0 1\nframes 95\nmove 0 0\nframes 30\n");
        EXPECT_GT(pos().y, 2.7f) << "rot " << c.rot;
        EXPECT_LT(pos().y, 3.1f) << "rot " << c.rot;
        EXPECT_FALSE(pm().isInWater()) << "rot " << c.rot;
    }
}

TEST_F(MovementTest, PitchStopsAtEightyDegreesAndYawWraps) {
    run("aim 170 0\nlook 1 0\nframes 1\n");
    const float step = 50.f * pm().getFixedSens();
    EXPECT_NEAR(pm().rotX, 170.f + step - 360.f, 1e-3f);
    run("look 0 100\nframes 1\n");
    EXPECT_FLOAT_EQ(pm().rotY, 80.f);
    run("look 0 -300\nframes 1\n");
    EXPECT_FLOAT_EQ(pm().rotY, -80.f);
    const Json d = dump();
    EXPECT_FLOAT_EQ(static_cast<float>(d.at("player").at("rotY").asNumber()), -80.f);
}

TEST_F(MovementTest, NothingMovesOrTurnsWhileTheGameStandsStill) {
    run("teleport 0.5 1.3 0.5\nframes 30\n");
    const Vec3 p = pos();
    const Quat camRot = eng().mainCamera->transform()->rotation();
    Main::FixedTimeScale = 0.f;
    run("move 0 1\nlook 3 1\nframes 30\n");
    EXPECT_EQ(pos(), p);
    EXPECT_EQ(eng().mainCamera->transform()->rotation(), camRot);
    Main::FixedTimeScale = 1.f;
}

}  // namespace

TEST_F(MovementTest, AWalkerPassesADoorwayAndWalksUnderTheStoreyAbove) {
    // A door on the -z edge of the second of two floors, walked through straight ahead.
    run("build-at Floor 30 0 30 0\nbuild-at Floor 30 0 31 0\nbuild-at Door 30 0 31 0\n");
    run("teleport 30 1 29.9\naim 0 0\nframes 30\nmove 0 1\nframes 60\nmove 0 0\nframes 20\n");
    EXPECT_GT(pos().z, 31.f);
    EXPECT_NEAR(pos().x, 30.f, 0.05f);
    EXPECT_LT(pos().y, 1.5f);

    // A row of floors with a second storey over its middle: along it on the deck and out the far end.
    run("build-at Floor 40 0 40 0\nbuild-at Floor 40 0 41 0\nbuild-at Floor 40 0 42 0\nbuild-at Floor 40 0 "
        "43 "
        "0\nbuild-at Floor 40 1 41 0\nbuild-at Floor 40 1 42 0\n");
    run("teleport 40 1 40\naim 0 0\nframes 30\n");
    const float standing = pos().y;
    run("move 0 1\nframes 40\n");
    // Right under the upper floor, still on the deck.
    EXPECT_GT(pos().z, 41.f);
    EXPECT_LT(pos().z, 43.f);
    EXPECT_NEAR(pos().y, standing, 0.02f);
    run("frames 30\nmove 0 0\nframes 20\n");
    EXPECT_GT(pos().z, 43.f);
    EXPECT_NEAR(pos().y, standing, 0.02f);
}
