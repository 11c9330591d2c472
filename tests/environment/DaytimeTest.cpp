/*
 * Checks the hour arithmetic of Daytime first as plain function calls, then through its effect on
 * the renderer, and steps DayNightCycle through part of a day. The Daytime fixture puts a TestSky
 * into the engine, so a case writes an hour into it, runs one frame and reads the water colour and
 * sun from eng().render. The DayNightCycle cases install no TestSky; they feed frames of a chosen
 * length and read the component's own counters, light and transform.
 */
#include <gtest/gtest.h>

#include "TestSky.h"
#include "environment/DayNightCycle.h"
#include "environment/Daytime.h"
#include "score/PurseAndDate.h"
#include "support/GameFixture.h"

namespace {

class DaytimeTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The engine takes ownership with the move, so the raw pointer has to be taken before it.
        // It is valid for as long as eng().sky holds this object.
        auto s = std::make_unique<TestSky>();
        sky = s.get();
        eng().sky = std::move(s);
    }
    TestSky* sky = nullptr;
};

TEST(DaylightFactor, FollowsTheHourTable) {
    const struct {
        // Both ramps are straight lines: 6.5 lies halfway from 5 to 8 and 19 halfway from 18 to
        // 20, so each gives 0.5. The rows just beside 5, 8 and 18 catch a jump at a joint.
        float hour, factor;
    } cases[] = {{0, 0},      {4.99f, 0}, {5, 0},     {6.5f, 0.5f}, {8, 1},  {8.01f, 1}, {12, 1},
                 {17.99f, 1}, {18, 1},    {19, 0.5f}, {20, 0},      {21, 0}, {23.99f, 0}};
    for (auto c : cases)
        EXPECT_NEAR(Daytime::daylightFactor(c.hour), c.factor, 1e-5f) << "hour " << c.hour;
}

TEST(TorchLight, BurnsOnlyStrictlyAfterSixPmAndBeforeSixAm) {
    // Both ends are open: exactly 18 and exactly 6 are unlit, while 18.1 and 5.99 are lit.
    const struct {
        float hour;
        bool lit;
    } cases[] = {{18.f, false}, {18.1f, true}, {18.5f, true}, {23.9f, true}, {0.f, true},
                 {5.9f, true},  {5.99f, true}, {6.f, false},  {12.f, false}};
    for (auto c : cases)
        EXPECT_EQ(Daytime::IsTorchLightTime(c.hour), c.lit) << "hour " << c.hour;
}

TEST(Sleeping, DropsTheMinutesAndWrapsPastMidnight) {
    EXPECT_FLOAT_EQ(Daytime::hourAfterPassing(10.f + 40.f / 60.f, 24), 10.f);
    EXPECT_FLOAT_EQ(Daytime::hourAfterPassing(23.5f, 3), 2.f);
    EXPECT_FLOAT_EQ(Daytime::hourAfterPassing(0.f, 1), 1.f);
    EXPECT_FLOAT_EQ(Daytime::hourAfterPassing(23.99f, 1), 0.f);
}

TEST_F(DaytimeTest, WaterIsHalfwayBetweenNightAndDayAtDawnAndDusk) {
    GameObject* o = eng().scene.createObject("Daytime");
    auto* d = o->addComponent<Daytime>();
    // The channels have distinct means, 0.5, 0.4 and 0.6, so a swapped channel would show. Both
    // alphas are 1, which makes the zero w below a real check.
    d->NightWaterCol = {0.0f, 0.2f, 0.4f, 1};
    d->MidDayWaterCol = {1.0f, 0.6f, 0.8f, 1};
    for (float h : {6.5f, 19.f}) {
        sky->h = h;
        frames(1);
        const Vec4 c = eng().render.horizonColor;
        EXPECT_NEAR(c.x, 0.5f, 1e-5f) << h;
        EXPECT_NEAR(c.y, 0.4f, 1e-5f) << h;
        EXPECT_NEAR(c.z, 0.6f, 1e-5f) << h;
        EXPECT_EQ(c.w, 0.f) << "the horizon colour carries no alpha";
        EXPECT_NEAR(eng().render.sunIntensity, 0.5f, 1e-5f);
    }
    sky->h = 2.f;
    frames(1);
    EXPECT_NEAR(eng().render.horizonColor.z, 0.4f, 1e-5f);
    EXPECT_EQ(eng().render.sunIntensity, 0.f);
    // The vector points the way the light travels, so a positive y means light coming from below.
    EXPECT_GT(eng().render.sunDirection.y, 0.f) << "at 2:00 the sun is below the horizon";
    sky->h = 12.f;
    frames(1);
    EXPECT_NEAR(eng().render.horizonColor.x, 1.f, 1e-5f);
    EXPECT_LT(eng().render.sunDirection.y, -0.5f) << "at noon the sunlight comes down steeply";
}

TEST_F(DaytimeTest, HiddenWaterKeepsItsColour) {
    GameObject* water = eng().scene.createObject("Water");
    GameObject* o = eng().scene.createObject("Daytime");
    auto* d = o->addComponent<Daytime>();
    d->WaterMat.reset(water);
    // With black at night and white at midday, the red channel equals the daylight factor: 1 at
    // noon, and 0 at midnight if the colour were still updated.
    d->NightWaterCol = {0, 0, 0, 0};
    d->MidDayWaterCol = {1, 1, 1, 0};
    sky->h = 12.f;
    frames(1);
    EXPECT_EQ(eng().render.horizonColor.x, 1.f);
    water->setActive(false);
    sky->h = 0.f;
    frames(1);
    EXPECT_EQ(eng().render.horizonColor.x, 1.f);
    EXPECT_EQ(eng().render.sunIntensity, 0.f) << "the sky still follows the hour";
}

TEST_F(DaytimeTest, ShopServicesAndSleepMoveTheSkyClock) {
    // No frame runs in this test, so the hour changes at once through the static calls alone.
    Daytime::API_SetNight();
    EXPECT_EQ(sky->h, 18.f);
    Daytime::API_SetDay();
    EXPECT_EQ(sky->h, 6.f);
    sky->h = 23.5f;
    EXPECT_EQ(Daytime::API_PassHours(3), 2.f);
    EXPECT_EQ(sky->h, 2.f);
    // Hours outside the day wrap in both directions: 25 - 24 = 1 and -1 + 24 = 23.
    Daytime::API_SetHour(25.f);
    EXPECT_FLOAT_EQ(sky->h, 1.f);
    Daytime::API_SetHour(-1.f);
    EXPECT_FLOAT_EQ(sky->h, 23.f);
}

class DayNightCycleTest : public EngineFixture {
protected:
    void TearDown() override {
        // The scale is static and outlives the engine of one test. Left at 0, it would freeze the
        // clock of the next test.
        Main::FixedTimeScale = 1.f;
        EngineFixture::TearDown();
    }
};

TEST_F(DayNightCycleTest, TurnsInStepsAndCountsDays) {
    GameObject* sun = eng().scene.createObject("Sun");
    sun->transform().setPosition({0, 0, 50});
    auto* light = sun->addComponent<Light>();
    light->type = Light::Type::Directional;
    auto* c = sun->addComponent<DayNightCycle>();
    c->light.reset(light);

    frames(1, 0.5f);
    // Half a turn is noon: 180 / 360 * 24 = 12.
    EXPECT_EQ(c->allRot, 180.f);
    EXPECT_FLOAT_EQ(c->GetCurHour(), 12.f);
    EXPECT_TRUE(light->enabled());
    EXPECT_EQ(light->shadows, Light::Shadows::Soft);

    // 0.5 s frames: a step happens once more than a second has gathered, every other frame.
    int frame = 1;
    // The frame limit ends the loop if the day count stays at 0; the check after it then reports
    // the failure instead of hanging.
    while (c->GetDaysPassed() == 0 && frame < 200) {
        frames(1, 0.5f);
        ++frame;
        if (c->allRot > 280.f || c->allRot < 70.f) {
            EXPECT_FALSE(light->enabled()) << c->allRot;
        }
    }
    EXPECT_EQ(c->GetDaysPassed(), 1);
    // The loop stops on the frame that raises the day count, so the angle is read right at that
    // step: 10 degrees, which is hour 0.667.
    EXPECT_FLOAT_EQ(c->allRot, 10.f);
    EXPECT_FLOAT_EQ(c->GetCurHour(), 10.f / 360.f * 24.f);
    EXPECT_FALSE(light->enabled());
    EXPECT_EQ(light->shadows, Light::Shadows::None);
    // The sun keeps its distance from the origin and faces it.
    const Vec3 p = sun->transform().position();
    EXPECT_NEAR(glm::length(p), 50.f, 1e-2f);
    EXPECT_NEAR(glm::dot(sun->transform().forward(), -glm::normalize(p)), 1.f, 1e-3f);
    // Turning about the axis keeps the sun on its circle around that axis.
    EXPECT_NEAR(glm::dot(p, glm::normalize(c->ax)), glm::dot(Vec3(0, 0, 50), glm::normalize(c->ax)), 1e-2f);
}

TEST_F(DayNightCycleTest, StandsStillWhileTheGameMenuIsOpen) {
    GameObject* sun = eng().scene.createObject("Sun");
    auto* c = sun->addComponent<DayNightCycle>();
    Main::FixedTimeScale = 0.f;
    // These frames hold 30 seconds of real time, none of which may reach allTime. The 30 frames
    // further down add up to 3 seconds, and the bound of 2.9 leaves room for rounding in the sum.
    frames(300, 0.1f);
    EXPECT_EQ(c->allRot, 180.f);
    EXPECT_EQ(c->allTime, 0.f);
    Main::FixedTimeScale = 1.f;
    frames(30, 0.1f);
    EXPECT_GT(c->allTime, 2.9f);
    EXPECT_GT(c->allRot, 180.f);
}

}  // namespace
