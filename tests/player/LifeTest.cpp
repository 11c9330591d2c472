/*
 * Checks the player's health, food and drink bars, from a bare bar up to a scripted starvation.
 * The bar tests need no game; the others set bar values, step frames and read the result from the
 * life system, the UI and the JSON dump. Death runs through shared state: an empty health bar
 * opens the revive window, which sets the time scale to 0, and declining sets it back to 1 with
 * refilled bars and a lone hook. Frames must run between emptying a bar and checking for the
 * window.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "player/LifeBar.h"
#include "player/PlayerFixture.h"
#include "score/ScoreSystem.h"

namespace {

// From 75, adding 40 would give 115 and stops at 100; taking 250 would give -150 and stops at 0.
// Adding NaN brings the bar to 50 instead of spreading NaN. set stores 130 past the maximum, so
// the fraction can exceed 1, and setIfLower(20) changes nothing because the current value is
// already above 20.
TEST(LifeBar, AddClampsAndHealsABrokenValueWhileSetDoesNot) {
    LifeBar b;
    EXPECT_FLOAT_EQ(b.max, 100.f);
    EXPECT_FLOAT_EQ(b.cur, 75.f);
    b.add(40);
    EXPECT_FLOAT_EQ(b.cur, 100.f);
    b.add(-250);
    EXPECT_TRUE(b.isZero());
    b.add(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(b.cur, 50.f);
    b.set(130);
    EXPECT_FLOAT_EQ(b.cur, 130.f);
    b.setIfLower(20);
    EXPECT_FLOAT_EQ(b.cur, 130.f);
    EXPECT_FLOAT_EQ(b.getFrac(), 1.3f);
}

TEST(LifeBar, BinaryFormIsMaxThenCurAsLittleEndianFloats) {
    LifeBar b;
    b.max = 100.f;  // 0x42C80000
    b.cur = 0.5f;   // 0x3F000000
    std::vector<uint8_t> bytes;
    b.writeBinary(bytes);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x00, 0x00, 0xC8, 0x42, 0x00, 0x00, 0x00, 0x3F}));

    LifeBar r;
    size_t pos = 0;
    ASSERT_TRUE(r.readBinary(bytes, pos));
    EXPECT_EQ(pos, 8u);
    EXPECT_FLOAT_EQ(r.max, 100.f);
    EXPECT_FLOAT_EQ(r.cur, 0.5f);
    // A short tail is refused and leaves the bar as it was.
    std::vector<uint8_t> shortBytes(bytes.begin(), bytes.begin() + 7);
    // The successful read moved pos to 8, so it is rewound first. Seven bytes are one short of two
    // floats, and a refused read must not advance pos.
    pos = 0;
    EXPECT_FALSE(r.readBinary(shortBytes, pos));
    EXPECT_EQ(pos, 0u);
    EXPECT_FLOAT_EQ(r.cur, 0.5f);
}

class LifeTest : public PlayerFixture {
protected:
    // Frames until the revive window opens (or the limit); returns the seconds that took.
    float secondsUntilDeath(float limit) {
        float t = 0;
        // Counts time in steps of 1/60 s. If the window never opens, the loop ends at about the
        // limit without failing, so callers must check the outcome themselves.
        while (!ui().RevokeDeathWindow.active && t < limit) {
            frames(1);
            t += 1.f / 60.f;
        }
        return t;
    }
};

TEST_F(LifeTest, FoodAndDrinkRunDownAtTheirRatesAndGainsAreDividedByDifficulty) {
    life().food.cur = 50;
    life().drink.cur = 50;
    frames(600);  // 10 s
    EXPECT_NEAR(life().food.cur, 49.f, 0.01f);
    EXPECT_NEAR(life().drink.cur, 50.f - 10.f / 15.f, 0.01f);

    // The factor divides gains and decay alike: the cod adds 10 health here, and food loses 1/3 in
    // ten seconds where it lost 1 before.
    eng().prefs.setInt("difficulity", 2);  // factor 3
    life().health.cur = 10;
    life().onItemEaten(ItemType::CookedCodFish);
    EXPECT_NEAR(life().health.cur, 20.f, 1e-4f);
    life().food.cur = 50;
    frames(600);
    EXPECT_NEAR(life().food.cur, 50.f - 1.f / 3.f, 0.01f);
}

TEST_F(LifeTest, StarvingAndThirstingKillInAboutTwoPointSevenSecondsWithHungerNamedFirst) {
    life().food.cur = 0;
    life().drink.cur = 0;
    life().health.cur = 10;
    const float t = secondsUntilDeath(10.f);
    // Both empty bars together drain 3.75 health a second, so 10 health lasts about 2.67 s. The
    // tolerance is three frames.
    EXPECT_NEAR(t, 10.f / 3.75f, 0.05f);
    EXPECT_EQ(life().GetFormatedDeathReason(), "你饿死了！");
    EXPECT_EQ(ui().RevokeWindowDeathReason.text, "你饿死了！");
    EXPECT_FLOAT_EQ(eng().time.timeScale, 0.f);
    EXPECT_FALSE(ui().Hud.active);
    EXPECT_EQ(notification(), "你已经死了，\n你可以通过观看短视频撤销你的死亡，\n否则你将失去整个库存！");

    // Paused: nothing decays while the window is open.
    const float food = life().food.cur, drink = life().drink.cur;
    frames(120);
    EXPECT_TRUE(ui().RevokeDeathWindow.active);
    EXPECT_FLOAT_EQ(life().food.cur, food);
    EXPECT_FLOAT_EQ(life().drink.cur, drink);
    EXPECT_FLOAT_EQ(life().health.cur, 0.f);
}

TEST_F(LifeTest, TheHungerWarningShowsOncePerEmptySpell) {
    life().food.cur = 0;
    life().health.cur = 100;
    frames(1);
    EXPECT_EQ(notification(), "你很饿。你应该吃点东西！");
    // Overwriting the text makes a repeated warning visible: if it were shown again within the
    // next 30 frames, "x" would be gone.
    UIGamePlayMain::API_ShowNotification("x");
    frames(30);
    EXPECT_EQ(notification(), "x");
    life().food.cur = 10;
    frames(1);
    EXPECT_FALSE(life().wasHungry);
}

TEST_F(LifeTest, AHardBiteThatEndsAtZeroIsTheSharksDeath) {
    eng().prefs.setInt("difficulity", 2);
    life().health.cur = 50;
    life().onSharkDamage();
    EXPECT_FLOAT_EQ(life().health.cur, 0.f);
    EXPECT_EQ(life().deathReason, DeathReason::Shark);
    // The bite has already set health and reason; the frames run here let the window open.
    secondsUntilDeath(1.f);
    EXPECT_EQ(life().GetFormatedDeathReason(), "你被鲨鱼咬死了！");
    const Json d = dump();
    EXPECT_EQ(d.at("player").at("deathReason").asString(), "Shark");
    // Reported once, however long the revive window stays open.
    frames(120);
    int reports = 0;
    for (const std::string& id : eng().gameServices->reported())
        reports += id == ScoreSystem::GetAchievmentIdFromName(GameAchievment::GetKilledByShark);
    EXPECT_EQ(reports, 1);
}

TEST_F(LifeTest, ABiteThatLeavesHealthThenStarvationIsHunger) {
    life().health.cur = 25;
    life().onSharkDamage();
    EXPECT_FLOAT_EQ(life().health.cur, 5.f);
    EXPECT_EQ(life().deathReason, DeathReason::Bad);
    // The bite left the reason at Bad, so the later cause decides. At 0.75 health a second the
    // remaining 5 last about 6.7 s, well inside the limit.
    life().food.cur = 0;
    secondsUntilDeath(20.f);
    EXPECT_EQ(life().GetFormatedDeathReason(), "你饿死了！");
}

TEST_F(LifeTest, DecliningTheRevivalLosesEverythingButLeavesExactlyOneHook) {
    // Clears whatever the fixture handed out, so the hook found at the end must come from
    // declining.
    inv().deleteAllItems();
    inv().addItem(ItemType::Plank, 12, true);
    inv().addItem(ItemType::Axe, 1, true);
    ps().setActiveItem(ItemType::Axe, false);
    // Food stays above zero so that thirst is the sole cause of death.
    life().food.cur = 10;
    life().drink.cur = 0;
    life().health.cur = 1;
    secondsUntilDeath(5.f);
    EXPECT_EQ(life().GetFormatedDeathReason(), "你渴死了！");

    run("revoke-death no\nframes 1\n");
    EXPECT_FLOAT_EQ(eng().time.timeScale, 1.f);
    EXPECT_FALSE(ui().RevokeDeathWindow.active);
    EXPECT_TRUE(ui().Hud.active);
    EXPECT_EQ(inv().slots.size(), 1u);
    EXPECT_EQ(count(ItemType::Hook), 1);
    EXPECT_EQ(ps().getActiveItem(), ItemType::None);
    EXPECT_NEAR(life().health.cur, 50.f, 0.1f);
    // Food and drink come back to at least about 30 and 40; the 0.1 of slack covers decay in the
    // frame after the answer.
    EXPECT_GE(life().drink.cur, 39.9f);
    EXPECT_GE(life().food.cur, 29.9f);
    EXPECT_EQ(life().deathReason, DeathReason::Bad);
    // And the game runs again.
    const float drink = life().drink.cur;
    frames(60);
    EXPECT_LT(life().drink.cur, drink);
}

TEST_F(LifeTest, DecliningWithAHookKeepsItAtOne) {
    inv().addItem(ItemType::Hook, 3, true);
    life().health.cur = 0;
    // Death has to be noticed in a frame before the window's answer is called directly.
    frames(1);
    ui().OnRevokeDeath_Response_No();
    EXPECT_EQ(count(ItemType::Hook), 1);
}

}  // namespace

namespace {

// The whole way through a script, as a player would: starve on a new map, decline the revival.
class LifeScriptTest : public GameFixture {};

TEST_F(LifeScriptTest, StarvingThenDecliningLosesTheInventoryAndKeepsOneHook) {
    // The two runs cover about 1100 s and 150 s, past the 1133 s needed. The surplus is harmless
    // because time stops at death.
    run("new-map Starving\n"
        "give Plank 20\n"
        "give Rope 3\n"
        // 100 food at 0.1 a second, then 100 health at 0.75 a second: about 1133 s.
        "frames 3300 0.3333\n"
        "frames 450 0.3333\n");
    Json d = dump();
    ASSERT_EQ(d.at("player").at("health").asNumber(), 0);
    EXPECT_TRUE(UIGamePlayMain::Singleton->RevokeDeathWindow.active);
    EXPECT_EQ(PlayerLifeFunctionsSystem::Singleton->GetFormatedDeathReason(), "你饿死了！");
    EXPECT_EQ(d.at("time").at("timeScale").asNumber(), 0);

    run("revoke-death no\nframes 2\n");
    d = dump();
    const Json& inv = d.at("inventory");
    ASSERT_EQ(inv.size(), 1u);
    EXPECT_EQ(inv[0].at("type").asString(), "Hook");
    EXPECT_EQ(inv[0].at("count").asInt(), 1);
    EXPECT_NEAR(d.at("player").at("health").asNumber(), 50, 0.5);
    EXPECT_GE(d.at("player").at("food").asNumber(), 29.9);
    EXPECT_EQ(d.at("player").at("deathReason").asString(), "Bad");
    EXPECT_EQ(d.at("time").at("timeScale").asNumber(), 1);
}

}  // namespace
