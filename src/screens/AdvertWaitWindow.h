#pragma once
#include <functional>
#include <string>

#include "core/UIElements.h"

// What the desktop shows where a phone would play a rewarded video: a short wait with a countdown
// and a cancel button. The game stands still meanwhile, as it would behind a video; sitting the
// wait out earns the reward, cancelling earns nothing and leaves the window that asked open.
class AdvertWaitWindow {
public:
    UIPanel WaitWindow;
    UIText TxtTitle;      // what the wait pays for
    UIText TxtCountdown;  // whole seconds left
    float waitSeconds = 15.f;
    float secondsLeft = 0.f;
    std::string method;  // the advert being stood in for

    // Starts the wait for the host's request `advertMethod`; `watched` runs when it is sat out. A
    // second request while one is waiting is turned away: the player cannot watch two at once.
    bool Begin(const std::string& advertMethod, std::function<void()> watched);
    // Counts real time: the wait runs while the game stands still.
    void Step(float unscaledDt);
    void Cancel();
    bool IsWaiting() const { return WaitWindow.active; }

    // The window's title: what the wait for the advert `advertMethod` pays ("等待结束后获得：免费金币", …).
    static std::string Title(const std::string& advertMethod);
    // The texts again in the language shown now.
    void Retext();

private:
    void close();
    void updateCountdown();

    std::function<void()> watched_;
    float timeScaleBefore_ = 1.f;
};
