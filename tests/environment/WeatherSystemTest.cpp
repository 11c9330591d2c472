/*
 * Follows the fog of WeatherSystem frame by frame, from the roll that picks a target density to
 * the end of the fade. TestSky stores the density and colour the component writes, and the
 * renderer's values are compared with it. Most cases call applyWeatherRoll or one of the bought
 * weathers directly, with the component's timers cancelled, so that just one fade is under way.
 * The last case runs without a sky clock.
 */
#include <gtest/gtest.h>

#include "TestSky.h"
#include "environment/WeatherSystem.h"
#include "score/PurseAndDate.h"
#include "support/GameFixture.h"

namespace {

class WeatherTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        auto s = std::make_unique<TestSky>();
        sky = s.get();
        eng().sky = std::move(s);
        GameObject* o = eng().scene.createObject("WeatherSystem");
        weather = o->addComponent<WeatherSystem>();
        // Most cases watch one fade; the roll every four minutes would cut in.
        if (!keepTimer) eng().timers.cancelAll(weather);
    }
    void TearDown() override {
        Main::FixedTimeScale = 1.f;
        EngineFixture::TearDown();
    }
    // Fog that has settled at density d.
    void settledFog(float d) {
        // Start and target are equal and the fade time is at its end, so nothing moves until a
        // roll. Sky and renderer get the same density, as they would after a finished fade.
        sky->density = d;
        eng().render.fogDensity = d;
        weather->startFogDenst = weather->targetFogDenst = d;
        weather->currentWeatherTime = weather->weatherChangeTime;
    }
    // Adding 0.5 rounds to the nearest frame, so a product that falls just under a whole number
    // does not lose one: 60.5 s gives 605 frames.
    void seconds(float s) { frames(static_cast<int>(s * 10.f + 0.5f), 0.1f); }
    TestSky* sky = nullptr;
    WeatherSystem* weather = nullptr;
    bool keepTimer = false;
};

class WeatherTimerTest : public WeatherTest {
protected:
    void SetUp() override {
        // This has to be set before the base SetUp, which reads it right after creating the
        // component.
        keepTimer = true;
        WeatherTest::SetUp();
    }
};

TEST_F(WeatherTest, IsLoadedAndReachableOnceCreated) {
    EXPECT_EQ(WeatherSystem::Singleton, weather);
    EXPECT_TRUE(weather->IsLoaded);
}

TEST_F(WeatherTest, RollsPickClearLightOrHeavyFog) {
    const struct {
        // The edges are inclusive: 0 to 85 clears, 86 to 95 gives light fog and 96 to 99 heavy
        // fog. A clear roll starts the fade time at 120, halfway through the 240 seconds, while
        // fog starts at 0.
        int roll;
        float lo, hi;
    } cases[] = {{0, 0, 0},         {85, 0, 0},       {86, 0.01f, 0.1f},
                 {95, 0.01f, 0.1f}, {96, 0.3f, 0.5f}, {99, 0.3f, 0.5f}};
    for (auto c : cases) {
        weather->applyWeatherRoll(c.roll);
        EXPECT_GE(weather->targetFogDenst, c.lo) << "roll " << c.roll;
        EXPECT_LE(weather->targetFogDenst, c.hi) << "roll " << c.roll;
        EXPECT_EQ(weather->currentWeatherTime, c.hi == 0 ? 120.f : 0.f) << "roll " << c.roll;
    }
}

TEST_F(WeatherTest, ClearRollInHeavyFogHalvesItAtOnceAndEndsItInTwoMinutes) {
    settledFog(0.4f);
    // Starting halfway explains the numbers: 0.4 * (1 - 120 / 240) = 0.2 after the first frame,
    // and 0.4 * (1 - 180 / 240) = 0.1 a minute later.
    weather->applyWeatherRoll(10);
    frames(1, 0.1f);
    EXPECT_NEAR(sky->density, 0.2f, 1e-4f);
    EXPECT_EQ(eng().render.fogDensity, sky->density) << "the renderer sees the sky's fog";
    seconds(60.f);
    EXPECT_NEAR(sky->density, 0.1f, 1e-3f);
    seconds(60.5f);
    // Exactly 0 is expected, not nearly 0: with 120.6 seconds run, the fade is past its end and
    // must not leave a remainder.
    EXPECT_EQ(sky->density, 0.f);
    EXPECT_EQ(eng().render.fogDensity, 0.f);
}

TEST_F(WeatherTest, ClearRollWithoutFogChangesNothing) {
    weather->applyWeatherRoll(0);
    const float t = weather->currentWeatherTime;
    seconds(30.f);
    EXPECT_EQ(sky->density, 0.f);
    EXPECT_EQ(weather->currentWeatherTime, t) << "a clear sky needs no fade";
}

TEST_F(WeatherTest, HeavyFogReachesItsTargetAfterAFullFadeAndKeepsIt) {
    weather->applyWeatherRoll(99);
    const float target = weather->targetFogDenst;
    Main::FixedTimeScale = 0.f;  // the fade goes on behind the game menu
    seconds(120.f);
    EXPECT_NEAR(sky->density, target * 0.5f, 1e-3f);
    seconds(120.5f);
    // The half second beyond 240 makes sure the end was passed, so the density must equal the
    // target without tolerance.
    EXPECT_EQ(sky->density, target);
    seconds(60.f);
    EXPECT_FLOAT_EQ(sky->density, target);
}

TEST_F(WeatherTimerTest, FirstRollComesOneIntervalAfterCreation) {
    // Fog only rolled by the timer would show as a reset fade time or a new target.
    settledFog(0.3f);
    // A marker far above any time a roll sets. A roll replaces it with 0 or 120, so a value under
    // 200 proves that one took place.
    weather->currentWeatherTime = 1e6f;
    seconds(239.f);
    EXPECT_GT(weather->currentWeatherTime, 1e5f);
    seconds(1.5f);
    EXPECT_LT(weather->currentWeatherTime, 200.f);
    // Whatever was rolled, the new fade has to begin at the density present at that moment.
    EXPECT_NEAR(weather->startFogDenst, 0.3f, 1e-5f);
}

TEST_F(WeatherTest, FogTakesTheAmbientSkyColour) {
    eng().render.ambientColor = {0.1f, 0.2f, 0.3f, 1};
    frames(1);
    EXPECT_EQ(sky->color, eng().render.ambientColor);
    EXPECT_EQ(eng().render.fogColor, eng().render.ambientColor);
}

TEST_F(WeatherTest, BoughtWeatherTakesEffect) {
    settledFog(0.6f);
    weather->SetClearSky();
    frames(1);
    // A clear roll would still show half the fog here; the bought clear sky drops it within one
    // frame.
    EXPECT_EQ(sky->density, 0.f) << "clear sky is bought to be clear now";

    weather->SetVeryFoggy();
    EXPECT_GE(weather->targetFogDenst, 0.5f);
    EXPECT_LE(weather->targetFogDenst, 0.8f);
    EXPECT_EQ(weather->currentWeatherTime, weather->targetFogDenst);
    frames(1);
    EXPECT_LT(sky->density, 0.01f) << "heavy fog creeps in";
    seconds(240.f);
    EXPECT_FLOAT_EQ(sky->density, weather->targetFogDenst);

    const float before = sky->density;
    weather->SetMediumFoggy();
    // The change starts from the present fog, which is at least 0.5, and sinks to at most 0.1.
    // Halfway through the fade the density must lie strictly between the two.
    EXPECT_EQ(weather->startFogDenst, before);
    EXPECT_GE(weather->targetFogDenst, 0.01f);
    EXPECT_LE(weather->targetFogDenst, 0.1f);
    seconds(120.f);
    EXPECT_GT(sky->density, weather->targetFogDenst);
    EXPECT_LT(sky->density, before);
}

TEST(WeatherWithoutSky, FadesTheRenderersFog) {
    // Clears statics left by earlier tests, since no fixture does it here.
    Engine::resetStatics();
    Engine e(Engine::Options{});
    GameObject* o = e.scene.createObject("WeatherSystem");
    auto* w = o->addComponent<WeatherSystem>();
    e.render.fogDensity = 0.4f;
    // With no sky clock the density is read from and written to the renderer, and the clear roll
    // halves it just the same: 0.4 becomes 0.2.
    w->startFogDenst = w->targetFogDenst = 0.4f;
    w->applyWeatherRoll(0);
    e.step(0.1f);
    EXPECT_NEAR(e.render.fogDensity, 0.2f, 1e-4f);
}

}  // namespace
