// Rewards on the desktop: where a phone plays a video the player sits out a wait window, free
// gold cools down between claims, and the notices that belong to a death or a raft attack end
// with it. The game's own desktop host answers here, as in play.
#include <gtest/gtest.h>

#include <string>

#include "player/PlayerFixture.h"
#include "shark/SharkAI.h"

namespace {

class RewardWaitTest : public PlayerFixture {
protected:
    int gold() { return eng().prefs.getInt("gold_amount"); }
    bool waiting() { return ui().advertWait.IsWaiting(); }
    void die() {
        run("shark-bite 100\nframes 1\n");
        ASSERT_TRUE(ui().RevokeDeathWindow.active);
    }
};

TEST_F(RewardWaitTest, FreeGoldTakesTheWholeWaitAndThenCoolsDownForTenMinutesOfPlay) {
    run("gold 10\nframes 1\nfree-gold\nframes 1\n");
    ASSERT_TRUE(waiting());
    EXPECT_EQ(dump().at("ui").at("advertWait").at("countdown").asString(), "15 秒");
    EXPECT_FLOAT_EQ(eng().time.timeScale, 0.f);  // the game stands still as behind a video
    // A second press while waiting does not queue a second reward.
    run("free-gold\nseconds 14.5\n");
    EXPECT_TRUE(waiting());
    EXPECT_EQ(ui().advertWait.TxtCountdown.text, "1 秒");
    EXPECT_EQ(gold(), 10);
    run("seconds 0.6\nframes 2\n");
    EXPECT_FALSE(waiting());
    EXPECT_FLOAT_EQ(eng().time.timeScale, 1.f);
    EXPECT_EQ(gold(), 12);

    // Twenty presses straight after give nothing more and open no wait.
    for (int i = 0; i < 20; ++i)
        run("free-gold\nframes 2\n");
    EXPECT_FALSE(waiting());
    EXPECT_EQ(gold(), 12);
    EXPECT_EQ(ui().NotificationText.text, "免费金币每10分钟可领一次，\n还要等 10:00");

    // Paused time is not play: the cooldown stands still in the pause menu.
    run("pause\nseconds 120\nresume\nframes 1\n");
    EXPECT_GT(ui().goldShop.freeGoldCooldownLeft, 599.f);
    run("seconds 540\nfree-gold\nframes 1\n");
    EXPECT_FALSE(waiting());
    EXPECT_EQ(ui().NotificationText.text.substr(ui().NotificationText.text.find("还要等")), "还要等 1:00");
    run("seconds 61\nfree-gold\nframes 1\nseconds 15.1\nframes 2\n");
    EXPECT_EQ(gold(), 14);
}

TEST_F(RewardWaitTest, CancellingTheWaitEarnsNothingAndLeavesTheAskingWindowOpen) {
    eng().sky->setHour(10.f);
    run("sleep-window\nsleep-slider 0.5\nsleep-pay advert\nseconds 5\n");
    ASSERT_TRUE(waiting());
    EXPECT_EQ(dump().at("ui").at("advertWait").at("advert").asString(), "ShowAddCoinAD");
    run("advert-cancel\nseconds 20\n");
    EXPECT_FALSE(waiting());
    EXPECT_TRUE(ui().SleepingWindow.active);
    EXPECT_FLOAT_EQ(eng().time.timeScale, 1.f);
    EXPECT_LT(eng().sky->hour(), 11.f);

    // Sat out, the same request sleeps twelve hours and the night's dark lifts slowly.
    run("sleep-pay advert\nseconds 15.1\nframes 2\n");
    EXPECT_FALSE(ui().SleepingWindow.active);
    EXPECT_GT(eng().sky->hour(), 21.9f);
    EXPECT_GT(ui().sleep.SleepFade.visibleAlpha(), 0.9f);
    run("seconds 1.25\n");
    EXPECT_NEAR(ui().sleep.SleepFade.visibleAlpha(), 0.5f, 0.1f);
    run("seconds 1.5\n");
    EXPECT_EQ(dump().at("ui").at("hud").at("sleepFade").asNumber(), 0.0);

    std::string out, err;
    EXPECT_EQ(runStatus("advert-cancel\n", out, err), 2);
    EXPECT_NE(err.find("no advert wait"), std::string::npos) << err;
}

TEST_F(RewardWaitTest, ARevivalAfterTheWaitEndsTheDeathNoticeAndRunsTheGameAgain) {
    inv().addItem(ItemType::Plank, 7, true);
    die();
    EXPECT_TRUE(ui().IsNotificationShown());
    run("revoke-death yes\nseconds 10\n");
    EXPECT_TRUE(ui().RevokeDeathWindow.active);
    EXPECT_FLOAT_EQ(eng().time.timeScale, 0.f);
    run("seconds 5.1\nframes 2\n");
    EXPECT_FALSE(ui().RevokeDeathWindow.active);
    EXPECT_FLOAT_EQ(eng().time.timeScale, 1.f);
    EXPECT_EQ(count(ItemType::Plank), 7);
    EXPECT_FALSE(ui().IsNotificationShown());
    run("seconds 1.5\n");
    EXPECT_LT(ui().NotificationText.visibleAlpha(), 0.01f);
}

TEST_F(RewardWaitTest, TheRaftWarningEndsWithTheAttackAndOtherWarningsKeepTheirTime) {
    SharkAI* shark = SharkAI::Singleton;
    ASSERT_NE(shark, nullptr);
    shark->bAllowAttack = false;
    // Far off and heading for a deck tile: the attack is on, no bite yet.
    shark->transform()->setPosition(Vec3(25.f, -0.5f, 0.f));
    Buildable* tile = BuildSystem::Singleton->getNearestBuildableOnLevel(Vec3(0.f), BuildableType::Floor, 0);
    ASSERT_NE(tile, nullptr);
    shark->addTask(SharkTaskType::AttackRaft).b.reset(tile);
    ui().OnSharkAttackingRaft();
    frames(30);
    EXPECT_GT(ui().SharkDestroyingNotif.visibleAlpha(), 0.8f);  // the attack goes on

    shark->removeTasksOfType(SharkTaskType::AttackRaft);
    frames(40);
    EXPECT_LT(ui().SharkDestroyingNotif.visibleAlpha(), 0.01f);

    // The warning of a shark in the water has nothing to end with: it fades in its own time.
    ui().ShowImportantNotification("注意！ 水里有鲨鱼！");
    frames(40);
    EXPECT_GT(ui().SharkDestroyingNotif.visibleAlpha(), 0.8f);
}

}  // namespace
