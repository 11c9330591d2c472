#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/ISystem.h"
#include "core/SceneSingleton.h"

enum class GameAchievment : int32_t {
    FirstMap = 0,
    Get10Gold,
    Get100Gold,
    Get1000Gold,
    Get5ItemsInInv,
    Get20ItemsInInv,
    GetKilledByShark,
    CraftYourFirstItem,
    BuyFirstItemForGold,
    BuyAnyExtras,
    GetYourFirstPlank,
    Get100Planks,
    UseHammerFirstTime,
    DefendRaftFromShark,
    DefendYourselfFromShark,
    HideAnyItemInChest,
    GoToSleep,
    MAX_ACHIEVMENT,
};

enum class GameLeaderboard : int32_t {
    Richests = 0,
};

// Member name of an achievement ("Get10Gold"); "" outside the enumeration.
std::string gameAchievmentName(GameAchievment a);

// Local record of one achievement, filled from the game services after authentication.
struct IOSAchievement {
    std::string id;
    bool completed = false;
};

// The one place through which the game reports achievements and leaderboard scores. Reports go
// to the engine's game services (nothing leaves the device on the desktop).
class ScoreSystem : public ComponentT<ScoreSystem, ISystem>, public SceneSingleton<ScoreSystem> {
public:
    static std::vector<IOSAchievement> Achievemenets;
    static const std::string LeaderboardRichests;
    static const std::string LEADERBOARD_INVITED_FRIENDS_ID;

    ScoreSystem();
    ScoreSystem(const ScoreSystem& o);
    ~ScoreSystem() override;
    void Init() override;

    static void ReportFinishedAchievment(GameAchievment ach);
    static void ReportIntScoreToLeaderboard(GameLeaderboard leaderboard, int64_t score);
    static std::string GetAchievmentIdFromName(GameAchievment name);
    static std::string GetLeaderboardIdFromName(GameLeaderboard name);
    static bool IsAchievmentIdCompleted(const std::string& id);
    static void FlagAchievmentCompleted(const std::string& id);

    static void AuthGameCenter();
    static void FetchAchievments();
    static void Auth() {}
    static void OpenLeaderboardUI() {}
    static void OpenAchievmentsUI() {}
    static void ProcessAuthentication(bool /*success*/) {}

private:
    static void appendLocalRecords();
    static void loadFromServices();
};
