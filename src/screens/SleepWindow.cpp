/*
 * Runs the bed's window: the slider sets sleepingTime, RequestSleep takes the payment, and
 * StartSleeping moves the clock, heals the player and fades the screen. Both ways of paying end in
 * StartSleeping, gold at once and the advert through the screen's reward handling.
 */
#include "screens/SleepWindow.h"

#include <string>

#include "core/AdvertBridge.h"
#include "engine/Engine.h"
#include "engine/Tr.h"
#include "player/PlayerLifeFunctionsSystem.h"
#include "score/PurseAndDate.h"
#include "screens/UIGamePlayMain.h"

void SleepWindow::ShowSleepingWindow() {
    SleepingWindow.active = true;
    SleepingTimeSlider.value = 0.f;
    OnSleepingTimeSliderChanged(0.f);
}

void SleepWindow::OnSleepingTimeSliderChanged(float frac) {
    // The cast drops the fraction: 0 gives 1 hour, 0.5 gives 12.5 and so 12, and 1 gives 24.
    sleepingTime = static_cast<int>(frac * 23.f + 1.f);
    // The slider ends are 0 and 1; keep the hours in range whatever the view sends.
    if (sleepingTime < 1) sleepingTime = 1;
    if (sleepingTime > 24) sleepingTime = 24;
    // TRANSLATORS: hours of sleep chosen on the slider, short.
    SleepingTxtTime.text = trn("{n} h", sleepingTime);
    SleepingTxtPriceGold.text = trn("-{n} 金币", sleepingTime);
}

void SleepWindow::RequestSleep(int paymentMethod) {
    if (paymentMethod == 0) {
        // One gold an hour; if the purse can't pay, the window stays open.
        if (Main::TryTakeGold(sleepingTime)) StartSleeping();
    } else if (paymentMethod == 1) {
        ADSS::Get()->ShowAD_Sleep();
    }
}

void SleepWindow::StartSleeping() {
    if (ISkyClock* sky = engine().sky.get()) {
        const int h = static_cast<int>(sky->hour());
        // Wraps past midnight: 5 hours from 22 give 27 % 24 = 3.
        sky->setHour(static_cast<float>((sleepingTime + h) % 24));
    }
    screen_->ShowNotification(trn("你睡了 {n}个小时", sleepingTime));
    HideSleepingWindow();
    SleepFade.color = Vec4{0.f, 0.f, 0.f, 1.f};
    SleepFade.fade.set(1.f);
    SleepFade.fade.fadeTo(0.f, wakeFadeSeconds, true);
    if (PlayerLifeFunctionsSystem::Singleton)
        PlayerLifeFunctionsSystem::Singleton->addHealth(static_cast<float>(sleepingTime));
}

void SleepWindow::HideSleepingWindow() {
    SleepingWindow.active = false;
}
