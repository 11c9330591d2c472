/*
 * Covers rewards earned by watching an advert, from the game's request to the host's report. The
 * game asks through ADSS, which passes a method name to the host bridge; the host later answers
 * with the name of a callback, and only then is the revival, sleep or gold given. Most tests run a
 * whole game session against a host that stays silent until told to answer, so the time between
 * request and report can be examined. The last test drives the desktop bridge alone, where
 * finished videos turn into callbacks at the next poll.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "core/AdvertBridge.h"
#include "engine/DesktopHostBridge.h"
#include "player/PlayerFixture.h"
#include "support/TestHostBridge.h"

namespace {

// The game with a host that answers only when the test says so.
class AdvertTest : public PlayerFixture {
protected:
    void SetUp() override {
        data_ = std::make_unique<TempDir>();
        LaunchOptions o;
        o.headless = true;
        o.dataDir = data_->path;
        o.assetsDir = DW_ASSETS_DIR;
        o.seed = 99;
        // The host is swapped in while the session is being set up, before play begins, so no
        // request can reach another one. Its pointer is taken first because the move hands
        // ownership to the engine.
        session_ = std::make_unique<GameSession>(o, [this](Engine& e) {
            chineseUnlessChosen(e);
            auto h = std::make_unique<TestHostBridge>();
            host_ = h.get();
            e.host = std::move(h);
        });
        beginPlay();
    }
    // Health at zero is noticed by the next frame, which opens the window. A failed ASSERT here
    // leaves only this helper, not the test that called it.
    void die() {
        life().health.cur = 0;
        frames(1);
        ASSERT_TRUE(ui().RevokeDeathWindow.active);
    }
    // Owned by the engine, so it is valid only while the session lives.
    TestHostBridge* host_ = nullptr;
};

TEST_F(AdvertTest, RequestsCallTheHostByItsMethodNames) {
    ADSS* ads = ADSS::Get();
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(ads->gameObject()->name, "ADSS");
    EXPECT_EQ(ADSS::Get(), ads);
    ads->ShowAD_Tip();
    ads->ShowAD_FreeGold();
    ads->ShowAD_DailyReward();
    ads->ShowAD_Sleep();
    ads->ShowAD_RevokeDeath();
    ads->GameExit();
    // The host's names differ from the methods: ShowAD_Sleep, for one, asks for ShowAddCoinAD.
    EXPECT_EQ(host_->requests, (std::vector<std::string>{"ShowAD_Tip", "ShowFreeGoldAD", "ShowDailyRewardAD",
                                                         "ShowAddCoinAD", "ShowRevokeDeathAD", "GameExit"}));
}

TEST_F(AdvertTest, AcceptedRevivalWaitsForTheWatchedAdvertAndKeepsTheInventory) {
    inv().addItem(ItemType::Plank, 7, true);
    life().food.cur = 5;
    life().drink.cur = 5;
    die();
    run("revoke-death yes\nframes 30\n");
    EXPECT_EQ(host_->count("ShowRevokeDeathAD"), 1);
    // No report yet: still dead, still paused.
    EXPECT_TRUE(ui().RevokeDeathWindow.active);
    EXPECT_FLOAT_EQ(eng().time.timeScale, 0.f);

    host_->answer("RevokeDeath_CallBack");
    frames(1);
    EXPECT_FALSE(ui().RevokeDeathWindow.active);
    EXPECT_TRUE(ui().Hud.active);
    EXPECT_FLOAT_EQ(eng().time.timeScale, 1.f);
    EXPECT_EQ(count(ItemType::Plank), 7);
    EXPECT_NEAR(life().health.cur, 50.f, 0.1f);
    // Raised from 5 to 25 and food to 30, with a little slack for what the frame after the answer
    // uses up.
    EXPECT_GE(life().drink.cur, 24.9f);
    EXPECT_GE(life().food.cur, 29.9f);
}

TEST_F(AdvertTest, ADeclineAfterAnUnansweredAdvertStillEndsTheDeath) {
    inv().addItem(ItemType::Plank, 7, true);
    die();
    ui().OnRevokeDeath_Response_Yes();
    frames(5);
    ui().OnRevokeDeath_Response_No();
    // Declining costs the inventory even though an advert was asked for; only a single hook is
    // left.
    EXPECT_EQ(count(ItemType::Plank), 0);
    EXPECT_EQ(count(ItemType::Hook), 1);
    // A late report finds nobody to revive and must not undo the refusal's losses.
    frames(1);
    EXPECT_FALSE(ui().RevokeDeathWindow.active);
}

TEST_F(AdvertTest, SleepingMovesTheClockToTheWholeHourAndHeals) {
    eng().sky->setHour(20.75f);
    life().health.cur = 40;
    ui().ShowSleepingWindow();
    EXPECT_EQ(ui().SleepingTxtTime.text, "1 h");
    // The slider's 0 to 1 covers 1 to 24 hours: 1 + 23 x 0.5 = 12.5 gives 12.
    ui().OnSleepingTimeSliderChanged(0.5f);
    EXPECT_EQ(ui().sleepingTime, 12);
    EXPECT_EQ(ui().SleepingTxtPriceGold.text, "-12 金币");
    ui().OnSleepingTimeSliderChanged(1.f);
    EXPECT_EQ(ui().sleepingTime, 24);

    // 1 + 7.5 = 8.5 gives 8 hours.
    ui().OnSleepingTimeSliderChanged(7.5f / 23.f);
    ASSERT_EQ(ui().sleepingTime, 8);
    // An hour costs a coin, as the price of 12 for 12 hours shows, so 3 coins cannot pay for 8.
    // The refusal leaves the window open and the clock where it was.
    eng().prefs.setInt("gold_amount", 3);
    ui().RequestSleep(0);
    EXPECT_EQ(notification(), "金币不够！");
    EXPECT_TRUE(ui().SleepingWindow.active);
    EXPECT_NEAR(eng().sky->hour(), 20.75f, 0.01f);

    // Paid with an advert: the sleep comes with the host's report.
    ui().RequestSleep(1);
    EXPECT_EQ(host_->count("ShowAddCoinAD"), 1);
    EXPECT_TRUE(ui().SleepingWindow.active);
    host_->answer("Sleep_CallBack");
    frames(1);
    // 20.75 + 8 passes midnight to 4.75, and the clock is set to the whole hour, 4.
    EXPECT_NEAR(eng().sky->hour(), 4.f, 0.01f);
    EXPECT_EQ(notification(), "你睡了 8个小时");
    EXPECT_FALSE(ui().SleepingWindow.active);
    // One point of health for each hour slept: 40 + 8.
    EXPECT_NEAR(life().health.cur, 48.f, 0.05f);
}

TEST_F(AdvertTest, FreeGoldIsTwoCoinsAndUnknownReportsAreIgnored) {
    eng().prefs.setInt("gold_amount", 10);
    // Called first so that there is an ADSS to take the reports.
    ADSS::Get();
    host_->answer("FreeGold_CallBack");
    host_->answer("NoSuchCallBack");
    host_->answer("DebugName");
    frames(1);
    // 10 + 2: neither of the other two reports changes the gold.
    EXPECT_EQ(eng().prefs.getInt("gold_amount"), 12);
    EXPECT_TRUE(eng().log.contains("ADSS: no method NoSuchCallBack"));
}

TEST(DesktopHostBridge, GrantsARewardedRequestOnlyAfterItsStandInIsSatOutAndOnlyLogsTheRest) {
    DesktopHostBridge host;
    std::vector<std::string> got;
    host.onMessage = [&](const std::string& m, const std::string&) {
        got.push_back(m);
        // An answer that asks again is granted one poll later, not in the same one.
        if (m == "FreeGold_CallBack") host.call("ShowRevokeDeathAD", "");
    };
    // Nothing stands in for the video: nothing is granted, however often the game polls.
    host.call("ShowFreeGoldAD", "");
    host.poll();
    host.poll();
    EXPECT_TRUE(got.empty());

    // Keeps each video's finishing function instead of calling it, so the test decides when, and
    // in which order, the videos end.
    std::vector<std::pair<std::string, std::function<void()>>> waits;
    host.onRewardedVideo = [&](const std::string& m, std::function<void()> watched) {
        waits.emplace_back(m, std::move(watched));
    };
    host.call("ShowAD_Tip", "");
    host.call("ShowFreeGoldAD", "");
    host.call("ShowDailyRewardAD", "");
    host.call("ShowAddCoinAD", "");
    // The tip earns nothing; the daily reward, once a day anyway, waits for nothing.
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_EQ(waits[0].first, "ShowFreeGoldAD");
    host.poll();
    EXPECT_EQ(got, (std::vector<std::string>{"DailyReward_CallBack"}));
    // Finished in the reverse of the order asked. Finishing only queues the callback: nothing
    // arrives until the poll, which then delivers in the order watched, the sleep before the gold.
    waits[1].second();
    waits[0].second();
    EXPECT_EQ(got.size(), 1u);
    host.poll();
    EXPECT_EQ(got, (std::vector<std::string>{"DailyReward_CallBack", "Sleep_CallBack", "FreeGold_CallBack"}));
    // The third wait comes from the FreeGold_CallBack handler above, which asked for a revival
    // during the poll.
    ASSERT_EQ(waits.size(), 3u);
    EXPECT_EQ(waits[2].first, "ShowRevokeDeathAD");
    waits[2].second();
    host.poll();
    EXPECT_EQ(got.back(), "RevokeDeath_CallBack");
    EXPECT_EQ(host.rewardCallbackFor("ShowAddCoinAD"), "Sleep_CallBack");
    EXPECT_FALSE(host.quitRequested());
    int quits = 0;
    host.onQuit = [&] { ++quits; };
    host.call("GameExit", "");
    EXPECT_TRUE(host.quitRequested());
    EXPECT_EQ(quits, 1);
}

}  // namespace
