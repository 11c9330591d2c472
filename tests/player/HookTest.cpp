// Whole-game tests of the hook (throw by hold time, pulling debris in) and the fishing rod.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Engine.h"
#include "environment/Splash.h"
#include "items/CatcherNet.h"
#include "items/InventorySystem.h"
#include "items/Item.h"
#include "items/ItemSystem.h"
#include "player/FishingRodFloater.h"
#include "player/HookAndRod.h"
#include "player/HookLogic.h"
#include "player/PlayerMovement.h"
#include "player/PlayerSystem.h"
#include "screens/UIGamePlayMain.h"
#include "support/GameFixture.h"

namespace {

class HookTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        run("new-map Hooking\nframes 30\n");
        ItemSystem* items = ItemSystem::Singleton;
        ASSERT_NE(items, nullptr);
        ASSERT_NE(HookAndRod::Singleton, nullptr);
        // A still sea with nothing else afloat: only what a test puts there.
        items->waterSpeed = 0.f;
        items->timeUntilNextItem = 1e9f;
        for (GameObject* o : eng().scene.findAllWithTag("Items"))
            Destroy(o);
        // At the raft's -z edge, looking out to sea.
        run("teleport 0.5 1.3 0\naim 180 0\nframes 30\n");
    }
    PlayerSystem& ps() { return *PlayerSystem::Singleton; }
    HookAndRod& hr() { return *HookAndRod::Singleton; }
    Vec3 camPos() { return eng().mainCamera->transform()->position(); }
    static float flat(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }
    int count(ItemType t) { return InventorySystem::Singleton->getItemCount(t); }

    // Runs frames until the hand reaches the state (at most `limit` frames); false if it never did.
    bool until(HookState s, int limit = 900) {
        for (int i = 0; i < limit; ++i) {
            if (ps().hookState == s) return true;
            frames(1);
        }
        return ps().hookState == s;
    }
    // Holds the use button for `holdFrames` frames (0: a tap within one frame) and lets go.
    void useFor(int holdFrames) {
        run("use-down\n" + (holdFrames > 0 ? "frames " + std::to_string(holdFrames) + "\n" : std::string()) +
            "use-up\nframes 1\n");
    }
    void tap() { run("use-down\nframes 1\nuse-up\nframes 1\n"); }

    Item* spawnPlank(const Vec3& at) {
        for (const Ref<GameObject>& t : ItemSystem::Singleton->itemPrefabs)
            if (t && t->getComponent<Item>()->type == ItemType::Plank) {
                GameObject* o = Instantiate(*t, at, math::euler(-90.f, 0.f, 0.f));
                return o->getComponent<Item>();
            }
        return nullptr;
    }
};

TEST_F(HookTest, ThrowDistanceGrowsWithTheHoldUpToOneSecond) {
    struct Throw {
        int holdFrames;
        float landed = 0;
    } throws[] = {{0}, {30}, {60}, {120}, {0}};
    for (Throw& t : throws) {
        ASSERT_EQ(ps().hookState, HookState::InHand);
        useFor(t.holdFrames);
        ASSERT_EQ(ps().hookState, HookState::FlyingToTarget) << t.holdFrames;
        ASSERT_TRUE(until(HookState::AtTarget));
        t.landed = flat(hr().getHookPosition(), camPos());
        // Afloat at the surface, where it can be seen.
        EXPECT_GE(hr().getHookPosition().y, 0.f);
        EXPECT_LT(hr().getHookPosition().y, 0.1f);
        // Pull it home for the next throw.
        tap();
        ASSERT_TRUE(until(HookState::InHand));
    }
    EXPECT_LT(throws[0].landed, 3.5f);  // a tap lands close by
    EXPECT_GT(throws[1].landed, throws[0].landed + 1.f);
    EXPECT_GT(throws[2].landed, throws[1].landed + 1.f);
    EXPECT_GT(throws[2].landed, 7.f);
    EXPECT_NEAR(throws[3].landed, throws[2].landed, 0.1f);   // holding longer adds nothing
    EXPECT_NEAR(throws[4].landed, throws[0].landed, 0.05f);  // a tap after a long throw is a tap
}

TEST_F(HookTest, TheHookComesDownUnderTheCrosshairAtEveryStrengthAndPitch) {
    struct Throw {
        float yaw, pitch;  // as the aim command takes them: a positive pitch looks up
        int holdFrames;
    } throws[] = {{180, 0, 0},    {150, 0, 20},  {210, 0, 60},  {165, -30, 0},
                  {195, -30, 40}, {180, 35, 10}, {140, 20, 90}, {220, -10, 30}};
    for (const Throw& t : throws) {
        run("aim " + std::to_string(t.yaw) + " " + std::to_string(t.pitch) + "\nframes 40\n");
        const Vec3 eye = camPos();
        Vec3 fwd = eng().mainCamera->transform()->forward();
        fwd = glm::normalize(Vec3(fwd.x, 0, fwd.z));
        ASSERT_EQ(ps().hookState, HookState::InHand);
        useFor(t.holdFrames);
        ASSERT_TRUE(until(HookState::AtTarget));
        const Vec3 d = hr().getHookPosition() - eye;
        const float ahead = glm::dot(Vec3(d.x, 0, d.z), fwd);
        const float aside = glm::length(Vec3(d.x, 0, d.z) - fwd * ahead);
        EXPECT_GT(ahead, 2.f) << t.yaw << " " << t.pitch << " " << t.holdFrames;
        // A few centimetres at most, at any distance.
        EXPECT_LT(aside, 0.05f) << t.yaw << " " << t.pitch << " " << t.holdFrames;
        // The slack line hangs between hand and hook.
        frames(1);
        const LineRenderer* line = hr().hookLineLR.get();
        ASSERT_NE(line, nullptr);
        ASSERT_GT(line->positions.size(), 4u);
        const Vec3 a = line->positions.front(), b = line->positions.back();
        const Vec3 mid = line->positions[line->positions.size() / 2];
        EXPECT_LT(mid.y, (a.y + b.y) * 0.5f - 0.1f);
        tap();
        ASSERT_TRUE(until(HookState::InHand));
    }
}

// The splashes in the sea now: where they are, and whether each is heard.
struct SplashSeen {
    Vec3 pos;
    size_t drops;
    bool heard;
};
std::vector<SplashSeen> splashes(Engine& e) {
    std::vector<SplashSeen> out;
    for (Splash* s : e.scene.findObjectsOfType<Splash>(true)) {
        const AudioSource* a = s->gameObject()->getComponent<AudioSource>();
        out.push_back({s->transform()->position(), s->drops.size(), a && a->oneShotsRequested() == 1});
    }
    return out;
}

TEST_F(HookTest, TheHookTheFloatAndAFallingPlayerSplashWhereTheyMeetTheSea) {
    ASSERT_TRUE(splashes(eng()).empty());
    useFor(30);
    ASSERT_TRUE(until(HookState::AtTarget));
    auto seen = splashes(eng());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_LT(flat(seen[0].pos, hr().getHookPosition()), 0.01f);
    EXPECT_EQ(seen[0].pos.y, 0.f);
    EXPECT_GT(seen[0].drops, 4u);
    EXPECT_TRUE(seen[0].heard);
    // Gone again once it has rung out.
    run("frames 90\n");
    EXPECT_TRUE(splashes(eng()).empty());
    tap();
    ASSERT_TRUE(until(HookState::InHand));

    // The fishing float, smaller.
    run("give FishingRod 1\nhold FishingRod\nuse-down\nframes 30\nuse-up\n");
    FishingRodFloater* fl = hr().floater();
    ASSERT_NE(fl, nullptr);
    for (int i = 0; i < 600 && fl->state == FishingRoadFloaterState::Thrown; ++i)
        frames(1);
    ASSERT_EQ(fl->state, FishingRoadFloaterState::Waiting);
    seen = splashes(eng());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_LT(flat(seen[0].pos, fl->transform()->position()), 0.01f);
    EXPECT_LT(seen[0].drops, 12u);
    run("frames 90\n");

    // Stepping off the raft's edge: a big one where the body went in; swimming on, none.
    run("teleport 0.5 1.3 -0.3\naim 180 0\nframes 20\nmove 0 1\nframes 60\nmove 0 0\nframes 5\n");
    ASSERT_TRUE(PlayerMovement::Singleton->isInWater());
    seen = splashes(eng());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_GT(seen[0].drops, 12u);
    EXPECT_LT(seen[0].pos.z, -0.5f);
    run("frames 90\nmove 0.5 0.5\nframes 60\n");
    EXPECT_TRUE(splashes(eng()).empty());
}

TEST_F(HookTest, HookedDebrisReachesTheInventoryWhenTheHookIsBack) {
    useFor(60);
    ASSERT_TRUE(until(HookState::AtTarget));
    const Vec3 hook = hr().getHookPosition();
    const Vec3 cam = camPos();
    // Two planks on the way back; one of them already held by a catcher net.
    const Vec3 mid = cam + (hook - cam) * 0.5f;
    Item* free = spawnPlank({mid.x, 0.f, mid.z});
    Item* netted = spawnPlank({hook.x + (cam.x - hook.x) * 0.25f, 0.f, hook.z + (cam.z - hook.z) * 0.25f});
    ASSERT_TRUE(free && netted);
    GameObject* netObj = eng().scene.createObject("NetStandIn");
    netted->ownerNet.reset(netObj->addComponent<CatcherNet>());
    Ref<Item> freeRef(free), nettedRef(netted);
    frames(2);
    const int planks = count(ItemType::Plank);

    tap();
    ASSERT_EQ(ps().hookState, HookState::ReturningToHand);
    bool attached = false;
    for (int i = 0; i < 900 && ps().hookState == HookState::ReturningToHand; ++i) {
        frames(1);
        if (freeRef && freeRef->isOnHook()) attached = true;
        // Until the hook is back, the plank travels with it and is not yet aboard.
        if (ps().hookState == HookState::ReturningToHand && flat(hr().getHookPosition(), camPos()) > 1.f) {
            ASSERT_EQ(count(ItemType::Plank), planks);
        }
    }
    EXPECT_TRUE(attached);
    EXPECT_EQ(ps().hookState, HookState::InHand);
    EXPECT_EQ(count(ItemType::Plank), planks + 1);
    EXPECT_FALSE(freeRef);
    ASSERT_TRUE(nettedRef);
    EXPECT_FALSE(nettedRef->isOnHook());
    // The hook went home at 2 units a second, flat.
    EXPECT_NEAR(hr().getHookPosition().y, hook.y, 1e-4f);
}

TEST_F(HookTest, AnItemRemovedFromTheHookIsNotPickedUp) {
    useFor(30);
    ASSERT_TRUE(until(HookState::AtTarget));
    tap();
    Item* it = spawnPlank({hr().getHookPosition().x, 0.f, hr().getHookPosition().z});
    ASSERT_NE(it, nullptr);
    frames(3);
    HookLogic* logic = hr().getHookLogic();
    ASSERT_NE(logic, nullptr);
    ASSERT_EQ(logic->pickedUp.size(), 1u);
    const int planks = count(ItemType::Plank);
    // Another player took it: the multiplayer layer tells the hook, then removes the item.
    ps().onItemRemoved(it);
    EXPECT_TRUE(logic->pickedUp.empty());
    Destroy(it->gameObject());
    ASSERT_TRUE(until(HookState::InHand));
    EXPECT_EQ(count(ItemType::Plank), planks);
}

TEST_F(HookTest, HoldingThroughThePullThrowsAgainWithTheWholeHold) {
    useFor(0);
    ASSERT_TRUE(until(HookState::AtTarget));
    // The press that starts the pull stays down until the hook is home, and longer than a second.
    run("use-down\nframes 1\n");
    ASSERT_EQ(ps().hookState, HookState::ReturningToHand);
    ASSERT_TRUE(until(HookState::InHand));
    run("frames 60\nuse-up\nframes 1\n");
    EXPECT_EQ(ps().hookState, HookState::FlyingToTarget);
    EXPECT_FLOAT_EQ(ps().holdFrac, 1.f);
    EXPECT_NEAR(hr().hookFlyTime, -1.1f + 1.f / 60.f, 1e-4f);
}

TEST_F(HookTest, AnotherItemChosenWhileTheHookIsOutSaysToReelItInDuringTheFirstThreeThrows) {
    run("give Spear 1\ninventory open\ndrag-to-quickbar Spear 1\ninventory close\nframes 1\n");
    const std::string hint = "先把钩子收回来，\n才能换手里的东西。";
    auto shown = [&] {
        const Json n = dump().at("ui").at("notification");
        return n.isNull() ? std::string() : n.asString();
    };
    auto quiet = [] { UIGamePlayMain::API_HideNotification(); };
    for (int throwNo = 1; throwNo <= 4; ++throwNo) {
        useFor(20);
        ASSERT_TRUE(until(HookState::AtTarget));
        quiet();
        run("key-down 31\nkey-up 31\nframes 1\n");  // the number key 2: the spear's slot
        EXPECT_EQ(ps().activeItem, ItemType::Hook);
        EXPECT_EQ(shown() == hint, throwNo <= 3) << "throw " << throwNo << ": " << shown();
        if (throwNo == 1) {
            // Tried again in the same throw, by tapping the slot: said again, counted once.
            quiet();
            run("tap-item quickbar Spear\nframes 1\n");
            EXPECT_EQ(shown(), hint);
            EXPECT_EQ(ps().activeItem, ItemType::Hook);
        }
        tap();
        ASSERT_TRUE(until(HookState::InHand));
    }
    // With the hook home, the key takes the spear, and nothing is said about the hook.
    run("key-down 31\nkey-up 31\nframes 1\n");
    EXPECT_EQ(ps().activeItem, ItemType::Spear);
    EXPECT_NE(shown(), hint);
}

TEST_F(HookTest, DebrisDriftingIntoTheSwimmerIsTakenAboard) {
    run("teleport 20 0 20\nframes 60\n");
    const Vec3 body = PlayerMovement::Singleton->transform()->position();
    const int planks = count(ItemType::Plank);
    Ref<Item> it(spawnPlank({body.x, 0.f, body.z + 0.3f}));
    frames(2);
    EXPECT_FALSE(it);
    EXPECT_EQ(count(ItemType::Plank), planks + 1);
}

class FishingTest : public HookTest {
protected:
    void SetUp() override {
        HookTest::SetUp();
        run("give FishingRod 1\nhold FishingRod\nframes 1\n");
        ASSERT_EQ(ps().activeItem, ItemType::FishingRod);
    }
    FishingRodFloater& fl() { return *hr().floater(); }

    // Swings back, lets go and waits for the float to come down. Returns false if it never did.
    bool cast(int holdFrames) {
        run("use-down\nframes " + std::to_string(holdFrames) + "\nuse-up\nframes 1\n");
        if (!hr().bDuringFishing) return false;
        for (int i = 0; i < 600 && fl().state == FishingRoadFloaterState::Thrown; ++i)
            frames(1);
        return until(HookState::InHand);
    }
    int fish() { return count(ItemType::CodFish) + count(ItemType::TenchFish); }
    std::string note() { return UIGamePlayMain::Singleton->NotificationText.text; }
};

TEST_F(FishingTest, ReelingInAfterThreeSecondsAlwaysCatchesAFish) {
    for (int round = 0; round < 3; ++round) {
        const int before = fish();
        ASSERT_TRUE(cast(20));
        ASSERT_EQ(fl().state, FishingRoadFloaterState::Waiting);
        EXPECT_NEAR(fl().transform()->position().y, 0.f, 1e-4f);
        if (round == 0) {
            const Json d = dump();
            EXPECT_EQ(d.at("player").at("floatState").asString(), "Waiting");
            EXPECT_NEAR(d.at("player").at("floatPos")[1].asNumber(), 0.0, 1e-4);
        }
        run("seconds 3.05\n");
        tap();
        ASSERT_TRUE(until(HookState::FishingRod_FlyingToTarget));
        ASSERT_TRUE(until(HookState::InHand));
        EXPECT_EQ(fish(), before + 1);
        EXPECT_TRUE(note() == "你钓到了一条鳕鱼！\n它现在在你的库存中。" ||
                    note() == "你钓到了一条鱼！\n它现在在你的库存中。")
            << note();
        EXPECT_FALSE(hr().bDuringFishing);
        EXPECT_FALSE(hr().fishingRodFloater->activeSelf());
    }
}

TEST_F(FishingTest, ATapCastsAsShortAfterAnyCastAsOnAFreshMap) {
    // The float's horizontal distance from the eye once it has come down.
    auto landed = [&] { return flat(fl().transform()->position(), camPos()); };
    auto reelIn = [&] {
        tap();
        return until(HookState::FishingRod_FlyingToTarget) && until(HookState::InHand);
    };
    // The rod swings back for as long as it takes, then casts once the button is up.
    auto castHeld = [&](int holdFrames, float& speed) {
        run("use-down\nframes " + std::to_string(holdFrames) + "\nuse-up\nframes 1\n");
        if (!until(HookState::ReturningToHand) || !hr().bDuringFishing) return false;
        speed = glm::length(Vec2(fl().velocity.x, fl().velocity.z));
        for (int i = 0; i < 600 && fl().state == FishingRoadFloaterState::Thrown; ++i)
            frames(1);
        return until(HookState::InHand);
    };
    float speed = 0.f;
    ASSERT_TRUE(castHeld(1, speed));
    EXPECT_NEAR(speed, 0.5f, 0.04f);  // a tap: half a unit a second
    const float freshTap = landed();
    ASSERT_TRUE(reelIn());
    for (const int holdFrames : {15, 30, 60, 120}) {
        ASSERT_TRUE(castHeld(holdFrames, speed));
        EXPECT_GT(landed(), freshTap + 0.5f) << holdFrames;
        ASSERT_TRUE(reelIn());
        ASSERT_TRUE(castHeld(1, speed));
        EXPECT_NEAR(speed, 0.5f, 0.04f) << "after a cast held " << holdFrames << " frames";
        EXPECT_NEAR(landed(), freshTap, 0.05f) << "after a cast held " << holdFrames << " frames";
        ASSERT_TRUE(reelIn());
    }
}

TEST_F(FishingTest, ReelingInBeforeTwoSecondsCatchesNothing) {
    ASSERT_TRUE(cast(20));
    run("seconds 1.9\n");
    tap();
    ASSERT_TRUE(until(HookState::FishingRod_FlyingToTarget));
    EXPECT_EQ(fish(), 0);
    EXPECT_EQ(note(), "对不起，这次没有鱼。\n再试一次！");
}

TEST_F(FishingTest, CastingOntoTheRaftStopsTheFloatAndCatchesNothing) {
    // Turned round, a short cast comes down on the deck.
    run("aim 0 0\nframes 5\n");
    tap();
    for (int i = 0; i < 600 && fl().state == FishingRoadFloaterState::Thrown; ++i)
        frames(1);
    EXPECT_EQ(fl().state, FishingRoadFloaterState::HitObstacle);
    EXPECT_EQ(note(), "你只能在水里钓鱼。");
    ASSERT_TRUE(until(HookState::InHand));
    run("seconds 4\n");
    tap();
    ASSERT_TRUE(until(HookState::FishingRod_FlyingToTarget));
    EXPECT_EQ(fish(), 0);
    EXPECT_EQ(note(), "对不起，这次没有鱼。\n再试一次！");
}

}  // namespace
