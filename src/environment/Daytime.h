#pragma once
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"

class GameObject;

// Colours the sea toward the horizon by the sky clock's hour, and hands the renderer the
// daylight, the sky tint and where the sun stands. The hour itself belongs to the sky clock
// (`engine().sky`); the static operations are how the rest of the game reads and moves it.
class Daytime : public ComponentT<Daytime> {
public:
    // The water surface whose horizon is coloured; while it is set, only while it is active.
    Ref<GameObject> WaterMat;
    Vec4 NightWaterCol{0.03f, 0.06f, 0.12f, 0};
    Vec4 MidDayWaterCol{0.25f, 0.55f, 0.70f, 0};
    // Sky tint (also the fog's colour) by night and by day.
    Vec4 NightSkyCol{0.05f, 0.07f, 0.14f, 1};
    Vec4 MidDaySkyCol{0.62f, 0.72f, 0.82f, 1};

    void Update() override;
    void remapRefs(const RefRemap& m) override;

    // 0 at night, 1 by day, ramping up from 5 to 8 and down from 18 to 20.
    static float daylightFactor(float hour);
    // night + (day - night) * daylight, per channel, alpha 0.
    static Vec4 waterColorAt(float hour, const Vec4& night, const Vec4& midDay);
    // Colours the renderer's water horizon for this hour (unless `water` is set and inactive).
    static void colorWater(const Ref<GameObject>& water, float hour, const Vec4& night, const Vec4& midDay);
    // The way the sunlight travels at this hour (unit vector); the sun is up between 6 and 18.
    static Vec3 sunDirectionAt(float hour);
    // Standing torches burn after 18:00 and before 6:00; both full hours are still dark.
    static bool IsTorchLightTime(float hour);

    // Whether the day stands still now: while the game menu pauses a single-player game. A shared
    // game's day goes on for everyone, and so do the purifier and the weather in any game.
    static bool DayStandsStill();

    // The hour of day, 0 <= hour < 24 (noon when there is no sky clock).
    static float API_GetHour();
    // Sets the hour, wrapped into [0, 24).
    static void API_SetHour(float hour);
    // The gold shop's night and day services.
    static void API_SetNight();
    static void API_SetDay();
    // Passes whole hours as sleeping does: the minutes of the current hour are dropped, so the
    // new hour is (hours + whole current hour) mod 24. Returns the new hour.
    static float API_PassHours(int hours);
    static float hourAfterPassing(float hour, int hours);
};
