#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

#include "core/CreateMonoGO.h"
#include "engine/Render.h"
#include "items/ItemSystem.h"
#include "items/PlacedItem.h"
#include "player/PlayerFixture.h"

namespace {

// Placing with stand-in templates: a plain table and cooker with a box collider each, as the
// device templates will be.
class PlacingTest : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        ps().pfb_table = makeTemplate("test_table");
        ps().pfb_cooker = makeTemplate("test_cooker");
        floor_ = floorAt(40, 40);
        above_ = BuildSystem::slotToWorld(40, 0, 40) + Vec3(0, 1.4f, 0);
    }
    GameObject* makeTemplate(const std::string& name) {
        GameObject* t = eng().templates.createObject(name);
        t->setLayer(PlayerSystem::kDeviceLayer);
        auto* box = t->addComponent<BoxCollider>();
        box->size = Vec3(0.5f);
        box->center = Vec3(0, 0.25f, 0);
        return t;
    }
    // Aims at the floor for a frame, so the preview moves there.
    void aimAtFloor() {
        pose(above_, 90.f);
        frames(1);
    }
    Buildable* floor_ = nullptr;
    Vec3 above_{0};
};

TEST_F(PlacingTest, APlacedTableJoinsTheRegistryAndEmptiesTheHandEvenWithMoreLeft) {
    inv().addItem(ItemType::Table, 2, true);
    ps().setActiveItem(ItemType::Table, false);
    ASSERT_TRUE(ps().isPlacingItemOnMap());
    GameObject* preview = ps().creatingObject.get();
    EXPECT_FALSE(preview->getComponent<BoxCollider>()->enabled());

    aimAtFloor();
    EXPECT_TRUE(preview->activeSelf());
    EXPECT_NEAR(ps().getCreatingObjectPos().x, 40.f, 0.01f);
    EXPECT_NEAR(ps().getCreatingObjectPos().z, 40.f, 0.01f);

    pose(above_, 90.f);
    press();
    EXPECT_FALSE(ps().isPlacingItemOnMap());
    ASSERT_EQ(ps().createdObjects.size(), 1u);
    EXPECT_EQ(ps().createdObjects[0].get(), preview);
    EXPECT_TRUE(preview->getComponent<BoxCollider>()->enabled());
    EXPECT_EQ(notification(), "祝贺你，你已经构建了一个" + CreateMonoGO::TOCH(ItemType::Table) + "!");
    EXPECT_EQ(count(ItemType::Table), 1);
    EXPECT_EQ(ps().getActiveItem(), ItemType::None);
    // Tables are not among the devices the raft is asked about.
    EXPECT_FALSE(ps().isObjectOnRaft(ItemType::Table));
}

TEST_F(PlacingTest, ThePreviewShowsOnlyOverRaftFloorWithinReach) {
    inv().addItem(ItemType::Table, 1, true);
    ps().setActiveItem(ItemType::Table, false);
    // Near where the last preview stood but not aiming at the floor: a new preview is neither
    // shown nor placed there.
    ps().placePos = above_ + Vec3(0, -1.f, 0);
    pose(above_, 0.f);
    press();
    EXPECT_FALSE(ps().creatingObject->activeSelf());
    EXPECT_TRUE(ps().createdObjects.empty());
    aimAtFloor();
    GameObject* preview = ps().creatingObject.get();
    const Vec3 placed = ps().getCreatingObjectPos();

    // Looking out to sea: the preview stays where it was.
    pose(above_, 0.f);
    frames(1);
    EXPECT_TRUE(preview->activeSelf());
    EXPECT_EQ(ps().getCreatingObjectPos(), placed);

    // Walking away: hidden, and a press does nothing.
    pose(above_ + Vec3(0, 0, -3.f), 0.f);
    press();
    EXPECT_FALSE(preview->activeSelf());
    EXPECT_TRUE(ps().createdObjects.empty());
    EXPECT_EQ(count(ItemType::Table), 1);

    // Any change of item drops the preview, even a refused one.
    ps().setActiveItem(ItemType::Bed, false);
    frames(1);
    EXPECT_FALSE(ps().isPlacingItemOnMap());
    EXPECT_EQ(ps().getActiveItem(), ItemType::Table);
}

TEST_F(PlacingTest, ARotateTapTurnsACookerAQuarterAndAHoldTurnsItSlowly) {
    inv().addItem(ItemType::Cooker, 1, true);
    ps().setActiveItem(ItemType::Cooker, false);
    aimAtFloor();
    auto yaw = [&] { return ps().getCreatingObjectEuler().y; };
    EXPECT_NEAR(yaw(), 0.f, 0.01f);

    ui().Clicked_RotateItemDown();
    frames(6);  // 0.1 s
    ui().Clicked_RotateItemUp();
    EXPECT_NEAR(yaw(), 90.f, 0.01f);

    ui().Clicked_RotateItemDown();
    frames(60);  // 1 s: turning at 30 degrees a second after the first quarter second
    ui().Clicked_RotateItemUp();
    EXPECT_NEAR(yaw(), 90.f + 22.5f, 1.f);
}

TEST_F(PlacingTest, TheRegistryAnswersByKindAndPlace) {
    EXPECT_EQ(ps().findMinDistToNearestStandingTorch(Vec3(0)), std::numeric_limits<float>::max());

    auto place = [&](ItemType t, const Vec3& p) {
        GameObject* o = eng().scene.createObject("placed");
        o->transform().setPosition(p);
        o->addComponent<PlacedItem>()->type = t;
        ps().createdObjects.emplace_back(o);
        return o;
    };
    const Vec3 spot{1, 0.3f, 2};
    place(ItemType::Chair, spot);
    place(ItemType::Chair, spot + Vec3(0.005f, 0, 0));
    GameObject* bench = place(ItemType::Bench, spot);
    place(ItemType::StandingTorch, {4, 0.3f, 2});
    place(ItemType::Cooker, {0, 0.3f, 5});

    EXPECT_NEAR(ps().findMinDistToNearestStandingTorch(spot), 3.f, 1e-4f);
    EXPECT_TRUE(ps().isObjectOnRaft(ItemType::Cooker));
    EXPECT_FALSE(ps().isObjectOnRaft(ItemType::WaterPurifier));
    EXPECT_EQ(ps().findObjectWithinRangeOfType(spot + Vec3(0.2f, 0, 0), ItemType::Bench), bench);
    EXPECT_EQ(ps().findObjectWithinRangeOfType(spot + Vec3(0.4f, 0, 0), ItemType::Bench), nullptr);

    // Both chairs at the point go at once; the bench there stays.
    ps().destroyObjectOfTypeAt(ItemType::Chair, spot.x, spot.y, spot.z);
    EXPECT_TRUE(eng().log.contains("Removed 2 objects"));
    EXPECT_EQ(ps().createdObjects.size(), 3u);
    ps().destroyObjectOfTypeAt(ItemType::Table, spot.x, spot.y, spot.z);
    EXPECT_TRUE(eng().log.contains("Removed 0 objects"));

    Destroy(bench);
    frames(1);
    ps().checkForDeletedObjects();
    EXPECT_EQ(ps().createdObjects.size(), 2u);
    ps().deleteCreatedObjects();
    EXPECT_TRUE(ps().createdObjects.empty());
}

}  // namespace

namespace {

// A placed table goes into the map file by its kind and comes back into the registry.
class PlacedSaveTest : public PlayerFixture {
protected:
    void ensureTableTemplate() {
        if (eng().templates.find("pfb_table", true)) return;
        GameObject* t = eng().templates.createObject("pfb_table");
        t->setLayer(PlayerSystem::kDeviceLayer);
        t->addComponent<BoxCollider>()->size = Vec3(0.5f);
    }
};

TEST_F(PlacedSaveTest, APlacedTableIsSavedAndLoadedBackIntoTheRegistry) {
    ensureTableTemplate();
    floorAt(40, 40);
    inv().addItem(ItemType::Table, 1, true);
    ps().setActiveItem(ItemType::Table, false);
    const Vec3 above = BuildSystem::slotToWorld(40, 0, 40) + Vec3(0, 1.4f, 0);
    pose(above, 90.f);
    frames(1);
    pose(above, 90.f);
    press();
    ASSERT_EQ(ps().createdObjects.size(), 1u);
    const Vec3 placed = ps().createdObjects[0]->transform().position();
    run("pause\nresume\n");

    startGame();
    ensureTableTemplate();
    run("load-map PlayerTest\nframes 1\n");
    ASSERT_EQ(ps().createdObjects.size(), 1u);
    GameObject* table = ps().createdObjects[0].get();
    EXPECT_EQ(ItemSystem::findItemTypeForObject(table), ItemType::Table);
    EXPECT_LT(math::distance(table->transform().position(), placed), 1e-4f);
}

}  // namespace

namespace {

class PlacingScriptTest : public GameFixture {};

TEST_F(PlacingScriptTest, ThePlayerPlacesATableOnTheDeckInFrontOfThem) {
    if (!eng().templates.find("pfb_table", true)) {
        GameObject* t = eng().templates.createObject("pfb_table");
        t->setLayer(PlayerSystem::kDeviceLayer);
        t->addComponent<BoxCollider>()->size = Vec3(0.5f);
    }
    // Standing on the start raft, looking down at the deck ahead: the body itself must not be
    // what the aim finds.
    run("new-map Tables\nframes 30\ngive Table 1\nhold Table\nteleport 0.2 1 0\naim 0 -40\nframes 60\n");
    ASSERT_TRUE(PlayerSystem::Singleton->isPlacingItemOnMap());
    run("use-down\nframes 1\nuse-up\nframes 1\n");
    ASSERT_EQ(PlayerSystem::Singleton->createdObjects.size(), 1u);
    // Where the centre of the view meets the deck, within reach.
    const Vec3 p = PlayerSystem::Singleton->createdObjects[0]->transform().position();
    const Ray aim = PlayerSystem::Singleton->GetCenterRay();
    const float along = glm::dot(p - aim.origin, aim.direction);
    EXPECT_GT(along, 0.5f);
    EXPECT_LE(along, 2.f);
    // The table goes where the preview stood in the frame before the press; the view may have
    // settled a little since.
    EXPECT_LT(math::distance(aim.at(along), p), 0.15f);
    EXPECT_GT(p.y, 0.f);
    EXPECT_LT(p.y, 0.5f);
    EXPECT_EQ(dump().at("player").at("activeItem").asString(), "None");
}

TEST_F(PlacingScriptTest, ARefusedPlacementSaysWhyAndPlacedThingsNeverOverlap) {
    auto notice = [] { return UIGamePlayMain::Singleton->NotificationText.text; };
    auto press = [&] { run("use-down\nframes 1\nuse-up\nframes 1\n"); };
    PlayerSystem& ps = *PlayerSystem::Singleton;
    // At the raft's far edge, looking down at the feet: no deck ahead to move it onto, so it
    // shows red and is refused, and the player stays where he stood.
    run("new-map Cookers\nframes 30\ngive Cooker 4\nhold Cooker\nteleport 0.2 1 1.2\naim 0 -70\nframes 60\n");
    const float standing = PlayerMovement::Singleton->transform()->position().y;
    ASSERT_TRUE(ps.isPlacingItemOnMap());
    ASSERT_TRUE(ps.creatingObject->activeSelf());
    const MeshRenderer* look = ps.creatingObject->getComponentInChildren<MeshRenderer>();
    ASSERT_NE(look, nullptr);
    EXPECT_TRUE(look->materials.at(0)->transparent);
    EXPECT_GT(look->materials.at(0)->color.x, 0.8f);
    press();
    EXPECT_TRUE(ps.createdObjects.empty());
    EXPECT_EQ(notice(), "离你太近了，退后一点再放。");
    run("frames 30\n");
    EXPECT_NEAR(PlayerMovement::Singleton->transform()->position().y, standing, 0.02f);

    // With deck ahead, the aim at the feet sets it down just clear of the player.
    run("teleport 0.2 1 -0.3\naim 0 -70\nframes 60\n");
    EXPECT_FALSE(look->materials.at(0)->transparent);
    press();
    ASSERT_EQ(ps.createdObjects.size(), 1u);
    run("frames 30\n");
    EXPECT_NEAR(PlayerMovement::Singleton->transform()->position().y, standing, 0.02f);
    run("hold Cooker\nteleport 0.2 1 0\nframes 30\n");

    // A step further out it fits, in its own colours.
    run("aim 0 -38\nframes 30\n");
    EXPECT_FALSE(look->materials.at(0)->transparent);
    press();
    ASSERT_EQ(ps.createdObjects.size(), 2u);

    // Another one beside the first would stand partly in it: red, and refused.
    run("hold Cooker\nteleport 1.2 1 0.3\naim -90 -45\nframes 30\n");
    ASSERT_TRUE(ps.isPlacingItemOnMap());
    ASSERT_TRUE(ps.creatingObject->activeSelf());
    EXPECT_TRUE(ps.creatingObject->getComponentInChildren<MeshRenderer>()->materials.at(0)->transparent);
    press();
    EXPECT_EQ(ps.createdObjects.size(), 2u);
    EXPECT_EQ(notice(), "这里已经有东西了，换个地方放吧。");

    // Out to sea, out of reach: the press says so.
    run("hold Hook\nhold Cooker\naim 0 10\nframes 30\n");
    press();
    EXPECT_EQ(ps.createdObjects.size(), 2u);
    EXPECT_EQ(notice(), "太远了，请对准近处的木筏地板。");

    // The two placed never share space.
    ASSERT_EQ(ps.createdObjects.size(), 2u);
    std::vector<std::vector<std::pair<Vec3, Vec3>>> boxes(2);
    for (size_t i = 0; i < 2; ++i)
        for (BoxCollider* c : ps.createdObjects[i]->getComponentsInChildren<BoxCollider>()) {
            Vec3 mn, mx;
            c->worldBounds(mn, mx);
            boxes[i].push_back({mn, mx});
        }
    for (size_t i = 0; i < 2; ++i)
        for (size_t j = i + 1; j < 2; ++j)
            for (const auto& [amn, amx] : boxes[i])
                for (const auto& [bmn, bmx] : boxes[j]) {
                    bool apart = false;
                    for (int k = 0; k < 3; ++k)
                        apart = apart || amx[k] <= bmn[k] + 0.05f || bmx[k] <= amn[k] + 0.05f;
                    EXPECT_TRUE(apart) << i << " " << j;
                }
}

}  // namespace
