/*
 * Plays the seed box through the game: potatoes go one at a time into its three slots, each grows
 * for its own time of 180 to 240 seconds, and one tap on the label harvests two potatoes from each
 * ripe slot. A slot's time left drives everything else, from the size of its plant to the label
 * and the harvest. Each test starts from setUpBox, which leaves the player facing an empty box.
 * One test also writes the slots directly to reach mixed states quickly.
 */
#include <gtest/gtest.h>

#include "devices/DeviceFixture.h"
#include "devices/SeedBox.h"

namespace {

class SeedBoxTest : public DeviceFixture {
protected:
    void setUpBox(const std::string& map) {
        newMap(map);
        boxObj_ = place("SeedPot", 0.2f, -0.3f);
        ASSERT_NE(boxObj_, nullptr);
        lookAt(boxObj_->transform().position() + Vec3(0, 0.15f, 0));
    }
    // Fetched anew on each call, so it stays usable after a reload, when boxObj_ still belongs to
    // the old game.
    SeedBox* box() { return ps().createdObjects[0]->getComponent<SeedBox>(); }
    GameObject* boxObj_ = nullptr;
};

TEST_F(SeedBoxTest, ThreePotatoesPlantedGrowIntoSixHarvestedAtOnce) {
    setUpBox("Garden");
    EXPECT_EQ(object().at("kind").asString(), "SeedPot");
    run("give Potato 3\nhold Potato\nframes 1\n");
    EXPECT_EQ(label(), "提示：将土豆种在地里。");
    // One use plants one potato, so the three slots take three uses and empty the hand.
    for (int i = 0; i < 3; ++i) {
        use();
        EXPECT_EQ(notification(), "你已经种了马铃薯。\n等到它长大。。。");
    }
    EXPECT_EQ(count(ItemType::Potato), 0);
    EXPECT_EQ(ps().getActiveItem(), ItemType::None);
    // The last free slot planted: no more hint.
    EXPECT_EQ(label(), "");
    Json slots = object().at("slots");
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(slots[i].at("type").asString(), "Potato");
        const double total = slots[i].at("totalTime").asNumber();
        EXPECT_GE(total, 180.0);
        EXPECT_LE(total, 240.0);
    }
    // Each plant grows at its own anchor on the soil, side by side along the box.
    const Vec3 at = boxObj_->transform().position();
    for (const SeedBoxSlot& s : box()->slots) {
        const Vec3 p = s.inst->transform().position();
        EXPECT_NEAR(p.y, at.y + 0.22f, 0.01f);
        EXPECT_NEAR(p.z, at.z, 0.01f);
    }
    // The difference has a sign: slot 2 lies 0.58 further along x than slot 0, which fixes the
    // order of the slots as well as their spacing.
    EXPECT_NEAR(
        box()->slots[2].inst->transform().position().x - box()->slots[0].inst->transform().position().x,
        0.58f, 0.01f);

    run("frames 600 0.1\n");  // a minute
    for (const SeedBoxSlot& s : box()->slots) {
        // The plant's scale is the share of its time already grown. After 60 s a total of 240 s
        // gives 1 - 180 / 240 = 0.25 and one of 180 s about 0.33, so the check for more than 0.2
        // holds over the whole range.
        const float expected = 1.f - s.timeLeft / s.totalTime;
        EXPECT_NEAR(s.inst->transform().localScale().x, expected, 0.01f);
        EXPECT_GT(expected, 0.2f);
    }
    run("tap-label\n");
    // A tap before anything is ripe harvests nothing.
    EXPECT_EQ(count(ItemType::Potato), 0);

    // 181 s on top of the first 60 make 241, just past the longest time of 240.
    run("frames 1810 0.1\n");  // the rest of the longest growing time
    EXPECT_EQ(object().at("state").asString(), "Ripe");
    EXPECT_EQ(label(), "收集6土豆。");
    for (const SeedBoxSlot& s : box()->slots)
        EXPECT_FLOAT_EQ(s.inst->transform().localScale().x, 1.f);

    run("tap-label\nframes 2\n");
    EXPECT_EQ(count(ItemType::Potato), 6);
    EXPECT_EQ(object().at("state").asString(), "Empty");
    EXPECT_EQ(label(), "");
    for (const SeedBoxSlot& s : box()->slots) {
        // A harvested slot gives up its plant model along with its type, ready for the next
        // planting.
        EXPECT_TRUE(s.isFree());
        EXPECT_FALSE(s.inst);
    }
}

TEST_F(SeedBoxTest, AHarvestTakesOnlyRipeSlotsAndAFullBoxIsRefused) {
    setUpBox("Partial");
    // One potato more than the box has slots, so the fourth use meets a full box.
    run("give Potato 4\nhold Potato\nframes 1\n");
    use();
    use();
    // Slot 1 freed by hand, so the next planting fills it between the others.
    box()->slots[2] = box()->slots[1];
    box()->clearSlot(1);
    // The copy took slot 1's model handle with it. It is emptied so that slot 2 gets a model of
    // its own in the next line.
    box()->slots[2].inst = {};
    box()->setupSlotModel(2);
    use();
    // The planting went into the gap at index 1, not after the last used slot.
    EXPECT_EQ(box()->slots[1].type, ItemType::Potato);
    use();
    EXPECT_EQ(notification(), "这个种子盆满了。");
    EXPECT_EQ(count(ItemType::Potato), 1);

    // Two ripe, one still growing.
    box()->slots[0].timeLeft = 0.f;
    box()->slots[2].timeLeft = 0.f;
    box()->slots[1].timeLeft = 50.f;
    run("frames 2\n");
    EXPECT_EQ(label(), "收集4土豆。");
    run("tap-label\nframes 1\n");
    // One potato was left over, and two ripe slots give two each: 1 + 4 = 5.
    EXPECT_EQ(count(ItemType::Potato), 5);
    EXPECT_TRUE(box()->slots[0].isFree());
    EXPECT_TRUE(box()->slots[2].isFree());
    EXPECT_EQ(box()->slots[1].type, ItemType::Potato);
    // The harvest leaves the growing slot's time alone, apart from the few frames that passed.
    EXPECT_NEAR(box()->slots[1].timeLeft, 50.f, 0.1f);
    // Potato taken up again with room in the box: the hint is back.
    run("hold Potato\nframes 1\n");
    EXPECT_EQ(label(), "提示：将土豆种在地里。");
}

TEST_F(SeedBoxTest, PalmSeedsDoNotGoInAPotatoBox) {
    setUpBox("Seeds");
    run("give Seeds 1\nhold Seeds\nframes 1\n");
    use();
    EXPECT_EQ(notification(), "这个种子盆已满。");
    // The box is empty, yet the seeds are refused and stay in the inventory.
    EXPECT_EQ(count(ItemType::Seeds), 1);
}

TEST_F(SeedBoxTest, ASavedHalfGrownBoxShowsItsPlantsAtThatSizeAndGrowsOn) {
    setUpBox("SavedGarden");
    run("give Potato 2\nhold Potato\nframes 1\n");
    use();
    use();
    run("frames 1000 0.1\n");  // 100 s
    // Copied before the reload replaces the box. After 100 s even the shortest growing time of 180
    // s is not over.
    const float left0 = box()->slots[0].timeLeft, total0 = box()->slots[0].totalTime;
    saveAndReload("SavedGarden");
    ASSERT_EQ(ps().createdObjects.size(), 1u);
    const SeedBox* b = box();
    EXPECT_EQ(b->slots[0].type, ItemType::Potato);
    EXPECT_EQ(b->slots[1].type, ItemType::Potato);
    EXPECT_TRUE(b->slots[2].isFree());
    EXPECT_NEAR(b->slots[0].timeLeft, left0, 0.5f);
    // The total has to survive saving as well as the time left, since the plant's size is worked
    // out from both.
    EXPECT_FLOAT_EQ(b->slots[0].totalTime, total0);
    ASSERT_TRUE(b->slots[0].inst);
    EXPECT_NEAR(b->slots[0].inst->transform().localScale().x, 1.f - left0 / total0, 0.01f);

    // 141 s after the first 100 make 241, enough for the longest growing time.
    run("frames 1410 0.1\n");
    lookAt(ps().createdObjects[0]->transform().position() + Vec3(0, 0.15f, 0));
    // Two planted slots give four potatoes; the free third slot adds nothing.
    EXPECT_EQ(label(), "收集4土豆。");
    run("tap-label\nframes 1\n");
    EXPECT_EQ(count(ItemType::Potato), 4);
}

}  // namespace
