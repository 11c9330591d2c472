/*
 * Runs a countdown that freezes the game and then calls the function given to Begin.
 * WaitWindow.active is the state the other steps test: Begin sets it and remembers the current
 * time scale, Step counts down, and both a finished wait and Cancel go through close, which puts
 * that time scale back.
 */
#include "screens/AdvertWaitWindow.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/Engine.h"
#include "engine/Tr.h"

std::string AdvertWaitWindow::Title(const std::string& advertMethod) {
    if (advertMethod == "ShowFreeGoldAD") return tr("等待结束后获得：免费金币");
    if (advertMethod == "ShowAddCoinAD") return tr("等待结束后获得：睡觉");
    if (advertMethod == "ShowRevokeDeathAD") return tr("等待结束后获得：复活");
    return tr("等待结束后获得：奖励");
}

void AdvertWaitWindow::Retext() {
    if (!IsWaiting()) return;
    TxtTitle.text = Title(method);
    updateCountdown();
}

bool AdvertWaitWindow::Begin(const std::string& advertMethod, std::function<void()> watched) {
    if (IsWaiting()) {
        debugLog().debug("advert wait: " + advertMethod + " turned away, " + method + " is waiting");
        return false;
    }
    method = advertMethod;
    watched_ = std::move(watched);
    secondsLeft = waitSeconds;
    TxtTitle.text = Title(advertMethod);
    updateCountdown();
    WaitWindow.active = true;
    timeScaleBefore_ = engine().time.timeScale;
    engine().time.timeScale = 0.f;
    return true;
}

void AdvertWaitWindow::Step(float unscaledDt) {
    if (!IsWaiting()) return;
    secondsLeft -= unscaledDt;
    // A remainder this small counts as zero, so rounding in the summed steps does not cost another
    // frame.
    if (secondsLeft > 1e-4f) {
        updateCountdown();
        return;
    }
    // Moved out first, so that the callback may itself call Begin without being replaced while it
    // runs.
    std::function<void()> done = std::move(watched_);
    // The game runs again before the reward lands, so that a revival's own time scale wins.
    close();
    if (done) done();
}

void AdvertWaitWindow::Cancel() {
    if (!IsWaiting()) return;
    debugLog().debug("advert wait: " + method + " cancelled");
    watched_ = nullptr;
    close();
}

void AdvertWaitWindow::close() {
    WaitWindow.active = false;
    secondsLeft = 0.f;
    engine().time.timeScale = timeScaleBefore_;
}

void AdvertWaitWindow::updateCountdown() {
    // Rounds up: 14.2 shows 15.
    const int s = static_cast<int>(std::ceil(std::max(0.f, secondsLeft)));
    TxtCountdown.text = trn("{n} 秒", s);
}
