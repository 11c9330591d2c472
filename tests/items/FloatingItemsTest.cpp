// Floating debris through frames: the fresh set, waves, drift, sinking, nets and pick-up.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "ItemTestSupport.h"
#include "building/BuildSystem.h"
#include "items/CatcherNet.h"
#include "items/InventorySystem.h"
#include "items/ItemLinks.h"
#include "items/ItemSystem.h"
#include "score/PurseAndDate.h"
#include "support/GameFixture.h"

class FloatingItemsTest : public GameFixture {
protected:
    ItemSystem& items() { return *ItemSystem::Singleton; }
    // Clears the sea and stops the spawner, so a test sees only its own items.
    void calmSea() {
        for (Item* it : items().floatingItems())
            Destroy(it->gameObject());
        // No test here runs for 1e9 seconds. A test that wants a wave sets a short wait itself.
        items().timeUntilNextItem = 1e9f;
        frames(1);
    }
    Item* at(const char* tmpl, const Vec3& p) { return spawnFloating(eng(), tmpl, p); }
};

TEST_F(FloatingItemsTest, StartUpFloatsFifteenItemsUpstreamAcrossTheRaft) {
    ASSERT_NE(ItemSystem::Singleton, nullptr);
    const auto b = itemlinks::raftBounds();
    // Items drift towards greater z, so upstream is the low side. The allowed field reaches 3
    // units beyond the raft on either side in x, and from 60 before its minZ to 40 after it in z.
    // The small margins absorb float rounding.
    auto check = [&] {
        const auto all = items().floatingItems();
        ASSERT_EQ(all.size(), 15u);
        for (Item* it : all) {
            const Vec3 p = it->transform()->position();
            EXPECT_GE(p.x, b.minX - 3.f - 1e-4f);
            EXPECT_LE(p.x, b.maxX + 3.f + 1e-4f);
            EXPECT_NEAR(p.y, 0.f, 1e-5f);
            EXPECT_GE(p.z, b.minZ - 60.f - 1e-4f);
            EXPECT_LE(p.z, b.minZ + 40.f + 1e-4f);
            // Items are created with a pitch of -90 degrees, which reads back as 270.
            EXPECT_NEAR(it->transform()->eulerAngles().x, 270.f, 1e-3f);
        }
    };
    check();
    items().resetFloatingItems();
    check();
    // The long wait keeps a new wave out of the next frame. The search by tag then counts objects
    // in the scene itself, so items that survived the reset would push the number above 15.
    items().timeUntilNextItem = 100.f;
    frames(1);
    EXPECT_EQ(scene().findAllWithTag("Items").size(), 15u);
}

TEST_F(FloatingItemsTest, WavesBringOneToFiveItemsAndSetTheNextWait) {
    calmSea();
    // A hundred waves give each size from 1 to 5 ample chance to turn up, and the set has to end
    // up holding all five.
    std::set<size_t> sizes;
    // More than 30 elements make a raft big, which raises the shortest wait from 5 to 10 seconds.
    const bool bigRaft = itemlinks::raftBounds().elements > 30;
    for (int wave = 0; wave < 100; ++wave) {
        const size_t before = items().floatingItems().size();
        // This wait runs out within one frame and the next is at least 5 seconds, so each pass
        // brings exactly one wave and the growth in count is its size.
        items().timeUntilNextItem = 0.001f;
        frames(1);
        const size_t made = items().floatingItems().size() - before;
        EXPECT_GE(made, 1u);
        EXPECT_LE(made, 5u);
        sizes.insert(made);
        EXPECT_GE(items().timeUntilNextItem, bigRaft ? 10.f : 5.f);
        EXPECT_LE(items().timeUntilNextItem, 30.f);
    }
    EXPECT_EQ(sizes.size(), 5u);
}

TEST_F(FloatingItemsTest, BigRaftsWaitLongerOnHarderDifficulty) {
    BuildSystem* bs = BuildSystem::Singleton;
    if (!bs) GTEST_SKIP() << "no raft in this scene";
    calmSea();
    bs->deleteAllBuildings();
    // Rows of eight floors, three full and one of seven, give 31 elements, the smallest number
    // that counts as big.
    for (int i = 0; i < 31; ++i)
        bs->spawnOnGrid(BuildableType::Floor, i % 8, 0, i / 8, 0, false);
    ASSERT_EQ(static_cast<int>(bs->build().size()), 31);
    // At this setting the wait for a big raft runs from 30 to 90 seconds, three times the usual 10
    // to 30.
    eng().prefs.setInt("difficulity", 2);
    for (int wave = 0; wave < 30; ++wave) {
        items().timeUntilNextItem = 0.001f;
        frames(1);
        EXPECT_GE(items().timeUntilNextItem, 30.f);
        EXPECT_LE(items().timeUntilNextItem, 90.f);
    }
    // A raft of 30 or fewer elements: 5 to 30 seconds, or 10 to 30 once the player has 100 planks.
    bs->deleteAllBuildings();
    bs->createStartRaft();
    // The difficulty is still 2 here, yet the wait stays within 10 to 30 seconds: the setting
    // doesn't stretch the wait of a small raft. The planks only raise the lower bound from 5.
    InventorySystem::Singleton->addItem(ItemType::Plank, 100, true);
    for (int wave = 0; wave < 30; ++wave) {
        items().timeUntilNextItem = 0.001f;
        frames(1);
        EXPECT_GE(items().timeUntilNextItem, 10.f);
        EXPECT_LE(items().timeUntilNextItem, 30.f);
    }
}

TEST_F(FloatingItemsTest, ContainersAreThinnedOutButNeverStarveTheSpawner) {
    calmSea();
    GameObject* plank = eng().templates.find("FloatingPlank", true);
    GameObject* barrel = eng().templates.find("FloatingBarrel", true);
    ASSERT_TRUE(plank && barrel);
    // With two templates, a draw gives a plank half the time, a kept barrel one time in eight and
    // a redraw three times in eight. Summed over the draws, that makes 20.6 % barrels.
    items().itemPrefabs = {Ref<GameObject>(plank), Ref<GameObject>(barrel)};
    const int n = 2000;
    for (int i = 0; i < n; ++i)
        items().spawnNextFloatingItem(0, 0);
    int barrels = 0;
    for (Item* it : items().floatingItems())
        barrels += it->type == ItemType::Barrel;
    ASSERT_EQ(static_cast<int>(items().floatingItems().size()), n);
    // One draw in two is a barrel and only one in four of those is kept, four redraws at most:
    // about 21 % barrels (half of them without the thinning).
    EXPECT_GT(barrels, n * 17 / 100);
    EXPECT_LT(barrels, n * 25 / 100);

    // With nothing but barrels, the fifth draw is taken whatever it is.
    items().itemPrefabs = {Ref<GameObject>(barrel)};
    // Each call has to yield an item, so ten calls add ten even when every draw is of the thinned
    // kind.
    const size_t before = items().floatingItems().size();
    for (int i = 0; i < 10; ++i)
        items().spawnNextFloatingItem(0, 0);
    EXPECT_EQ(items().floatingItems().size(), before + 10);
}

TEST_F(FloatingItemsTest, ItemsDriftWithTheCurrentAndWaitWhileTheGameIsPaused) {
    calmSea();
    Item* it = at("FloatingPlank", {1, 0, -5});
    // Sixty frames carry an item half a unit along z and leave x alone.
    frames(60);
    EXPECT_NEAR(it->transform()->position().z, -5.f + 0.5f, 0.02f);
    EXPECT_NEAR(it->transform()->position().x, 1.f, 1e-5f);
    // A time scale of 0 stops the drift although frames still run. It goes back to 1 below, as the
    // last step needs movement again.
    Main::FixedTimeScale = 0.f;
    frames(60);
    EXPECT_NEAR(it->transform()->position().z, -4.5f, 0.02f);
    Main::FixedTimeScale = 1.f;
    // The direction is read while items drift, so one already afloat turns with it: x goes from 1
    // to 1.5.
    items().waterDirection = {1, 0, 0};
    frames(60);
    EXPECT_NEAR(it->transform()->position().x, 1.5f, 0.02f);
}

TEST_F(FloatingItemsTest, ItemsSinkPastTheRaftAndNettedOnesNever) {
    calmSea();
    // Still water keeps the items at the exact distances set below. Any drift would carry the
    // first one over its limit.
    items().waterSpeed = 0;
    const float maxZ = static_cast<float>(itemlinks::raftBounds().maxZ);
    // The limits count from the raft's maxZ. At exactly 10 an item keeps its collider, just beyond
    // it loses the collider but stays for now, and at 20.5 it is removed. Refs are held because
    // they turn false once their object is gone, where a raw pointer would dangle.
    Ref<GameObject> edge(at("FloatingPlank", {0, 0, maxZ + 10.f})->gameObject());
    Ref<GameObject> past(at("FloatingPlank", {0, 0, maxZ + 10.01f})->gameObject());
    Ref<GameObject> gone(at("FloatingPlank", {0, 0, maxZ + 20.5f})->gameObject());
    Item* netted = at("FloatingScrap", {0, 0, maxZ + 25.f});
    GameObject* net = scene().createObject("TestNet");
    // At 25 units this item lies beyond both limits, so only being in a net can keep it from
    // removal.
    netted->onCaughtInNet(net->addComponent<CatcherNet>());
    frames(1);
    EXPECT_NE(edge->getComponent<Collider>(), nullptr);
    EXPECT_EQ(past->getComponent<Collider>(), nullptr);
    EXPECT_TRUE(past);
    frames(2);
    EXPECT_FALSE(gone);
    EXPECT_TRUE(past);
    frames(30);
    EXPECT_FALSE(netted->isDestroyed());
    EXPECT_TRUE(netted->isInNet());
    EXPECT_EQ(netted->gameObject()->getComponent<Collider>(), nullptr);
}

TEST_F(FloatingItemsTest, CatcherNetsHoldDriftingItems) {
    calmSea();
    // Fast water brings the plank to the catcher within 90 frames. Its z has to stay below 5,
    // which shows that it was stopped and didn't drift through.
    items().waterSpeed = 3.f;
    ASSERT_NE(BuildSystem::Singleton, nullptr);
    // A catcher element of the raft, as the hammer would place it.
    ASSERT_FALSE(BuildSystem::Singleton->spawnOnGrid(BuildableType::Floor_Catcher, 0, 0, 4, 0, false));
    Item* it = at("FloatingPlank", {0, 0, 0});
    frames(90);
    ASSERT_TRUE(it->isInNet());
    const float z = it->transform()->position().z;
    EXPECT_LT(z, 5.f);
    frames(60);
    // The same z after another 60 frames means the item is held, not just slowed.
    EXPECT_FLOAT_EQ(it->transform()->position().z, z);

    const Json d = dump();
    const Json& f = d.at("floating");
    ASSERT_EQ(f.at("count").asInt(), 1);
    EXPECT_EQ(f.at("items")[0].at("type").asString(), "Plank");
    EXPECT_TRUE(f.at("items")[0].at("inNet").asBool());
    EXPECT_FALSE(f.at("items")[0].at("onHook").asBool());
}

TEST_F(FloatingItemsTest, ThePlayerPicksUpItemsWithinHalfAUnit) {
    calmSea();
    // Without a current the distances to the player stay as placed.
    items().waterSpeed = 0;
    GameObject* body = scene().createObject("PlayerBody");
    body->transform().setPosition({2, 1.5f, 3});
    items().playerBody.reset(body);
    // Height counts a quarter: 1.5 up and 0.3 across is 0.48 away; 0.45 across is 0.59.
    Ref<GameObject> near(at("FloatingPlank", {2.3f, 0, 3})->gameObject());
    Item* far = at("FloatingLeaves", {2.45f, 0, 3});
    // This one is 0.3 away along z, as near as the plank, and being in a net doesn't keep the
    // player from taking it.
    Item* netted = at("FloatingScrap", {2, 0, 3.3f});
    netted->onCaughtInNet(scene().createObject("TestNet")->addComponent<CatcherNet>());
    // The Refs outlive the pick-up, which destroys the objects, so they can be tested afterwards.
    Ref<GameObject> nettedObj(netted->gameObject());
    frames(2);
    EXPECT_FALSE(near);
    EXPECT_FALSE(nettedObj);
    EXPECT_EQ(InventorySystem::Singleton->getItemCount(ItemType::Plank), 1);
    EXPECT_EQ(InventorySystem::Singleton->getItemCount(ItemType::Scrap), 1);
    EXPECT_EQ(InventorySystem::Singleton->getItemCount(ItemType::Leaves), 0);
    // The item left floating keeps the distance last measured, with the height of 1.5 already
    // reduced to 0.375.
    EXPECT_NEAR(far->lastDistanceToPlayer, std::sqrt(0.45f * 0.45f + 0.375f * 0.375f), 1e-4f);
}

TEST_F(FloatingItemsTest, NetworkSpawnIdPicksTemplateAndYawAndRemovesByIt) {
    calmSea();
    const char* names[] = {"FloatingPlank", "FloatingLeaves", "FloatingScrap", "FloatingBarrel"};
    // The order of this list matters, as the spawn id chooses an entry by position.
    items().itemPrefabs.clear();
    for (const char* n : names)
        items().itemPrefabs.emplace_back(eng().templates.find(n, true));
    // The id decides both results: 725 modulo 4 is 1, the leaves, and 725 less two full turns of
    // 360 is a yaw of 5 degrees. Nothing is drawn at random, so the same id and list give the same
    // item.
    GameObject* go = items().netSpawnItem(3, 0, -7, 725);
    ASSERT_NE(go, nullptr);
    Item* it = go->getComponent<Item>();
    EXPECT_EQ(it->type, ItemType::Leaves);
    EXPECT_EQ(it->spawnTime, 725);
    EXPECT_FLOAT_EQ(it->startZ, -7.f);
    const Vec3 e = go->transform().eulerAngles();
    EXPECT_NEAR(e.x, 270.f, 1e-3f);
    EXPECT_NEAR(e.y, 5.f, 1e-3f);
    items().netSpawnItem(0, 0, -7, 726);
    // Removal matches the id stored in spawnTime, so the neighbour with id 726 at the same place
    // has to remain.
    items().removeNetowkredItem(725);
    frames(1);
    ASSERT_EQ(items().floatingItems().size(), 1u);
    EXPECT_EQ(items().floatingItems()[0]->spawnTime, 726);
    EXPECT_TRUE(eng().log.contains("Networked object item removal - 725"));
}
