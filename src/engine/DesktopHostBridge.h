#pragma once
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Services.h"

class Log;

// The host on the desktop. There is no advert network here: a rewarded request goes to the game's
// stand-in (onRewardedVideo, a wait the player sits out) and, once that reports it watched, its
// answer arrives through poll() on the next frame as the host's report would. Without a stand-in
// nothing is granted. The daily reward, already limited to a claim a day, is granted on the next
// frame without a wait. The other adverts are only logged. "GameExit" asks the program to quit.
class DesktopHostBridge : public IHostBridge {
public:
    explicit DesktopHostBridge(Log* log = nullptr) : log_(log) {}

    void call(const std::string& method, const std::string& argument) override;
    void poll() override;

    // The report a rewarded request earns ("ShowRevokeDeathAD" -> "RevokeDeath_CallBack"); "" for
    // requests that earn none.
    static std::string rewardCallbackFor(const std::string& method);

    // Set by "GameExit"; the main loop ends when it sees it. onQuit, when set, is called at once.
    bool quitRequested() const { return quitRequested_; }
    std::function<void()> onQuit;

    // Every method called, in order (the state dump and tests read it).
    const std::vector<std::string>& calls() const { return calls_; }

private:
    Log* log_;
    std::deque<std::pair<std::string, std::string>> pending_;
    std::vector<std::string> calls_;
    bool quitRequested_ = false;
};
