// The gold purse, the difficulty factor, the daily-reward rule and the utilities of Main.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/CreateMonoGO.h"
#include "core/DataSystem.h"
#include "engine/DesktopGameServices.h"
#include "score/PurseAndDate.h"
#include "screens/UIGamePlayMain.h"
#include "support/GameFixture.h"

namespace {

// The tests run on the full game fixture because a refused payment shows on the game screen and
// gifts are reported through the engine's game services. setPurse writes the balance through
// DataSystem and triggers no report, so whatever reported() returns came from the Main call under
// test.
class PurseTest : public GameFixture {
protected:
    std::vector<std::string> reported() { return eng().gameServices->reported(); }
    void setPurse(int g) { DataSystem::API_SetGold(g); }
};

TEST_F(PurseTest, TakingExactlyThePurseSucceedsAndOneMoreIsRefusedWithANotification) {
    setPurse(5);
    // The comparison is inclusive: a purse of 5 pays a price of 5 and ends at 0. The screen must
    // be checked for silence here, before the refusal below puts a notification on it.
    EXPECT_TRUE(Main::TryTakeGold(5));
    EXPECT_EQ(DataSystem::API_GetGold(), 0);
    EXPECT_FALSE(UIGamePlayMain::Singleton->IsNotificationShown());

    setPurse(4);
    // Payment is all or nothing: a purse of 4 asked for 5 stays at 4 and is not drained to 0.
    EXPECT_FALSE(Main::TryTakeGold(5));
    EXPECT_EQ(DataSystem::API_GetGold(), 4);
    EXPECT_TRUE(UIGamePlayMain::Singleton->IsNotificationShown());
    EXPECT_EQ(UIGamePlayMain::Singleton->NotificationText.text, "金币不够！");
    EXPECT_TRUE(reported().empty()) << "paying reports nothing";
}

TEST_F(PurseTest, GoldAchievementsFollowTheChain) {
    const struct {
        int before, gift;
        std::vector<std::string> ids;
    } cases[] = {
        {0, 9, {}},
        {5, 5, {"zov.achievment.get10gold"}},
        {95, 10, {"zov.achievment.get10gold", "zov.achievment.get100gold"}},
        {999, 1, {"zov.achievment.get10gold", "zov.achievment.get100gold", "zov.achievment.get1000gold"}},
        {50, 0, {}},
    };
    for (const auto& c : cases) {
        // A new service for each row keeps the reports of earlier rows out of the comparison. The
        // engine owns it after reset(), so the raw pointer is valid only until the next row
        // replaces it.
        auto* services = new DesktopGameServices("");
        eng().gameServices.reset(services);
        setPurse(c.before);
        Main::GiveGold(c.gift);
        EXPECT_EQ(DataSystem::API_GetGold(), c.before + c.gift);
        EXPECT_EQ(services->reported(), c.ids) << c.before << " + " << c.gift;
        // A gift of 0 leaves no leaderboard entry, and at() would throw on the missing key, so
        // that row checks for emptiness instead.
        if (c.gift != 0)
            EXPECT_EQ(services->bestScores().at("zov.leaderboard.richests"), c.before + c.gift);
        else
            EXPECT_TRUE(services->bestScores().empty()) << "a gift of 0 reports nothing";
    }
}

TEST_F(PurseTest, NegativeGiftLowersWithoutCheckAndHugeSumsDoNotWrap) {
    setPurse(3);
    // Unlike TryTakeGold, GiveGold has no lower bound: 3 - 10 gives -7.
    Main::GiveGold(-10);
    EXPECT_EQ(DataSystem::API_GetGold(), -7);
    // INT_MAX - 1 + 100 does not fit an int, and signed overflow is undefined in C++, so the
    // balance has to stop at INT_MAX.
    setPurse(INT_MAX - 1);
    Main::GiveGold(100);
    EXPECT_EQ(DataSystem::API_GetGold(), INT_MAX);
}

TEST_F(PurseTest, DifficultyFactorIsStoredEntryPlusOne) {
    const struct {
        int raw;
        // Entries 0 to 2 give entry + 1, but -1 gives 1 and not 0, so a negative entry never
        // yields a factor of zero.
        float factor;
    } cases[] = {{0, 1.f}, {1, 2.f}, {2, 3.f}, {-1, 1.f}};
    // This has to run before the loop, which stores the key; here the default for a missing entry
    // is read.
    EXPECT_FLOAT_EQ(Main::GetDifficulityInterpreted(), 1.f) << "fresh device";
    for (auto c : cases) {
        eng().prefs.setInt("difficulity", c.raw);
        EXPECT_EQ(Main::GetDifficulityRaw(), c.raw);
        EXPECT_FLOAT_EQ(Main::GetDifficulityInterpreted(), c.factor) << "entry " << c.raw;
    }
}

TEST_F(PurseTest, DailyRewardComparesOnlyTheDayOfTheMonth) {
    EXPECT_TRUE(Main::IsDailyRewardClaimable(1)) << "never claimed";
    Main::SetRewardMonthDay(3);
    // The 3rd of the next month is refused although a whole month has passed.
    EXPECT_FALSE(Main::IsDailyRewardClaimable(3));
    // A day different from the stored one is enough: 4 against 3.
    EXPECT_TRUE(Main::IsDailyRewardClaimable(4));
    EXPECT_EQ(Main::GetLastRewardMonthDay(), 3);
}

TEST_F(PurseTest, RewardCycleWrapsAfterFiveClaims) {
    std::vector<int> days;
    for (int i = 0; i < 6; ++i) {
        // The cycle day is read before the claim is recorded, so the first value is 0. The stored
        // count itself does not wrap: after five claims it is 5 and the cycle day is 0 again, and
        // the sixth claim leaves it at 6.
        days.push_back(Main::GetRewardCycleDay());
        Main::SetRewardDayNum();
    }
    EXPECT_EQ(days, (std::vector<int>{0, 1, 2, 3, 4, 0}));
    EXPECT_EQ(Main::GetLastRewardDayNum(), 6);
}

TEST_F(PurseTest, AccessorsReadAndWriteTheirKeys) {
    // Values go in through the accessors and are read back by raw key, because a renamed key would
    // lose the settings already stored on a device.
    DataSystem::SetPlayerSensivity(0.6f);
    DataSystem::SetPlayerGUISCale(0.25f);
    DataSystem::Multiplayer_SetName("raft");
    EXPECT_FLOAT_EQ(eng().prefs.getFloat("sensivity"), 0.6f);
    EXPECT_FLOAT_EQ(DataSystem::GetPlayerGUIScale(), 0.25f);
    EXPECT_FLOAT_EQ(eng().prefs.getFloat("gui_scale"), 0.25f);
    EXPECT_EQ(eng().prefs.getString("multiplayer_name"), "raft");
    EXPECT_EQ(DataSystem::Multiplayer_GetName(), "raft");
}

TEST(MD5, EmptyAndKnownTexts) {
    EXPECT_EQ(Main::GetMD5Hash(""), "");
    // The cast passes a typed null C string. Null and empty text both give an empty string, not
    // the digest MD5 defines for zero bytes.
    EXPECT_EQ(Main::GetMD5Hash(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(Main::GetMD5Hash("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Main::GetMD5Hash("The quick brown fox jumps over the lazy dog"),
              "9e107d9d372bb6826bd81d3542a419d6");
    // MD5 works on bytes, so this digest also pins the encoding of text outside ASCII.
    EXPECT_EQ(Main::GetMD5Hash("木板"), "7d6b5d4ea7aefd5d81438ee2d1415acc");
}

TEST(UnixTimestamp, CountsWholeSecondsTruncatedTowardZero) {
    const struct {
        DateTime d;
        // 64 bits are needed: the 2038 row is 2^31, one more than a 32-bit signed integer holds.
        int64_t expected;
    } cases[] = {
        {{1970, 1, 1, 0, 0, 0, 0}, 0},
        {{2000, 1, 1, 0, 0, 0, 0}, 946684800},
        {{2024, 2, 29, 12, 0, 0, 999}, 1709208000},
        {{1969, 12, 31, 23, 59, 59, 0}, -1},
        {{1969, 12, 31, 23, 59, 59, 500}, 0},  // -0.5 s truncates to 0
        {{2038, 1, 19, 3, 14, 8, 0}, 2147483648LL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Main::UnixTimestampFromDateTime(c.d), c.expected)
            << c.d.year << "-" << c.d.month << "-" << c.d.day;
}

TEST(MessageNames, ItemAndElementNamesWithTheirEdges) {
    EXPECT_EQ(CreateMonoGO::TOCH(ItemType::None), "");
    EXPECT_EQ(CreateMonoGO::TOCH(ItemType::Plank), "木板");
    EXPECT_EQ(CreateMonoGO::TOCH(ItemType::Hook), "钩子");
    EXPECT_EQ(CreateMonoGO::TOCH(ItemType::Axe), "斧头");
    EXPECT_EQ(CreateMonoGO::TOCH(ItemType::DrinkableWaterMug), "饮用水水杯");
    EXPECT_EQ(CreateMonoGO::TOCH(ItemType::Bed), "床");
    EXPECT_EQ(CreateMonoGO::TOCH(ItemType::TotalItemsCount), "道具总数");
    // Numbers that name no item give the same empty text as None, so the lookup must be bounded at
    // both ends.
    EXPECT_EQ(CreateMonoGO::TOCH(static_cast<ItemType>(36)), "");
    EXPECT_EQ(CreateMonoGO::TOCH(static_cast<ItemType>(-1)), "");

    EXPECT_EQ(CreateMonoGO::ToCH2(BuildableType::Bad), "");
    EXPECT_EQ(CreateMonoGO::ToCH2(BuildableType::Floor), "地板");
    EXPECT_EQ(CreateMonoGO::ToCH2(BuildableType::Floor_Catcher), "捕手");
    EXPECT_EQ(CreateMonoGO::ToCH2(BuildableType::Ladder), "梯子");
    EXPECT_EQ(CreateMonoGO::ToCH2(static_cast<BuildableType>(11)), "");
}

// An empty component is enough here, since only its type name and its identity are examined.
class Beacon : public ComponentT<Beacon> {};

class CreateMonoGOTest : public EngineFixture {};

TEST_F(CreateMonoGOTest, CreatesOneComponentOnAnObjectNamedAfterItsType) {
    Beacon* a = CreateMonoGO::Create<Beacon>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->gameObject()->name, "Beacon");
    // A second Create hands back the existing component. Equal pointers would not reveal a stray
    // extra one, so the scene is counted as well.
    EXPECT_EQ(CreateMonoGO::Create<Beacon>(), a);
    EXPECT_EQ(eng().scene.findObjectsOfType<Beacon>(true).size(), 1u);
}

}  // namespace
