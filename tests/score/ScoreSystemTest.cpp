// Achievement identifiers, the local records and the desktop game services.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/DesktopGameServices.h"
#include "engine/Paths.h"
#include "score/ScoreSystem.h"
#include "support/EngineFixture.h"
#include "support/GameFixture.h"

namespace {

TEST(ScoreIds, EveryIdentifierIsExactlyAsRegistered) {
    // Listed in the order of the enumerators, since the loop casts its index to GameAchievment.
    // The comparison is character by character, so the differing prefixes and spellings are part
    // of what is expected; tidying a string here or in ScoreSystem alone breaks the test.
    const char* ids[] = {"zov.achievement.firstmap",
                         "zov.achievment.get10gold",
                         "zov.achievment.get100gold",
                         "zov.achievment.get1000gold",
                         "zov.achievment.5itemsinventory",
                         "zov.achievment.pickup20items",
                         "zov.achievment.killedbyshark",
                         "zov.achievent.craftfirstitem",
                         "zov.achievment.buyfirstitemforgold",
                         "zov.achievmentbuyanyextras",
                         "zov.achievment.firstplank",
                         "zov.achievment.get100planks",
                         "zov.achiement.usehammerfirsttime",
                         "zov.achievment.defendraftfromshark",
                         "zov.achievement.defeindyourselffromshark",
                         "zov.achievement.hideanyiteminchest",
                         "zvo.achievement.sleep"};
    // Read with the same index as ids, so a new achievement needs an entry at the same place in
    // both arrays.
    const char* names[] = {"FirstMap",
                           "Get10Gold",
                           "Get100Gold",
                           "Get1000Gold",
                           "Get5ItemsInInv",
                           "Get20ItemsInInv",
                           "GetKilledByShark",
                           "CraftYourFirstItem",
                           "BuyFirstItemForGold",
                           "BuyAnyExtras",
                           "GetYourFirstPlank",
                           "Get100Planks",
                           "UseHammerFirstTime",
                           "DefendRaftFromShark",
                           "DefendYourselfFromShark",
                           "HideAnyItemInChest",
                           "GoToSleep"};
    // Stops the build when an enumerator is added without an identifier, before the loop could
    // read past the array's end.
    static_assert(std::size(ids) == static_cast<size_t>(GameAchievment::MAX_ACHIEVMENT));
    for (int i = 0; i < static_cast<int>(GameAchievment::MAX_ACHIEVMENT); ++i) {
        const auto a = static_cast<GameAchievment>(i);
        EXPECT_EQ(ScoreSystem::GetAchievmentIdFromName(a), ids[i]) << i;
        EXPECT_EQ(gameAchievmentName(a), names[i]) << i;
    }
    EXPECT_EQ(ScoreSystem::GetAchievmentIdFromName(GameAchievment::MAX_ACHIEVMENT), "");
    EXPECT_EQ(ScoreSystem::GetLeaderboardIdFromName(GameLeaderboard::Richests), "zov.leaderboard.richests");
    // The raw value 1 is answered with a string of one space, which a caller testing with empty()
    // would take for a real identifier.
    EXPECT_EQ(ScoreSystem::GetLeaderboardIdFromName(static_cast<GameLeaderboard>(1)), " ");
    EXPECT_EQ(ScoreSystem::LeaderboardRichests, "zov.leaderboard.richests");
    EXPECT_EQ(ScoreSystem::LEADERBOARD_INVITED_FRIENDS_ID, "zov.achievement.firstmap");
}

// Adds nothing to EngineFixture; TEST_F takes the suite name from the class, so the tests are
// reported under this one.
class ScoreSystemTest : public EngineFixture {};

// The records are static and are filled by adding the component, before Init runs. Expecting
// exactly 17 also means that a component created by an earlier test in the same process must not
// leave its records behind to be doubled.
TEST_F(ScoreSystemTest, CreatingTheComponentAddsOneOpenRecordPerAchievement) {
    auto* s = eng().scene.createObject("ScoreSystem")->addComponent<ScoreSystem>();
    ASSERT_EQ(ScoreSystem::Achievemenets.size(), 17u);
    EXPECT_EQ(ScoreSystem::Achievemenets.front().id, "zov.achievement.firstmap");
    EXPECT_EQ(ScoreSystem::Achievemenets.back().id, "zvo.achievement.sleep");
    for (const auto& r : ScoreSystem::Achievemenets)
        EXPECT_FALSE(r.completed);
    s->Init();
    EXPECT_EQ(ScoreSystem::Singleton, s);
    EXPECT_TRUE(s->IsLoaded);

    EXPECT_FALSE(ScoreSystem::IsAchievmentIdCompleted("zov.achievment.get10gold"));
    ScoreSystem::FlagAchievmentCompleted("zov.achievment.get10gold");
    EXPECT_TRUE(ScoreSystem::IsAchievmentIdCompleted("zov.achievment.get10gold"));
    // Flagging an unknown identifier has to be ignored rather than create a record, or the query
    // below would turn true.
    ScoreSystem::FlagAchievmentCompleted("no.such.id");
    EXPECT_FALSE(ScoreSystem::IsAchievmentIdCompleted("no.such.id"));
}

TEST_F(ScoreSystemTest, ReportsReachTheServicesInOrderAndAuthenticationCopiesCompletions) {
    eng().scene.createObject("ScoreSystem")->addComponent<ScoreSystem>();
    // The engine takes ownership in reset(); the raw pointer is kept only to read the results and
    // is valid while the engine holds these services.
    auto* services = new DesktopGameServices("");
    eng().gameServices.reset(services);
    // The repeated craft report is intended: reported() is a log of calls, so it keeps both
    // entries in call order, unlike completedAchievements().
    ScoreSystem::ReportFinishedAchievment(GameAchievment::CraftYourFirstItem);
    ScoreSystem::ReportFinishedAchievment(GameAchievment::FirstMap);
    ScoreSystem::ReportFinishedAchievment(GameAchievment::CraftYourFirstItem);
    // The lower score comes second, so a service that simply stored the latest value would show 12
    // instead of 40.
    ScoreSystem::ReportIntScoreToLeaderboard(GameLeaderboard::Richests, 40);
    ScoreSystem::ReportIntScoreToLeaderboard(GameLeaderboard::Richests, 12);
    EXPECT_EQ(services->reported(),
              (std::vector<std::string>{"zov.achievent.craftfirstitem", "zov.achievement.firstmap",
                                        "zov.achievent.craftfirstitem"}));
    EXPECT_EQ(services->bestScores().at("zov.leaderboard.richests"), 40);

    EXPECT_FALSE(ScoreSystem::IsAchievmentIdCompleted("zov.achievement.firstmap")) << "nothing fetched yet";
    // Reporting leaves the local records open; this call marks them from what the services hold.
    // The two reported achievements become completed, while get10gold, never reported, stays open.
    ScoreSystem::AuthGameCenter();
    EXPECT_TRUE(eng().log.contains("Authentication successful"));
    EXPECT_TRUE(ScoreSystem::IsAchievmentIdCompleted("zov.achievement.firstmap"));
    EXPECT_TRUE(ScoreSystem::IsAchievmentIdCompleted("zov.achievent.craftfirstitem"));
    EXPECT_FALSE(ScoreSystem::IsAchievmentIdCompleted("zov.achievment.get10gold"));
}

TEST_F(ScoreSystemTest, WithoutServicesAuthenticationFails) {
    // Leaves a null services pointer, which both static calls below have to cope with;
    // authentication must still log its outcome.
    eng().gameServices.reset();
    ScoreSystem::ReportFinishedAchievment(GameAchievment::FirstMap);  // must not crash
    ScoreSystem::AuthGameCenter();
    EXPECT_TRUE(eng().log.contains("Authentication failed"));
}

TEST(DesktopGameServices, KeepsCompletedAchievementsAcrossRuns) {
    TempDir dir;
    const std::string path = dir.file("achievements.json");
    {
        // The inner scope destroys the first instance before the second one opens the same path,
        // as if one run of the game had ended.
        DesktopGameServices s(path);
        s.reportAchievement("a.one");
        s.reportAchievement("a.two");
        s.reportAchievement("a.one");
        // The list keeps the order of first reports and drops repeats: one, two, one becomes one,
        // two.
        EXPECT_EQ(s.completedAchievements(), (std::vector<std::string>{"a.one", "a.two"}));
    }
    DesktopGameServices again(path);
    EXPECT_EQ(again.completedAchievements(), (std::vector<std::string>{"a.one", "a.two"}));
    EXPECT_TRUE(again.reported().empty()) << "the reports belong to one run";
}

TEST(DesktopGameServices, DamagedFileStartsEmptyAndIsReplacedWhole) {
    TempDir dir;
    const std::string path = dir.file("achievements.json");
    // The JSON breaks off inside the array. The stream is a temporary, so it is flushed and closed
    // at the end of this statement, before the services read the file.
    std::ofstream(path) << "{\"completed\": [\"a.one\", ";
    Log log;
    // The log is an optional argument; it is passed here because the warning is part of what is
    // checked.
    DesktopGameServices s(path, &log);
    EXPECT_TRUE(s.completedAchievements().empty());
    EXPECT_TRUE(log.contains("unreadable"));
    s.reportAchievement("a.two");
    // The first instance is still alive, so the report must already be on disk and cannot wait for
    // a destructor. The a.one from the damaged text must not come back either.
    DesktopGameServices again(path);
    EXPECT_EQ(again.completedAchievements(), (std::vector<std::string>{"a.two"}));
}

}  // namespace
