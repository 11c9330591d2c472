/*
 * Takes a cooker through its cycle of Empty, Cooking, Ready and back to Empty by scripted play,
 * and checks what the player sees at each stage: label, notice, fire, food model and inventory. A
 * test calls setUpCooker first, which makes the map, places the cooker and aims at it, so that
 * later uses and taps reach it. Cooking takes 30 seconds of game time, and the waits in the
 * scripts are chosen around that limit.
 */
#include <gtest/gtest.h>

#include "devices/Cooker.h"
#include "devices/DeviceFixture.h"
#include "score/PurseAndDate.h"

namespace {

class CookerTest : public DeviceFixture {
protected:
    void setUpCooker(const std::string& map) {
        newMap(map);
        cookerObj_ = place("Cooker", 0.2f, -0.3f);
        ASSERT_NE(cookerObj_, nullptr);
        lookAt(cookerObj_->transform().position() + Vec3(0, 0.3f, 0));
    }
    // Looks the cooker up on each call, so it also works after a reload. It relies on the cooker
    // being the first created object.
    Cooker* cooker() { return ps().createdObjects[0]->getComponent<Cooker>(); }
    GameObject* cookerObj_ = nullptr;
};

TEST_F(CookerTest, ACodIsCookedInThirtySecondsAndEatenFromTheHand) {
    setUpCooker("Grill");
    run("give CodFish 1\nhold CodFish\nframes 1\n");
    EXPECT_EQ(label(), "提示：使用电饭煲烹饪食物。");

    use();
    EXPECT_EQ(notification(), "你已经开始做饭了。");
    // The dump is a snapshot, so it is fetched again after each change of state.
    Json o = object();
    EXPECT_EQ(o.at("state").asString(), "Cooking");
    EXPECT_EQ(o.at("cookingType").asString(), "CodFish");
    EXPECT_TRUE(o.at("fire").asBool());
    EXPECT_EQ(o.at("food").asString(), "cam_fish");
    EXPECT_EQ(count(ItemType::CodFish), 0);
    // The only fish went onto the grill, so the hand is emptied as well.
    EXPECT_EQ(ps().getActiveItem(), ItemType::None);
    EXPECT_EQ(label(), "");
    // The raw fish lies on the grill, drawn with the world.
    GameObject* food = cooker()->cookingObj.get();
    ASSERT_NE(food, nullptr);
    EXPECT_NEAR(food->transform().position().y, cookerObj_->transform().position().y + 0.4f, 1e-3f);
    EXPECT_FALSE(food->getComponentInChildren<MeshRenderer>()->viewModel);

    // Half a second early: the tap must yield nothing. The extra second below brings the total to
    // 30.5, past the limit.
    run("seconds 29.5\ntap-label\n");
    EXPECT_EQ(count(ItemType::CookedCodFish), 0);
    run("seconds 1\n");
    o = object();
    EXPECT_EQ(o.at("state").asString(), "Ready");
    EXPECT_FALSE(o.at("fire").asBool());
    EXPECT_EQ(o.at("food").asString(), "cam_fish_cooked");
    EXPECT_EQ(label(), "拿起熟食。");

    run("tap-label\nframes 2\n");
    EXPECT_EQ(count(ItemType::CookedCodFish), 1);
    // The hand was empty, so the cooked fish goes straight into it, and it counts as part of the
    // inventory while held.
    EXPECT_EQ(ps().getActiveItem(), ItemType::CookedCodFish);
    o = object();
    EXPECT_EQ(o.at("state").asString(), "Empty");
    EXPECT_TRUE(o.at("food").isNull());
    EXPECT_EQ(label(), "");

    use();
    EXPECT_EQ(notification(), "你吃了煮熟的鳕鱼。");
    EXPECT_EQ(count(ItemType::CookedCodFish), 0);
}

TEST_F(CookerTest, ABusyCookerRefusesAndKeepsThePotatoInHandWhileMoreAreLeft) {
    setUpCooker("Potatoes");
    run("give Potato 3\nhold Potato\nframes 1\n");
    use();
    EXPECT_EQ(object().at("cookingType").asString(), "Potato");
    // One of several cooked: the potato stays in hand.
    EXPECT_EQ(ps().getActiveItem(), ItemType::Potato);
    EXPECT_EQ(count(ItemType::Potato), 2);
    // A refused use must not consume a potato; the count stays at 2 through both the busy and the
    // ready refusal.
    use();
    EXPECT_EQ(notification(), "这个炊具很忙。\n您已经为其提供了生食。");
    EXPECT_EQ(count(ItemType::Potato), 2);

    run("seconds 31\n");
    use();
    EXPECT_EQ(notification(), "这个炊具准备好了。\n你应该先吃熟的食物。");
    EXPECT_EQ(count(ItemType::Potato), 2);
    // Taken while holding a potato: into the inventory, the hand unchanged.
    run("tap-label\nframes 1\n");
    EXPECT_EQ(count(ItemType::CookedPotato), 1);
    EXPECT_EQ(ps().getActiveItem(), ItemType::Potato);
}

TEST_F(CookerTest, TheLastFishEmptiesTheHandAndTheMenuStopsTheFire) {
    setUpCooker("LastFish");
    run("give TenchFish 1\nhold TenchFish\nframes 1\n");
    use();
    EXPECT_EQ(ps().getActiveItem(), ItemType::None);
    // Five seconds cook and the 40 under the menu do not count, so 30 - 5 = 25 remain. Without the
    // pause the fish would have been ready long before.
    run("seconds 5\npause\nseconds 40\n");
    EXPECT_EQ(cooker()->state, CookerState::Cooking);
    EXPECT_NEAR(cooker()->timeLeft, 25.f, 0.1f);
    // 26 seconds is just over the 25 left.
    run("resume\nseconds 26\ntap-label\nframes 1\n");
    EXPECT_EQ(count(ItemType::CookedTenchFish), 1);
}

TEST_F(CookerTest, SavedWhileCookingOrReadyItComesBackAsItWas) {
    setUpCooker("Saved");
    run("give CodFish 1\nhold CodFish\nframes 1\n");
    use();
    run("seconds 12\n");
    // About 18 of the 30 seconds remain here; the reloaded cooker must carry on from this value
    // and not start again.
    const float left = cooker()->timeLeft;
    saveAndReload("Saved");
    Json o = object();
    EXPECT_EQ(o.at("state").asString(), "Cooking");
    EXPECT_EQ(o.at("cookingType").asString(), "CodFish");
    EXPECT_NEAR(static_cast<float>(o.at("timeLeft").asNumber()), left, 0.5f);
    EXPECT_TRUE(o.at("fire").asBool());
    EXPECT_EQ(o.at("food").asString(), "cam_fish");

    // 12 + 19 = 31 seconds in all, so the cooker is ready only if the time before the save was
    // kept.
    run("seconds 19\n");
    ASSERT_EQ(object().at("state").asString(), "Ready");
    saveAndReload("Saved");
    o = object();
    EXPECT_EQ(o.at("state").asString(), "Ready");
    EXPECT_EQ(o.at("food").asString(), "cam_fish_cooked");
    EXPECT_FALSE(o.at("fire").asBool());
    EXPECT_EQ(label(), "拿起熟食。");
    // Aims at the reloaded cooker; cookerObj_ was set before the reloads and is not used again.
    lookAt(ps().createdObjects[0]->transform().position() + Vec3(0, 0.2f, 0));
    run("tap-label\nframes 1\n");
    EXPECT_EQ(count(ItemType::CookedCodFish), 1);
}

}  // namespace
