#pragma once
#include "engine/Math.h"

struct RenderSettings;

// The sky and its light at one hour, as the shaders need it. Derived each frame from the hour and
// from what the environment writes into the render settings (sun, daylight, ambient, horizon).
struct SkyState {
    Vec3 zenith{0}, horizon{0};  // sky colour straight up and at the horizon
    Vec3 seaHorizon{0};          // the water's colour toward the horizon (the Daytime rule)
    Vec3 sunPos{0, 1, 0};        // unit vector toward the sun
    Vec3 moonPos{0, -1, 0};      // unit vector toward the moon
    Vec3 sunColor{0};            // colour of the direct light (sun by day, moon by night)
    Vec3 lightDir{0, 1, 0};      // unit vector toward whichever of the two lights the world
    float sunDisc = 0;           // visibility of the sun's disc
    float moonDisc = 0;          // visibility of the moon's disc
    float stars = 0;             // 0..1 how bright the stars are
    float daylight = 0;          // 0 night .. 1 day
    Vec3 ambientSky{0}, ambientGround{0};
    Vec3 fogColor{0};
    float fogDensity = 0;
};

// The sky at `hour` (0..24); the render settings give the sun direction, daylight, ambient and the
// water's horizon colour that the game sets.
SkyState computeSky(float hour, const RenderSettings& rs);
