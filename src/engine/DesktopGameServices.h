#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/Services.h"

class Log;

// Game services on the desktop: nothing leaves the machine. Completed achievements are kept in a
// small file in the data directory; every report is remembered in order for the state dump.
class DesktopGameServices : public IGameServices {
public:
    // storePath empty: nothing is written (tests).
    explicit DesktopGameServices(std::string storePath, Log* log = nullptr);

    void reportAchievement(const std::string& id) override;
    void reportScore(const std::string& leaderboard, int64_t value) override;
    std::vector<std::string> reported() const override { return reported_; }
    bool authenticate() override { return true; }
    bool isAuthenticated() const override { return true; }
    std::vector<std::string> completedAchievements() const override { return completed_; }

    // Best score per leaderboard reported in this run.
    const std::map<std::string, int64_t>& bestScores() const { return best_; }
    const std::string& storePath() const { return path_; }

private:
    void load();
    void save();

    std::string path_;
    Log* log_;
    std::vector<std::string> reported_;
    std::vector<std::string> completed_;  // in the order first completed
    std::map<std::string, int64_t> best_;
};
