/*
 * Turns the sky clock's hour into light and water colour, and lets other code read or move that
 * hour. Update takes the hour once per frame and derives the horizon colour, sun intensity, sun
 * direction and ambient tint from it, so it keeps no time of its own. The setters wrap the hour
 * before it reaches the clock and do nothing without a clock.
 */
#include "environment/Daytime.h"

#include <cmath>

#include "core/ports/SharedGame.h"
#include "engine/Engine.h"
#include "score/PurseAndDate.h"

namespace {
// Set by the gold shop's services.
constexpr float kNightHour = 18.f;
constexpr float kDayHour = 6.f;

float wrapHour(float h) {
    if (!std::isfinite(h)) return 0.f;
    h = std::fmod(h, 24.f);
    if (h < 0) h += 24.f;
    // Adding 24 to a tiny negative remainder can round to exactly 24, which would break the
    // range's open upper end.
    return h >= 24.f ? 0.f : h;
}
}  // namespace

float Daytime::daylightFactor(float h) {
    if (h < 5.f) return 0.f;
    if (h <= 8.f) return (h - 5.f) / 3.f;
    if (h < 18.f) return 1.f;
    if (h <= 20.f) return (20.f - h) / 2.f;
    return 0.f;
}

Vec4 Daytime::waterColorAt(float hour, const Vec4& night, const Vec4& midDay) {
    const float f = daylightFactor(hour);
    return {night.x + (midDay.x - night.x) * f, night.y + (midDay.y - night.y) * f,
            night.z + (midDay.z - night.z) * f, 0.f};
}

void Daytime::colorWater(const Ref<GameObject>& water, float hour, const Vec4& night, const Vec4& midDay) {
    if (water && !water->activeInHierarchy()) return;
    engine().render.horizonColor = waterColorAt(hour, night, midDay);
}

Vec3 Daytime::sunDirectionAt(float hour) {
    // The sun rises in the east (+x) at 6, stands high in the south at noon and sets in the west.
    const float a = (hour - 6.f) / 24.f * 360.f * math::Deg2Rad;
    // At noon the angle is 90 degrees, giving about (0, 0.9, 0.44); the negated result points from
    // the sun down to the ground.
    const Vec3 sunPos{std::cos(a), std::sin(a) * 0.9f, std::sin(a) * 0.44f};
    return -math::normalizeSafe(sunPos);
}

bool Daytime::IsTorchLightTime(float hour) {
    return hour > 18.f || hour < 6.f;
}

bool Daytime::DayStandsStill() {
    return Main::FixedTimeScale == 0.f && !ports::sharedGame().isMultiplayerGameActive();
}

float Daytime::API_GetHour() {
    Engine* e = Engine::current();
    return e && e->sky ? e->sky->hour() : 12.f;
}

void Daytime::API_SetHour(float hour) {
    Engine* e = Engine::current();
    if (e && e->sky) e->sky->setHour(wrapHour(hour));
}

void Daytime::API_SetNight() {
    API_SetHour(kNightHour);
}

void Daytime::API_SetDay() {
    API_SetHour(kDayHour);
}

float Daytime::hourAfterPassing(float hour, int hours) {
    const int whole = static_cast<int>(std::floor(wrapHour(hour)));
    // The second modulo keeps negative steps in range: 22.5 plus 8 gives 30 % 24 = 6, and 3 minus
    // 5 gives -2, then 22.
    return static_cast<float>(((whole + hours) % 24 + 24) % 24);
}

float Daytime::API_PassHours(int hours) {
    const float h = hourAfterPassing(API_GetHour(), hours);
    API_SetHour(h);
    return h;
}

void Daytime::Update() {
    const float h = API_GetHour();
    colorWater(WaterMat, h, NightWaterCol, MidDayWaterCol);
    RenderSettings& r = engine().render;
    const float f = daylightFactor(h);
    r.sunIntensity = f;
    r.sunDirection = sunDirectionAt(h);
    r.ambientColor = NightSkyCol + (MidDaySkyCol - NightSkyCol) * f;
}

void Daytime::remapRefs(const RefRemap& m) {
    m.remap(WaterMat);
}
