/*
 * Stands in for the game's host: call() records each request and decides whether it earns an
 * answer, and poll() delivers the earned ones through onMessage. Answers always pass through
 * pending_, so the game never receives one inside its own call().
 */
#include "engine/DesktopHostBridge.h"

#include "engine/Log.h"

// The names follow no single pattern (ShowAddCoinAD earns Sleep_CallBack), so a new rewarded
// request needs its own line here.
std::string DesktopHostBridge::rewardCallbackFor(const std::string& method) {
    if (method == "ShowFreeGoldAD") return "FreeGold_CallBack";
    if (method == "ShowDailyRewardAD") return "DailyReward_CallBack";
    if (method == "ShowAddCoinAD") return "Sleep_CallBack";
    if (method == "ShowRevokeDeathAD") return "RevokeDeath_CallBack";
    return "";
}

void DesktopHostBridge::call(const std::string& method, const std::string& argument) {
    calls_.push_back(method);
    if (method == "GameExit") {
        if (log_) log_->debug("host: GameExit, quitting");
        quitRequested_ = true;
        if (onQuit) onQuit();
        return;
    }
    const std::string answer = rewardCallbackFor(method);
    if (answer.empty()) {
        if (log_) log_->debug("host: " + method + " (no adverts on the desktop)");
        return;
    }
    // The daily reward keeps its cost of one claim a day: it waits for no stand-in.
    if (method == "ShowDailyRewardAD") {
        if (log_) log_->debug("host: " + method + " granted, " + answer + " next frame");
        pending_.emplace_back(answer, argument);
        return;
    }
    if (!onRewardedVideo) {
        if (log_) log_->debug("host: " + method + " refused, nothing stands in for its video");
        return;
    }
    if (log_) log_->debug("host: " + method + " waits for the player");
    // The strings are captured by copy because the references may be gone when the player
    // finishes. The bridge must outlive this function, which holds this; if it is never run, no
    // answer comes.
    onRewardedVideo(method, [this, answer, argument] {
        if (log_) log_->debug("host: " + answer + " next frame");
        pending_.emplace_back(answer, argument);
    });
}

void DesktopHostBridge::poll() {
    // Answers queued by this frame's requests wait for the next poll, as a host's report would.
    std::deque<std::pair<std::string, std::string>> due;
    // Handlers may reach call() and add to pending_, so the loop walks a separate queue. With no
    // onMessage set, the answers taken here are dropped.
    due.swap(pending_);
    for (auto& [method, arg] : due)
        if (onMessage) onMessage(method, arg);
}
