/*
 * Maps achievement and leaderboard enumerators to service identifiers and passes reports on to the
 * engine's game services. It also keeps a static list of local completion records, shared by all
 * instances. Constructing a ScoreSystem appends the records as not completed; a successful sign-in
 * or a later fetch then flags those the services list as completed. Flagging only changes records
 * that exist, so an instance has to be constructed before that data is loaded.
 */
#include "score/ScoreSystem.h"

#include <array>

#include "engine/Engine.h"

std::vector<IOSAchievement> ScoreSystem::Achievemenets;
const std::string ScoreSystem::LeaderboardRichests = "zov.leaderboard.richests";
const std::string ScoreSystem::LEADERBOARD_INVITED_FRIENDS_ID = "zov.achievement.firstmap";

namespace {

const StaticReset kRegistered([] { ScoreSystem::Achievemenets.clear(); });

// One table row. The enumerator's value is the row index, so rows must stay in the order of
// GameAchievment. The array takes its size from MAX_ACHIEVMENT: a new enumerator without a row
// would leave null pointers at the end, which the string-returning functions cannot convert.
struct AchievmentEntry {
    const char* name;
    const char* id;
};

// Identifiers as registered with the game services, character for character (typos included).
constexpr std::array<AchievmentEntry, static_cast<size_t>(GameAchievment::MAX_ACHIEVMENT)> kAchievments = {{
    {"FirstMap", "zov.achievement.firstmap"},
    {"Get10Gold", "zov.achievment.get10gold"},
    {"Get100Gold", "zov.achievment.get100gold"},
    {"Get1000Gold", "zov.achievment.get1000gold"},
    {"Get5ItemsInInv", "zov.achievment.5itemsinventory"},
    {"Get20ItemsInInv", "zov.achievment.pickup20items"},
    {"GetKilledByShark", "zov.achievment.killedbyshark"},
    {"CraftYourFirstItem", "zov.achievent.craftfirstitem"},
    {"BuyFirstItemForGold", "zov.achievment.buyfirstitemforgold"},
    {"BuyAnyExtras", "zov.achievmentbuyanyextras"},
    {"GetYourFirstPlank", "zov.achievment.firstplank"},
    {"Get100Planks", "zov.achievment.get100planks"},
    {"UseHammerFirstTime", "zov.achiement.usehammerfirsttime"},
    {"DefendRaftFromShark", "zov.achievment.defendraftfromshark"},
    {"DefendYourselfFromShark", "zov.achievement.defeindyourselffromshark"},
    {"HideAnyItemInChest", "zov.achievement.hideanyiteminchest"},
    {"GoToSleep", "zvo.achievement.sleep"},
}};

const AchievmentEntry* entry(GameAchievment a) {
    const auto i = static_cast<int32_t>(a);
    // Guards the table against cast or sentinel values: GoToSleep (16) is the last one accepted,
    // MAX_ACHIEVMENT (17) gives null.
    if (i < 0 || i >= static_cast<int32_t>(kAchievments.size())) return nullptr;
    return &kAchievments[static_cast<size_t>(i)];
}

}  // namespace

std::string gameAchievmentName(GameAchievment a) {
    // Handled before the lookup, since the sentinel has no row and would come back as "".
    if (a == GameAchievment::MAX_ACHIEVMENT) return "MAX_ACHIEVMENT";
    const AchievmentEntry* e = entry(a);
    return e ? e->name : "";
}

ScoreSystem::ScoreSystem() {
    (void)kRegistered;
    appendLocalRecords();
}

ScoreSystem::ScoreSystem(const ScoreSystem& o)
    : ComponentT<ScoreSystem, ISystem>(o), SceneSingleton<ScoreSystem>(o) {
    // A copy appends to the shared list just as a new instance does. Lookup and flagging both stop
    // at the first match, so they agree on which record counts when an id is listed more than
    // once.
    appendLocalRecords();
}

ScoreSystem::~ScoreSystem() = default;

void ScoreSystem::appendLocalRecords() {
    for (const auto& e : kAchievments)
        Achievemenets.push_back({e.id, false});
}

void ScoreSystem::Init() {
    // The singleton is set here and not in the constructor; the static functions below work
    // without it.
    Singleton = this;
    IsLoaded = true;
}

void ScoreSystem::ReportFinishedAchievment(GameAchievment ach) {
    const AchievmentEntry* e = entry(ach);
    if (!e) return;
    Engine* eng = Engine::current();
    // With no engine or no services the report is dropped silently. The local record is not
    // changed by a report.
    if (eng && eng->gameServices) eng->gameServices->reportAchievement(e->id);
}

void ScoreSystem::ReportIntScoreToLeaderboard(GameLeaderboard leaderboard, int64_t score) {
    Engine* eng = Engine::current();
    if (eng && eng->gameServices)
        eng->gameServices->reportScore(GetLeaderboardIdFromName(leaderboard), score);
}

std::string ScoreSystem::GetAchievmentIdFromName(GameAchievment name) {
    const AchievmentEntry* e = entry(name);
    return e ? e->id : "";
}

std::string ScoreSystem::GetLeaderboardIdFromName(GameLeaderboard name) {
    return name == GameLeaderboard::Richests ? LeaderboardRichests : " ";
}

bool ScoreSystem::IsAchievmentIdCompleted(const std::string& id) {
    for (const auto& a : Achievemenets)
        if (a.id == id) return a.completed;
    // An id without a record counts as not completed.
    return false;
}

void ScoreSystem::FlagAchievmentCompleted(const std::string& id) {
    for (auto& a : Achievemenets)
        if (a.id == id) {
            a.completed = true;
            return;
        }
}

// Only sets flags and never clears one; ids from the services that have no local record are
// ignored.
void ScoreSystem::loadFromServices() {
    Engine* eng = Engine::current();
    if (!eng || !eng->gameServices) return;
    for (const std::string& id : eng->gameServices->completedAchievements())
        FlagAchievmentCompleted(id);
}

void ScoreSystem::AuthGameCenter() {
    Engine* eng = Engine::current();
    // Missing services and a refused sign-in take the same failure branch, and neither touches the
    // records.
    if (eng && eng->gameServices && eng->gameServices->authenticate()) {
        debugLog().debug("Authentication successful");
        loadFromServices();
    } else {
        debugLog().debug("Authentication failed");
    }
}

void ScoreSystem::FetchAchievments() {
    Engine* eng = Engine::current();
    // Never starts a sign-in itself: it reloads only when one already holds.
    if (eng && eng->gameServices && eng->gameServices->isAuthenticated()) loadFromServices();
}
