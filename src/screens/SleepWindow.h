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
    // The screen goes dark as the hours pass and lightens again as the player wakes.
    UIImage SleepFade;
    float wakeFadeSeconds = 2.5f;

    void ShowSleepingWindow();
    void OnSleepingTimeSliderChanged(float frac);
    // 0: pay in gold, 1: watch an advert.
    void RequestSleep(int paymentMethod);
    void StartSleeping();
    void HideSleepingWindow();
    void Step(float scaledDt, float unscaledDt) { SleepFade.advance(scaledDt, unscaledDt); }

private:
    UIGamePlayMain* screen_;
};
