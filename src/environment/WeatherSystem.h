#pragma once
#include "core/ISystem.h"
#include "core/SceneSingleton.h"
#include "engine/Math.h"

// The weather is fog. Every `weatherChangeTime` seconds a new fog target is rolled (mostly clear,
// sometimes light or heavy fog) and the sky's fog density fades toward it over the same time.
// The gold shop can force clear sky, heavy fog or light fog.
class WeatherSystem : public ComponentT<WeatherSystem, ISystem>, public SceneSingleton<WeatherSystem> {
public:
    float weatherChangeTime = 240.f;  // interval between rolls and length of a fade, seconds
    float startFogDenst = 0.f;
    float targetFogDenst = 0.f;
    float currentWeatherTime = 0.f;  // seconds into the current fade

    WeatherSystem() = default;
    WeatherSystem(const WeatherSystem& o);
    ~WeatherSystem() override;

    void Awake() override;
    void Update() override;

    // Rolls the next weather (on the timer).
    void UpdateWeather();
    // The weather for a roll r of 0..99: below 86 clear, below 96 light fog, else heavy fog.
    void applyWeatherRoll(int r);
    // Forced weather bought in the gold shop.
    void SetClearSky();
    void SetVeryFoggy();
    void SetMediumFoggy();

    // The fog as the sky clock holds it (the render settings when there is no sky clock).
    static float currentFogDensity();
    // Writes the fog to the sky clock and to the render settings alike.
    static void setFogDensity(float d);
    static void setFogColor(const Vec4& c);
    // The engine's ambient sky colour, which the fog takes on.
    static Vec4 ambientSkyColor();

private:
    bool timerStarted_ = false;
};
