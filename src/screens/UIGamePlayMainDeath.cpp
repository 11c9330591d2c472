// The game screen's death, revoke and sleep windows, and the grant of advert rewards.
#include "core/AdvertBridge.h"
#include "engine/Engine.h"
#include "persistence/MapSystem.h"
#include "player/PlayerLifeFunctionsSystem.h"
#include "score/PurseAndDate.h"
#include "screens/UIGamePlayMain.h"
#include "screens/UIInventory.h"

void UIGamePlayMain::OnPreKilled() {
    RevokeDeathWindow.active = true;
    if (UIInventory::Singleton) UIInventory::Singleton->HideAllWindows();
    Hud.active = false;
    // Everything stops until one of the two answers.
    engine().time.timeScale = 0.f;
    const PlayerLifeFunctionsSystem* life = PlayerLifeFunctionsSystem::Singleton;
    RevokeWindowDeathReason.text = ToUpperText(life ? life->GetFormatedDeathReason() : std::string());
    ShowNotification("你已经死了，\n你可以通过观看短视频撤销你的死亡，\n否则你将失去整个库存！");
}

void UIGamePlayMain::OnRevokeDeath_Response_Yes() {
    // The revival comes only with the host's report that the advert was watched (Revoke).
    ADSS::Get()->ShowAD_RevokeDeath();
}

void UIGamePlayMain::Revoke() {
    engine().time.timeScale = 1.f;
    RevokeDeathWindow.active = false;
    Hud.active = true;
    if (MapSystem::Singleton) MapSystem::Singleton->restorePlayerNiceAfterDeath();
}

void UIGamePlayMain::OnRevokeDeath_Response_No() {
    engine().time.timeScale = 1.f;
    RevokeDeathWindow.active = false;
    Hud.active = true;
    if (PlayerLifeFunctionsSystem::Singleton) PlayerLifeFunctionsSystem::Singleton->Die();
}

void UIGamePlayMain::ShowSleepingWindow() {
    SleepingWindow.active = true;
    SleepingTimeSlider.value = 0.f;
    OnSleepingTimeSliderChanged(0.f);
}

void UIGamePlayMain::OnSleepingTimeSliderChanged(float frac) {
    sleepingTime = static_cast<int>(frac * 23.f + 1.f);
    // The slider ends are 0 and 1; keep the hours in range whatever the view sends.
    if (sleepingTime < 1) sleepingTime = 1;
    if (sleepingTime > 24) sleepingTime = 24;
    SleepingTxtTime.text = std::to_string(sleepingTime) + " h";
    SleepingTxtPriceGold.text = "-" + std::to_string(sleepingTime) + " 金币";
}

void UIGamePlayMain::RequestSleep(int paymentMethod) {
    if (paymentMethod == 0) {
        if (Main::TryTakeGold(sleepingTime)) StartSleeping();
    } else if (paymentMethod == 1) {
        ADSS::Get()->ShowAD_Sleep();
    }
}

void UIGamePlayMain::StartSleeping() {
    if (ISkyClock* sky = engine().sky.get()) {
        const int h = static_cast<int>(sky->hour());
        sky->setHour(static_cast<float>((sleepingTime + h) % 24));
    }
    ShowNotification("你睡了 " + std::to_string(sleepingTime) + "个小时");
    HideSleepingWindow();
    if (PlayerLifeFunctionsSystem::Singleton)
        PlayerLifeFunctionsSystem::Singleton->addHealth(static_cast<float>(sleepingTime));
}

void UIGamePlayMain::HideSleepingWindow() {
    SleepingWindow.active = false;
}

void UIGamePlayMain::RaftShowRewardAd(RewardAdType t) {
    CurrentRewardAdType = t;
    AddCoin();
}

void UIGamePlayMain::AddCoin() {
    switch (CurrentRewardAdType) {
        case RewardAdType::DailyReward:
            // Only a claim the player made is paid: a stray or repeated report from the host
            // would otherwise move the cycle on (and mark today claimed) for nothing.
            if (!dailyRewardPending) {
                debugLog().debug("daily reward reported without a claim; ignored");
                break;
            }
            dailyRewardPending = false;
            Main::GiveGold(GoldForDailyReward);
            ShowNotification("您已收到每日奖励，\n明天回来获得更有价值的！");
            Main::SetRewardDayNum();
            Main::SetRewardMonthDay(TodayMonthDay());
            ProcessDailyRewards();
            break;
        case RewardAdType::FreeGold:
            Main::GiveGold(2);
            break;
        case RewardAdType::Sleep:
            StartSleeping();
            break;
        case RewardAdType::RevokeDeath:
            Revoke();
            break;
        case RewardAdType::None:
            break;
    }
    CurrentRewardAdType = RewardAdType::None;
}
