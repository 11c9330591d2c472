#include "render/SkyModel.h"

#include <algorithm>
#include <cmath>

#include "engine/Render.h"
#include "kinds/Palette.h"

namespace {

struct SkyKey {
    float hour;
    uint32_t zenith, horizon;
};

// A day of sky colours: deep night, a violet hour before dawn, orange sunrise, clear blue day,
// golden afternoon, red dusk, back to night.
const SkyKey kSkyKeys[] = {
    {0.0f, 0x03060f, 0x0a1226},  {4.6f, 0x03060f, 0x0a1226},  {5.4f, 0x151d3c, 0x4b3b62},
    {6.1f, 0x33508a, 0xf2a772},  {7.3f, 0x3f80c8, 0xa9cde6},  {12.f, 0x2f78c4, 0x9fcbe8},
    {16.6f, 0x3a7dc4, 0xa8cde4}, {17.7f, 0x4a6aa8, 0xf0b078}, {18.4f, 0x2c3a70, 0xe7795a},
    {19.3f, 0x141c3c, 0x5a3a5a}, {20.3f, 0x03060f, 0x0a1226}, {24.f, 0x03060f, 0x0a1226},
};

// GLSL's smoothstep: 0 below e0, 1 above e1, a smooth ramp between.
float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

Vec3 hexColor(uint32_t h) {
    return Vec3(palette::rgb(h));
}

}  // namespace

SkyState computeSky(float hour, const RenderSettings& rs) {
    SkyState s;
    hour = std::fmod(hour, 24.f);
    if (hour < 0) hour += 24.f;
    const size_t n = sizeof(kSkyKeys) / sizeof(kSkyKeys[0]);
    for (size_t i = 0; i + 1 < n; ++i) {
        const SkyKey &a = kSkyKeys[i], &b = kSkyKeys[i + 1];
        if (hour >= a.hour && hour <= b.hour) {
            const float t = b.hour > a.hour ? (hour - a.hour) / (b.hour - a.hour) : 0.f;
            s.zenith = glm::mix(hexColor(a.zenith), hexColor(b.zenith), t);
            s.horizon = glm::mix(hexColor(a.horizon), hexColor(b.horizon), t);
            break;
        }
    }

    s.sunPos = math::normalizeSafe(-rs.sunDirection);
    if (glm::length(s.sunPos) < 0.5f) s.sunPos = Vec3(0, 1, 0);
    s.moonPos = -s.sunPos;
    // The moon rides a little off the sun's path so that it is not hidden behind the mast-less
    // horizon at exactly the same spot every night.
    s.moonPos = math::normalizeSafe(s.moonPos + Vec3(0, 0.25f, -0.2f));
    const float sunElev = s.sunPos.y;
    const float moonElev = s.moonPos.y;
    s.daylight = std::clamp(rs.sunIntensity, 0.f, 1.f);
    s.sunDisc = smoothstep(-0.06f, 0.02f, sunElev);
    s.moonDisc = smoothstep(-0.05f, 0.05f, moonElev) * (1.f - smoothstep(-0.1f, 0.1f, sunElev));
    // Stars need both the sun well down and the day's light gone: whichever says day wins, so a
    // sun direction that lags the hour never puts stars in a noon sky.
    s.stars = (1.f - smoothstep(-0.18f, 0.02f, sunElev)) * (1.f - s.daylight);

    // Low sun light is warm, high sun nearly white; the moon gives a faint blue light.
    const float warm = 1.f - smoothstep(0.05f, 0.45f, sunElev);
    const Vec3 sunCol = glm::mix(Vec3(1.0f, 0.96f, 0.88f), Vec3(1.0f, 0.58f, 0.32f), warm);
    const float sunLight = smoothstep(-0.03f, 0.18f, sunElev);
    const float moonLight = 0.22f * smoothstep(0.0f, 0.2f, moonElev) * (1.f - sunLight);
    if (sunLight >= moonLight) {
        s.sunColor = sunCol * (0.92f * sunLight);
        s.lightDir = s.sunPos;
    } else {
        s.sunColor = Vec3(0.55f, 0.66f, 0.95f) * moonLight;
        s.lightDir = s.moonPos;
    }

    // The game's ambient colour is the sky's light; the sea throws back a bluer, dimmer share.
    s.ambientSky = Vec3(rs.ambientColor) * 0.85f;
    s.ambientGround = s.ambientSky * Vec3(0.45f, 0.55f, 0.65f);
    s.seaHorizon = Vec3(rs.horizonColor);
    s.fogColor = Vec3(rs.fogColor);
    s.fogDensity = rs.fogEnabled ? std::max(rs.fogDensity, 0.f) : 0.f;
    // Thick weather hides the sky behind it: both sky colours move toward the fog's.
    const float veil = 1.f - std::exp(-s.fogDensity * 60.f);
    s.zenith = glm::mix(s.zenith, s.fogColor, veil * 0.7f);
    s.horizon = glm::mix(s.horizon, s.fogColor, veil);
    return s;
}
