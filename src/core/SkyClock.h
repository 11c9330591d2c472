#pragma once
#include <functional>

#include "engine/Services.h"

struct RenderSettings;

// The game's sky and time-of-day clock: the hour runs at a fixed day length, and the fog set here
// is handed to the renderer.
class SkyClock : public ISkyClock {
public:
    // dayLengthSeconds: frame-time seconds for 24 hours (0 or less stops the clock).
    SkyClock(float dayLengthSeconds, float startHour, RenderSettings* render = nullptr);

    float hour() const override { return hour_; }
    void setHour(float h) override;
    float fogDensity() const override { return fogDensity_; }
    void setFogDensity(float d) override;
    Vec4 fogColor() const override { return fogColor_; }
    void setFogColor(const Vec4& c) override;
    void tick(float dt) override;

    float dayLengthSeconds() const { return dayLength_; }
    void setDayLengthSeconds(float s) { dayLength_ = s; }

    // While this says so the day stands still (a paused game); without it the clock always runs.
    // Setting the hour works all the same.
    std::function<bool()> standsStill;

private:
    void applyFog();

    float dayLength_;
    float hour_ = 0.f;
    float fogDensity_ = 0.f;
    Vec4 fogColor_{0.7f, 0.78f, 0.85f, 1.f};
    RenderSettings* render_;
};
