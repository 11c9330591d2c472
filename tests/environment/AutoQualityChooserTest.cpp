#include <gtest/gtest.h>

#include "environment/AutoQualityChooser.h"
#include "support/GameFixture.h"

namespace {

TEST(QualityEstimate, NeededFillRateGrowsWithTheScreen) {
    EXPECT_NEAR(AutoQualityChooser::requiredFillRate(30.f, 1280, 720), 31.248f, 1e-4f);
    EXPECT_NEAR(AutoQualityChooser::requiredFillRate(60.f, 0, 0), 7.2f, 1e-5f);
}

TEST(QualityEstimate, PicksTheHighestLevelTheFillRateCovers) {
    const float p = AutoQualityChooser::requiredFillRate(30.f, 1280, 720);
    const struct {
        float fill;
        int levels, expected;
    } cases[] = {
        {4000.f, 6, 2},   // 30p and 80p fit, 130p = 4062 does not
        {900.f, 6, 0},    // not even 30p
        {937.44f, 6, 0},  // exactly 30p is not enough
        {1e9f, 6, 5},     // the cost table ends at level 5
        {1e9f, 3, 2},     // never beyond the levels there are
        {1e9f, 8, 5},    {1e9f, 1, 0},
    };
    for (auto c : cases)
        EXPECT_EQ(AutoQualityChooser::estimateLevel(c.fill, p, c.levels), c.expected)
            << "fill " << c.fill << ", " << c.levels << " levels";
}

TEST(QualityEstimate, GuessesTheFillRateWhenTheDeviceGivesNone) {
    using D = RenderSettings::DeviceInfo;
    const struct {
        D device;
        float expected;
    } cases[] = {
        {{4000.f, 5, 64, 1}, 4000.f},    // a reported rate is taken as it is
        {{-1.f, 5, 256, 2}, 1000.f},     // old shaders, two cores, middling memory
        {{-1.f, 15, 512, 4}, 5200.f},    // 1300, doubled for 3-5 cores and for 512 MB
        {{-1.f, 25, 128, 8}, 3000.f},    // 2000, tripled for 6+ cores, halved for 128 MB
        {{-1.f, 35, 1024, 6}, 18000.f},  // 3000 x 3 x 2
        {{-1.f, 30, 129, 3}, 6000.f},    // 129 MB is neither doubled nor halved
        {{-1.f, 30, 100, 1}, 1500.f},
    };
    for (auto& c : cases)
        EXPECT_EQ(AutoQualityChooser::estimateFillRate(c.device), c.expected)
            << "shader " << c.device.graphicsShaderLevel << ", cores " << c.device.processorCount
            << ", memory " << c.device.graphicsMemorySize;
}

class QualityTest : public EngineFixture {
protected:
    // A chooser on a 1280 x 720 screen whose device reports `fill` (4000 starts at level 2).
    AutoQualityChooser* make(float fill = 4000.f, bool verbose = false) {
        eng().render.device.graphicsPixelFillrate = fill;
        eng().render.qualityLevel = 5;
        obj = eng().scene.createObject("AutoQualityChooser");
        auto* c = obj->addComponent<AutoQualityChooser>();
        c->verbose = verbose;
        frames(1);  // starts it
        return c;
    }
    // One evaluation that measured `fps` frames in the last second.
    void evaluate(AutoQualityChooser* c, int fps) {
        c->frameCount = fps - 1;
        c->nextUpdate = -1.0;
        c->Update();
    }
    int level() { return eng().render.qualityLevel; }
    GameObject* obj = nullptr;
};

TEST_F(QualityTest, StartsFromTheEstimate) {
    auto* c = make(4000.f, true);
    EXPECT_EQ(level(), 2);
    EXPECT_EQ(c->currQuality, 2);
    EXPECT_EQ(c->currentQuality, "2 (Medium)");
    EXPECT_EQ(c->minThreshold, 5.f);
    EXPECT_EQ(c->maxThreshold, 5.f);
    EXPECT_TRUE(eng().log.contains("Quality on start: 2 (Medium)"));
}

TEST_F(QualityTest, ForcedBestQualityStartsAtTheTop) {
    eng().render.device.graphicsPixelFillrate = 1.f;
    obj = eng().scene.createObject("AutoQualityChooser");
    obj->setActive(false);
    auto* c = obj->addComponent<AutoQualityChooser>();
    c->forceBestQualityOnStart = true;
    obj->setActive(true);
    frames(1);
    EXPECT_EQ(level(), 5);
    EXPECT_EQ(c->currQuality, 5);
}

TEST_F(QualityTest, StepsOnlyOutsideTheMargin) {
    auto* c = make();
    evaluate(c, 10);  // the first evaluation is always skipped
    EXPECT_EQ(level(), 2);
    evaluate(c, 35);
    EXPECT_EQ(level(), 2) << "35 is within the margin of 5";
    evaluate(c, 36);
    EXPECT_EQ(level(), 3);
    evaluate(c, 10);
    EXPECT_EQ(level(), 3) << "the evaluation right after a change is skipped";
    evaluate(c, 36);
    EXPECT_EQ(level(), 4);
    evaluate(c, 100);
    evaluate(c, 100);
    EXPECT_EQ(level(), 5);
    evaluate(c, 100);
    evaluate(c, 100);
    EXPECT_EQ(level(), 5) << "no level above the top";
    EXPECT_FALSE(eng().log.contains("Quality increased")) << "quiet unless verbose";
}

TEST_F(QualityTest, StepsDownBelowTheMinimumButNotBelowZero) {
    auto* c = make(900.f);
    c->verbose = true;
    ASSERT_EQ(level(), 0);
    evaluate(c, 10);
    evaluate(c, 29);
    EXPECT_EQ(level(), 0);
    evaluate(c, 36);
    EXPECT_EQ(level(), 1);
    EXPECT_TRUE(eng().log.contains("Quality increased to 1, framerate: 36"));
    evaluate(c, 60);
    evaluate(c, 29);
    EXPECT_EQ(level(), 0);
    EXPECT_TRUE(eng().log.contains("Quality decreased to 0, framerate: 29"));
}

TEST_F(QualityTest, GoingBackToTheLevelJustLeftWidensTheMargin) {
    auto* c = make();
    evaluate(c, 10);
    evaluate(c, 36);
    ASSERT_EQ(level(), 3);
    evaluate(c, 10);
    evaluate(c, 20);
    ASSERT_EQ(level(), 2);
    EXPECT_EQ(c->minThreshold, 5.5f);
    EXPECT_EQ(c->maxThreshold, 10.f);
    EXPECT_EQ(c->threshold, 10.f);
    evaluate(c, 10);  // skipped; the margin shrinks by one per evaluation
    EXPECT_EQ(c->threshold, 9.f);
    evaluate(c, 36);
    EXPECT_EQ(level(), 2) << "36 frames no longer buy a step up";
    evaluate(c, 37);
    EXPECT_EQ(level(), 2) << "37 - 7 is not above 30";
    evaluate(c, 37);
    EXPECT_EQ(level(), 3) << "37 - 6 is";
}

TEST_F(QualityTest, ALevelChosenElsewhereStopsItForGood) {
    auto* c = make();
    evaluate(c, 10);
    obj->setActive(false);  // the options pick a fixed level...
    eng().render.qualityLevel = 4;
    frames(10);
    obj->setActive(true);  // ...and then automatic again
    evaluate(c, 10);
    EXPECT_TRUE(c->disabled);
    EXPECT_EQ(level(), 4);
    for (int fps : {10, 100, 10, 100})
        evaluate(c, fps);
    EXPECT_EQ(level(), 4);
}

TEST_F(QualityTest, AHiddenPauseIsNotMistakenForASlowFrameRate) {
    make();
    frames(70, 1.f / 33.f);  // the skipped first evaluation and a steady second
    ASSERT_EQ(level(), 2);
    obj->setActive(false);
    frames(300);
    obj->setActive(true);
    frames(80, 1.f / 33.f);
    EXPECT_EQ(level(), 2) << "33 frames a second is within the margin either way";
}

}  // namespace
