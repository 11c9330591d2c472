#pragma once
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"

class GameObject;
class Light;

// A sun driver of its own: turns its object (the sun) about an axis through the world origin in
// steps, keeps it facing the origin, counts its own hour and days, colours the water like
// `Daytime` and switches the sun light off while the sun is down. Nothing else reads its hour.
class DayNightCycle : public ComponentT<DayNightCycle> {
public:
    Ref<Light> light;
    Ref<GameObject> WaterMat;
    Vec4 NightWaterCol{0.03f, 0.06f, 0.12f, 0};
    Vec4 MidDayWaterCol{0.25f, 0.55f, 0.70f, 0};
    float intervalSunUpdate = 1.f;  // seconds between sun steps
    float sunSpeed = 10.f;          // degrees per second
    Vec3 ax{0.707f, 0.f, 0.707f};
    float allRot = 180.f;  // sun angle in degrees; 180 is noon
    float sunTime = 0.f;
    float allTime = 0.f;
    float curHour = 12.f;
    int totalDaysPassed = 0;

    void Update() override;
    void remapRefs(const RefRemap& m) override;

    float GetCurHour() const { return curHour; }
    int GetDaysPassed() const { return totalDaysPassed; }
};
