#include "screens/DailyRewardsWindow.h"

#include <string>

#include "core/AdvertBridge.h"
#include "engine/Engine.h"
#include "engine/Tr.h"
#include "score/PurseAndDate.h"
#include "screens/UIGamePlayMain.h"

void DailyRewardsWindow::ShowDailyRewardsWindow() {
    DailyRewardWindow.active = true;
}

void DailyRewardsWindow::HideDailyRewardsWindow() {
    DailyRewardWindow.active = false;
}

int DailyRewardsWindow::TodayMonthDay() const {
    return todayOverrideForTests > 0 ? todayOverrideForTests : DateTime::Now().day;
}

void DailyRewardsWindow::ProcessDailyRewards() {
    const int D = Main::GetLastRewardDayNum() % 5;
    const int today = TodayMonthDay();
    const bool claimedToday = Main::GetLastRewardMonthDay() == today;
    // Nothing can be claimed unless this layout finds the entry again; a stale entry would let
    // a second claim through on the same day.
    TodayDailyRewardItem = -1;
    for (size_t i = 0; i < DailyRewards.size(); ++i) {
        DailyRewardItem& r = DailyRewards[i];
        if (r.day <= D) {
            r.Checkmark.active = true;
            r.groupAlpha = 1.f;
        } else if (r.day == D + 1) {
            r.groupAlpha = 1.f;
            if (claimedToday) {
                r.Checkmark.active = true;
            } else {
                r.Checkmark.active = false;
                TodayDailyRewardItem = static_cast<int>(i);
            }
        } else {
            r.Checkmark.active = false;
            r.groupAlpha = 0.6f;
        }
        // TRANSLATORS: an amount of gold coins, short ("C" for coins).
        r.TxtAmount.text = trn("{n} C", r.amount);
        r.TxtDay.text = tr("第{n}天", {{"n", r.day}});
    }
    ClaimRwrd.interactable = !claimedToday;
    for (UIPanel& p : ElementsToShowAfterClaimed)
        p.active = claimedToday;
    for (UIPanel& p : ElementsToShowBeforeClaimed)
        p.active = !claimedToday;
}

void DailyRewardsWindow::ClaimReward() {
    if (TodayDailyRewardItem < 0 || TodayDailyRewardItem >= static_cast<int>(DailyRewards.size())) return;
    GoldForDailyReward = DailyRewards[static_cast<size_t>(TodayDailyRewardItem)].amount;
    dailyRewardPending = true;
    ADSS::Get()->ShowAD_DailyReward();
}

void DailyRewardsWindow::OnRewardAdWatched() {
    // Only a claim the player made is paid: a stray or repeated report from the host would
    // otherwise move the cycle on (and mark today claimed) for nothing.
    if (!dailyRewardPending) {
        debugLog().debug("daily reward reported without a claim; ignored");
        return;
    }
    dailyRewardPending = false;
    Main::GiveGold(GoldForDailyReward);
    screen_->ShowNotification(tr("您已收到每日奖励，\n明天回来获得更有价值的！"));
    Main::SetRewardDayNum();
    Main::SetRewardMonthDay(TodayMonthDay());
    ProcessDailyRewards();
}
