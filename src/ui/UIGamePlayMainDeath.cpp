// The game screen's death, revoke and sleep windows, and the grant of advert rewards.
#include "core/Main.h"
#include "engine/Engine.h"
#include "player/ADSS.h"
#include "player/MapGate.h"
#include "player/PlayerLifeFunctionsSystem.h"
#include "ui/UIGamePlayMain.h"

void UIGamePlayMain::OnPreKilled() {
    RevokeDeathWindow.active = true;
    // UIInventory.HideAllWindows() here once the inventory screens are in the game.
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
    playermap::restorePlayerNiceAfterDeath();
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
            // The daily reward (GoldForDailyReward gold, its message, the day counters and
            // ProcessDailyRewards) is granted here by the gold shop screen.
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
