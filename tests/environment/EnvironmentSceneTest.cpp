#include <gtest/gtest.h>

#include "core/ports/SharedGame.h"
#include "kinds/Palette.h"
#include "support/GameFixture.h"

namespace {

class EnvironmentScene : public GameFixture {};

TEST_F(EnvironmentScene, HourCommandColoursTheWaterByDaylight) {
    run("hour 19\nframes 1\n");
    const Json d = dump();
    EXPECT_NEAR(d.at("time").at("hour").asNumber(), 19.0, 0.01);
    const Json& day = d.at("daytime");
    EXPECT_NEAR(day.at("daylight").asNumber(), 0.5, 0.01);
    EXPECT_TRUE(day.at("torchesLit").asBool());
    const Vec4 mid = (palette::NightWaterCol + palette::MidDayWaterCol) * 0.5f;
    const Json& c = day.at("horizonColor");
    EXPECT_NEAR(c[0].asNumber(), mid.x, 0.01);
    EXPECT_NEAR(c[1].asNumber(), mid.y, 0.01);
    EXPECT_NEAR(c[2].asNumber(), mid.z, 0.01);
}

TEST_F(EnvironmentScene, TheGameMenuStopsTheDayOfASinglePlayerGameButNotOfASharedOne) {
    auto hourAfterAMinute = [&](const char* before) {
        run(std::string("hour 8\n") + before + "frames 240 0.25\n");
        return dump().at("time").at("hour").asNumber();
    };
    run("new-map Day\nframes 2\n");
    // A minute of a twenty-minute day is 1.2 hours.
    EXPECT_NEAR(hourAfterAMinute(""), 9.2, 0.01);
    EXPECT_NEAR(hourAfterAMinute("toggle-menu\n"), 8.0, 1e-4);
    EXPECT_NEAR(hourAfterAMinute("toggle-menu\n"), 9.2, 0.01);
    // The shop's services still set the hour while the menu is open.
    run("gold 100\ntoggle-menu\nshop-buy SetNight\nframes 2\n");
    EXPECT_NEAR(dump().at("time").at("hour").asNumber(), 18.0, 1e-4);
    run("toggle-menu\n");

    // A shared game's day goes on for everyone while one player looks at the menu.
    struct Shared : ISharedGame {
        bool isMultiplayerGameActive() const override { return true; }
    } shared;
    ports::installSharedGame(&shared);
    EXPECT_NEAR(hourAfterAMinute("toggle-menu\n"), 9.2, 0.01);
    ports::uninstallSharedGame(&shared);
}

TEST_F(EnvironmentScene, BoughtFogFadesInAndClearSkyRemovesIt) {
    run("weather heavy\nseconds 120\n");  // half a fade, before the first regular roll
    Json w = dump().at("weather");
    // The target is random within its range, so the density is compared with the value read back.
    const double target = w.at("target").asNumber();
    EXPECT_GE(target, 0.5 - 1e-6);
    EXPECT_LE(target, 0.8 + 1e-6);
    EXPECT_NEAR(w.at("fogDensity").asNumber(), target * 0.5, 0.01);
    run("weather clear\nframes 1\n");
    EXPECT_EQ(dump().at("weather").at("fogDensity").asNumber(), 0.0);
}

TEST_F(EnvironmentScene, BadHoursAndWeathersStopTheScript) {
    // Here 24 is an error, whereas Daytime::API_SetHour wraps such values. The last entry lacks
    // its argument.
    for (const char* line : {"hour 24", "hour -1", "hour noon", "weather sunny", "weather"}) {
        std::string out, err;
        EXPECT_EQ(runStatus(std::string(line) + "\n", out, err), 2) << line;
        EXPECT_FALSE(err.empty()) << line;
    }
}

TEST_F(EnvironmentScene, QualityStepsDownWhenFramesAreSlow) {
    run("frames 1\n");
    const int start = dump().at("quality").at("level").asInt();
    ASSERT_GT(start, 0);
    ASSERT_TRUE(dump().at("quality").at("auto").asBool());
    // 25 frames of 0.1 s are 2.5 seconds, enough for a single step down.
    run("frames 25 0.1\n");  // ten frames a second: the first evaluation is skipped, the second steps
    EXPECT_EQ(dump().at("quality").at("level").asInt(), start - 1);
    // 20 seconds leave room for about ten steps, and the level has to stop at 0.
    run("frames 200 0.1\n");  // one step every other second, down to the bottom
    const Json q = dump().at("quality");
    EXPECT_EQ(q.at("level").asInt(), 0);
    EXPECT_NEAR(q.at("framerate").asNumber(), 10.0, 1.0);
}

}  // namespace
