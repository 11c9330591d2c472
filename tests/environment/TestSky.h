#pragma once
#include "engine/Services.h"

// A sky clock that only holds what it is told; its hour stands still unless `hoursPerSecond` is set.
class TestSky : public ISkyClock {
public:
    float h = 12.f;
    float density = 0.f;
    Vec4 color{1};
    float hoursPerSecond = 0.f;
    float hour() const override { return h; }
    void setHour(float v) override { h = v; }
    float fogDensity() const override { return density; }
    void setFogDensity(float d) override { density = d; }
    Vec4 fogColor() const override { return color; }
    void setFogColor(const Vec4& c) override { color = c; }
    void tick(float dt) override {
        h += dt * hoursPerSecond;
        while (h >= 24.f)
            h -= 24.f;
    }
};
