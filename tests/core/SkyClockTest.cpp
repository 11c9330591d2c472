// The sky clock: the hour runs at the day length and stays in [0, 24); fog reaches the renderer.
#include <gtest/gtest.h>

#include "core/SkyClock.h"
#include "engine/Render.h"

namespace {

TEST(SkyClock, HourAdvancesAtTheDayLengthAndWrapsAtMidnight) {
    SkyClock sky(1200.f, 8.f);
    sky.tick(50.f);  // 1200 s a day: 50 s an hour
    EXPECT_NEAR(sky.hour(), 9.f, 1e-4f);
    sky.setHour(23.5f);
    // 23.5 plus one hour is 24.5, which wraps to 0.5.
    sky.tick(50.f);
    EXPECT_NEAR(sky.hour(), 0.5f, 1e-4f);
    sky.tick(0.f);
    // A negative step is ignored; it does not turn the clock back.
    sky.tick(-5.f);
    EXPECT_NEAR(sky.hour(), 0.5f, 1e-4f) << "no time, no change";

    // A day length of 0 means a stopped clock, a case the rate of 24 hours per day length cannot
    // express without dividing by zero.
    SkyClock stopped(0.f, 12.f);
    stopped.tick(1000.f);
    EXPECT_FLOAT_EQ(stopped.hour(), 12.f);
}

TEST(SkyClock, SetHourKeepsTheHourInRange) {
    SkyClock sky(1200.f, 0.f);
    const struct {
        // -1 must become 23, although fmod in C++ keeps the sign of its argument, and 48 must lose
        // two whole days.
        float set, hour;
    } cases[] = {{6.f, 6.f}, {24.f, 0.f}, {25.5f, 1.5f}, {-1.f, 23.f}, {48.f, 0.f}};
    for (auto c : cases) {
        sky.setHour(c.set);
        EXPECT_NEAR(sky.hour(), c.hour, 1e-4f) << c.set;
        EXPECT_LT(sky.hour(), 24.f);
    }
}

TEST(SkyClock, FogSettingsReachTheRenderer) {
    RenderSettings render;
    render.fogDensity = 0.01f;
    // The clock works on the renderer's settings through this pointer, so render is declared first
    // and outlives it.
    SkyClock sky(1200.f, 8.f, &render);
    EXPECT_FLOAT_EQ(sky.fogDensity(), 0.01f) << "starts from the scene's fog";
    sky.setFogDensity(0.04f);
    sky.setFogColor({0.2f, 0.3f, 0.4f, 1.f});
    EXPECT_FLOAT_EQ(render.fogDensity, 0.04f);
    EXPECT_EQ(render.fogColor, Vec4(0.2f, 0.3f, 0.4f, 1.f));
    EXPECT_EQ(sky.fogColor(), Vec4(0.2f, 0.3f, 0.4f, 1.f));
}

}  // namespace
