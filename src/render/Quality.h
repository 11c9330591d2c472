#pragma once
#include <algorithm>

// What each of the six quality levels draws. Levels 0 and 1 have to run on a software renderer
// with two threads: they light per vertex and draw the window's pixels directly, for on such a
// renderer scaling a smaller picture up costs more than drawing vertex colours at full size.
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
    bool vertexLit;     // light and fog per vertex, the sky a coloured dome (no sun shadows)
    float farRaftFrom;  // metres from which a raft chunk is drawn by its merged stand-in (0: never)
};

inline QualitySettings qualitySettings(int level) {
    static const QualitySettings table[6] = {
        {1.0f, 0, 0, 1, 2.0f, 28, 12, false, false, true, 12.f},
        {1.0f, 0, 0, 1, 1.5f, 40, 12, true, false, true, 0.f},
        {0.75f, 0, 0, 1, 1.25f, 52, 8, true, true, false, 0.f},
        {1.0f, 0, 1024, 1, 1.0f, 64, 8, true, true, false, 0.f},
        {1.0f, 2, 2048, 1, 0.8f, 90, 9, true, true, false, 0.f},
        {1.0f, 4, 2048, 4, 0.6f, 128, 10, true, true, false, 0.f},
    };
    return table[std::clamp(level, 0, 5)];
}
