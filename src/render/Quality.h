#pragma once
#include <algorithm>

// What each of the six quality levels draws. Level 0 has to run on a software renderer with two
// threads; level 5 is for a real graphics card.
struct QualitySettings {
    float renderScale;  // share of the window's pixels the 3D view is drawn at
    int msaaSamples;    // 0: no anti-aliasing
    int shadowMapSize;  // 0: no sun shadows
    int shadowTaps;     // 1: one filtered tap, 4: softer edges
    float waterCell;    // metres between the wave vertices near the player
    int waterCells;     // cells along each side of the wave grid
    int waterRings;     // flat rings out to the horizon
    bool waterSparkle;  // extra sun glints on the waves
    bool skyClouds;     // drifting high clouds (a third of a software renderer's frame)
};

inline QualitySettings qualitySettings(int level) {
    static const QualitySettings table[6] = {
        {0.5f, 0, 0, 1, 2.0f, 28, 6, false, false},  {0.7f, 0, 0, 1, 1.5f, 40, 7, false, false},
        {1.0f, 0, 0, 1, 1.25f, 52, 8, false, true},  {1.0f, 0, 1024, 1, 1.0f, 64, 8, true, true},
        {1.0f, 2, 2048, 1, 0.8f, 90, 9, true, true}, {1.0f, 4, 2048, 4, 0.6f, 128, 10, true, true},
    };
    return table[std::clamp(level, 0, 5)];
}
