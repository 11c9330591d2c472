#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Math.h"

// The outside world as the game sees it. Each has a desktop implementation and a test one.

// The sky and time-of-day clock: the hour of day and the fog.
class ISkyClock {
public:
    virtual ~ISkyClock() = default;
    virtual float hour() const = 0;  // [0, 24)
    virtual void setHour(float h) = 0;
    virtual float fogDensity() const = 0;
    virtual void setFogDensity(float d) = 0;
    virtual Vec4 fogColor() const = 0;
    virtual void setFogColor(const Vec4& c) = 0;
    // Advances the hour with the frame time.
    virtual void tick(float dt) = 0;
};

// The host around the game (on a phone, the activity). Called by method name; it answers by
// method name through the handler the game installs.
class IHostBridge {
public:
    virtual ~IHostBridge() = default;
    virtual void call(const std::string& method, const std::string& argument) = 0;
    std::function<void(const std::string& method, const std::string& argument)> onMessage;
    // A host with no videos of its own (the desktop) hands a rewarded request to the game, which
    // makes the player wait instead and calls `watched` once they have sat it out; a request that
    // is cancelled is simply never answered.
    std::function<void(const std::string& method, std::function<void()> watched)> onRewardedVideo;
    // Delivers answers that are due, on the main thread.
    virtual void poll() {}
};

// Achievements and leaderboards.
class IGameServices {
public:
    virtual ~IGameServices() = default;
    virtual void reportAchievement(const std::string& id) = 0;
    virtual void reportScore(const std::string& leaderboard, int64_t value) = 0;
    virtual std::vector<std::string> reported() const = 0;
    // Signing the local player in; the achievements the services hold as completed for them.
    virtual bool authenticate() { return false; }
    virtual bool isAuthenticated() const { return false; }
    virtual std::vector<std::string> completedAchievements() const { return {}; }
};

// Asynchronous HTTP GET; the callback runs on the main thread from poll().
class IWebDownloader {
public:
    virtual ~IWebDownloader() = default;
    using Done = std::function<void(bool ok, int status, std::string body)>;
    virtual void get(const std::string& url, Done done) = 0;
    virtual void poll() = 0;
};
