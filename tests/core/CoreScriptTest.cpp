// The core's script commands and dump keys, as a headless run sees them.
#include <gtest/gtest.h>

#include "screens/UIGamePlayMain.h"
#include "support/GameFixture.h"

namespace {

using CoreScriptTest = GameFixture;

// 15 - 10 leaves 5, yet Get10Gold stays listed: it was earned while the purse held 15.
TEST_F(CoreScriptTest, GoldCommandGivesAndTakesThroughThePurse) {
    run("gold 15\ngold -10\n");
    Json d = dump();
    EXPECT_EQ(d.at("gold").asInt(), 5);
    ASSERT_TRUE(d.at("achievements").isArray());
    ASSERT_EQ(d.at("achievements").size(), 1u);
    EXPECT_EQ(d.at("achievements")[0].asString(), "Get10Gold");
    EXPECT_TRUE(d.at("ui").at("notification").isNull());

    // Would take the purse from 5 to -1. The command is refused as a whole, not cut down to what
    // is there.
    run("gold -6\n");
    // A dump is a snapshot, so it is taken anew after each script that changes something.
    d = dump();
    EXPECT_EQ(d.at("gold").asInt(), 5) << "refused";
    EXPECT_EQ(d.at("ui").at("notification").asString(), "金币不够！");
    // Five characters: gone after a second.
    run("seconds 1.1\n");
    EXPECT_TRUE(dump().at("ui").at("notification").isNull());

    std::string out, err;
    // An amount that is not a number has to show up as exit status 2.
    EXPECT_EQ(runStatus("gold lots\n", out, err), 2);
}

// A key the game does not know is stored first, to show that the list carries such keys as well.
TEST_F(CoreScriptTest, PrefsListEveryGameKeyWithItsDefault) {
    run("pref some_other_key 7\n");
    const Json p = dump().at("prefs");
    EXPECT_EQ(p.at("gold_amount").asInt(), 0);
    EXPECT_FLOAT_EQ(static_cast<float>(p.at("sensivity").asNumber()), 0.35f);
    EXPECT_EQ(p.at("is_playing_first_time").asInt(), 1);
    EXPECT_EQ(p.at("difficulity").asInt(), 0);
    EXPECT_EQ(p.at("multiplayer_name").asString(), "");
    EXPECT_EQ(p.at("some_other_key").asInt(), 7);
    // For these keys presence is checked, not the value.
    for (const char* key : {"gui_scale", "draw_distance", "game_time", "controlling_mode",
                            "setting_graphics_quality", "setting_water_quality", "sensiv_first_time",
                            "guiscale_first_time", "last_reward_day", "last_reward_day_month"})
        EXPECT_TRUE(p.has(key)) << key;
}

TEST_F(CoreScriptTest, TimeCarriesTheHourAndTheGameTimeScale) {
    const Json t = dump().at("time");
    EXPECT_TRUE(t.has("hour"));
    EXPECT_FLOAT_EQ(static_cast<float>(t.at("fixedTimeScale").asNumber()), 1.f);
}

TEST_F(CoreScriptTest, UseAndRotateCommandsGoThroughTheButtons) {
    // Both buttons stay down for three frames of 0.25 seconds, hence the totals of 0.75.
    run("use-down\nrotate-down\nframes 3 0.25\n");
    EXPECT_TRUE(UIGamePlayMain::bUseHeld);
    EXPECT_FLOAT_EQ(UIGamePlayMain::time_total_use, 0.75f);
    EXPECT_FLOAT_EQ(UIGamePlayMain::time_total_rotate, 0.75f);
    // One more frame passes after the release; a total that kept counting would read 1.0.
    run("use-up\nrotate-up\nframes 1 0.25\n");
    EXPECT_FALSE(UIGamePlayMain::bUseHeld);
    EXPECT_FALSE(UIGamePlayMain::bRotateHeld);
    EXPECT_FLOAT_EQ(UIGamePlayMain::time_total_use, 0.75f) << "the total stays until the next press";
}

}  // namespace
