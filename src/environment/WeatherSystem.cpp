/*
 * Drives the fog density of the scene from a start value to a target value. A repeating timer set
 * up in Awake calls UpdateWeather, whose random roll picks the target in applyWeatherRoll, and
 * Update blends toward it frame by frame. The shop setters overwrite the same start, target and
 * time fields, so a forced weather holds only until the next roll.
 */
#include "environment/WeatherSystem.h"

#include "engine/Engine.h"

namespace {
// Chances out of 100: below kClearBelow clear, below kLightBelow light fog, the rest heavy fog.
constexpr int kClearBelow = 86;
constexpr int kLightBelow = 96;
constexpr float kLightFogMin = 0.01f, kLightFogMax = 0.1f;
constexpr float kHeavyFogMin = 0.3f, kHeavyFogMax = 0.5f;
// The shop's heavy fog is thicker than any the weather rolls by itself.
constexpr float kBoughtHeavyFogMin = 0.5f, kBoughtHeavyFogMax = 0.8f;
}  // namespace

// timerStarted_ is left out on purpose of the copied fields: it stays false in the copy, so the
// copy's Awake registers a timer of its own.
WeatherSystem::WeatherSystem(const WeatherSystem& o)
    : ComponentT<WeatherSystem, ISystem>(o),
      SceneSingleton<WeatherSystem>(o),
      weatherChangeTime(o.weatherChangeTime),
      startFogDenst(o.startFogDenst),
      targetFogDenst(o.targetFogDenst),
      currentWeatherTime(o.currentWeatherTime) {}

WeatherSystem::~WeatherSystem() = default;

float WeatherSystem::currentFogDensity() {
    Engine& e = engine();
    return e.sky ? e.sky->fogDensity() : e.render.fogDensity;
}

void WeatherSystem::setFogDensity(float d) {
    Engine& e = engine();
    if (e.sky) e.sky->setFogDensity(d);
    e.render.fogDensity = d;
}

void WeatherSystem::setFogColor(const Vec4& c) {
    Engine& e = engine();
    if (e.sky) e.sky->setFogColor(c);
    e.render.fogColor = c;
}

Vec4 WeatherSystem::ambientSkyColor() {
    return engine().render.ambientColor;
}

void WeatherSystem::Awake() {
    Singleton = this;
    IsLoaded = true;
    // Keeps a repeated Awake from registering a second timer, which would roll the weather twice
    // per interval.
    if (!timerStarted_) {
        timerStarted_ = true;
        engine().timers.invokeRepeating(
            weatherChangeTime, weatherChangeTime, [this] { UpdateWeather(); }, this);
    }
}

void WeatherSystem::UpdateWeather() {
    applyWeatherRoll(engine().random.range(0, 100));
}

void WeatherSystem::applyWeatherRoll(int r) {
    currentWeatherTime = 0.f;
    Random& rnd = engine().random;
    // The fade has to start from the density now in force, or the fog would jump when a roll
    // interrupts an unfinished fade.
    startFogDenst = currentFogDensity();
    setFogColor(ambientSkyColor());
    if (r < kClearBelow) {
        // Clearing up is quick: the fog drops to half at once and is gone after half a fade.
        targetFogDenst = 0.f;
        // With 240 s this starts at 120 s, so t is 0.5: a fog of 0.4 becomes 0.2 on the next
        // Update and reaches 0 after 120 s more.
        currentWeatherTime = weatherChangeTime * 0.5f;
    } else if (r < kLightBelow) {
        targetFogDenst = rnd.range(kLightFogMin, kLightFogMax);
    } else {
        targetFogDenst = rnd.range(kHeavyFogMin, kHeavyFogMax);
    }
}

void WeatherSystem::Update() {
    // Done before the early return, so the fog colour follows the ambient colour under a clear sky
    // too.
    setFogColor(ambientSkyColor());
    // The exact comparison works because a finished fade to 0 computes start + (0 - start) * 1,
    // which is exactly 0.
    if (currentFogDensity() == 0.f && targetFogDenst == 0.f) return;
    // An interval of zero counts as a finished fade and avoids the division.
    float t = weatherChangeTime > 0.f ? currentWeatherTime / weatherChangeTime : 1.f;
    t = math::clamp01(t);
    setFogDensity(startFogDenst + (targetFogDenst - startFogDenst) * t);
    currentWeatherTime += gameTime().deltaTime;
}

void WeatherSystem::SetClearSky() {
    // With both ends at 0 the blend gives 0 for any t, so the next Update clears the fog without a
    // fade.
    startFogDenst = 0.f;
    targetFogDenst = 0.f;
    currentWeatherTime = 0.f;
    setFogColor(ambientSkyColor());
}

void WeatherSystem::SetVeryFoggy() {
    startFogDenst = currentFogDensity();
    const float d = engine().random.range(kBoughtHeavyFogMin, kBoughtHeavyFogMax);
    targetFogDenst = d;
    currentWeatherTime = d;
    setFogColor(ambientSkyColor());
}

void WeatherSystem::SetMediumFoggy() {
    startFogDenst = currentFogDensity();
    const float d = engine().random.range(kLightFogMin, kLightFogMax);
    targetFogDenst = d;
    currentWeatherTime = d;
    setFogColor(ambientSkyColor());
}
