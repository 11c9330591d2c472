#pragma once
#include <vector>

#include "core/UIElements.h"
#include "screens/UIExtrasItem.h"

class UIGamePlayMain;

// The five-day daily reward: one claim a day, paid once its advert has been watched.
class DailyRewardsWindow {
public:
    explicit DailyRewardsWindow(UIGamePlayMain& screen) : screen_(&screen) {}

    std::vector<DailyRewardItem> DailyRewards;
    UIButton ClaimRwrd;
    std::vector<UIPanel> ElementsToShowBeforeClaimed;
    std::vector<UIPanel> ElementsToShowAfterClaimed;
    UIPanel DailyRewardWindow;
    int TodayDailyRewardItem = -1;  // index into DailyRewards, -1 when none can be claimed now
    int GoldForDailyReward = 0;
    bool dailyRewardPending = false;  // a claim waits for its advert
    // The day of the month the daily reward compares with; 0 reads the device's clock.
    int todayOverrideForTests = 0;

    void ShowDailyRewardsWindow();
    void HideDailyRewardsWindow();
    void ProcessDailyRewards();
    void ClaimReward();
    // The claim's advert was watched: pay the claim.
    void OnRewardAdWatched();
    int TodayMonthDay() const;

private:
    UIGamePlayMain* screen_;
};
