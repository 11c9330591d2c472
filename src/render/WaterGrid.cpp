#include "render/WaterGrid.h"

#include <algorithm>
#include <cmath>

WaterGrid makeWaterGrid(float cell, int cells, int rings, float reach) {
    WaterGrid g;
    cells = std::max(2, cells + (cells & 1));  // even, so vertices sit on whole cells
    const float half = cell * static_cast<float>(cells) * 0.5f;
    g.waveReach = half;
    const int n = cells + 1;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            g.xz.emplace_back(-half + cell * static_cast<float>(i), -half + cell * static_cast<float>(j));
    // Alternate the diagonals so the facets do not all lean one way.
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            const uint32_t a = static_cast<uint32_t>(j * n + i), b = a + 1, c = a + static_cast<uint32_t>(n),
                           d = c + 1;
            if ((i + j) & 1)
                g.indices.insert(g.indices.end(), {a, b, d, a, d, c});
            else
                g.indices.insert(g.indices.end(), {a, b, c, b, d, c});
        }
    g.gridIndexCount = g.indices.size();
    // A square loop of 4 * perSide points at half-side h, counter-clockwise from (-h, -h).
    auto borderPoint = [](int k, int perSide, float h) {
        const int side = k / perSide, t = k % perSide;
        const float u = -h + 2.f * h * static_cast<float>(t) / static_cast<float>(perSide);
        switch (side) {
            case 0:
                return Vec2(u, -h);
            case 1:
                return Vec2(h, u);
            case 2:
                return Vec2(-u, h);
            default:
                return Vec2(-h, -u);
        }
    };
    int perSide = cells;
    std::vector<uint32_t> inner(static_cast<size_t>(4 * perSide));
    for (int k = 0; k < 4 * perSide; ++k) {
        const int side = k / perSide, t = k % perSide;
        int i = 0, j = 0;
        if (side == 0) i = t, j = 0;
        if (side == 1) i = cells, j = t;
        if (side == 2) i = cells - t, j = cells;
        if (side == 3) i = 0, j = cells - t;
        inner[static_cast<size_t>(k)] = static_cast<uint32_t>(j * n + i);
    }
    rings = std::max(rings, 1);
    const float growth = std::pow(std::max(reach / half, 1.01f), 1.f / static_cast<float>(rings));
    float h = half;
    for (int r = 0; r < rings; ++r) {
        h *= growth;
        // The sea is flat out here, so the rings need far fewer points along their sides than the
        // grid's edge: each ring halves them while it can, joined without cracks (two inner
        // segments to one outer).
        const bool halve = r > 0 && perSide % 2 == 0 && perSide > 6;
        const int outerPerSide = halve ? perSide / 2 : perSide;
        const int loop = 4 * perSide, outerLoop = 4 * outerPerSide;
        std::vector<uint32_t> outer(static_cast<size_t>(outerLoop));
        for (int k = 0; k < outerLoop; ++k) {
            outer[static_cast<size_t>(k)] = static_cast<uint32_t>(g.xz.size());
            g.xz.push_back(borderPoint(k, outerPerSide, h));
        }
        auto in = [&](int k) { return inner[static_cast<size_t>(k % loop)]; };
        auto out = [&](int k) { return outer[static_cast<size_t>(k % outerLoop)]; };
        for (int k = 0; k < outerLoop; ++k) {
            if (halve)
                g.indices.insert(g.indices.end(), {in(2 * k), out(k), in(2 * k + 1), in(2 * k + 1), out(k),
                                                   out(k + 1), in(2 * k + 1), out(k + 1), in(2 * k + 2)});
            else
                g.indices.insert(g.indices.end(), {in(k), out(k), out(k + 1), in(k), out(k + 1), in(k + 1)});
        }
        inner = std::move(outer);
        perSide = outerPerSide;
    }
    return g;
}
