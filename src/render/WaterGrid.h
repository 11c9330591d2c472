#pragma once
#include <cstdint>
#include <vector>

#include "engine/Math.h"

// The sea's vertices in the horizontal plane around the player: a fine square grid of `cells`
// cells of `cell` metres (where the waves are), then square rings, each as finely divided along
// its sides as the grid's edge at first, then more coarsely, with no cracks, growing outward to
// `reach` metres.
struct WaterGrid {
    std::vector<Vec2> xz;
    std::vector<uint32_t> indices;
    float waveReach = 0;        // half the side of the fine grid: the waves die out before it
    size_t gridIndexCount = 0;  // the fine grid's indices, which come first
};

WaterGrid makeWaterGrid(float cell, int cells, int rings, float reach);
