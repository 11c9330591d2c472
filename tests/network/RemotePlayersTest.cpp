// The other players' avatars: where they stand, when they slide or snap, and what they hold (the
// hook with its line, the yellow ghosts of what they place, the tool in the hand).
#include <algorithm>
#include <cmath>
#include <vector>

#include "GameConnectionSupport.h"
#include "building/Buildable.h"
#include "core/ports/SharedGame.h"
#include "devices/Chest.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "items/Item.h"
#include "items/ItemSystem.h"
#include "network/AvatarWalk.h"
#include "player/HookLogic.h"
#include "player/PlayerSystem.h"

namespace {

// Sets only the position and the held item. Everything else keeps what PlayerPose itself starts
// with, so a test that needs a tool position, a yaw or a grid cell must set it on the result.
wire::PlayerPose pose(ItemType it, const Vec3& p) {
    wire::PlayerPose s;
    s.pos = {p.x, p.y, p.z};
    s.activeItem = static_cast<uint8_t>(it);
    return s;
}

// The player stands at (1, 1, 1) whatever the cell, so a ghost that followed the body instead of
// the grid fields would end up in the wrong place and fail the position checks.
wire::PlayerPose hammer(BuildableType t, int x, int y, int z, int rot) {
    wire::PlayerPose s = pose(ItemType::Hammer, {1, 1, 1});
    s.buildType = static_cast<uint8_t>(t);
    s.gridX = x;
    s.gridY = y;
    s.gridZ = z;
    s.rotIndex = static_cast<uint8_t>(rot);
    return s;
}

// Colliders may be present as long as each is disabled; one enabled collider anywhere under the
// object is enough to return true.
bool anyColliderOn(GameObject* o) {
    for (Collider* c : o->getComponentsInChildren<Collider>(true))
        if (c->enabled()) return true;
    return false;
}

// A single missing or differently coloured material makes this false, and so does an object with
// no materials at all, so a ghost without anything to draw cannot pass as tinted. The colour is
// compared exactly, without a tolerance.
bool tinted(GameObject* o, const Vec4& col) {
    bool any = false;
    for (MeshRenderer* r : o->getComponentsInChildren<MeshRenderer>(true))
        for (const auto& m : r->materials) {
            if (!m || m->color != col) return false;
            any = true;
        }
    return any;
}

// Records what the shared-game hooks hear.
struct HeardHooks : ISharedGame {
    int attached = 0;
    void onItemAttachedToHook(HookLogic&, Item&) override { ++attached; }
};

}  // namespace

// Plays the server's side: each helper feeds one relay datagram at a chosen server time, and the
// test then reads the avatars from conn->ps.players. Feeding and frames() are separate steps on
// purpose, because some effects must show as soon as a datagram is fed and others only after a
// frame.
class RemotePlayersTest : public GameConnectionFixture {
protected:
    // Slot 0 (alone) in the state `p` at server time t.
    void see(int32_t t, const wire::PlayerPose& p, int slot = 0) {
        // The mask gets one bit, so slot 2 gives 4 and every other slot counts as absent in this
        // datagram. Two players who must be present together need a datagram built by hand with
        // both bits set.
        wire::RelayDatagram d = relay(t);
        d.mask = static_cast<uint8_t>(1u << slot);
        d.poses[static_cast<size_t>(slot)] = p;
        feed(d);
    }
    void absent(int32_t t) { feed(relay(t)); }
    // The list is filled once a datagram has been fed and is empty again after shutdownGame().
    // Using at() makes a call outside that span throw instead of reading past the end.
    NetPlayer& avatar(int slot = 0) { return *conn->ps.players.at(static_cast<size_t>(slot)); }
    Vec3 where(int slot = 0) { return avatar(slot).transform()->position(); }
};

TEST_F(RemotePlayersTest, FirstSightingShowsTheAvatarAtOnceWhereItStands) {
    see(1000, pose(ItemType::Plank, {5, 1, 5}), 2);
    // One datagram naming only slot 2 creates avatars for all eight slots; the unseen ones exist
    // but stay inactive.
    ASSERT_EQ(conn->ps.players.size(), 8u);
    // Checked before any frame runs: the first sighting places the avatar while the datagram is
    // handled. The same check after two frames shows that no slide was left pending.
    EXPECT_EQ(where(2), Vec3(5, 1, 5));
    EXPECT_TRUE(avatar(2).gameObject()->activeSelf());
    for (int i : {0, 1, 3, 7})
        EXPECT_FALSE(avatar(i).gameObject()->activeSelf());
    EXPECT_TRUE(logged("UDP player pos 5 1 5"));
    EXPECT_TRUE(logged("UDP stats: active players 1 base Udpate ID 0"));
    frames(2);
    EXPECT_EQ(where(2), Vec3(5, 1, 5));
    EXPECT_EQ(avatar(2).activeItem, ItemType::Plank);

    // A position no world holds leaves the avatar where it was.
    see(1100, pose(ItemType::Plank, {std::nanf(""), 1, 5}), 2);
    frames(1);
    EXPECT_EQ(where(2), Vec3(5, 1, 5));
}

TEST_F(RemotePlayersTest, LongAbsencesAndClockJumpsSnapShortOnesSlide) {
    struct Case {
        int32_t gap;
        bool snaps;
    };
    const Vec3 a(0, 1, 0), b(10, 1, 0);
    // With the first sighting at 10000 and the absence at 10500, the return comes at 15500 (5000
    // after the absence, snaps), at 13000 (2500 after, slides) or at 9900 (the clock went
    // backwards, snaps).
    for (const Case c : {Case{5500, true}, Case{3000, false}, Case{-100, true}}) {
        // Each case needs a fresh first sighting. Without the shutdown, the second case would
        // begin at 10000 after the first ended at 15500, which is itself a clock jump.
        conn->shutdownGame();
        frames(1);
        const int32_t t0 = 10000;
        see(t0, pose(ItemType::None, a));
        absent(t0 + 500);
        see(t0 + c.gap, pose(ItemType::None, b));
        // No frame has run since the return, so a snap must already be at b while a slide must
        // still be at a.
        if (c.snaps) {
            EXPECT_EQ(where(), b) << c.gap;
        } else {
            EXPECT_EQ(where(), a) << c.gap;
            frames(1);
            // One frame covers a fifth of the 10 units between a and b, which gives x = 2.
            EXPECT_NEAR(where().x, 2.f, 1e-4f) << c.gap;
        }
    }
}

TEST_F(RemotePlayersTest, TheBuildPreviewShowsAtItsCellTurnedAndFollowsTheElementKind) {
    see(1000, hammer(BuildableType::Floor, 3, 1, -2, 3));
    frames(1);
    NetPlayer& np = avatar();
    GameObject* ghost = np.creating.get();
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(np.ghostKind(), "Floor");
    // Cell (3, 1, -2) appears at (3, 2, -2): x and z carry over as they are, while level 1 stands
    // at height 2. Rotation index 3 comes out as three quarter turns, 270 degrees.
    const Vec3 p = ghost->transform().position();
    EXPECT_NEAR(p.x, 3.f, 1e-5f);
    EXPECT_NEAR(p.y, 2.f, 1e-5f);
    EXPECT_NEAR(p.z, -2.f, 1e-5f);
    EXPECT_NEAR(ghost->transform().eulerAngles().y, 270.f, 1e-3f);
    EXPECT_FALSE(anyColliderOn(ghost));
    EXPECT_TRUE(tinted(ghost, NetPlayer::kGhostColor));
    // It moves: the raft's static batches must not hold it.
    for (MeshRenderer* r : ghost->getComponentsInChildren<MeshRenderer>(true))
        EXPECT_FALSE(r->batchStatic);
    // A ghost is no element of the raft.
    EXPECT_FALSE(ghost->getComponent<Buildable>()->bOnGrid);

    // A Ref turns false once its object is destroyed, so it can be tested after the swap, when the
    // raw ghost pointer may no longer be used.
    const Ref<GameObject> floorGhost(ghost);
    see(1100, hammer(BuildableType::Wall, 3, 1, -2, 3));
    frames(1);
    EXPECT_EQ(np.ghostKind(), "Wall");
    EXPECT_FALSE(floorGhost);
    ASSERT_TRUE(np.creating);
    EXPECT_NEAR(np.creating->transform().position().y, 2.f, 1e-5f);
}

TEST_F(RemotePlayersTest, SwitchingFromHammerToChestSwapsTheGhostInOneFrame) {
    see(1000, hammer(BuildableType::Floor, 0, 0, 0, 0));
    frames(1);
    Ref<GameObject> element = avatar().creating;
    ASSERT_TRUE(element);

    wire::PlayerPose chest = pose(ItemType::Chest, {1, 1, 1});
    // A chest ghost is placed by toolPos and euler, not by grid fields. These values differ from
    // the player's own (1, 1, 1), so the checks below can tell the two apart.
    chest.toolPos = {1.5f, 0.3f, 2.f};
    chest.euler = {0, 90, 0};
    see(1100, chest);
    frames(1);
    // The old ghost may be gone already or only marked for destruction; either one counts as
    // swapped within the frame.
    EXPECT_FALSE(element && !element->isPendingDestroy());
    GameObject* ghost = avatar().creating.get();
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(avatar().ghostKind(), "Chest");
    Chest* c = ghost->getComponent<Chest>();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->bNoButton);
    EXPECT_FALSE(c->but);
    EXPECT_FALSE(anyColliderOn(ghost));
    EXPECT_TRUE(tinted(ghost, NetPlayer::kGhostColor));
    const Vec3 p = ghost->transform().position();
    EXPECT_NEAR(p.x, 1.5f, 1e-5f);
    EXPECT_NEAR(p.z, 2.f, 1e-5f);
    EXPECT_NEAR(ghost->transform().eulerAngles().y, 90.f, 1e-3f);
    // Not a chest of the raft.
    EXPECT_EQ(PlayerSystem::Singleton->findObjectWithinRangeOfType({1.5f, 0.3f, 2.f}, ItemType::Chest),
              nullptr);

    // Empty-handed: no ghost.
    see(1200, pose(ItemType::None, {1, 1, 1}));
    frames(1);
    EXPECT_EQ(avatar().creating.get(), nullptr);
}

TEST_F(RemotePlayersTest, ARemoteHookHangsOnItsLineAndReportsNothing) {
    wire::PlayerPose h = pose(ItemType::Hook, {0, 1, 0});
    h.toolPos = {2, 0.1f, 8};
    h.hookYaw = 45.f;
    see(1000, h);
    frames(1);
    NetPlayer& np = avatar();
    GameObject* hook = np.hook.get();
    ASSERT_NE(hook, nullptr);
    EXPECT_TRUE(hook->activeSelf());
    // Seen for the first time: the hook is where it was received, not on its way from the origin.
    EXPECT_NEAR(glm::length(hook->transform().position() - Vec3(2, 0.1f, 8)), 0.f, 1e-4f);
    EXPECT_NEAR(hook->transform().eulerAngles().y, 45.f, 1e-3f);
    EXPECT_FALSE(anyColliderOn(hook));
    ASSERT_TRUE(np.lineR);
    EXPECT_TRUE(np.lineObj->activeSelf());
    EXPECT_EQ(np.lineR->positions.front(), np.hp);
    HookLogic* logic = hook->getComponent<HookLogic>();
    ASSERT_NE(logic, nullptr);
    EXPECT_EQ(logic->ownerPlayer.get(), &np);

    HeardHooks heard;
    // The listener is a local object, so it must be uninstalled before the test returns, or the
    // port would keep a pointer to a dead object.
    ports::installSharedGame(&heard);
    Item* it = ItemSystem::Singleton->netSpawnItem(2, 0, 8, 77)->getComponent<Item>();
    // Attaches directly through the remote hook's own logic while the listener is installed. The
    // count must stay 0, because a catch on another player's hook must not be announced as one
    // made here.
    logic->attach(it);
    ports::uninstallSharedGame(&heard);
    EXPECT_EQ(heard.attached, 0);

    // Putting the hook away hides it and its line.
    see(1100, pose(ItemType::Plank, {0, 1, 0}));
    frames(1);
    // The raw pointer is still usable here because putting the hook away only deactivates it,
    // unlike a build ghost, which is destroyed.
    EXPECT_FALSE(hook->activeSelf());
    EXPECT_FALSE(np.lineObj->activeSelf());
}

TEST_F(RemotePlayersTest, TheHandHoldsTheToolModel) {
    struct Case {
        ItemType item;
        bool inHand;
    };
    int32_t t = 1000;
    for (const Case c :
         {Case{ItemType::Hammer, true}, Case{ItemType::Axe, true}, Case{ItemType::Spear, true},
          Case{ItemType::Hook, false}, Case{ItemType::Bed, false}, Case{ItemType::Plank, false}}) {
        // The same avatar goes through all the items, so the hook's turn right after the spear
        // also proves that the previous tool's model is removed.
        see(t += 100, pose(c.item, {0, 1, 0}));
        frames(1);
        GameObject* m = avatar().handModel();
        EXPECT_EQ(m != nullptr, c.inHand) << itemTypeName(c.item);
        if (!m) continue;
        EXPECT_EQ(m->transform().parent()->gameObject()->name, NetPlayer::kHandName);
        EXPECT_EQ(m->name, "Held_" + PlayerSystem::Singleton->modelForItem(c.item)->name);
        EXPECT_TRUE(m->activeInHierarchy());
        for (MeshRenderer* r : m->getComponentsInChildren<MeshRenderer>(true))
            EXPECT_FALSE(r->viewModel);
    }
}

TEST_F(RemotePlayersTest, LeavingHidesTheAvatarAndFreeingDestroysAllItShows) {
    wire::PlayerPose h = pose(ItemType::Hook, {0, 1, 0});
    h.toolPos = {2, 0.1f, 8};
    see(1000, h, 1);
    // This datagram names only slot 0, so slot 1 counts as absent at 1050. The one at 1100 carries
    // both bits (mask 3) and brings the two players together.
    see(1050, hammer(BuildableType::Floor, 0, 0, 0, 0), 0);
    wire::RelayDatagram both = relay(1100);
    both.mask = 3;
    both.poses[0] = hammer(BuildableType::Floor, 0, 0, 0, 0);
    both.poses[1] = h;
    feed(both);
    frames(1);
    Ref<GameObject> ghost = avatar(0).creating;
    Ref<GameObject> hook = avatar(1).hook;
    Ref<GameObject> line = avatar(1).lineObj;
    ASSERT_TRUE(ghost && hook && line);

    absent(1200);
    // Hiding happens as the absence is fed, before a frame runs. The ghost's destruction is
    // checked only after the next frame, whereas the hook and its line live on hidden until the
    // shutdown.
    EXPECT_FALSE(avatar(0).gameObject()->activeSelf());
    EXPECT_FALSE(hook->activeSelf());
    EXPECT_FALSE(line->activeSelf());
    frames(1);
    EXPECT_FALSE(ghost);

    Ref<GameObject> body = avatar(1).gameObject();
    conn->shutdownGame();
    EXPECT_TRUE(conn->ps.players.empty());
    frames(1);
    EXPECT_FALSE(body);
    EXPECT_FALSE(hook);
    EXPECT_FALSE(line);
}

TEST_F(RemotePlayersTest, TheSailorIsPlayerSized) {
    GameObject* tmpl = eng().templates.find("pfb_netPlayer", true);
    ASSERT_NE(tmpl, nullptr);
    ASSERT_NE(tmpl->getComponent<NetPlayer>(), nullptr);
    ASSERT_NE(tmpl->transform().find(NetPlayer::kHandName), nullptr);
    // The limits start reversed, so the first corner measured replaces both.
    float lo = 1e9f, hi = -1e9f;
    for (MeshRenderer* r : tmpl->getComponentsInChildren<MeshRenderer>(true))
        for (int c = 0; c < 8; ++c) {
            const Vec3& a = r->mesh->boundsMin;
            const Vec3& b = r->mesh->boundsMax;
            // The three bits of c choose the low or high bound on each axis: c = 5 takes a.x, b.y
            // and a.z. All eight corners are transformed because a turned part can have its lowest
            // point at any of them.
            const float y =
                r->transform()->transformPoint({c & 1 ? a.x : b.x, c & 2 ? a.y : b.y, c & 4 ? a.z : b.z}).y;
            lo = std::min(lo, y);
            hi = std::max(hi, y);
        }
    // Feet on the deck under the body's origin, about 1.75 tall.
    EXPECT_NEAR(lo, -0.67f, 0.02f);
    EXPECT_NEAR(hi - lo, 1.75f, 0.1f);
}

namespace {
// Euler angles past 180 are folded to negative ones, so 332 reads as -28 and forward and backward
// swings can be compared by sign. A limb that is not found reads 0.
float pitchOf(const NetPlayer& np, const char* limb) {
    const Transform* t = np.transform()->find(limb);
    float x = t ? t->localEulerAngles().x : 0.f;
    return x > 180.f ? x - 360.f : x;
}
}  // namespace

TEST_F(RemotePlayersTest, AWalkingAvatarSwingsItsLegsAndArmsWithItsSpeedAndStandsStill) {
    // Another player walks along x at 2.8 units a second, a datagram every 0.1 s, then stops.
    int32_t t = 1000;
    see(t, pose(ItemType::None, {0, 1, 0}));
    std::vector<float> legL, armL;
    for (int i = 1; i <= 20; ++i) {
        // 0.28 units per 100 ms is 2.8 a second, and the twentieth step ends at x = 5.6, where the
        // avatar later stands.
        see(t += 100, pose(ItemType::None, {0.28f * static_cast<float>(i), 1, 0}));
        for (int f = 0; f < 6; ++f) {
            frames(1);
            legL.push_back(pitchOf(avatar(), AvatarWalk::kLegL));
            armL.push_back(pitchOf(avatar(), AvatarWalk::kArmL));
            // Legs go opposite ways, and each arm with the other side's leg.
            EXPECT_NEAR(pitchOf(avatar(), AvatarWalk::kLegR), -legL.back(), 1e-3f);
            // The arm swings 22 degrees for the leg's 28, the other way: a leg at -28 puts the arm
            // on the same side at 22.
            EXPECT_NEAR(armL.back(), -legL.back() * 22.f / 28.f, 0.05f);
        }
    }
    // Forward and back, both ways round, as far as a stride takes them; the facing never turns.
    EXPECT_LT(*std::min_element(legL.begin() + 30, legL.end()), -20.f);
    // The first 30 samples, five datagrams of six frames, are skipped while the stride builds up;
    // 90 remain.
    EXPECT_GT(*std::max_element(legL.begin() + 30, legL.end()), 20.f);
    EXPECT_LT(*std::min_element(armL.begin() + 30, armL.end()), -15.f);
    EXPECT_NEAR(avatar().transform()->eulerAngles().y, 0.f, 1e-3f);
    const AvatarWalk* walk = avatar().gameObject()->getComponent<AvatarWalk>();
    ASSERT_NE(walk, nullptr);
    EXPECT_NEAR(walk->speed(), 2.8f, 0.3f);

    // Standing where it stopped: still within a second, in the resting pose.
    for (int i = 0; i < 10; ++i) {
        see(t += 100, pose(ItemType::None, {5.6f, 1, 0}));
        frames(6);
    }
    // Compared exactly: the swing has to reach zero, not merely fade towards it.
    EXPECT_EQ(walk->swing(), 0.f);
    EXPECT_NEAR(pitchOf(avatar(), AvatarWalk::kLegL), 0.f, 1e-3f);
    EXPECT_NEAR(pitchOf(avatar(), AvatarWalk::kArmR), 0.f, 1e-3f);

    // Holding a tool, the right arm reaches forward to it and stays there while the legs walk.
    see(t += 100, pose(ItemType::Axe, {5.6f, 1, 0}));
    for (int i = 1; i <= 10; ++i) {
        see(t += 100, pose(ItemType::Axe, {5.6f - 0.28f * static_cast<float>(i), 1, 0}));
        frames(6);
        // Already checked after the first step, so the arm must have reached its hold within six
        // frames and must not swing with the legs afterwards.
        EXPECT_NEAR(pitchOf(avatar(), AvatarWalk::kArmR), -walk->holdLean, 1e-3f);
    }
    EXPECT_GT(walk->swing(), 0.8f);

    // A snap to a far place after an absence is no step.
    absent(t += 100);
    see(t += 6000, pose(ItemType::None, {40, 1, 40}));
    frames(1);
    // The jump from x = 2.8 to (40, 1, 40) is over 50 units, so counting it as walking would push
    // the speed far above 3. The bound still leaves room for what remains of the 2.8 walk.
    EXPECT_LT(walk->speed(), 3.f);
}
