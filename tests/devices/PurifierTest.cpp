/*
 * Plays the water purifier through the game: a mug of salt water goes in, about 30 seconds pass,
 * and a tap on the label takes out a mug of drinkable water. Most tests start from setUpStill,
 * which leaves the player facing an empty purifier with salt water in hand, so that one use()
 * starts the cycle. Results are read from the dump, the label, the notification and the component
 * itself. The remaining tests cover refused mugs, the open menu, and saving both in mid-cycle and
 * when ready.
 */
#include <gtest/gtest.h>

#include "devices/DeviceFixture.h"
#include "devices/WaterPurifier.h"

namespace {

class PurifierTest : public DeviceFixture {
protected:
    // A purifier on the deck and the player looking at it with a salt-water mug in hand.
    void setUpStill(const std::string& map) {
        // The purifier is placed before the mug is filled, because filling moves the player to the
        // raft's edge; lookAt then brings them back to face the device.
        newMap(map);
        purifier_ = place("WaterPurifier", 0.2f, -0.3f);
        ASSERT_NE(purifier_, nullptr);
        run("give EmptyMug 1\n");
        fillMug();
        // Filling swaps the empty mug in hand for the salt-water one, which the tests then use
        // without a hold command.
        ASSERT_EQ(ps().getActiveItem(), ItemType::SaltWaterMug);
        lookAt(purifier_->transform().position() + Vec3(0, 0.4f, 0));
    }
    // Looks the component up on every call, so it also works after a reload. Index 0 is enough
    // because these tests place a single device.
    WaterPurifier* wp() { return ps().createdObjects[0]->getComponent<WaterPurifier>(); }
    // Belongs to the game it was placed in; after saveAndReload the object has to be taken from
    // createdObjects again.
    GameObject* purifier_ = nullptr;
};

TEST_F(PurifierTest, FillPurifyWaitTapAndDrink) {
    setUpStill("Still");
    EXPECT_EQ(object().at("kind").asString(), "WaterPurifier");
    // Holding salt water near an empty purifier: the hint.
    EXPECT_EQ(label(), "提示：在这里使用盐水杯来净化水。");
    EXPECT_TRUE(object().at("label").at("hint").asBool());

    use();
    EXPECT_EQ(notification(), "你已经启动了净水器。\n等到它准备好了，\n然后喝可饮用的水。");
    EXPECT_EQ(object().at("state").asString(), "Purifying");
    EXPECT_EQ(count(ItemType::SaltWaterMug), 0);
    // The only salt-water mug is gone, which leaves the hand empty. The tap further down depends
    // on this to put the water into the hand.
    EXPECT_EQ(ps().getActiveItem(), ItemType::None);
    EXPECT_EQ(label(), "");
    GameObject* fire = purifier_->transform().find("Fire")->gameObject();
    EXPECT_TRUE(fire->activeSelf());
    EXPECT_TRUE(purifier_->transform().find("mug_water_src")->gameObject()->activeSelf());

    // Not yet: tapping does nothing while it purifies.
    run("seconds 29\ntap-label\n");
    // 29 of the 30 seconds have passed, so the tap falls just before the end of the cycle.
    EXPECT_EQ(object().at("state").asString(), "Purifying");
    EXPECT_EQ(count(ItemType::DrinkableWaterMug), 0);

    // Brings the total to 30.5 s, just past the end.
    run("seconds 1.5\n");
    EXPECT_EQ(object().at("state").asString(), "Ready");
    EXPECT_TRUE(eng().log.contains("PURRREADY!!"));
    EXPECT_EQ(label(), "取饮用水。");
    EXPECT_FALSE(fire->activeSelf());
    EXPECT_TRUE(purifier_->transform().find("mug_water_dst")->gameObject()->activeSelf());
    // The water moves from the source mug to the destination mug: one model goes off as the other
    // comes on.
    EXPECT_FALSE(purifier_->transform().find("mug_water_src")->gameObject()->activeSelf());

    run("tap-label\nframes 1\n");
    EXPECT_EQ(count(ItemType::DrinkableWaterMug), 1);
    // The hand was empty: the water goes into it.
    EXPECT_EQ(ps().getActiveItem(), ItemType::DrinkableWaterMug);
    EXPECT_EQ(object().at("state").asString(), "Empty");
    EXPECT_EQ(label(), "");
    EXPECT_FALSE(purifier_->transform().find("mug_body_dst")->gameObject()->activeSelf());

    const float drinkBefore = static_cast<float>(dump().at("player").at("drink").asNumber());
    use();
    EXPECT_EQ(notification(), "你已经喝了可饮用的水。");
    EXPECT_GT(dump().at("player").at("drink").asNumber(), drinkBefore);
    // Drinking uses up the water but gives the mug back.
    EXPECT_EQ(ps().getActiveItem(), ItemType::EmptyMug);
}

TEST_F(PurifierTest, ABusyOrFinishedPurifierTakesNoSecondMug) {
    setUpStill("Busy");
    // With the mug from the setup there are three: one goes in, and the other two must survive
    // both refusals.
    run("give SaltWaterMug 2\n");
    use();
    ASSERT_EQ(wp()->state, WaterPurifierState::Purifying);
    run("hold SaltWaterMug\nframes 1\n");
    use();
    EXPECT_EQ(notification(), "这个净水器很忙。\n您已经为其提供了一杯盐水。");
    EXPECT_EQ(count(ItemType::SaltWaterMug), 2);
    // Only a few frames of the 30 s cycle have gone by, and the refused mug added no time.
    EXPECT_NEAR(wp()->timeLeft, 30.f, 0.2f);
    // Changing the item while it works leaves the label alone (there is none).
    EXPECT_EQ(label(), "");

    run("seconds 31\n");
    ASSERT_EQ(wp()->state, WaterPurifierState::Ready);
    use();
    EXPECT_EQ(notification(), "这个净水器准备好了。\n你应该先拿一大杯水。");
    EXPECT_EQ(count(ItemType::SaltWaterMug), 2);
    // Holding something else: the label stays, and the water goes to the inventory only.
    run("hold EmptyMug\nframes 1\n");
    EXPECT_EQ(label(), "取饮用水。");
    run("hold SaltWaterMug\nframes 1\ntap-label\nframes 1\n");
    EXPECT_EQ(count(ItemType::DrinkableWaterMug), 1);
    EXPECT_EQ(ps().getActiveItem(), ItemType::SaltWaterMug);
}

TEST_F(PurifierTest, SaltWaterOnAnythingElseIsRefused) {
    newMap("Elsewhere");
    // A cooker stands in for any other device the player might look at.
    GameObject* cooker = place("Cooker", 0.2f, -0.3f);
    ASSERT_NE(cooker, nullptr);
    run("give SaltWaterMug 1\nhold SaltWaterMug\n");
    lookAt(cooker->transform().position() + Vec3(0, 0.2f, 0));
    use();
    EXPECT_EQ(notification(), "您只能在净水器上使用一大杯盐水。");
    // A refused use leaves the mug in the inventory.
    EXPECT_EQ(count(ItemType::SaltWaterMug), 1);
}

TEST_F(PurifierTest, ThePurifierKeepsCountingWhileTheMenuIsOpen) {
    setUpStill("Menu");
    use();
    run("pause\nseconds 31\n");
    // 31 s with the menu open finish the 30 s cycle, unlike the palm box, whose tree stands still
    // during a pause.
    EXPECT_EQ(wp()->state, WaterPurifierState::Ready);
}

TEST_F(PurifierTest, SavedMidCycleItGoesOnFromTheSavedTime) {
    setUpStill("Saved");
    use();
    run("seconds 10\n");
    // Copied before the restart, as the component it is read from belongs to the old game. About
    // 20 s are left here.
    const float left = wp()->timeLeft;
    saveAndReload("Saved");
    ASSERT_EQ(ps().createdObjects.size(), 1u);
    EXPECT_EQ(object().at("state").asString(), "Purifying");
    // Half a second is allowed for the frames that run around saving and loading.
    EXPECT_NEAR(static_cast<float>(object().at("timeLeft").asNumber()), left, 0.5f);
    EXPECT_TRUE(ps().createdObjects[0]->transform().find("Fire")->gameObject()->activeSelf());
    // 21 s cover the 20 or so that were left, but would not be enough for a cycle begun anew.
    run("seconds 21\n");
    EXPECT_EQ(object().at("state").asString(), "Ready");

    // Saved ready: the label is back at once after loading.
    saveAndReload("Saved");
    EXPECT_EQ(object().at("state").asString(), "Ready");
    EXPECT_EQ(label(), "取饮用水。");
    lookAt(ps().createdObjects[0]->transform().position() + Vec3(0, 0.4f, 0));
    run("tap-label\nframes 1\n");
    EXPECT_EQ(count(ItemType::DrinkableWaterMug), 1);
}

}  // namespace
