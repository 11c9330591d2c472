#pragma once
#include "core/UIElements.h"

class UIGamePlayMain;

// The bed's window: choose 1..24 hours, pay in gold or watch an advert, and the clock moves on.
class SleepWindow {
public:
    explicit SleepWindow(UIGamePlayMain& screen) : screen_(&screen) {}

    UIPanel SleepingWindow;
    UISlider SleepingTimeSlider;
    UIText SleepingTxtTime;
    UIText SleepingTxtPriceGold;
    int sleepingTime = 1;  // hours, 1..24

    void ShowSleepingWindow();
    void OnSleepingTimeSliderChanged(float frac);
    // 0: pay in gold, 1: watch an advert.
    void RequestSleep(int paymentMethod);
    void StartSleeping();
    void HideSleepingWindow();

private:
    UIGamePlayMain* screen_;
};
