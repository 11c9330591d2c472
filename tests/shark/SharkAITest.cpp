/*
 * Plays out situations between the shark, the raft and the player and checks how the shark
 * decides, moves and bites. A typical test puts player and shark in place, sets or waits for the
 * raft attack countdown, advances frames of a sixtieth of a second and then reads the task list,
 * the attack mode and the health values. The countdown at zero lets an attack task join the list;
 * reaching the tile switches attack mode on; a hit, a broken tile or a bought pause ends it. The
 * shark moves in each running frame, so tests that need it at a certain distance place it again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Engine.h"
#include "engine/Render.h"
#include "environment/Splash.h"
#include "player/HookAndRod.h"
#include "shark/SharkAnimation.h"
#include "shark/SharkFixture.h"
#include "sound/SoundSystem.h"

namespace {

class SharkTest : public SharkFixture {};

TEST_F(SharkTest, StartsWithItsSteeringTasksInOrder) {
    std::vector<SharkTaskType> types;
    for (const SharkTask& t : shark().tasks)
        types.push_back(t.type);
    // The flight task of the start has no time left and is gone after the first update.
    EXPECT_EQ(types, (std::vector<SharkTaskType>{SharkTaskType::AttackPlayerIfInWater,
                                                 SharkTaskType::AvoidForwardCollision,
                                                 SharkTaskType::RoamAround, SharkTaskType::DontGoTooFar,
                                                 SharkTaskType::BeScaredOfPlayerHoldingTorch}));
    EXPECT_EQ(sharkTaskTypeFromName("BeScaredOfPlayerHoldingTorch"),
              SharkTaskType::BeScaredOfPlayerHoldingTorch);
    // The number is pinned as well as the name, so putting a new task type ahead of this one fails
    // here.
    EXPECT_EQ(static_cast<int>(SharkTaskType::BeScaredOfPlayerHoldingTorch), 7);
    // Its body colliders answer the player's melee ray and lead back to the shark.
    int colliders = 0;
    for (Collider* c : shark().gameObject()->getComponentsInChildren<Collider>()) {
        EXPECT_EQ(c->gameObject()->layer(), PlayerSystem::kSharkLayer);
        EXPECT_EQ(c->gameObject()->getComponentInParent<SharkAI>(), &shark());
        ++colliders;
    }
    // Without a minimum count the loop above would also pass for a shark that has no colliders.
    EXPECT_GE(colliders, 2);
}

// The divisor is the difficulty plus one: setting 0 leaves 40 to 200 s, setting 1 gives 20 to 100
// s, and setting 2 about 13.3 to 66.7 s.
TEST_F(SharkTest, RaftAttackCountdownIsFortyToTwoHundredSecondsDividedByDifficulty) {
    for (int difficulty : {0, 1, 2}) {
        run("pref difficulity " + std::to_string(difficulty) + "\n");
        const float f = static_cast<float>(difficulty + 1);
        float lo = 1e9f, hi = 0.f;
        for (int i = 0; i < 400; ++i) {
            const float t = SharkAI::getRandomNextRaftAttackTime();
            lo = std::min(lo, t);
            hi = std::max(hi, t);
        }
        EXPECT_GE(lo, 40.f / f) << "difficulty " << difficulty;
        EXPECT_LE(hi, 200.f / f) << "difficulty " << difficulty;
        // The lowest 10 of the 160 seconds are a sixteenth of the range, so with even draws the
        // chance that 400 of them all miss it is far below one in a billion. The upper end is
        // tested the same way.
        EXPECT_LT(lo, 50.f / f) << "the draws spread over the range";
        EXPECT_GT(hi, 190.f / f);
    }
}

TEST_F(SharkTest, FirstRaftAttackComesWhenTheCountdownOnTheRaftRunsOut) {
    playerOnRaft();
    // Kept as the reference for the rest of the test: two pauses must leave it untouched, and the
    // time then spent on the raft must add up to it.
    const float countdown = shark().timeUntilNextAttackPossibiltiy;
    ASSERT_GE(countdown, 40.f);
    ASSERT_LE(countdown, 200.f);

    // Time in the water does not count.
    playerAt({6.f, kSwimmingY, 6.f});
    frames(120, kDt);
    EXPECT_FLOAT_EQ(shark().timeUntilNextAttackPossibiltiy, countdown);
    // Nor while raft attacks are bought off.
    playerOnRaft();
    core().IsSharkAttackRaftDisabled = true;
    frames(120, kDt);
    EXPECT_FLOAT_EQ(shark().timeUntilNextAttackPossibiltiy, countdown);
    core().IsSharkAttackRaftDisabled = false;

    // The limit of 300 s lies above the longest possible countdown of 200 s. runUntil gives the
    // time that passed, or a negative number if the condition never came true.
    const float early = runUntil([&] { return shark().timeUntilNextAttackPossibiltiy < 1.f; }, 300.f);
    ASSERT_GE(early, 0.f);
    EXPECT_FALSE(shark().hasTaskOfType(SharkTaskType::AttackRaft));
    // Out at sea when the time comes, so nothing but the clock holds the attack back.
    sharkAt(25.f, 0.5f, 90.f);
    const float rest = runUntil([&] { return shark().hasTaskOfType(SharkTaskType::AttackRaft); }, 5.f);
    ASSERT_GE(rest, 0.f);
    // The two stretches together must equal the countdown drawn at the start. Two frames of slack
    // cover the steps at which the conditions are noticed.
    EXPECT_NEAR(early + rest, countdown, 2.f * kDt);
    ASSERT_NE(shark().attackTarget(), nullptr);
    EXPECT_EQ(shark().attackTarget()->gridY, 0);
    EXPECT_EQ(shark().attackTarget()->gridX, 1) << "the floor tile nearest to the shark";
}

TEST_F(SharkTest, AttemptFailsAndIsRepeatedEveryFrameWhileAStandingTorchIsNearTheChosenFloor) {
    playerOnRaft();
    sharkAt(25.f, 0.5f, 90.f);
    shark().timeUntilNextAttackPossibiltiy = 0.f;
    GameObject* torch = standingTorchAt({1.f, 0.3f, 8.f});  // 7.5 from the nearest tile
    // Thirty frames give thirty refused attempts. The countdown stays at or below zero, which is
    // what lets the attack begin in the first frame after the torch has moved off.
    frames(30, kDt);
    EXPECT_FALSE(shark().hasTaskOfType(SharkTaskType::AttackRaft));
    EXPECT_LE(shark().timeUntilNextAttackPossibiltiy, 0.f) << "no new countdown: it tries again";
    // The shark has been swimming for half a second, so it is put back to make the torch's
    // distance the one thing that differs.
    sharkAt(25.f, 0.5f, 90.f);
    torch->transform().setPosition({1.f, 0.3f, 10.f});  // 9.5 away
    frames(1, kDt);
    EXPECT_TRUE(shark().hasTaskOfType(SharkTaskType::AttackRaft));
}

// Each refusing case changes one thing about a situation in which the attack would otherwise
// start. The unchanged raft comes first as the control: without it, the refusals could come from
// some unrelated cause.
TEST_F(SharkTest, RaftAttackNeedsTwoFloorsAnOpenSlotAShipmateNearAndTheSharkNotTooClose) {
    struct Case {
        const char* what;
        std::function<void()> setup;
        bool attacks;
    };
    const std::vector<Case> cases = {
        {"plain raft", [] {}, true},
        {"player 10 from the tile",
         [&] {
             playerAt({-8.f, kOnRaftY, 0.f});
         },
         false},
        {"shark within 9 of the tile", [&] { sharkAt(9.5f, 0.f, 90.f); }, false},
        {"a wall on the tile", [&] { build().spawnOnGrid(BuildableType::Wall, 1, 0, 0, 1, false); }, false},
        {"one floor left",
         [&] {
             // Three of the four starting floors go, leaving the one at 0, 0.
             for (auto [x, z] : {std::pair{0, 1}, {1, 0}, {1, 1}})
                 build().deleteOnGrid(BuildableType::Floor, x, 0, z, 0);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new map per case brings back the full raft, so a wall or missing floors from one case
        // do not leak into the next.
        run("new-map Case\nframes 2\n");
        // With player movement switched off, the player stays exactly where the case puts it while
        // the frames run.
        for (PlayerMovement* m : eng().scene.findObjectsOfType<PlayerMovement>(true))
            m->setEnabled(false);
        playerOnRaft();
        sharkAt(25.f, 0.f, 90.f);
        c.setup();
        // Set after the new map, because making a map draws a fresh countdown and would overwrite
        // the zero.
        shark().timeUntilNextAttackPossibiltiy = 0.f;
        frames(2, kDt);
        EXPECT_EQ(shark().hasTaskOfType(SharkTaskType::AttackRaft), c.attacks);
        if (!c.attacks) {
            // A refused attempt must not cost the shark its turn; a redrawn countdown would be far
            // above zero here.
            EXPECT_LE(shark().timeUntilNextAttackPossibiltiy, 0.f);
        }
    }
}

TEST_F(SharkTest, EnteringTheWaterAbandonsAnApproachAndClimbingOutRetriesAtOnce) {
    playerOnRaft();
    sharkAt(25.f, 0.5f, 270.f);
    shark().timeUntilNextAttackPossibiltiy = 0.f;
    frames(1, kDt);
    ASSERT_TRUE(shark().hasTaskOfType(SharkTaskType::AttackRaft));

    // The shark is still on its way and not yet biting. That matters, because once it bites, a
    // swimmer no longer draws it off the raft.
    playerAt({-1.5f, kSwimmingY, 0.5f});
    frames(2, kDt);
    EXPECT_FALSE(shark().hasTaskOfType(SharkTaskType::AttackRaft));
    EXPECT_LE(shark().timeUntilNextAttackPossibiltiy, 0.f) << "the countdown is not drawn again";

    playerOnRaft();
    // One frame is enough, since the countdown was left at zero or below when the approach was
    // dropped.
    frames(1, kDt);
    EXPECT_TRUE(shark().hasTaskOfType(SharkTaskType::AttackRaft));
}

TEST_F(SharkTest, BitingTheRaftWarnsOnceBitesAudiblyAndHoldsStill) {
    sharkBitingTheRaft();
    EXPECT_EQ(ui().SharkDestroyingNotif.text, "鲨鱼开始攻击你的木筏！");
    EXPECT_TRUE(shark().animator->getBool("IsAttacking"));
    EXPECT_FALSE(shark().animator->getBool("IsSwimming"));
    Buildable* b = shark().attackTarget();
    ASSERT_NE(b, nullptr);
    // Health, position and sound count are taken once the bite is under way, so the checks below
    // measure the change over the next five seconds alone.
    const int health = b->health;
    const Vec3 where = shark().transform()->position();
    const size_t sounds = shark().biteSource->oneShotsRequested();

    // Emptied so that a second warning during the same attack would show up as new text.
    ui().SharkDestroyingNotif.text.clear();
    frames(300, kDt);  // five seconds
    EXPECT_EQ(shark().transform()->position().x, where.x);
    EXPECT_EQ(shark().transform()->position().z, where.z);
    // A bite every 0.3 to 0.5 s at the easiest difficulty (the cooldown runs twice as fast).
    const int bites = health - b->health;
    // A bite costs the tile one health, so the health lost is the number of bites: 5 s / 0.5 s
    // gives at least 10, and 5 s / 0.3 s gives 16.7, so at most 17.
    EXPECT_GE(bites, 10);
    EXPECT_LE(bites, 17);
    EXPECT_EQ(shark().biteSource->oneShotsRequested() - sounds, static_cast<size_t>(bites));
    EXPECT_TRUE(ui().SharkDestroyingNotif.text.empty()) << "the warning is shown once per attack";
    EXPECT_GT(shark().transform()->position().y, -0.4f) << "it rises to bite";

    // A swimmer is left alone while it bites.
    playerAt({where.x + 0.6f, kSwimmingY, where.z});
    // The swimmer is 0.6 away from the shark, well within biting reach, so unchanged health over
    // three seconds shows that the raft bite takes precedence.
    const float hp = life().health.cur;
    frames(180, kDt);
    EXPECT_EQ(life().health.cur, hp);
    EXPECT_TRUE(shark().bAttackMode);
}

TEST_F(SharkTest, BittenTileBreaksAndTheAttackEndsWithANewCountdown) {
    sharkBitingTheRaft();
    // The reference turns false when the tile is destroyed, so it can still be asked about
    // afterwards, where a plain pointer would dangle.
    Ref<Buildable> b(shark().attackTarget());
    // Two bites at most half a second apart finish the tile, well inside the five seconds allowed
    // below.
    b->health = 2;
    ASSERT_GE(runUntil([&] { return !shark().bAttackMode; }, 5.f), 0.f);
    frames(1, kDt);
    EXPECT_FALSE(b) << "destroyed";
    EXPECT_EQ(build().countBuildablesForType(BuildableType::Floor), 3);
    EXPECT_FALSE(shark().hasTaskOfType(SharkTaskType::AttackRaft));
    // The bound is 39 and not 40 because the new countdown may already have run for a moment.
    EXPECT_GE(shark().timeUntilNextAttackPossibiltiy, 39.f);
    EXPECT_TRUE(shark().animator->getBool("IsSwimming"));
}

TEST_F(SharkTest, ABittenThroughTileSplashesIntoTheSeaWhereItStood) {
    sharkBitingTheRaft();
    Ref<Buildable> b(shark().attackTarget());
    // The position is copied while the tile exists; after the bite there is nothing left to ask.
    const Vec3 at = b->transform()->position();
    b->health = 1;
    // Shows that no splash exists beforehand, so the single one found later belongs to the tile.
    EXPECT_TRUE(engine().scene.findObjectsOfType<Splash>(true).empty());
    ASSERT_GE(runUntil([&] { return !b; }, 5.f), 0.f);
    const auto splashes = engine().scene.findObjectsOfType<Splash>(true);
    ASSERT_EQ(splashes.size(), 1u);
    const Vec3 s = splashes[0]->transform()->position();
    EXPECT_NEAR(s.x, at.x, 1e-3f);
    EXPECT_NEAR(s.z, at.z, 1e-3f);
    EXPECT_GT(splashes[0]->size, 0.35f) << "more than the hook";
    EXPECT_LT(splashes[0]->size, 1.f) << "less than a person";
    // Whole-game scripts see it in the dump, heard from where the tile stood.
    const Json seen = dump().at("sound").at("splashes");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NEAR(seen[0].at("x").asNumber(), at.x, 1e-3f);
    EXPECT_NEAR(seen[0].at("z").asNumber(), at.z, 1e-3f);
    EXPECT_TRUE(seen[0].at("heard").asBool());
}

TEST_F(SharkTest, BuyingOffRaftAttacksEndsABite) {
    sharkBitingTheRaft();
    // The flag is set in the middle of a bite, and a single frame must be enough to clear both the
    // attack mode and the task.
    core().IsSharkAttackRaftDisabled = true;
    frames(1, kDt);
    EXPECT_FALSE(shark().bAttackMode);
    EXPECT_FALSE(shark().hasTaskOfType(SharkTaskType::AttackRaft));
}

TEST_F(SharkTest, ABittenTileDarkensWithItsDamage) {
    // Reads the opacity of the dark overlay, a child object found by its name. A tile without that
    // child counts as 0, which is what undamaged tiles are expected to give.
    auto shadeOf = [](Buildable* b) -> float {
        for (Transform* c : b->transform()->children())
            if (c->gameObject()->name == "DamageShade")
                if (const MeshRenderer* r = c->gameObject()->getComponent<MeshRenderer>())
                    return r->materials.at(0)->color.w;
        return 0.f;
    };
    sharkBitingTheRaft();
    Ref<Buildable> b(shark().attackTarget());
    ASSERT_TRUE(b);
    float last = shadeOf(b.get());
    for (int round = 0; round < 3; ++round) {
        const int before = b->health;
        // The test for a destroyed tile comes first so that its health is not read once it is
        // gone; the assertion after it then tells the two outcomes apart.
        ASSERT_GE(runUntil([&] { return !b || b->health <= before - 8; }, 10.f), 0.f);
        ASSERT_TRUE(b);
        const float now = shadeOf(b.get());
        EXPECT_GT(now, last + 0.03f) << "round " << round;
        // Opacity grows in a straight line with the damage: at 92 of 100 health it is 0.7 * 0.08 =
        // 0.056. Eight health per round therefore adds at least 0.056, clear of the 0.03 asked for
        // above.
        EXPECT_NEAR(now, 0.7f * (1.f - b->health / 100.f), 0.01f);
        last = now;
    }
    // The untouched tiles keep their plain wood.
    for (const auto& other : build().build())
        if (other && other.get() != b.get()) {
            EXPECT_EQ(shadeOf(other.get()), 0.f);
        }
}

TEST_F(SharkTest, LastFloorOfTheRaftIsNeverDestroyed) {
    // Two floors must remain at this point, because the shark does not begin an attack on a raft
    // with just one.
    for (auto [x, z] : {std::pair{0, 1}, {1, 1}})
        build().deleteOnGrid(BuildableType::Floor, x, 0, z, 0);
    frames(1, kDt);
    sharkBitingTheRaft();
    Buildable* bitten = shark().attackTarget();
    ASSERT_NE(bitten, nullptr);
    // The other tile goes while the shark is at this one.
    for (const auto& r : build().build())
        if (r && r.get() != bitten) build().deleteOnGrid(BuildableType::Floor, r->gridX, 0, r->gridZ, 0);
    frames(1, kDt);
    ASSERT_EQ(build().countBuildablesForType(BuildableType::Floor), 1);
    // One more bite would break the tile. The ten seconds that follow hold time for many, so the
    // health staying at 1 shows that the last floor is spared.
    bitten->health = 1;
    frames(600, kDt);
    EXPECT_EQ(build().countBuildablesForType(BuildableType::Floor), 1);
    EXPECT_EQ(bitten->health, 1);
    // Nothing left to bite through: the shark gives up instead of gnawing for ever.
    EXPECT_FALSE(shark().bAttackMode);
    // The countdown starts at 40 s or more, and up to ten seconds of the run may already have been
    // taken off it.
    EXPECT_GE(shark().timeUntilNextAttackPossibiltiy, 30.f);
    shark().timeUntilNextAttackPossibiltiy = 0.f;
    sharkAt(25.f, 0.5f, 90.f);
    frames(2, kDt);
    EXPECT_FALSE(shark().hasTaskOfType(SharkTaskType::AttackRaft));
}

TEST_F(SharkTest, HitDuringABiteStopsItAndTheSharkFleesFiveToNineSeconds) {
    sharkBitingTheRaft();
    // The hit is reported directly here, without a weapon or a ray, so the shark's reaction is
    // tested apart from the aiming.
    shark().onPlayerHitShark(ItemType::Spear);
    EXPECT_FALSE(shark().bAttackMode);
    EXPECT_FALSE(shark().hasTaskOfType(SharkTaskType::AttackRaft));
    EXPECT_GE(shark().timeUntilNextAttackPossibiltiy, 39.f);
    const SharkTask* run = shark().findTaskByType(SharkTaskType::RunAway);
    ASSERT_NE(run, nullptr);
    // Time and direction are copied out, since tasks are added and removed further down and the
    // pointer should not be relied on after that.
    const float flight = run->timeLeft;
    EXPECT_GE(flight, 5.f);
    EXPECT_LE(flight, 9.f);
    EXPECT_EQ(flight, std::floor(flight));
    const Vec3 away = run->runAwayDir;

    frames(60, kDt);
    // A dot product of 0.9 means the shark points within about 26 degrees of the flight direction
    // after one second.
    EXPECT_GT(glm::dot(shark().transform()->forward(), away), 0.9f) << "it turned tail";

    // A second hit adds a flight; both end when the first runs out.
    shark().onPlayerHitShark(ItemType::Axe);
    EXPECT_EQ(taskCount(SharkTaskType::RunAway), 2);
    const float left = runUntil([&] { return !shark().hasTaskOfType(SharkTaskType::RunAway); }, 12.f);
    ASSERT_GE(left, 0.f);
    // One second had passed before the second hit. If the first flight was 7 s, about 6 s must
    // remain until no flight task is left, even though the second one was added later.
    EXPECT_NEAR(1.f + left, flight, 3.f * kDt);
}

TEST_F(SharkTest, AHookThatLandsOnTheBitingSharkDrivesItOffAndAMissDoesNot) {
    // Throws from a given eye point in a given direction and returns once the hook has come down.
    // The yaw is measured from +z toward +x, so a throw along +x is a yaw of 90 degrees.
    auto throwFrom = [&](const Vec3& eye, const Vec3& dir) {
        pose(eye, 0.f, math::Rad2Deg * std::atan2(dir.x, dir.z));
        frames(1, kDt);
        press();
        ASSERT_GE(runUntil([&] { return ps().hookState == HookState::AtTarget; }, 5.f), 0.f);
    };
    // The hook has to be back in hand before the next throw, as the same press both throws and
    // reels in.
    auto reelIn = [&] {
        press();
        ASSERT_GE(runUntil([&] { return ps().hookState == HookState::InHand; }, 20.f), 0.f);
    };
    // How far a tap carries from a standing player's eyes, out over the open sea.
    const float eyeY = kOnRaftY + 0.6f;
    throwFrom({-30.f, eyeY, -30.f}, {1, 0, 0});
    // The throw starts at x = -30 and goes along +x, so adding 30 to the hook's x gives the
    // distance covered. The later throws start this far back from the point they are meant to hit.
    const float reach = HookAndRod::Singleton->getHookPosition().x + 30.f;
    ASSERT_GT(reach, 2.f);
    reelIn();

    sharkBitingTheRaft();
    shark().attackTarget()->health = 100000;  // it must still be biting when the throws come down
    const Vec3 fwd = shark().transform()->forward();
    const Vec3 across = glm::normalize(glm::cross(fwd, math::Up));
    const Vec3 trunk = shark().transform()->position() - fwd * 1.2f;
    // The throws start at the same eye height as the measured one; from another height the hook
    // would carry a different distance.
    const Vec3 flatTrunk(trunk.x, eyeY, trunk.z);

    // Two units beside its body, thrown along it: the bite goes on.
    throwFrom(flatTrunk + across * 2.f - fwd * reach, fwd);
    // The hook landed level with the trunk but two units to the side, so only the sideways
    // distance separates this throw from the one that counts.
    frames(2, kDt);
    EXPECT_TRUE(shark().bAttackMode);
    EXPECT_FALSE(shark().hasTaskOfType(SharkTaskType::RunAway));
    reelIn();

    // Onto its back, thrown across it.
    throwFrom(flatTrunk - across * reach, across);
    frames(1, kDt);
    EXPECT_FALSE(shark().bAttackMode);
    EXPECT_TRUE(shark().hasTaskOfType(SharkTaskType::RunAway));
    EXPECT_FALSE(shark().hasTaskOfType(SharkTaskType::AttackRaft));
}

TEST_F(SharkTest, AHitMakesTheSharkFlinchAndFlashForAMoment) {
    SharkAnimation* anim = shark().gameObject()->getComponent<SharkAnimation>();
    ASSERT_NE(anim, nullptr);
    MeshRenderer* skin = anim->body->getComponent<MeshRenderer>();
    ASSERT_NE(skin, nullptr);
    // A copy of the shark's own materials, needed because the flash swaps the list on the renderer
    // and must put the same ones back.
    const auto own = skin->materials;
    frames(10, kDt);
    EXPECT_FALSE(anim->isFlashing());
    EXPECT_EQ(anim->flinch(), 0.f);

    shark().onPlayerHitShark(ItemType::Hook);
    EXPECT_TRUE(anim->isFlashing());
    EXPECT_NE(skin->materials, own);
    EXPECT_GT(skin->materials.at(0)->color.x, 0.9f);  // pale
    // The jerk can go to either side, so the largest absolute value over the first 12 frames is
    // kept.
    float most = 0.f;
    for (int i = 0; i < 12; ++i) {
        frames(1, kDt);
        most = std::max(most, std::abs(anim->flinch()));
    }
    EXPECT_GT(most, 8.f) << "the body jerks aside";
    // Together with the 12 frames above this makes 32, a little over half a second, by which time
    // the flash and the flinch must be completely over.
    frames(20, kDt);
    EXPECT_FALSE(anim->isFlashing());
    EXPECT_EQ(skin->materials, own);
    EXPECT_EQ(anim->flinch(), 0.f);
}

TEST_F(SharkTest, SpearThrustOnTheBitingSharkGoesThroughTheMeleeRay) {
    sharkBitingTheRaft();
    const Vec3 p = shark().transform()->position();
    const Vec3 back = -shark().transform()->forward();
    // Standing over its back, looking straight down.
    pose(p + back * 1.2f + Vec3(0, 1.2f, 0), 90.f);
    run("give Spear 1\nhold Spear\n");
    press();
    // The hit does not have to land in the frame of the press; the thrust has up to one second to
    // connect.
    ASSERT_GE(runUntil([&] { return !shark().bAttackMode; }, 1.f), 0.f);
    EXPECT_TRUE(shark().hasTaskOfType(SharkTaskType::RunAway));
}

TEST_F(SharkTest, SwimmerWithinReachIsBittenAtMostOncePerHalfToNearlyTwoSeconds) {
    const Vec3 swim{30.f, kSwimmingY, 30.f};
    playerAt(swim);
    // Health is raised far beyond the usual, because ten or more bites of 20 would otherwise kill
    // the swimmer before the timing is measured.
    life().health.max = life().health.cur = 100000.f;
    std::vector<float> biteTimes;
    AudioSource* fx = SoundSystem::Singleton->AudioSource_PlayerFX.get();
    const size_t sounds = fx->oneShotsRequested();
    float t = 0.f, hp = life().health.cur;
    for (int i = 0; i < 60 * 20; ++i) {
        // The shark is put back before each frame, so its own swimming never takes it out of reach
        // and the cooldown alone decides when it bites.
        sharkAt(swim.x - 1.4f, swim.z, 90.f);  // kept 1.4 away
        frames(1, kDt);
        t += kDt;
        if (life().health.cur < hp) {
            EXPECT_NEAR(hp - life().health.cur, 20.f, 1e-3f) << "20 health a bite at the easiest difficulty";
            biteTimes.push_back(t);
            hp = life().health.cur;
            EXPECT_GT(ui().FullScreenDamage.visibleAlpha(), 0.5f) << "the damage flash";
        }
    }
    // At the longest cooldown of 1.9 s, twenty seconds still hold ten bites.
    ASSERT_GE(biteTimes.size(), 10u);
    EXPECT_EQ(fx->oneShotsRequested() - sounds, biteTimes.size()) << "every bite is heard";
    float shortest = 1e9f, longest = 0.f;
    for (size_t i = 1; i < biteTimes.size(); ++i) {
        const float gap = biteTimes[i] - biteTimes[i - 1];
        shortest = std::min(shortest, gap);
        longest = std::max(longest, gap);
    }
    // Bites fall on whole frames, so a measured gap may differ from the drawn cooldown by about a
    // frame; the half frame on top absorbs rounding in the summed time.
    EXPECT_GE(shortest, 0.5f - 1.5f * kDt);
    EXPECT_LE(longest, 1.9f + 1.5f * kDt);
    EXPECT_LT(shortest, longest) << "the cooldown is drawn anew each bite";
}

TEST_F(SharkTest, NoBiteOutOfReachOrWhileSwimmersAreBoughtOff) {
    struct Case {
        const char* what;
        Vec3 offset;
        bool disabled;
    };
    const Case cases[] = {{"1.6 to the side", {1.6f, 0, 0}, false},
                          {"above the reach", {1.f, 1.2f, 0}, false},
                          {"bought off", {1.f, 0, 0}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written for each case, so the first two are sure to run with the protection off.
        core().IsSharkAttackPlayerDisabled = c.disabled;
        const Vec3 swim{30.f, kSwimmingY, 30.f};
        playerAt(swim);
        const float hp = life().health.cur;
        // Two seconds are longer than the longest cooldown of 1.9 s, so a bite that was merely
        // delayed would still show.
        for (int i = 0; i < 120; ++i) {
            // The swimmer's height cancels out, leaving the shark at its cruising depth minus the
            // offset's y. In the second case it lies 1.2 deeper than usual, which puts the swimmer
            // above its reach.
            shark().transform()->setPositionAndRotation(
                swim - c.offset + Vec3(0, shark().cruiseDepth - swim.y, 0), math::euler(0.f, 90.f, 0.f));
            frames(1, kDt);
        }
        EXPECT_EQ(life().health.cur, hp);
    }
}

TEST_F(SharkTest, GoldShopBuysSwimmersAMinuteWithoutBites) {
    run("gold 100\nshop-buy DisableSharkAttackPlayer\n");
    const Vec3 swim{30.f, kSwimmingY, 30.f};
    playerAt(swim);
    const float hp = life().health.cur;
    // Stops one second short of the minute bought, so the protection is sure to be still running
    // when the health is compared.
    for (int i = 0; i < 60 * 59; ++i) {
        if (i % 60 == 0) sharkAt(swim.x - 1.f, swim.z, 90.f);
        frames(1, kDt);
    }
    EXPECT_EQ(life().health.cur, hp) << "left alone for the minute bought";
    EXPECT_EQ(shark().findTaskByType(SharkTaskType::AttackPlayerIfInWater)->weight, 0.f);
    // 59 s plus these 1.5 s make 60.5 s, just past the end of the protection. The two seconds
    // after that are longer than any bite cooldown.
    frames(90, kDt);
    for (int i = 0; i < 120; ++i) {
        sharkAt(swim.x - 1.f, swim.z, 90.f);
        frames(1, kDt);
    }
    EXPECT_LT(life().health.cur, hp) << "and bitten once it is over";
}

TEST_F(SharkTest, WaterWarningComesAfterTwentySecondsOutOfTheWaterNotOnEveryDip) {
    auto warned = [&] { return ui().SharkDestroyingNotif.text == "注意！ 水里有鲨鱼！"; };
    // Goes into the water for three frames and tells whether that raised the warning. The text is
    // read before the player returns to the raft, and it is cleared first so an old warning cannot
    // count.
    auto dip = [&] {
        ui().SharkDestroyingNotif.text.clear();
        playerAt({-3.f, kSwimmingY, 0.5f});
        frames(3, kDt);
        const bool w = warned();
        playerOnRaft();
        return w;
    };
    frames(60, kDt);
    EXPECT_TRUE(dip()) << "first time in the water";
    frames(60 * 10, kDt);
    EXPECT_FALSE(dip()) << "ten seconds later";
    // 21 s exceeds the twenty without help from the ten seconds before, so it does not matter
    // whether the second dip restarted the clock.
    frames(60 * 21, kDt);
    EXPECT_TRUE(dip()) << "after more than twenty seconds out";
    // Swimming high (jumping off a tall deck) does not count as being low in the water.
    frames(60 * 21, kDt);
    ui().SharkDestroyingNotif.text.clear();
    playerAt({-3.f, 0.45f, 0.5f});
    frames(3, kDt);
    EXPECT_TRUE(warned());
}

TEST_F(SharkTest, SharkGoesForASwimmer) {
    const Vec3 swim{20.f, kSwimmingY, 20.f};
    playerAt(swim);
    sharkAt(swim.x + 12.f, swim.z, 0.f);  // side on to the swimmer
    const float d0 = shark().calcDist2D(swim);
    frames(60 * 3, kDt);
    // Starting side on, the shark has to turn first and still come more than 6 of the 12 units
    // nearer within three seconds.
    EXPECT_LT(shark().calcDist2D(swim), d0 - 6.f);
    EXPECT_GT(shark().findTaskByType(SharkTaskType::AttackPlayerIfInWater)->weight, 0.f);
}

TEST_F(SharkTest, LitTorchInHandTurnsTheSharkAway) {
    const Vec3 swim{20.f, kSwimmingY, 20.f};
    playerAt(swim);
    run("give Torch 1\nhold Torch\n");
    // Holding the torch is not enough, the flame object beneath it must be active. The test
    // switches that object directly instead of lighting the torch through play.
    GameObject* flame = ps().cam_torch->transform().child(0)->gameObject();
    flame->setActive(true);
    ASSERT_TRUE(ps().isPlayerHoldingFire());
    sharkAt(swim.x + 10.f, swim.z, 270.f);  // heading straight at the player
    frames(1, kDt);
    const SharkTask* fear = shark().findTaskByType(SharkTaskType::BeScaredOfPlayerHoldingTorch);
    // At a distance of 10 the weight is (1 - 0.4) * 5000 = 3000. One unit of distance is worth
    // 200, so the tolerance of 50 allows for a quarter of a unit of movement during the frame.
    EXPECT_NEAR(fear->weight, (1.f - 10.f / 25.f) * 5000.f, 50.f);
    frames(60 * 3, kDt);
    EXPECT_GT(shark().calcDist2D(swim), 10.f) << "it turned away instead of coming on";
    flame->setActive(false);
    frames(1, kDt);
    // The torch is still in the hand, yet with its flame off the fear is gone within one frame.
    EXPECT_EQ(fear->weight, 0.f);
}

TEST_F(SharkTest, KeepsOutOfTheRaftsWay) {
    // Cruising straight at the raft's side with the player aboard, no attack due.
    playerOnRaft();
    // Set far beyond the four seconds of the test, so no attack task sends the shark at the raft
    // on purpose.
    shark().timeUntilNextAttackPossibiltiy = 1000.f;
    sharkAt(6.f, 0.5f, 270.f);
    shark().currentSpeed = 4.f;
    float closest = 1e9f;
    for (int i = 0; i < 60 * 4; ++i) {
        frames(1, kDt);
        const Vec3 p = shark().transform()->position();
        closest = std::min(closest, std::hypot(p.x - 1.f, p.z - 0.5f));
    }
    EXPECT_GT(closest, 0.9f) << "the look-ahead rays turn it aside before the raft";
    // The shark starts 5 units from the raft's middle, so a smaller value proves that it did swim
    // toward the raft before turning aside.
    EXPECT_LT(closest, 5.f);
}

TEST_F(SharkTest, LookAheadRaysMeasureTheRaftAtTheSurface) {
    shark().currentSpeed = 4.f;
    sharkAt(4.5f, 0.5f, 270.f);  // 3 east of the raft's rim, facing it
    // Called directly with no frame in between, so the shark measures from exactly where it was
    // placed.
    shark().updateRayCasts();
    EXPECT_FLOAT_EQ(shark().sharkRayDist, 6.f);
    EXPECT_NEAR(shark().d_forward, 3.f, 0.3f);
    EXPECT_EQ(shark().d_fleft54, SharkAI::kNoHit) << "the small raft is not that wide";
    sharkAt(4.5f, 0.5f, 90.f);  // its back to the raft
    shark().updateRayCasts();
    EXPECT_EQ(shark().d_forward, SharkAI::kNoHit);
    // At speed 4 the rays are 6 long and reach the rim 3 units ahead; at speed 1 they end before
    // it, so the same position and heading give no hit.
    shark().currentSpeed = 1.f;  // slow: the rays are short
    sharkAt(4.5f, 0.5f, 270.f);
    shark().updateRayCasts();
    EXPECT_EQ(shark().d_forward, SharkAI::kNoHit);
}

TEST_F(SharkTest, AvoidingTheRaftTurnsToTheFreerSide) {
    playerOnRaft();
    sharkAt(30.f, 30.f, 0.f);  // facing +z: right is +x
    // Finds the task's place in the list, because updateTask takes an index. The loop relies on
    // the task being there, as the test of the starting tasks shows.
    size_t avoid = 0;
    while (shark().tasks[avoid].type != SharkTaskType::AvoidForwardCollision)
        ++avoid;
    // The weight rises as the obstacle nears: 0 at a distance of 3.5, 4 at 1.5 and 8 at 0. In the
    // third case the left is freer by only 0.5, which counts as equal, so the shark turns right.
    const struct {
        float forward, left, right;
        float weight, dirX;
    } cases[] = {
        {1.5f, 5.f, 2.f, 4.f, -1.f},             // right blocked sooner: turn left
        {1.5f, 2.f, 5.f, 4.f, 1.f},              // left blocked sooner: turn right
        {0.f, 2.5f, 2.f, 8.f, 1.f},              // about the same: right
        {3.5f, SharkAI::kNoHit, 1.f, 0.f, 0.f},  // nothing close ahead: fades out
    };
    for (const auto& c : cases) {
        SharkTask& t = shark().tasks[avoid];
        t.weight = 0.f;
        t.dir = Vec3(0.f);
        // The measured distances are filled in by hand and the task is updated without running a
        // frame, which would measure them again from the empty sea around the shark.
        shark().d_forward = c.forward;
        shark().d_fleft54 = c.left;
        shark().d_fright45 = c.right;
        shark().updateTask(avoid);
        EXPECT_NEAR(t.weight, c.weight, 1e-4f) << "ahead " << c.forward;
        EXPECT_NEAR(t.dir.x, c.dirX, 1e-4f) << "ahead " << c.forward;
    }
}

TEST_F(SharkTest, NeverStraysFarFromThePlayer) {
    playerOnRaft();
    sharkAt(140.f, 0.f, 90.f);  // heading farther away
    frames(60 * 30, kDt);
    // It starts about 140 away and heading outward, so it must first turn round. After 30 s it has
    // to be inside 125, and after another 60 s inside 112.
    EXPECT_LT(shark().calcDist2D(playerPos()), 125.f);
    frames(60 * 60, kDt);
    EXPECT_LT(shark().calcDist2D(playerPos()), 112.f);
}

TEST_F(SharkTest, NewMapSendsTheSharkFiftyUnitsAlongX) {
    sharkAt(3.f, 4.f, 0.f);
    shark().timeUntilNextAttackPossibiltiy = 0.f;
    run("new-map Second\n");
    // The move is relative to where the shark was: 3 + 50 = 53 along x, with z kept at 4. The half
    // unit of tolerance leaves room for a little swimming.
    EXPECT_NEAR(shark().transform()->position().x, 53.f, 0.5f);
    EXPECT_NEAR(shark().transform()->position().z, 4.f, 0.5f);
    // The countdown had been set to zero, so a value this high can come only from a new draw.
    EXPECT_GE(shark().timeUntilNextAttackPossibiltiy, 39.f);
}

TEST_F(SharkTest, StandsStillBehindTheGameMenu) {
    const Vec3 p = shark().transform()->position();
    run("pause\nframes 30\n");
    // Compared exactly: thirty frames were run behind the menu and none of them may move the shark
    // at all.
    EXPECT_EQ(shark().transform()->position(), p);
    run("resume\nframes 2\n");
    EXPECT_NE(shark().transform()->position(), p);
}

TEST_F(SharkTest, ModelSwimsAndBitesWithItsParts) {
    GameObject* tail = shark().gameObject()->transform().findDeep("Tail")->gameObject();
    GameObject* jaw = shark().gameObject()->transform().findDeep("Jaw")->gameObject();
    auto turn = [](GameObject* o) { return o->transform().localRotation(); };
    // Six poses ten frames apart cover about one second of swimming. The largest angle from the
    // first pose is taken, since any single later pose might happen to match it.
    std::vector<Quat> tailPoses;
    for (int i = 0; i < 6; ++i) {
        frames(10, kDt);
        tailPoses.push_back(turn(tail));
    }
    float swing = 0.f;
    for (const Quat& q : tailPoses)
        swing = std::max(swing, math::angle(q, tailPoses[0]));
    EXPECT_GT(swing, 10.f) << "the tail sweeps while it swims";
    // Quat(1, 0, 0, 0) is the rotation that turns nothing, so the angle to it is how far the jaw
    // is open.
    EXPECT_LT(math::angle(turn(jaw), Quat(1, 0, 0, 0)), 1.f) << "mouth shut while cruising";

    sharkBitingTheRaft();
    float open = 0.f;
    // Forty frames are about 0.67 s, longer than the 0.5 s that may lie between two bites, so at
    // least one snap falls within the loop.
    for (int i = 0; i < 40; ++i) {
        frames(1, kDt);
        open = std::max(open, math::angle(turn(jaw), Quat(1, 0, 0, 0)));
    }
    EXPECT_GT(open, 15.f) << "the jaw snaps while it bites";
}

TEST_F(SharkTest, ScriptPlacesTheSharkAndTheDumpTellsWhatItWants) {
    run("shark-at 14 -3 180\nshark-countdown 0\nframes 1\n");
    Json j = dump();
    const Json& s = j.at("shark");
    EXPECT_NEAR(s.at("pos")[0].asNumber(), 14.f, 0.2f);
    EXPECT_NEAR(s.at("pos")[2].asNumber(), -3.f, 0.2f);
    EXPECT_NEAR(s.at("heading").asNumber(), 180.f, 10.f) << "one frame's turn toward its prey at most";
    EXPECT_FALSE(s.at("attackMode").asBool());
    // The two lists run side by side, one weight per task. The attack joins at the end, which is
    // why the last entry of both is looked at below.
    EXPECT_EQ(s.at("tasks").size(), s.at("weights").size());
    EXPECT_EQ(s.at("tasks")[s.at("tasks").size() - 1].asString(), "AttackRaft");
    EXPECT_EQ(s.at("weights")[s.at("weights").size() - 1].asNumber(), 100.f);
    EXPECT_EQ(s.at("target")[1].asInt(), 0);

    std::string out, err;
    // A missing coordinate and a word in place of a number both stop the script with status 2.
    EXPECT_EQ(runStatus("shark-at 1\n", out, err), 2);
    EXPECT_EQ(runStatus("shark-countdown soon\n", out, err), 2);
}

}  // namespace
