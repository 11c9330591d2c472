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
    // The grid's border, counter-clockwise, as a loop of 4 * cells points.
    auto borderPoint = [&](int k, float h) {
        const int side = k / cells, t = k % cells;
        const float u = -h + 2.f * h * static_cast<float>(t) / static_cast<float>(cells);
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
    const int loop = 4 * cells;
    std::vector<uint32_t> inner(static_cast<size_t>(loop));
    for (int k = 0; k < loop; ++k) {
        const int side = k / cells, t = k % cells;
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
        std::vector<uint32_t> outer(static_cast<size_t>(loop));
        for (int k = 0; k < loop; ++k) {
            outer[static_cast<size_t>(k)] = static_cast<uint32_t>(g.xz.size());
            g.xz.push_back(borderPoint(k, h));
        }
        for (int k = 0; k < loop; ++k) {
            const size_t k1 = static_cast<size_t>((k + 1) % loop), k0 = static_cast<size_t>(k);
            g.indices.insert(g.indices.end(),
                             {inner[k0], outer[k0], outer[k1], inner[k0], outer[k1], inner[k1]});
        }
        inner = std::move(outer);
    }
    return g;
}
