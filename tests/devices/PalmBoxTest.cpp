// The palm box: planting, growing, chopping and the box itself, played through the game.
#include <regex>

#include "devices/DeviceTestSupport.h"
#include "devices/PalmBox.h"
#include "formats/map/MapData.h"

namespace {

class PalmBoxTest : public DeviceGameFixture {
protected:
    PalmBox* placePalmBox(const std::string& map = "Palms") {
        GameObject* o = placeOnDeck(map, "PalmBox");
        // Gives null when nothing was placed or the object has no PalmBox, so each test asserts
        // the result before using it.
        return o ? o->getComponent<PalmBox>() : nullptr;
    }
    float treeScale(PalmBox* pb) { return pb->palmModel->transform().localScale().x; }
    bool treeShown(PalmBox* pb) { return pb->palmModel->activeSelf(); }
    // The label pointer is null while no hint is shown, which reads here as an empty text.
    std::string hint(PalmBox* pb) { return pb->but ? pb->but->text() : ""; }
};

TEST_F(PalmBoxTest, SeedsGrowIntoATreeThatFiveAxeHitsFellForLeavesAndPlanks) {
    PalmBox* pb = placePalmBox();
    ASSERT_TRUE(pb);
    EXPECT_EQ(pb->state, PalmBoxState::Empty);
    EXPECT_FALSE(treeShown(pb));

    run("give Seeds 2\nhold Seeds\nframes 2\n");
    EXPECT_EQ(hint(pb), "提示：将种子种在地里。");
    // The planting hint floats 0.2 above the box, the chopping hint further down a full unit above
    // it.
    EXPECT_NEAR(pb->but->p.y, pb->transform()->position().y + 0.2f, 1e-4f);
    run("hold Hook\nframes 1\n");
    EXPECT_FALSE(pb->but);
    run("hold Seeds\nframes 1\n");
    use();
    EXPECT_EQ(notification(), "你已经种下了这棵树。\n等到它长大。。。");
    EXPECT_EQ(pb->state, PalmBoxState::Growing);
    EXPECT_EQ(count(ItemType::Seeds), 1);
    EXPECT_FALSE(pb->but);
    // The growing time is not one fixed number, so only its range is checked. The frame counts
    // below are chosen to work for the whole range of 180 to 300 seconds.
    EXPECT_GE(pb->totalGrowTime, 180.f);
    EXPECT_LE(pb->totalGrowTime, 300.f);
    EXPECT_EQ(pb->axeHitsLeftToDestroyTree, 5);

    // Planting again while it grows takes nothing.
    run("hold Seeds\nframes 1\n");
    use();
    EXPECT_EQ(notification(), "已经种了一棵正在生长的树。");
    EXPECT_EQ(count(ItemType::Seeds), 1);

    // Halfway the tree stands at half its grown size, and axe hits do nothing yet.
    const float half = pb->totalGrowTime * 0.5f;
    // Steps of 0.25 s up to the middle: a total of 240 s gives 120 / 0.25 = 480 frames. Cutting
    // off the fraction loses less than one step, well within the 0.02 allowed for the size.
    run("frames " + std::to_string(static_cast<int>(half / 0.25f)) + " 0.25\n");
    EXPECT_NEAR(treeScale(pb), 2.f * pb->nowGrowTime / pb->totalGrowTime, 1e-4f);
    EXPECT_NEAR(treeScale(pb), 1.f, 0.02f);
    pb->onAxeHit(true);
    EXPECT_EQ(pb->axeHitsLeftToDestroyTree, 5);

    // 700 frames of 0.25 s are 175 s, more than the longest possible second half of 150 s.
    run("frames 700 0.25\n");
    ASSERT_EQ(pb->state, PalmBoxState::Ready);
    EXPECT_FLOAT_EQ(treeScale(pb), 2.f);
    run("hold Seeds\nframes 1\n");
    use();
    EXPECT_EQ(notification(), "已经有一棵完全长大的树。 \n先用斧头砍吧。。");

    // The aim goes level to meet the grown tree; the box itself is hit by looking down, as the
    // smashing test does.
    run("give Axe 1\nhold Axe\naim 0 0\nframes 5\n");
    EXPECT_EQ(hint(pb), "提示：用斧头收割棕榈");
    EXPECT_NEAR(pb->but->p.y, pb->transform()->position().y + 1.f, 1e-4f);
    run("hold Hook\nframes 1\n");
    EXPECT_FALSE(pb->but);
    run("hold Axe\nframes 1\n");
    ASSERT_TRUE(pb->but);
    // The first group is the amount and the second the ending, which tells an ordinary hit from
    // the one that fells the tree.
    const std::regex leaves("你从树上收获了([12])片叶子(。|,树已毁掉。)");
    const std::regex planks("你从树上砍下了([1-5])块木板(。|,树已毁掉。)");
    int gotLeaves = 0, gotPlanks = 0;
    for (int hit = 1; hit <= 5; ++hit) {
        const int leavesBefore = count(ItemType::Leaves), planksBefore = count(ItemType::Plank);
        run("use-down\nframes 1\nuse-up\nframes 60\n");
        std::smatch m;
        // The match results point into this string, so it must stay alive as long as they are
        // read.
        const std::string text = notification();
        const bool isLeaves = std::regex_match(text, m, leaves);
        // The plank pattern is tried only when the leaves pattern failed, so m holds the groups of
        // whichever one matched.
        ASSERT_TRUE(isLeaves || std::regex_match(text, m, planks)) << "hit " << hit << ": " << text;
        EXPECT_EQ(m[2].str(), hit < 5 ? "。" : ",树已毁掉。") << "hit " << hit;
        const int n = std::stoi(m[1].str());
        // Drifting debris may be picked up on the way: at least the chopped amount arrives.
        if (isLeaves) {
            EXPECT_GE(count(ItemType::Leaves) - leavesBefore, n);
            gotLeaves += n;
        } else {
            EXPECT_GE(count(ItemType::Plank) - planksBefore, n);
            gotPlanks += n;
        }
        EXPECT_EQ(pb->axeHitsLeftToDestroyTree, 5 - hit);
    }
    // Each of the five hits yields at least one leaf or plank.
    EXPECT_GE(gotLeaves + gotPlanks, 5);
    EXPECT_EQ(pb->state, PalmBoxState::Empty);
    EXPECT_FALSE(treeShown(pb));
    EXPECT_FALSE(pb->but);

    // The empty box takes a new planting that grows from nothing.
    run("hold Seeds\naim 0 -50\nframes 1\n");
    use();
    EXPECT_EQ(pb->state, PalmBoxState::Growing);
    EXPECT_LT(pb->nowGrowTime, 0.05f);  // the frames of the tap
    EXPECT_EQ(count(ItemType::Seeds), 0);
}

TEST_F(PalmBoxTest, AGrowingTreeIsSavedAndGrowsOnFromWhereItWasAfterLoading) {
    PalmBox* pb = placePalmBox("PalmSave");
    ASSERT_TRUE(pb);
    pb->startGrowing(true);
    // 240 steps of 0.25 s are 60 s, below the shortest growing time of 180 s, so the tree cannot
    // be ready yet.
    run("frames 240 0.25\n");
    const PalmBoxState state = pb->state;
    // Copied out before the restart, because pb then belongs to the old game and is looked up
    // again after loading.
    const float total = pb->totalGrowTime, now = pb->nowGrowTime;
    ASSERT_EQ(state, PalmBoxState::Growing);
    run("pause\nresume\n");

    startGame();
    run("load-map PalmSave\nframes 1\n");
    ASSERT_EQ(PlayerSystem::Singleton->createdObjects.size(), 1u);
    pb = PlayerSystem::Singleton->createdObjects[0]->getComponent<PalmBox>();
    ASSERT_TRUE(pb);
    EXPECT_EQ(pb->state, PalmBoxState::Growing);
    EXPECT_FLOAT_EQ(pb->totalGrowTime, total);
    // The frame run after loading already adds a little growth, hence the tolerance.
    EXPECT_NEAR(pb->nowGrowTime, now, 0.05f);
    EXPECT_TRUE(treeShown(pb));
    EXPECT_NEAR(treeScale(pb), 2.f * pb->nowGrowTime / total, 1e-4f);
    EXPECT_EQ(pb->health, PalmBox::kStartHealth);
    // The remaining time in steps of 0.25 s, plus four steps (one second) to make up for the
    // cut-off fraction. With 240 s in all and 60 s grown that is 720 + 4 frames.
    run("frames " + std::to_string(static_cast<int>((total - now) / 0.25f) + 4) + " 0.25\n");
    EXPECT_EQ(pb->state, PalmBoxState::Ready);
    EXPECT_EQ(pb->axeHitsLeftToDestroyTree, 5);
}

TEST_F(PalmBoxTest, TheSavedBlockReadsBackEveryStateAndAnUnknownStateAsEmpty) {
    PalmBox* pb = placePalmBox();
    ASSERT_TRUE(pb);
    struct Case {
        PalmBoxBlock in;
        PalmBoxState state;
        bool shown;
        // A negative scale means the size is not checked, as for the boxes whose tree is hidden.
        float scale;
    };
    // The block holds state, hits left, total time and grown time. In the second row 50 of 200 s
    // gives a scale of 2 * 50 / 200 = 0.5, while a ready tree has scale 2 whatever its grown time.
    const Case cases[] = {
        {{0, 5, 0.f, 0.f}, PalmBoxState::Empty, false, -1.f},
        {{1, 5, 200.f, 50.f}, PalmBoxState::Growing, true, 0.5f},
        {{2, 3, 240.f, 0.f}, PalmBoxState::Ready, true, 2.f},
        {{7, 5, 200.f, 50.f}, PalmBoxState::Empty, false, -1.f},
        // No growing time at all (a damaged file): a sprout, not a division by zero.
        {{1, 5, 0.f, 0.f}, PalmBoxState::Growing, true, 0.f},
    };
    for (const Case& c : cases) {
        // The same box is read into again and again, so each read must also undo the last one,
        // such as hiding the tree shown by the row before.
        pb->readFrom(c.in);
        EXPECT_EQ(pb->state, c.state) << c.in.state;
        EXPECT_EQ(treeShown(pb), c.shown) << c.in.state;
        if (c.scale >= 0.f) {
            EXPECT_FLOAT_EQ(treeScale(pb), c.scale) << c.in.state;
        }
        PalmBoxBlock out;
        pb->writeTo(out);
        // The hits and times come back out as they went in, even from the row whose state was
        // unknown.
        EXPECT_EQ(out.axeHitsLeftToDestroyTree, c.in.axeHitsLeftToDestroyTree);
        EXPECT_EQ(out.totalGrowTime, c.in.totalGrowTime);
        EXPECT_EQ(out.nowGrowTime, c.in.nowGrowTime);
    }
}

TEST_F(PalmBoxTest, ATreeReportedReadyAndFelledHereGrowsItsFullNewTimeWhenReplanted) {
    PalmBox* pb = placePalmBox();
    ASSERT_TRUE(pb);
    // Makes the tree ready without any growing time having passed here.
    pb->setNetworkedPalmReady();
    EXPECT_EQ(pb->state, PalmBoxState::Ready);
    EXPECT_TRUE(treeShown(pb));
    for (int i = 0; i < 5; ++i)
        pb->onAxeHit(true);
    EXPECT_EQ(pb->state, PalmBoxState::Empty);
    pb->startGrowing(true);
    run("frames 4 0.25\n");
    EXPECT_EQ(pb->state, PalmBoxState::Growing);
    // Four steps of 0.25 s make exactly one second, so growth started from zero and not from
    // anything left by the felled tree.
    EXPECT_NEAR(pb->nowGrowTime, 1.f, 1e-3f);

    // This removes a tree in the middle of its growth, too, and leaves the full five hits for the
    // next one.
    pb->setNetworkedPalmKilled();
    EXPECT_EQ(pb->state, PalmBoxState::Empty);
    EXPECT_FALSE(treeShown(pb));
    EXPECT_EQ(pb->axeHitsLeftToDestroyTree, 5);
}

TEST_F(PalmBoxTest, TheTreeStandsStillWhileTheGameMenuIsOpen) {
    PalmBox* pb = placePalmBox();
    ASSERT_TRUE(pb);
    pb->startGrowing(true);
    run("pause\nframes 100 0.25\n");
    // 25 s pass with the menu open and none of them count; after resuming, the same number of
    // frames does.
    EXPECT_FLOAT_EQ(pb->nowGrowTime, 0.f);
    run("resume\nframes 100 0.25\n");
    EXPECT_GT(pb->nowGrowTime, 20.f);
}

TEST_F(PalmBoxTest, EightAxeHitsSmashTheBoxForOnePlank) {
    PalmBox* pb = placePalmBox();
    ASSERT_TRUE(pb);
    // Aimed at the box itself, as when it was placed.
    run("give Axe 1\nhold Axe\naim 0 -45\nframes 5\n");
    for (int hit = 1; hit <= 7; ++hit) {
        run("use-down\nframes 1\nuse-up\nframes 60\n");
        // Each hit takes 25 from 200: the first leaves 175 and the seventh 25, so the eighth
        // destroys the box.
        ASSERT_EQ(notification(),
                  "你已经损坏了棕榈盒子，\n生命值为： " + std::to_string(200 - 25 * hit) + "!");
    }
    // Counted just before the last hit, so planks picked up earlier do not pass for the one the
    // box gives.
    const int planks = count(ItemType::Plank);
    run("use-down\nframes 1\nuse-up\nframes 60\n");
    EXPECT_EQ(notification(), "你已经摧毁了棕榈盒子");
    EXPECT_GE(count(ItemType::Plank), planks + 1);
    // Sweeps the list of placed objects by hand, so the check below does not depend on when the
    // game does it.
    PlayerSystem::Singleton->checkForDeletedObjects();
    EXPECT_TRUE(PlayerSystem::Singleton->createdObjects.empty());
}

}  // namespace
