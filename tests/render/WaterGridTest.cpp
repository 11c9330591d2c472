/*
 * Treats the generated water mesh as plain topology and checks it for six combinations of cell
 * size, cell count and ring count. Each triangle is first checked by itself for valid indices,
 * real area and matching winding, while its three edges are tallied in a map. That tally, together
 * with the farthest coordinate found, then decides which edges may stay open. Last, the triangle
 * count left after the inner grid is held against a budget.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "render/WaterGrid.h"

namespace {

// Half the cross product of ab and ac, so the sign tells the winding: (0,0), (1,0), (0,1) gives
// 0.5, and swapping the last two gives -0.5.
float signedArea(const Vec2& a, const Vec2& b, const Vec2& c) {
    return ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) * 0.5f;
}

}  // namespace

// The sea must be one unbroken sheet at every quality level: a crack shows the sky through it.
// Every inner edge is shared by exactly two triangles, only the outermost loop is open, every
// triangle faces the same way, and the coarser outer rings cost fewer triangles than the grid's edge.
TEST(WaterGrid, IsOneSheetWithoutCracksOutToItsReach) {
    struct Case {
        float cell;
        int cells, rings;
    };
    for (const Case c : {Case{2.f, 28, 12}, Case{1.5f, 40, 12}, Case{1.25f, 52, 8}, Case{0.6f, 128, 10},
                         Case{1.f, 7, 3}, Case{1.f, 2, 1}}) {
        SCOPED_TRACE("cell " + std::to_string(c.cell) + ", cells " + std::to_string(c.cells) + ", rings " +
                     std::to_string(c.rings));
        const float reach = 1500.f;
        const WaterGrid g = makeWaterGrid(c.cell, c.cells, c.rings, reach);
        ASSERT_EQ(g.indices.size() % 3, 0u);
        std::map<std::pair<uint32_t, uint32_t>, int> edges;
        float firstSign = 0;
        for (size_t i = 0; i < g.indices.size(); i += 3) {
            const uint32_t t[3] = {g.indices[i], g.indices[i + 1], g.indices[i + 2]};
            for (uint32_t v : t)
                ASSERT_LT(v, g.xz.size());
            const float area = signedArea(g.xz[t[0]], g.xz[t[1]], g.xz[t[2]]);
            // This must come before firstSign is taken: a sliver has no dependable sign, and 0 is
            // the mark for "not set yet".
            ASSERT_GT(std::fabs(area), 1e-6f) << "degenerate triangle " << i / 3;
            if (firstSign == 0) firstSign = area;
            EXPECT_GT(area * firstSign, 0.f) << "triangle " << i / 3 << " is turned over";
            for (int k = 0; k < 3; ++k) {
                const uint32_t a = t[k], b = t[(k + 1) % 3];
                // Neighbours facing the same way walk a shared edge in opposite directions;
                // sorting the ends makes 5-3 and 3-5 count as one edge.
                ++edges[{std::min(a, b), std::max(a, b)}];
            }
        }
        float farthest = 0;
        for (const Vec2& p : g.xz)
            farthest = std::max({farthest, std::fabs(p.x), std::fabs(p.y)});
        EXPECT_NEAR(farthest, reach, reach * 0.01f);
        int open = 0;
        for (const auto& [e, n] : edges) {
            const Vec2 a = g.xz[e.first], b = g.xz[e.second];
            // The outline is a square, so distance is the larger coordinate; at a reach of 1500
            // the rim begins near 1498.5.
            const bool onRim = std::max(std::fabs(a.x), std::fabs(a.y)) > farthest * 0.999f &&
                               std::max(std::fabs(b.x), std::fabs(b.y)) > farthest * 0.999f;
            if (onRim) {
                EXPECT_EQ(n, 1);
                ++open;
            } else {
                EXPECT_EQ(n, 2) << "edge " << e.first << "-" << e.second << " at (" << a.x << ", " << a.y
                                << ")";
            }
        }
        EXPECT_GE(open, 4);
        // An odd cell count is rounded up to even: 7 becomes 8, giving 8 * 8 * 2 = 128 triangles.
        const size_t gridTriangles =
            static_cast<size_t>(c.cells + (c.cells & 1)) * static_cast<size_t>(c.cells + (c.cells & 1)) * 2;
        const size_t ringTriangles = g.indices.size() / 3 - gridTriangles;
        if (c.cells >= 28 && c.rings > 2) {
            // A ring as fine as the grid's edge would take about 8 * cells triangles; half of that
            // is allowed, so 28 cells and 12 rings must stay below 1344.
            EXPECT_LT(ringTriangles, static_cast<size_t>(8 * c.cells * c.rings) / 2)
                << "the outer rings are as fine as the grid's edge";
        }
    }
}
