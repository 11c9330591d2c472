/*
 * Plays out what the hand holds and what a tap on the use button does with it: filling and
 * drinking, eating, swinging tools, building, lighting the torch and showing hints. Most cases add
 * an item, select it with setActiveItem, pose the camera, press, and then read the notification,
 * the item counts and the vitals. The order matters, because a selection is refused while the
 * inventory lacks the item, and the press acts on whatever the camera is aimed at. A second
 * fixture leaves the body in charge of the camera, drives the game with script commands and reads
 * the state back from the JSON dump.
 */
#include <gtest/gtest.h>

#include "core/CreateMonoGO.h"
#include "items/PlacedItem.h"
#include "items/PlayerTexts.h"
#include "player/PlayerFixture.h"
#include "shark/SharkAI.h"

namespace {

class PlayerSystemTest : public PlayerFixture {};

// Far out at sea, clear of the start raft, looking straight down from just above the water.
const Vec3 kOverSea{0, 1.5f, -60};

TEST_F(PlayerSystemTest, TheHandTakesOnlyWhatTheInventoryHoldsAndNothingWhileBusy) {
    ps().setActiveItem(ItemType::None, false);
    inv().addItem(ItemType::Hook, 1, true);
    inv().addItem(ItemType::Axe, 1, true);
    // The inventory holds a hook and an axe but no spear, so the request is dropped and the empty
    // hand stays empty.
    ps().setActiveItem(ItemType::Spear, false);
    EXPECT_EQ(ps().getActiveItem(), ItemType::None);

    ps().setActiveItem(ItemType::Hook, false);
    EXPECT_EQ(ps().getActiveItem(), ItemType::Hook);
    EXPECT_TRUE(ps().cam_hook->activeSelf());

    // The state is written straight into the player system, so no hook has to be thrown. While it
    // is AtTarget the switch to the axe is refused; once it is back at InHand the same call goes
    // through.
    ps().hookState = HookState::AtTarget;
    ps().setActiveItem(ItemType::Axe, false);
    EXPECT_EQ(ps().getActiveItem(), ItemType::Hook);
    ps().hookState = HookState::InHand;

    ps().setActiveItem(ItemType::Axe, false);
    EXPECT_TRUE(ps().cam_axe->activeSelf());
    EXPECT_FALSE(ps().cam_hook->activeSelf());

    // The last axe leaves the inventory: the hand lets go of it.
    inv().takeFunds(ItemType::Axe, 1);
    // No frame runs between taking the axe and these checks, so the hand must be emptied without
    // waiting for an update.
    EXPECT_EQ(ps().getActiveItem(), ItemType::None);
    EXPECT_FALSE(ps().cam_axe->activeSelf());
}

TEST_F(PlayerSystemTest, TheMugFillsOnlyWhenTheSeaIsTheFirstThingInReach) {
    inv().addItem(ItemType::EmptyMug, 1, true);
    ps().setActiveItem(ItemType::EmptyMug, false);
    EXPECT_FALSE(ps().cam_mug->transform().find("mug_water")->gameObject()->activeSelf());

    // A crate between the eye and the water blocks it.
    GameObject* crate = deviceBox(kOverSea + Vec3(0, -1.f, 0));
    // The crate is centred at y 0.5 and is 0.6 tall, so its top lies at 0.8, only 0.7 below the
    // eye at 1.5. The ray meets it before the water.
    pose(kOverSea, 90.f);
    press();
    EXPECT_EQ(notification(), "你必须在水边把杯子装满。\n靠近木筏边缘，将杯子装满水。");
    EXPECT_EQ(count(ItemType::EmptyMug), 1);

    Destroy(crate);
    frames(1);
    pose(kOverSea, 90.f);
    press();
    EXPECT_EQ(notification(), "你把杯子装满了盐水。\n用净水器来获得淡水。");
    // Filling swaps one mug for another, and the hand follows to the new item by itself, with no
    // second setActiveItem.
    EXPECT_EQ(count(ItemType::EmptyMug), 0);
    EXPECT_EQ(count(ItemType::SaltWaterMug), 1);
    EXPECT_EQ(ps().getActiveItem(), ItemType::SaltWaterMug);
    EXPECT_TRUE(ps().cam_mug->transform().find("mug_water")->gameObject()->activeSelf());

    // Too high above the sea: the water is out of the 2-unit reach.
    inv().addItem(ItemType::EmptyMug, 1, true);
    // The earlier fill left the salt water mug in the hand, so the new empty one has to be
    // selected again.
    ps().setActiveItem(ItemType::EmptyMug, false);
    // The eye is now 1.5 + 1 = 2.5 above the sea, half a unit beyond the reach.
    pose(kOverSea + Vec3(0, 1.f, 0), 90.f);
    press();
    EXPECT_EQ(count(ItemType::EmptyMug), 1);
}

TEST_F(PlayerSystemTest, DrinkingAndEatingFollowTheFoodTableAndEmptyTheHand) {
    // Drink starts close to its maximum, so a gain of 10 or more ends at 100 if the value is
    // capped there; the check does not pin the size of the gain. Health has room to spare and
    // shows its exact gain of 5.
    life().drink.cur = 90;
    life().health.cur = 50;
    inv().addItem(ItemType::DrinkableWaterMug, 1, true);
    ps().setActiveItem(ItemType::DrinkableWaterMug, false);
    pose(kOverSea, -60.f);  // at the sky: nothing aimed
    press();
    EXPECT_EQ(notification(), "你已经喝了可饮用的水。");
    EXPECT_FLOAT_EQ(life().drink.cur, 100.f);
    EXPECT_FLOAT_EQ(life().health.cur, 55.f);
    EXPECT_EQ(count(ItemType::DrinkableWaterMug), 0);
    EXPECT_EQ(count(ItemType::EmptyMug), 1);
    EXPECT_EQ(ps().getActiveItem(), ItemType::EmptyMug);

    // The two numbers are gains, not final values: cod with 5 and 15 takes health from 10 to 15
    // and food from 10 to 25.
    struct Case {
        ItemType item;
        const char* message;
        float health, food;
    };
    const Case cases[] = {
        {ItemType::CodFish, "你吃了生鳕鱼。", 5, 15},
        {ItemType::TenchFish, "你吃了生丹奇鱼。", 5, 15},
        {ItemType::Potato, "你吃了生土豆。", 5, 15},
        {ItemType::CookedCodFish, "你吃了煮熟的鳕鱼。", 30, 40},
        {ItemType::CookedTenchFish, "你吃了煮熟的丹奇鱼。", 30, 40},
        {ItemType::CookedPotato, "你吃过煮熟的土豆。", 15, 25},
    };
    // The camera still looks at the sky from the pose above, so nothing is aimed at and the food
    // is eaten. Two of each are given so that the one left over proves a single item was used, and
    // that the hand empties even though another remains.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(itemTypeName(c.item)));
        life().health.cur = 10;
        life().food.cur = 10;
        inv().addItem(c.item, 2, true);
        ps().setActiveItem(c.item, false);
        press();
        EXPECT_EQ(notification(), c.message);
        // The small tolerance leaves room for the vitals to change a little during the frame that
        // press runs.
        EXPECT_NEAR(life().health.cur, 10 + c.health, 0.02f);
        EXPECT_NEAR(life().food.cur, 10 + c.food, 0.02f);
        EXPECT_EQ(count(c.item), 1);
        EXPECT_EQ(ps().getActiveItem(), ItemType::None);
    }
}

TEST_F(PlayerSystemTest, FoodAimedAtSomethingThatCannotTakeItIsNotEaten) {
    // The box is centred 1.5 ahead of the eye at the same height, so its front face is 1.2 away.
    // It has no device component, so none of the items below finds a taker.
    deviceBox(kOverSea + Vec3(0, 0, 1.5f));
    pose(kOverSea, 0.f);
    const std::pair<ItemType, const char*> cases[] = {
        {ItemType::CodFish, "你只能在炊具上用鱼。"},
        {ItemType::Potato, "你只能在炊具或种子盆上使用土豆。"},
        {ItemType::Seeds, "您只能在大种子盆上使用种子。"},
        {ItemType::SaltWaterMug, "您只能在净水器上使用一大杯盐水。"},
    };
    for (const auto& [item, message] : cases) {
        SCOPED_TRACE(std::string(itemTypeName(item)));
        // Read again for each item, because the frames run for the items before it may have
        // changed the value.
        const float food = life().food.cur;
        inv().addItem(item, 1, true);
        ps().setActiveItem(item, false);
        press();
        EXPECT_EQ(notification(), message);
        EXPECT_EQ(count(item), 1);
        EXPECT_EQ(ps().getActiveItem(), item);
        EXPECT_NEAR(life().food.cur, food, 0.01f);
    }
}

TEST_F(PlayerSystemTest, AnAxeHitDamagesThenDestroysARaftElementForOnePlank) {
    Buildable* floor = floorAt(30, 30);
    ASSERT_NE(floor, nullptr);
    inv().addItem(ItemType::Axe, 1, true);
    ps().setActiveItem(ItemType::Axe, false);
    const Vec3 above = BuildSystem::slotToWorld(30, 0, 30) + Vec3(0, 1.4f, 0);
    // One complete hit. The pose is set again before each frame, so the camera is on the floor
    // whichever frame the damage lands in. The loop stops after 60 frames, and the check after it
    // then reports a swing that never ended.
    auto swing = [&] {
        pose(above, 90.f);
        press();
        for (int i = 0; i < 60 && ps().isBusy(); ++i) {
            pose(above, 90.f);
            frames(1);
        }
        EXPECT_FALSE(ps().isBusy());
    };
    // The ray meets the floor's walkable top, a child of the element: the element takes the hit.
    swing();
    EXPECT_EQ(floor->health, 75);
    EXPECT_EQ(notification(), "您已经损坏了" + floor->getStringName() + ", 生命剩余: 75!");
    EXPECT_EQ(count(ItemType::Plank), 0);
    // The axe tints what it aims at.
    EXPECT_EQ(ps().lastAxeHL.get(), floor->transform()->find("Top")->gameObject());

    // Lowering the health by hand saves the swings in between, so that the next hit is the one
    // that destroys the floor.
    floor->health = 25;
    // The name is copied before the swing, since the element is gone afterwards and the pointer
    // must not be read again.
    const std::string name = floor->getStringName();
    swing();
    frames(1);
    EXPECT_EQ(notification(), "你已经摧毁了" + name + "!");
    EXPECT_EQ(count(ItemType::Plank), 1);
    EXPECT_FALSE(BuildSystem::Singleton->isTileAtSlot(30, 0, 30));
}

TEST_F(PlayerSystemTest, AHitOnTheSharksBodyReachesItFromUpToTwoLevelsBelow) {
    SharkAI* shark = SharkAI::Singleton;
    ASSERT_NE(shark, nullptr);
    // A chain of parts under the shark: child, grandchild, great-grandchild.
    std::vector<GameObject*> chain{shark->gameObject()};
    // Each new part is parented to the last one in the chain, so chain[1] is the shark's child and
    // chain[3] its great-grandchild.
    for (int i = 0; i < 3; ++i)
        chain.push_back(eng().scene.createObject("SharkPart", &chain.back()->transform()));
    pose({40, 1.5f, 40}, 0.f);
    const Vec3 aim{40, 1.5f, 41};
    // The field is set directly, which skips the inventory check, and doMeleeAttack below is
    // called without a swing. That leaves the walk from the hit part up to the shark as the thing
    // under test.
    ps().activeItem = ItemType::Spear;
    for (int depth = 1; depth <= 3; ++depth) {
        GameObject* part = chain[depth];
        part->setLayer(PlayerSystem::kSharkLayer);
        auto* box = part->addComponent<BoxCollider>();
        box->size = Vec3(0.5f);
        part->transform().setPosition(aim);
        // Cleared for each depth, or a RunAway task left by the previous hit would make this one
        // look successful.
        shark->tasks.clear();
        ps().doMeleeAttack();
        EXPECT_EQ(shark->hasTaskOfType(SharkTaskType::RunAway), depth < 3) << "depth " << depth;
        // The boxes share one aim point, so the old one has to be gone before the next depth is
        // tried; otherwise the ray could meet the wrong part.
        Destroy(box);
        frames(1);
    }
}

TEST_F(PlayerSystemTest, AnAxeHitRemovesAPlacedTableSilentlyAndGivesNothingBack) {
    GameObject* table = deviceBox(kOverSea + Vec3(0, -1.f, 0));
    table->addComponent<PlacedItem>()->type = ItemType::Table;
    // Listing the table among the created objects makes it count as a placed item, and the test
    // later expects the hit to take it off that list too.
    ps().createdObjects.emplace_back(table);
    inv().addItem(ItemType::Axe, 1, true);
    ps().setActiveItem(ItemType::Axe, false);
    UIGamePlayMain::API_HideNotification();
    // The text is compared with what stood here before, not with an empty string, so the check
    // holds whether or not hiding the box clears its text.
    const std::string before = notification();
    pose(kOverSea, 90.f);
    press();
    for (int i = 0; i < 60 && ps().isBusy(); ++i) {
        pose(kOverSea, 90.f);
        frames(1);
    }
    frames(1);
    EXPECT_TRUE(ps().createdObjects.empty());
    // deviceBox names its objects Crate, so the table is looked up under that name.
    EXPECT_EQ(eng().scene.find("Crate"), nullptr);
    EXPECT_EQ(count(ItemType::Plank), 0);
    EXPECT_EQ(notification(), before);
}

TEST_F(PlayerSystemTest, SwingsKeepTheHandBusyUntilTheyReturnAndTheToolRestsWhereItStarted) {
    // Speeds are per second and outLimit is the angle of the stroke. The axe takes 50/500 +
    // 50/180, about 0.38 s, and the crowbar 30/400 + 30/300, about 0.18 s.
    struct Case {
        ItemType tool;
        float outSpeed, outLimit, backSpeed;
    };
    const Case cases[] = {{ItemType::Axe, 500, 50, 180}, {ItemType::Crowbar, 400, 30, 300}};
    // With a hook in the inventory, the refusal further down can only come from the swing, not
    // from a missing item.
    inv().addItem(ItemType::Hook, 1, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(itemTypeName(c.tool)));
        inv().addItem(c.tool, 1, true);
        ps().setActiveItem(c.tool, false);
        GameObject* model = ps().modelForItem(c.tool);
        const Quat rest = model->transform().localRotation();
        pose(kOverSea, -60.f);
        press();
        // Tool swings share their state with the hook, so a swinging axe also reads as
        // FlyingToTarget.
        EXPECT_EQ(ps().hookState, HookState::FlyingToTarget);
        // Choosing another item mid-swing does nothing.
        ps().setActiveItem(ItemType::Hook, false);
        EXPECT_EQ(ps().getActiveItem(), c.tool);
        const float expected = c.outLimit / c.outSpeed + c.outLimit / c.backSpeed;
        int n = 0;
        // Frames are counted at 60 to the second; the cap of 200 keeps a swing that never returns
        // from hanging the test.
        while (ps().isBusy() && n < 200) {
            frames(1);
            ++n;
        }
        EXPECT_NEAR(static_cast<float>(n) / 60.f, expected, 0.1f);
        EXPECT_FLOAT_EQ(ps().curFishingRot, 0.f);
        EXPECT_LT(math::angle(model->transform().localRotation(), rest), 0.01f);
    }
}

TEST_F(PlayerSystemTest, TheSpearThrustsAQuarterUnitAndComesBack) {
    inv().addItem(ItemType::Spear, 1, true);
    ps().setActiveItem(ItemType::Spear, false);
    const Vec3 rest = ps().cam_spear->transform().localPosition();
    pose(kOverSea, -60.f);
    press();
    float furthest = 0.f;
    for (int i = 0; i < 60 && ps().isBusy(); ++i) {
        frames(1);
        furthest = std::max(furthest, math::distance(ps().cam_spear->transform().localPosition(), rest));
    }
    EXPECT_FALSE(ps().isBusy());
    // The position is sampled once a frame, so the true peak can fall between two samples; hence
    // the wide tolerance here and the tight one for the return to rest.
    EXPECT_NEAR(furthest, 0.25f, 0.04f);
    EXPECT_LT(math::distance(ps().cam_spear->transform().localPosition(), rest), 1e-4f);
}

TEST_F(PlayerSystemTest, TheHammerDoesNotSwingAtWhatItCannotPayFor) {
    // An emptied inventory leaves the hammer with no materials to build from.
    inv().deleteAllItems();
    inv().addItem(ItemType::Hammer, 1, true);
    ps().setActiveItem(ItemType::Hammer, false);
    // Building mode is checked after frames have run, both when the hammer is taken up and when it
    // is put away.
    frames(2);
    EXPECT_TRUE(BuildSystem::Singleton->bBuildingMode);
    press();
    EXPECT_FALSE(ps().isBusy());
    ps().setActiveItem(ItemType::None, false);
    frames(1);
    EXPECT_FALSE(BuildSystem::Singleton->bBuildingMode);
}

TEST_F(PlayerSystemTest, TheTorchTogglesAboveTheSeaAndDrownsBelowIt) {
    inv().addItem(ItemType::Torch, 1, true);
    ps().setActiveItem(ItemType::Torch, false);
    GameObject* flame = ps().cam_torch->transform().child(0)->gameObject();
    pose(kOverSea, 0.f);
    EXPECT_FALSE(ps().isPlayerHoldingFire());
    press();
    EXPECT_TRUE(flame->activeSelf());
    EXPECT_TRUE(ps().isPlayerHoldingFire());
    press();
    EXPECT_FALSE(flame->activeSelf());
    press();
    EXPECT_TRUE(flame->activeSelf());

    // This puts the eye at y -0.5, under the surface. The frame alone must put the flame out, and
    // the press after it must fail to light it again.
    pose(kOverSea + Vec3(0, -2.f, 0), 0.f);
    frames(1);
    EXPECT_FALSE(flame->activeSelf());
    press();
    EXPECT_FALSE(flame->activeSelf());
    EXPECT_FALSE(ps().isPlayerHoldingFire());
}

TEST_F(PlayerSystemTest, HintsFollowTheItemAndWhatStandsOnTheRaft) {
    const std::pair<ItemType, std::string> cases[] = {
        {ItemType::Hook, PlayerTexts::hint_hook},
        {ItemType::Axe, "用它摧毁木筏碎片或收割棕榈树。"},
        {ItemType::SaltWaterMug, "制作净水器，\n并使用它使这种水可以饮用。"},
        {ItemType::CodFish, "生吃或者用手工烹饪。\n熟食给你更多的生命。"},
        {ItemType::Seeds, "制作一个大的棕榈盒子，\n用那里的种子种植棕榈树。"},
    };
    for (const auto& [item, hint] : cases) {
        SCOPED_TRACE(std::string(itemTypeName(item)));
        inv().addItem(item, 1, true);
        // Passing true asks for the hint; the other tests here pass false, so that hints do not
        // get in the way of their messages.
        ps().setActiveItem(item, true);
        EXPECT_EQ(notification(), hint);
        EXPECT_TRUE(ui().IsNotificationShown());
    }
    // A placed cooker changes the raw-food hint.
    GameObject* cooker = deviceBox(kOverSea);
    cooker->addComponent<PlacedItem>()->type = ItemType::Cooker;
    ps().createdObjects.emplace_back(cooker);
    inv().addItem(ItemType::Potato, 1, true);
    ps().setActiveItem(ItemType::Potato, true);
    EXPECT_EQ(notification(), "生吃或用炊具烹饪。\n熟食给你更多的生命。");
    // Items without a hint hide the box.
    inv().addItem(ItemType::Rope, 1, true);
    // The potato's hint is still up at this point, so the hidden box is a result of selecting the
    // rope.
    ps().setActiveItem(ItemType::Rope, true);
    EXPECT_FALSE(ui().IsNotificationShown());
}

TEST_F(PlayerSystemTest, TheHoldCommandPutsAnItemInHandAndTheDumpShowsIt) {
    // The inventory has no spear, so the second hold leaves the hook in place.
    run("give Hook 1\nhold Hook\nhold Spear\nframes 1\n");
    Json d = dump();
    const Json& p = d.at("player");
    EXPECT_EQ(p.at("activeItem").asString(), "Hook");
    EXPECT_EQ(p.at("hookState").asString(), "InHand");
    EXPECT_EQ(p.at("deathReason").asString(), "Bad");
    EXPECT_EQ(p.at("healthMax").asNumber(), 100);
    std::string out, err;
    EXPECT_EQ(runStatus("hold Sword\n", out, err), 2);
}

}  // namespace

namespace {

// With the body and its look control in charge of the camera, as in play.
class PlayerScriptTest : public GameFixture {};

TEST_F(PlayerScriptTest, AMugFillsOverTheRaftEdgeButNotOverTheDeck) {
    // The teleport sets the player close to the raft's edge, so that turning round is enough to
    // swap deck for sea. In the aim command a negative pitch looks down, the opposite of pose in
    // the other fixture.
    const std::string start = "new-map Mug\nframes 30\ngive EmptyMug 1\nhold EmptyMug\nteleport 0 1 -0.4\n";
    // Looking inward and down: the deck is in the way.
    run(start + "aim 0 -60\nframes 10\nuse-down\nframes 1\nuse-up\nframes 1\n");
    EXPECT_EQ(dump().at("player").at("activeItem").asString(), "EmptyMug");
    EXPECT_EQ(UIGamePlayMain::Singleton->NotificationText.text,
              "你必须在水边把杯子装满。\n靠近木筏边缘，将杯子装满水。");

    // Over the edge, the sea is within reach.
    run("aim 180 -55\nframes 10\nuse-down\nframes 1\nuse-up\nframes 1\n");
    const Json d = dump();
    EXPECT_EQ(d.at("player").at("activeItem").asString(), "SaltWaterMug");
    EXPECT_EQ(UIGamePlayMain::Singleton->NotificationText.text, "你把杯子装满了盐水。\n用净水器来获得淡水。");
}

TEST_F(PlayerScriptTest, TheHammerBuildsTheAimedFloorAtTheEndOfItsSwing) {
    run("new-map Hammer\nframes 30\ngive Plank 20\ngive Rope 10\ngive Hammer 1\nhold Hammer\nteleport 0 1 "
        "-0.2\naim 180 "
        "-45\n"
        "frames 10\n");
    // Counted before the tap, so the test does not depend on how many elements a new raft has.
    const int before = static_cast<int>(dump().at("raft").at("count").asNumber());
    // Sixty frames leave the swing time to finish; InHand below confirms that it did.
    run("use-down\nframes 1\nuse-up\nframes 60\n");
    const Json d = dump();
    EXPECT_EQ(static_cast<int>(d.at("raft").at("count").asNumber()), before + 1);
    EXPECT_LT(InventorySystem::Singleton->getItemCount(ItemType::Plank), 20);
    EXPECT_EQ(d.at("player").at("hookState").asString(), "InHand");
}

}  // namespace
