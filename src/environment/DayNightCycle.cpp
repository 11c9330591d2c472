/*
 * Accumulates time, turns the sun one step when an interval has passed, and derives hour, day
 * count, water colour and light from the accumulated angle allRot. A FixedTimeScale of zero stops
 * it all.
 */
#include "environment/DayNightCycle.h"

#include "engine/Engine.h"
#include "environment/Daytime.h"
#include "score/PurseAndDate.h"

void DayNightCycle::Update() {
    if (Main::FixedTimeScale == 0.f) return;
    Transform* t = transform();
    // At most one step is made per frame, and subtracting the interval keeps the surplus time for
    // later steps.
    if (sunTime > intervalSunUpdate) {
        const float step = intervalSunUpdate * sunSpeed;
        allRot += step;
        t->rotateAround(Vec3(0.f), ax, step);
        t->lookAt(Vec3(0.f));
        sunTime -= intervalSunUpdate;
    }
    const float dt = gameTime().deltaTime;
    sunTime += dt;
    allTime += dt;
    if (allRot > 360.f) {
        allRot -= 360.f;
        totalDaysPassed += 1;
    }
    // 15 degrees make an hour, so 270 degrees is 18:00.
    curHour = allRot / 360.f * 24.f;
    Daytime::colorWater(WaterMat, curHour, NightWaterCol, MidDayWaterCol);
    if (Light* l = light.get()) {
        // Below the horizon the sun neither lights nor casts shadows.
        const bool down = allRot > 280.f || allRot < 70.f;
        l->setEnabled(!down);
        l->shadows = down ? Light::Shadows::None : Light::Shadows::Soft;
    }
}

void DayNightCycle::remapRefs(const RefRemap& m) {
    m.remap(light);
    m.remap(WaterMat);
}
