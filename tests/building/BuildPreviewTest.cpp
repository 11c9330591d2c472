// The hammer's build preview in the whole game: selection, rotation, aim, tint and placing.
#include <gtest/gtest.h>

#include "building/BuildSystem.h"
#include "items/InventorySystem.h"
#include "items/PlacedItem.h"
#include "player/PlayerSystem.h"
#include "screens/UIGamePlayMain.h"
#include "support/GameFixture.h"

namespace {

using BT = BuildableType;

class BuildPreview : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        frames(1);
        bs = BuildSystem::Singleton;
        ASSERT_TRUE(bs);
        inv = InventorySystem::Singleton;
        ASSERT_TRUE(inv);
    }
    void select(int bi, int rot) {
        bs->preferredRotIndex = bs->chosenRotIndex = rot;
        bs->setupBuildable(bi);
    }
    Vec4 previewColour() const {
        return bs->tempObject->getComponent<MeshRenderer>()->materials.at(0)->color;
    }
    void payFor(const Buildable& b) {
        for (size_t i = 0; i < b.reqTypes.size(); ++i)
            inv->addItem(b.reqTypes[i], b.reqCnts[i], true);
    }
    std::string notification() const { return UIGamePlayMain::Instance->NotificationText.text; }
    // Camera over (x, z) of the display raft looking straight down through the aiming planes.
    void aimDownAt(float x, float z, float height = 1.6f) {
        Transform& cam = engine().mainCamera->gameObject()->transform();
        cam.setPosition({x, height, z});
        cam.setRotation(math::euler(90.f, 0, 0));
    }
    Engine& engine() { return eng(); }
    BuildSystem* bs = nullptr;
    InventorySystem* inv = nullptr;
};

TEST_F(BuildPreview, MenuWrapsBothWays) {
    select(0, 0);
    bs->selectedPrevBuildable();
    EXPECT_EQ(bs->getCurrentBuildableIndex(), 9);
    EXPECT_EQ(bs->getCurrentBuildableType(), BT::Ladder);
    bs->selectedNextBuildable();
    EXPECT_EQ(bs->getCurrentBuildableIndex(), 0);
    EXPECT_EQ(bs->getActiveBuildableType(), BT::Floor);
}

TEST_F(BuildPreview, CatcherAlwaysFacesZeroAndHidesItsNet) {
    select(5, 2);
    EXPECT_EQ(bs->getCurrentBuildableType(), BT::Floor_Catcher);
    EXPECT_EQ(bs->chosenRotIndex, 0);
    bs->selectedNextRotation();
    EXPECT_EQ(bs->chosenRotIndex, 0);
    EXPECT_EQ(bs->preferredRotIndex, 0);
    EXPECT_FALSE(bs->tempObject->transform().child(0)->gameObject()->activeSelf());
    // A wall turns on.
    select(2, 3);
    bs->selectedNextRotation();
    EXPECT_EQ(bs->chosenRotIndex, 0);
    bs->selectedNextRotation();
    EXPECT_EQ(bs->chosenRotIndex, 1);
    EXPECT_EQ(bs->preferredRotIndex, 1);
}

TEST_F(BuildPreview, TakenWallRotationTurnsAndThePreferredOneReturnsOnTheNextSlot) {
    bs->spawnOnGrid(BT::Wall, 2, 0, 0, 0, false);
    select(2, 0);
    EXPECT_TRUE(bs->previewAtSlot(2, 0, 0));
    EXPECT_EQ(bs->chosenRotIndex, 1);
    EXPECT_EQ(bs->preferredRotIndex, 0);
    EXPECT_TRUE(bs->previewAtSlot(3, 0, 0));
    EXPECT_EQ(bs->chosenRotIndex, 0);
}

TEST_F(BuildPreview, RefusedSlotLeavesThePreviewWhereItWas) {
    select(0, 0);
    ASSERT_TRUE(bs->previewAtSlot(18, 0, 0));
    const Vec3 at = bs->tempObject->transform().position();
    EXPECT_FALSE(bs->previewAtSlot(30, 0, 0));
    EXPECT_EQ(bs->tempObject->transform().position(), at);
    EXPECT_EQ(bs->lX, 18);
    EXPECT_TRUE(bs->canPlaceCurrentBuildable());
}

TEST_F(BuildPreview, TintFollowsTheInventoryWithoutTouchingTheTemplate) {
    select(0, 0);
    EXPECT_EQ(previewColour(), Vec4(1, 0, 0, 1));
    const auto& mat = bs->tempObject->getComponent<MeshRenderer>()->materials.at(0);
    const auto& original = bs->prefab_floor->getComponent<MeshRenderer>()->materials.at(0);
    EXPECT_EQ(mat->name, "SELECTED" + original->name);
    inv->addItem(ItemType::Plank, 4, true);
    EXPECT_EQ(previewColour(), Vec4(1, 0, 0, 1));
    inv->addItem(ItemType::Rope, 1, true);
    EXPECT_EQ(previewColour(), Vec4(0, 1, 0, 1));
    EXPECT_EQ(original->color, Vec4(1));
}

TEST_F(BuildPreview, PlacingPaysOnceAndCoolsDown) {
    select(0, 0);
    const Buildable& cost = *bs->getActiveBuildable();
    payFor(cost);
    payFor(cost);
    ASSERT_TRUE(bs->previewAtSlot(18, 0, 0));
    const size_t before = bs->build().size();
    bs->placeCurrentBuildable();
    EXPECT_EQ(bs->build().size(), before + 1);
    EXPECT_TRUE(bs->isTileAtSlot(18, 0, 0));
    EXPECT_FALSE(bs->tempObject->activeSelf());
    EXPECT_FLOAT_EQ(bs->cooldownLeft, 0.5f);
    EXPECT_EQ(inv->getItemCount(ItemType::Plank), 4);
    // A second swing within the cooldown does nothing, even at a good slot.
    ASSERT_TRUE(bs->previewAtSlot(19, 0, 0));
    bs->placeCurrentBuildable();
    EXPECT_FALSE(bs->isTileAtSlot(19, 0, 0));
    // The cooldown runs down with the frames, hammer in hand or not.
    frames(31);
    EXPECT_LE(bs->cooldownLeft, 0.f);
    select(0, 0);
    ASSERT_TRUE(bs->previewAtSlot(19, 0, 0));
    bs->placeCurrentBuildable();
    EXPECT_TRUE(bs->isTileAtSlot(19, 0, 0));
    EXPECT_EQ(inv->getItemCount(ItemType::Plank), 0);
}

TEST_F(BuildPreview, PlacementMessages) {
    select(0, 0);
    bs->placeCurrentBuildable();  // never shown at a slot yet
    EXPECT_EQ(notification(), "你不能在这里建造它，\n请四处寻找更好的位置。");
    ASSERT_TRUE(bs->previewAtSlot(18, 0, 0));
    inv->addItem(ItemType::Plank, 1, true);
    const size_t before = bs->build().size();
    bs->placeCurrentBuildable();
    EXPECT_EQ(notification(), "您没有足够的资源。" + inv->formatNeedString(*bs->getActiveBuildable()));
    EXPECT_NE(notification(), "您没有足够的资源。");
    EXPECT_EQ(bs->build().size(), before);
    EXPECT_EQ(inv->getItemCount(ItemType::Plank), 1);
}

TEST_F(BuildPreview, LevelComesFromTheBodyHeight) {
    EXPECT_EQ(BuildSystem::levelForHeight(1.4f), 0);
    EXPECT_EQ(BuildSystem::levelForHeight(1.6f), 1);
    EXPECT_EQ(BuildSystem::levelForHeight(0.2f), 0);
    EXPECT_EQ(BuildSystem::levelForHeight(-0.6f), -1);
}

TEST_F(BuildPreview, AimsThroughThePlanesWhileTheHammerIsInHand) {
    // What the player's side reports each frame: hammer in hand, standing on level 0. The frame
    // step is called directly so that the player system's own report does not interleave.
    bs->bBuildingMode = true;
    bs->playerHeight = 1.f;
    aimDownAt(18.2f, 0.9f);
    bs->Update();
    ASSERT_TRUE(bs->isBuilding());
    EXPECT_EQ(bs->getCurrentBuildableType(), BT::Floor);
    EXPECT_TRUE(bs->tempObject->activeSelf());
    EXPECT_EQ((std::array<int, 3>{bs->lX, bs->lY, bs->lZ}), (std::array<int, 3>{18, 0, 1}));
    EXPECT_EQ(bs->tempObject->transform().position(), Vec3(18, 0, 1));
    // From below, the upper plane gives the next level; a floor there has nothing to stand on.
    Transform& cam = engine().mainCamera->gameObject()->transform();
    cam.setPosition({5.f, 1.f, 0.f});
    cam.setRotation(math::euler(-90.f, 0, 0));
    bs->Update();
    EXPECT_EQ((std::array<int, 3>{bs->lX, bs->lY, bs->lZ}), (std::array<int, 3>{18, 0, 1}));
    // A pillar on level 1 of slot (5, 1, 0) would need a pillar below: put one there.
    bs->spawnOnGrid(BT::Pillar, 5, 0, 0, 0, false);
    select(7, 0);
    bs->Update();
    EXPECT_EQ((std::array<int, 3>{bs->lX, bs->lY, bs->lZ}), (std::array<int, 3>{5, 1, 0}));
    EXPECT_EQ(bs->tempObject->transform().position(), Vec3(5, 2, 0));
    // Standing one level up moves both planes up.
    bs->playerHeight = 2.9f;
    aimDownAt(5.f, 0.f, 3.6f);
    bs->Update();
    EXPECT_EQ(bs->lY, 1);
    // Putting the hammer away removes the preview; taking it again starts from the floor.
    bs->bBuildingMode = false;
    bs->Update();
    frames(1);
    EXPECT_FALSE(bs->isBuilding());
    bs->bBuildingMode = true;
    bs->Update();
    ASSERT_TRUE(bs->isBuilding());
    EXPECT_EQ(bs->getCurrentBuildableIndex(), 0);
}

TEST_F(BuildPreview, HighlightTintsAPlacedObjectAndRestoresItsTemplateLook) {
    const Vec4 grey{0.25f, 0.25f, 0.25f, 1};
    GameObject* floor = bs->build()[0]->gameObject();
    const auto& original = bs->prefab_floor->getComponent<MeshRenderer>()->materials;
    MeshRenderer* r = floor->getComponent<MeshRenderer>();
    for (int frame = 0; frame < 3; ++frame)  // refreshed every frame, as the axe does
        bs->setObjectColor(floor, grey);
    EXPECT_EQ(r->materials.at(0)->color, grey);
    EXPECT_EQ(r->materials.at(0)->name, "SELECTED" + original.at(0)->name);
    EXPECT_EQ(original.at(0)->color, Vec4(1));
    // The other floors share the template's material and keep their look.
    EXPECT_EQ(bs->build()[1]->gameObject()->getComponent<MeshRenderer>()->materials.at(0), original.at(0));
    bs->restoreObjectColor(floor);
    EXPECT_EQ(r->materials, original);

    // A placed device is known by what it was placed from; its look sits on a child.
    GameObject* tmpl = eng().templates.createObject("test_cooker");
    GameObject* body = eng().templates.createObject("Body", &tmpl->transform());
    auto* tr = body->addComponent<MeshRenderer>();
    tr->materials.push_back(std::make_shared<Material>());
    tr->materials[0]->name = "cooker";
    PlayerSystem::Singleton->pfb_cooker.reset(tmpl);
    GameObject* placed = Instantiate(*tmpl);
    placed->addComponent<PlacedItem>()->type = ItemType::Cooker;
    EXPECT_EQ(bs->findPrefabFor(placed), tmpl);
    bs->setObjectColor(placed, grey);
    MeshRenderer* pr = placed->transform().child(0)->gameObject()->getComponent<MeshRenderer>();
    EXPECT_EQ(pr->materials.at(0)->name, "SELECTEDcooker");
    EXPECT_EQ(pr->materials.at(0)->color, grey);
    bs->restoreObjectColor(placed);
    EXPECT_EQ(pr->materials.at(0), tr->materials.at(0));

    // Anything else has no template: nothing is tinted, and restoring says so.
    GameObject* stray = eng().scene.createObject("stray");
    EXPECT_EQ(bs->findPrefabFor(stray), nullptr);
    bs->restoreObjectColor(stray);
    EXPECT_TRUE(eng().log.contains("stray"));
}

TEST_F(BuildPreview, ScriptCommandsBuildAndAsk) {
    const std::string out =
        run("build-at Wall 2 0 0 0\n"
            "build-at Wall 2 0 0 0\n"
            "try-place Wall 2 0 0 0\n"
            "try-place Stairs 5 0 5 1\n"
            "try-place Floor 40 0 40 0\n");
    EXPECT_EQ(out,
              "{\"allowed\":true,\"rot\":1}\n{\"allowed\":false,\"rot\":1}\n{\"allowed\":false,\"rot\":0}\n");
    const Json d = dump();
    const Json& raft = d.at("raft");
    EXPECT_EQ(raft.at("count").asInt(), 37);
    ASSERT_EQ(raft.at("bounds").size(), 4u);
    EXPECT_EQ(raft.at("bounds")[1].asInt(), 17);
    const Json& last = raft.at("elements")[36];
    EXPECT_EQ(last.at("type").asString(), "Wall");
    EXPECT_EQ(last.at("x").asInt(), 2);
    EXPECT_EQ(last.at("rot").asInt(), 0);
    EXPECT_EQ(last.at("health").asInt(), 100);

    std::string o, err;
    EXPECT_EQ(runStatus("build-at Roof 0 0 0 0\n", o, err), 2);
    EXPECT_EQ(runStatus("try-place Wall 0 0 0 4\n", o, err), 2);
    EXPECT_EQ(runStatus("try-place Bad 0 0 0 0\n", o, err), 2);
}

}  // namespace
