/*
 * Keeps an hour in [0, 24) that tick advances and setHour replaces, and a copy of the fog that its
 * setters push to the renderer, if there is one.
 */
#include "core/SkyClock.h"

#include <cmath>

#include "engine/Render.h"

namespace {
// Any hour, wrapped into [0, 24).
float wrapHour(float h) {
    if (!std::isfinite(h)) return 0.f;
    float w = std::fmod(h, 24.f);
    if (w < 0.f) w += 24.f;
    if (w >= 24.f) w = 0.f;  // fmod of values just below a multiple of 24 after adding 24
    return w;
}
}  // namespace

SkyClock::SkyClock(float dayLengthSeconds, float startHour, RenderSettings* render)
    : dayLength_(dayLengthSeconds), hour_(wrapHour(startHour)), render_(render) {
    // Starts from the renderer's own fog because applyFog writes both values: setting one would
    // otherwise overwrite the other with a default.
    if (render_) {
        fogDensity_ = render_->fogDensity;
        fogColor_ = render_->fogColor;
    }
}

void SkyClock::setHour(float h) {
    hour_ = wrapHour(h);
}

void SkyClock::setFogDensity(float d) {
    fogDensity_ = d;
    applyFog();
}

void SkyClock::setFogColor(const Vec4& c) {
    fogColor_ = c;
    applyFog();
}

void SkyClock::applyFog() {
    if (!render_) return;
    render_->fogDensity = fogDensity_;
    render_->fogColor = fogColor_;
}

void SkyClock::tick(float dt) {
    if (dayLength_ <= 0.f || dt <= 0.f || (standsStill && standsStill())) return;
    // With a 1200-second day, a tick of 0.5 seconds adds 0.01 hour.
    hour_ = wrapHour(hour_ + dt * 24.f / dayLength_);
}
