#include "content/EnvironmentContent.h"

#include "engine/Engine.h"
#include "environment/AutoQualityChooser.h"
#include "environment/Daytime.h"
#include "environment/WeatherSystem.h"
#include "kinds/Palette.h"

namespace {
// Four minutes of one weather feels like a change of mood without flicker.
constexpr float kWeatherChangeTime = 240.f;
// Ambient sky light, which the fog takes on: a pale bluish haze by day, deep blue by night so
// that night fog darkens the horizon instead of glowing.
const Vec4 kNightSkyCol = palette::rgb(0x10182a);
const Vec4 kMidDaySkyCol = palette::rgb(0x8c9fb0);
// 30 frames a second keeps looking and steering smooth; 5 more are needed before trying a
// higher level.
constexpr float kMinAcceptableFramerate = 30.f;
constexpr float kQualityThreshold = 5.f;
}  // namespace

void addEnvironmentSystems(Engine& engine, Transform* systemsContainer) {
    GameObject* o = engine.scene.createObject("WeatherSystem", systemsContainer);
    // Set up while asleep, as the editor would: the system starts its timer when it wakes.
    o->setActive(false);
    auto* w = o->addComponent<WeatherSystem>();
    w->weatherChangeTime = kWeatherChangeTime;
    o->setActive(true);
}

void buildEnvironment(Engine& engine) {
    Scene& s = engine.scene;
    GameObject* day = s.createObject("Daytime");
    auto* d = day->addComponent<Daytime>();
    // Every water variant the options can show reads the one horizon colour of the render
    // settings, so no single water object gates it: WaterMat stays empty and the colour is
    // driven all the time.
    d->NightWaterCol = palette::NightWaterCol;
    d->MidDayWaterCol = palette::MidDayWaterCol;
    d->NightSkyCol = kNightSkyCol;
    d->MidDaySkyCol = kMidDaySkyCol;

    GameObject* q = s.createObject("AutoQualityChooser");
    auto* a = q->addComponent<AutoQualityChooser>();
    a->minAcceptableFramerate = kMinAcceptableFramerate;
    a->threshold = kQualityThreshold;
}
