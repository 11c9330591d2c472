// Spawning, removing, bounds, damage and the element templates.
#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "BuildFixture.h"
#include "environment/Splash.h"
#include "items/CatcherNet.h"

namespace {

using BT = BuildableType;

// gtest makes a new fixture object and runs SetUp for each test, so a test starts from the cleared
// raft, not from what the one before it built.
class BuildGrid : public BuildFixture {};

TEST_F(BuildGrid, InitLaysTheDisplayRaftAndSelectsTheFirstElement) {
    // Start-up again, on the empty raft the fixture left.
    bs->Init();
    EXPECT_EQ(BuildSystem::Singleton, bs);
    EXPECT_TRUE(bs->IsLoaded);
    ASSERT_EQ(bs->build().size(), 36u);
    // 18 columns in x times 2 rows in z make up the 36 elements counted above, so floors are all
    // there is and the bounds end at 17 and 1.
    for (int i = 0; i < 18; ++i) {
        EXPECT_TRUE(bs->isTileAtSlot(i, 0, 0));
        EXPECT_TRUE(bs->isTileAtSlot(i, 0, 1));
    }
    EXPECT_EQ(bs->maxX, 17);
    EXPECT_EQ(bs->maxZ, 1);
    ASSERT_EQ(bs->getAvailableBuildables(), 10);
    // The order counts as much as the contents: setupBuildable takes a position in this menu, and
    // the preview tests pick the wall as 2 and the catcher as 5.
    const BT menu[] = {BT::Floor,         BT::Stairs, BT::Wall,   BT::WallWithWindow,   BT::WallBalustrade,
                       BT::Floor_Catcher, BT::Door,   BT::Pillar, BT::PillarHorizontal, BT::Ladder};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(bs->buildables[static_cast<size_t>(i)]->getComponent<Buildable>()->type, menu[i]);
    EXPECT_EQ(bs->getCurrentBuildableType(), BT::Floor);
}

TEST_F(BuildGrid, StartRaftAndRefusedDuplicates) {
    bs->createStartRaft();
    ASSERT_EQ(bs->build().size(), 4u);
    // The tiles run round the square rather than row by row, so build()[2] is (1, 1).
    const int order[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bs->build()[static_cast<size_t>(i)]->gridX, order[i][0]);
        EXPECT_EQ(bs->build()[static_cast<size_t>(i)]->gridZ, order[i][1]);
    }
    // True means nothing was added.
    EXPECT_TRUE(bs->spawnOnGrid(BT::Floor, 1, 0, 0, 0, false));
    // Turning a floor does not make room for a second one. Walls are refused per rotation instead:
    // below, a second wall at rotation 0 fails while one at rotation 1 fits the same slot.
    EXPECT_TRUE(bs->spawnOnGrid(BT::Floor, 1, 0, 0, 3, false));
    EXPECT_TRUE(bs->spawnOnGrid(BT::Floor_Catcher, 1, 0, 0, 2, false));
    EXPECT_TRUE(bs->spawnOnGrid(BT::Bad, 5, 0, 0, 0, false));  // no template of that kind
    EXPECT_FALSE(bs->spawnOnGrid(BT::Wall, 1, 0, 0, 0, false));
    EXPECT_TRUE(bs->spawnOnGrid(BT::Wall, 1, 0, 0, 0, false));
    EXPECT_FALSE(bs->spawnOnGrid(BT::Wall, 1, 0, 0, 1, false));
    // Four floors and two walls; the refused calls left nothing behind.
    EXPECT_EQ(bs->build().size(), 6u);
    // A catcher blocks a floor just as a floor blocks a catcher.
    EXPECT_FALSE(bs->spawnOnGrid(BT::Floor_Catcher, 2, 0, 0, 0, false));
    EXPECT_TRUE(bs->spawnOnGrid(BT::Floor, 2, 0, 0, 1, false));
}

TEST_F(BuildGrid, SpawnedElementsStandOnTheirSlot) {
    bs->spawnOnGrid(BT::Wall, 3, 1, -2, 3, false);
    bs->spawnOnGrid(BT::Door, 4, 0, 0, 1, false);
    const Buildable* wall = bs->build()[0].get();
    const Buildable* door = bs->build()[1].get();
    // x and z carry over from the slot unchanged, while level 1 stands at height 2.
    EXPECT_EQ(wall->transform()->position(), Vec3(3, 2, -2));
    // Rotation index 3 is three quarter turns, 270 degrees. Comparing through deltaAngle also
    // accepts the same heading written as -90.
    EXPECT_NEAR(math::deltaAngle(wall->transform()->eulerAngles().y, 270.f), 0.f, 1e-3f);
    EXPECT_EQ(wall->health, 100);
    // Immovable elements are grouped for combined drawing; the door swings, so it is not.
    EXPECT_EQ(wall->transform()->parent(), &bs->staticWorldParent->transform());
    EXPECT_EQ(door->transform()->parent(), nullptr);
    for (const Buildable* b : {wall, door})
        for (Collider* c : b->gameObject()->getComponentsInChildren<Collider>(true)) {
            EXPECT_TRUE(c->enabled());
            // Rays that look for the raft mask on this layer, as in
            // FloorTopIsWhatADownwardRayHits, so a collider on another layer would be missed.
            EXPECT_EQ(c->gameObject()->layer(), BuildSystem::kRaftLayer);
        }
}

TEST_F(BuildGrid, DeleteOnGridTakesOnlyTheMatchingKindAndRotation) {
    lay({{BT::Floor, 0, 0, 0, 0}, {BT::Wall, 0, 0, 0, 0}, {BT::Wall, 0, 0, 0, 1}, {BT::Door, 0, 0, 0, 2}});
    bs->deleteOnGrid(BT::Wall, 0, 0, 0, 1);
    bs->deleteOnGrid(BT::Wall, 0, 0, 0, 2);  // a door stands there, not a wall
    // Of the four elements only the wall at rotation 1 went. The second call matched no kind and
    // rotation together and so changed nothing.
    EXPECT_EQ(bs->build().size(), 3u);
    EXPECT_FALSE(bs->isTypeAtSlot(0, 0, 0, BT::Wall, 1));
    EXPECT_TRUE(bs->isTypeAtSlot(0, 0, 0, BT::Wall, 0));
    // Destroyed objects stay in the scene until the frame ends, so the object count is right only
    // after this.
    frames(1);
    EXPECT_EQ(eng().scene.findObjectsOfType<Buildable>().size(), 3u);  // the hidden preview not counted
}

TEST_F(BuildGrid, BoundsWidenOnSpawnAndShrinkOnlyOnRecalc) {
    lay({{BT::Floor, 2, 0, 3, 0}, {BT::Floor, 3, 0, 3, 0}});
    // The origin counts even with no tile on it: floors at x 2 and 3 give 0 to 3, not 2 to 3.
    EXPECT_EQ((std::array<int, 4>{bs->minX, bs->maxX, bs->minZ, bs->maxZ}), (std::array<int, 4>{0, 3, 0, 3}));
    Buildable* east = bs->build()[1].get();
    // Takes the element off the build list by hand before its object is destroyed. Neither step
    // touches the bounds, so maxX still reads 3 until recalcBounds finds x 2 as the furthest
    // floor.
    bs->onBuildableDestroyed(east);
    Destroy(east->gameObject());
    frames(1);
    EXPECT_EQ(bs->maxX, 3);
    bs->recalcBounds();
    EXPECT_EQ((std::array<int, 4>{bs->minX, bs->maxX, bs->minZ, bs->maxZ}), (std::array<int, 4>{0, 2, 0, 3}));
    clearRaft();
    EXPECT_EQ((std::array<int, 4>{bs->minX, bs->maxX, bs->minZ, bs->maxZ}), (std::array<int, 4>{0, 0, 0, 0}));
}

TEST_F(BuildGrid, DamageDestroysAtZeroButNeverTheLastFloor) {
    lay({{BT::Floor, 0, 0, 0, 0}, {BT::Wall, 0, 0, 0, 0}});
    Buildable* floor = bs->build()[0].get();
    Buildable* wall = bs->build()[1].get();
    // The result tells whether the element broke. As the only floor it refuses the whole hit, so
    // its health stays at 100 instead of dropping to some lowest value.
    EXPECT_FALSE(floor->applyDamage(500));
    EXPECT_EQ(floor->health, 100);
    EXPECT_FALSE(wall->applyDamage(75));
    EXPECT_EQ(wall->health, 25);
    // A shark bite costs one point: 100 - 75 = 25, then 24, and the next hit of 24 lands exactly
    // on zero, which already destroys.
    EXPECT_FALSE(wall->applySharkDamage());
    EXPECT_EQ(wall->health, 24);
    EXPECT_TRUE(wall->applyDamage(24));
    EXPECT_EQ(bs->build().size(), 1u);
    EXPECT_FALSE(bs->isWallAtSlot(0, 0, 0));
    // The wall has left the list, but its object lives until the frame ends, so the pointer can
    // still be used here; the Ref then reads as empty after the frame.
    Ref<GameObject> gone(wall->gameObject());
    frames(1);
    EXPECT_FALSE(gone);
    // With a second floor the first one can be broken.
    lay({{BT::Floor, 1, 0, 0, 0}});
    EXPECT_TRUE(floor->applyDamage(100));
    EXPECT_EQ(bs->countBuildablesForType(BT::Floor), 1);
}

TEST_F(BuildGrid, BrokenPlanksSplashOnlyWhereNoDeckBelowCatchesThem) {
    // Floor (0, 1, 0) has (0, 0, 0) beneath it, while nothing lies under (2, 1, 0).
    lay({{BT::Floor, 0, 0, 0, 0}, {BT::Floor, 1, 0, 0, 0}, {BT::Floor, 0, 1, 0, 0}, {BT::Floor, 2, 1, 0, 0}});
    const auto splashes = [] { return engine().scene.findObjectsOfType<Splash>(true); };
    // Taken before anything breaks, because positions in build() can change as elements leave the
    // list.
    Ref<Buildable> overDeck(bs->build()[2].get()), overSea(bs->build()[3].get());
    EXPECT_TRUE(overDeck->applyDamage(100));
    EXPECT_TRUE(splashes().empty()) << "the floor below catches them";
    EXPECT_TRUE(overSea->applyDamage(100));
    ASSERT_EQ(splashes().size(), 1u);
    const Vec3 s = splashes()[0]->transform()->position();
    // The splash keeps the column of the broken tile, slot x 2, and only its height is brought
    // down to the sea.
    EXPECT_NEAR(s.x, 2.f * BuildSystem::GRIDSIZE, 1e-3f);
    EXPECT_EQ(s.y, 0.f) << "at the sea, not where the floor hung";
    // A tile of the first level lies in the waves.
    EXPECT_TRUE(bs->build()[1]->applyDamage(100));
    EXPECT_EQ(splashes().size(), 2u);
}

TEST_F(BuildGrid, AnElementDestroyedOtherwiseLeavesTheGrid) {
    lay({{BT::Floor, 0, 0, 0, 0}, {BT::Pillar, 0, 0, 0, 0}});
    Buildable* pillar = bs->build()[1].get();
    Destroy(pillar->gameObject());
    EXPECT_TRUE(bs->isPillarAtSlot(0, 0, 0));  // still there until the frame ends
    frames(1);
    EXPECT_FALSE(bs->isPillarAtSlot(0, 0, 0));
    EXPECT_EQ(bs->build().size(), 1u);
    // Only the component: the rest of the object goes too.
    Buildable* floor = bs->build()[0].get();
    Ref<GameObject> obj(floor->gameObject());
    // The cast makes this destroy the component alone rather than the object that carries it. For
    // an element on the grid the object must follow, or a floor would stay in the scene that the
    // raft no longer knows.
    Destroy(static_cast<Component*>(floor));
    frames(1);
    EXPECT_TRUE(bs->build().empty());
    EXPECT_FALSE(obj);
    // Has to cope with an empty build list.
    bs->checkForFriedBuildables();
    EXPECT_TRUE(bs->build().empty());
}

TEST_F(BuildGrid, ACopyOfAPlacedElementIsNotOnTheGrid) {
    lay({{BT::Floor, 0, 0, 0, 0}});
    GameObject* copy = Instantiate(*bs->build()[0]->gameObject());
    // A copy takes over the slot numbers of its source, so without this flag cleared its end could
    // be mistaken for that of the placed element.
    EXPECT_FALSE(copy->getComponent<Buildable>()->bOnGrid);
    // Unlike the floor in the test before, this component is not on the grid: its end takes
    // neither the copy's object nor the original's place in the list.
    Destroy(static_cast<Component*>(copy->getComponent<Buildable>()));
    frames(1);
    EXPECT_EQ(bs->build().size(), 1u);
    EXPECT_FALSE(copy->isDestroyed());
}

TEST_F(BuildGrid, RemoveBuildableLeavesTheObject) {
    lay({{BT::Floor, 0, 0, 0, 0}});
    Buildable* b = bs->build()[0].get();
    bs->removeBuildable(b);
    // Gives a deferred destruction the chance to happen, so that the object still being alive
    // afterwards means something.
    frames(1);
    EXPECT_TRUE(bs->build().empty());
    EXPECT_FALSE(b->isDestroyed());
    EXPECT_FALSE(bs->isTileAtSlot(0, 0, 0));
}

TEST_F(BuildGrid, DamageNamesAndMenuNames) {
    // Kinds without a word of their own, from the door to the ladder, share the one used for Bad.
    const std::pair<BT, const char*> names[] = {
        {BT::Bad, "物体"},
        {BT::Floor, "地板"},
        {BT::Stairs, "楼梯"},
        {BT::Wall, "墙"},
        {BT::Floor_Catcher, "捕手"},
        {BT::WallBalustrade, "栏杆"},
        {BT::WallWithWindow, "窗户"},
        {BT::Door, "物体"},
        {BT::Pillar, "物体"},
        {BT::PillarHorizontal, "物体"},
        {BT::Ladder, "物体"},
    };
    for (auto [t, n] : names) {
        // No game object is needed, since the name follows from the type alone.
        Buildable b;
        b.type = t;
        EXPECT_EQ(b.getStringName(), n) << buildableTypeName(t);
    }
}

TEST_F(BuildGrid, TemplatesCarryCostsTopsAndTheNet) {
    for (int i = 0; i < bs->getAvailableBuildables(); ++i) {
        GameObject* t = bs->buildables[static_cast<size_t>(i)].get();
        const Buildable* b = t->getComponent<Buildable>();
        SCOPED_TRACE(std::string(buildableTypeName(b->type)));
        EXPECT_FALSE(b->reqTypes.empty());
        // The two lists run in parallel: entry i of reqCnts is the amount of entry i of reqTypes,
        // so a difference in length would leave a cost without its partner.
        EXPECT_EQ(b->reqTypes.size(), b->reqCnts.size());
        for (int c : b->reqCnts)
            EXPECT_GT(c, 0);
        ASSERT_TRUE(t->getComponent<MeshRenderer>());
        EXPECT_FALSE(t->getComponent<MeshRenderer>()->mesh->indices.empty());
        EXPECT_EQ(t->layer(), BuildSystem::kRaftLayer);
        const bool floorLike = b->type == BT::Floor || b->type == BT::Floor_Catcher;
        // Only direct children are looked at. Floors and catchers carry exactly one tagged top and
        // other kinds none.
        int tops = 0;
        for (Transform* ch : t->transform().children())
            if (ch->gameObject()->tag == "BuildableGround") ++tops;
        EXPECT_EQ(tops, floorLike ? 1 : 0);
        // Matches the grouping under staticWorldParent, from which the swinging door is left out.
        EXPECT_EQ(t->getComponent<MeshRenderer>()->batchStatic, b->type != BT::Door);
    }
    GameObject* catcher = bs->prefab_catcher.get();
    // The net has to be the first child, because the preview tests look for the hidden net at
    // child 0 too.
    GameObject* net = catcher->transform().child(0)->gameObject();
    ASSERT_TRUE(net->getComponent<CatcherNet>());
    ASSERT_TRUE(net->getComponent<BoxCollider>());
    EXPECT_TRUE(net->getComponent<BoxCollider>()->isTrigger);
    const Buildable* floor = bs->prefab_floor->getComponent<Buildable>();
    EXPECT_EQ(floor->reqTypes, (std::vector<ItemType>{ItemType::Plank, ItemType::Rope}));
}

TEST_F(BuildGrid, AnElementsCostIsItsOwnOnceChanged) {
    // Elements copied from a template share its cost lists; a change to one reaches no other.
    const Buildable* floor = bs->prefab_floor->getComponent<Buildable>();
    // a is copied from the template and b from a, so three elements start with equal lists, and
    // both a direct copy and a copy of a copy get changed.
    Buildable a(*floor);
    Buildable b(a);
    EXPECT_EQ(a.reqTypes, floor->reqTypes);
    EXPECT_EQ(b.reqCnts, floor->reqCnts);
    b.reqTypes.push_back(ItemType::Nails);
    b.reqCnts.push_back(7);
    // Emptying the counts of a comes after b has changed, so it shows that b holds its own list by
    // now. The types of a are untouched by it, as the two lists part separately.
    a.reqCnts.clear();
    EXPECT_EQ(floor->reqTypes, (std::vector<ItemType>{ItemType::Plank, ItemType::Rope}));
    EXPECT_EQ(floor->reqCnts.size(), 2u);
    EXPECT_EQ(a.reqTypes, floor->reqTypes);
    EXPECT_TRUE(a.reqCnts.empty());
    EXPECT_EQ(b.reqTypes, (std::vector<ItemType>{ItemType::Plank, ItemType::Rope, ItemType::Nails}));
    ASSERT_EQ(b.reqCnts.size(), 3u);
    EXPECT_EQ(b.reqCnts[0], floor->reqCnts[0]);
    EXPECT_EQ(b.reqCnts[2], 7);
}

TEST_F(BuildGrid, FloorTopIsWhatADownwardRayHits) {
    lay({{BT::Floor, 2, 0, 2, 0}});
    frames(1);
    RaycastHit hit;
    // The ray falls off centre at (2.2, 1.9), which still lies on tile (2, 2), as that reaches
    // half a unit to each side.
    ASSERT_TRUE(eng().physics.raycast(Vec3(2.2f, 5, 1.9f), Vec3(0, -1, 0), hit, 20.f,
                                      layerBit(BuildSystem::kRaftLayer)));
    EXPECT_EQ(hit.gameObject->tag, "BuildableGround");
    EXPECT_GT(hit.point.y, 0.f);
    EXPECT_LT(hit.point.y, 0.5f);
    // The shark's look-ahead rays run along the sea surface and must meet the raft.
    ASSERT_TRUE(
        eng().physics.raycast(Vec3(-3, 0, 2), Vec3(1, 0, 0), hit, 20.f, layerBit(BuildSystem::kRaftLayer)));
    // The ray travels along x at height 0 and meets the near side of the tile at 2 - 0.5 = 1.5, so
    // the floor's collider has to reach down to the sea surface.
    EXPECT_NEAR(hit.point.x, 1.5f, 0.01f);
}

}  // namespace

// A damaged map or a stray peer record can name any 32-bit slot; the rules look at neighbours up
// to three cells away, so slots at the edge of the range are kept off the grid altogether.
TEST_F(BuildGrid, SlotsBeyondTheGridAreNeitherSpawnedNorBuiltOn) {
    // Stepping to a neighbour from either value would overflow a signed int, which is undefined in
    // C++, so the range check has to come before any such sum.
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kEdge = BuildSystem::kGridLimit;
    bs->createStartRaft();
    const std::vector<std::array<int32_t, 3>> far = {{kMax, 0, 0},     {kMin, 0, 0}, {0, kMax, 0},
                                                     {0, kMin, 0},     {0, 0, kMax}, {kMin, kMin, kMin},
                                                     {kEdge + 1, 0, 0}};
    for (const auto& s : far) {
        EXPECT_TRUE(bs->spawnOnGrid(BT::Floor, s[0], s[1], s[2], 0, false));
        EXPECT_FALSE(bs->canBuildOnSlot(s[0], s[1], s[2]));
        EXPECT_FALSE(bs->isAtStairsTop(s[0], s[1], s[2], -1));
        for (int i = 0; i < bs->getAvailableBuildables(); ++i) {
            int rot = 0;
            const BT kind = bs->buildables[static_cast<size_t>(i)]->getComponent<Buildable>()->type;
            EXPECT_FALSE(bs->canPlaceKind(kind, s[0], s[1], s[2], rot)) << buildableTypeName(kind);
        }
    }
    EXPECT_EQ(bs->build().size(), 4u);
    // The start raft ends at x 1; a refused spawn must not widen the bounds either.
    EXPECT_EQ(bs->maxX, 1);
    // The edge itself is still grid.
    EXPECT_FALSE(bs->spawnOnGrid(BT::Floor, kEdge, 0, 0, 0, false));
    // Converting NaN or 1e30 to an int is undefined, so the height is limited before that: NaN
    // gives the lowest level and a huge height the highest.
    EXPECT_EQ(BuildSystem::levelForHeight(std::numeric_limits<float>::quiet_NaN()), -kEdge);
    EXPECT_EQ(BuildSystem::levelForHeight(1e30f), kEdge);
}
