/*
 * Tests the engine's clock and timers by stepping frames of a given length. Real time grows by
 * that length, game time by the length times timeScale, and timers follow game time unless asked
 * for real time.
 */
#include <gtest/gtest.h>

#include "support/EngineFixture.h"

namespace {

using TimeTest = EngineFixture;

TEST_F(TimeTest, FrameTimeFollowsTheTimeScaleButUnscaledAndRealTimeDoNot) {
    eng().time.timeScale = 0.5f;
    frames(10, 0.1f);
    EXPECT_NEAR(eng().time.deltaTime, 0.05f, 1e-6f);
    EXPECT_NEAR(eng().time.unscaledDeltaTime, 0.1f, 1e-6f);
    // 10 frames x 0.1 s x 0.5 = 0.5 s of game time.
    EXPECT_NEAR(eng().time.time, 0.5, 1e-5);
    EXPECT_NEAR(eng().time.unscaledTime, 1.0, 1e-5);
    EXPECT_NEAR(eng().time.realtimeSinceStartup, 1.0, 1e-5);
    EXPECT_EQ(eng().time.frameCount, 10);
    eng().time.timeScale = 0.f;
    frames(1, 0.1f);
    EXPECT_EQ(eng().time.deltaTime, 0.f);
    // The smoothed value has to stay above zero even in a frame whose deltaTime is 0.
    EXPECT_GT(eng().time.smoothDeltaTime, 0.f);
}

TEST_F(TimeTest, TimedCallsOnceRepeatingScaledUnscaledAndCancelled) {
    int once = 0, rep = 0, unscaled = 0, cancelled = 0;
    eng().timers.invoke(1.0f, [&] { ++once; });
    eng().timers.invokeRepeating(0.5f, 0.5f, [&] { ++rep; });
    eng().timers.invoke(
        1.0f, [&] { ++unscaled; }, nullptr, true);
    const TimerId c = eng().timers.invoke(0.5f, [&] { ++cancelled; });
    eng().timers.cancel(c);
    EXPECT_FALSE(eng().timers.isPending(c));
    eng().time.timeScale = 0.5f;
    frames(10, 0.1f);  // 0.5 s of game time, 1 s of real time
    EXPECT_EQ(once, 0);
    EXPECT_EQ(unscaled, 1);
    EXPECT_EQ(rep, 1);
    // Game time reaches 1 s: the single call fires and the repeating one fires its second time.
    frames(10, 0.1f);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(rep, 2);
    EXPECT_EQ(cancelled, 0);
}

TEST_F(TimeTest, CallsTiedToADestroyedComponentAreDroppedAndTasksRunEachFrame) {
    struct Owner : ComponentT<Owner> {};
    GameObject* o = eng().scene.createObject("o");
    auto* owner = o->addComponent<Owner>();
    int fired = 0;
    eng().timers.invoke(
        0.2f, [&] { ++fired; }, owner);
    int steps = 0;
    // Returning true asks for another frame: 1 and 2 are below 3, the third call returns false and
    // ends the task.
    eng().timers.startTask([&] { return ++steps < 3; });
    eng().scene.destroy(o);
    frames(20, 0.1f);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(steps, 3);
}

}  // namespace
