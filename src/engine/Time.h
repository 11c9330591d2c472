#pragma once
#include <cstdint>

// Frame clock. deltaTime is scaled by timeScale; the unscaled and real clocks are not. In a
// scripted run the real clock advances by the scripted frame times, so runs repeat exactly.
struct Time {
    float deltaTime = 0.f;
    float unscaledDeltaTime = 0.f;
    float smoothDeltaTime = 1.f / 60.f;
    double time = 0.0;
    double unscaledTime = 0.0;
    double realtimeSinceStartup = 0.0;
    float timeScale = 1.f;
    // Longest frame gameplay sees; a hitch of several seconds is cut to this.
    float maximumDeltaTime = 1.f / 3.f;
    int64_t frameCount = 0;

    void advance(float dt) {
        const float clamped = dt > maximumDeltaTime ? maximumDeltaTime : (dt < 0 ? 0 : dt);
        unscaledDeltaTime = clamped;
        deltaTime = clamped * timeScale;
        smoothDeltaTime += (deltaTime - smoothDeltaTime) * 0.2f;
        time += deltaTime;
        unscaledTime += clamped;
        realtimeSinceStartup += dt < 0 ? 0 : dt;
    }
};
