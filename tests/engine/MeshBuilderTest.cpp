/*
 * Builds shapes with MeshBuilder and judges the finished meshes by what can be measured on them:
 * the direction of faces, enclosed volume, bounds, triangle counts and colours. Parts are added to
 * a builder one after another and buildValue returns the mesh made so far. Settings such as
 * omitted sides or a pushed transform apply to the parts added after them, until they are cleared
 * or popped. The two helpers share one reading of the indices, three per triangle, with
 * counter-clockwise winding seen from outside.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/MeshBuilder.h"

namespace {

// For a closed shape that is convex about `centre`, every face must point away from it and the
// stored normal must be the unit face normal of the winding (what back-face culling relies on).
void expectOutwardFlat(const Mesh& m, const Vec3& centre, const char* what) {
    // An empty mesh would skip the loop and pass without checking anything. The assertion leaves
    // only this helper; the calling test goes on.
    ASSERT_FALSE(m.indices.empty()) << what;
    // Written as t + 2 < size so that the unsigned arithmetic cannot wrap below zero, as size - 2
    // would for an empty list.
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const Vertex& a = m.vertices[m.indices[t]];
        const Vertex& b = m.vertices[m.indices[t + 1]];
        const Vertex& c = m.vertices[m.indices[t + 2]];
        // A triangle without area gives a zero cross product, which normalises to NaN; the
        // comparison below is then false and the test fails.
        const Vec3 n = glm::normalize(glm::cross(b.position - a.position, c.position - a.position));
        EXPECT_NEAR(glm::length(a.normal), 1.f, 1e-4f) << what;
        EXPECT_GT(glm::dot(n, a.normal), 0.999f) << what << " triangle " << t / 3;
        // Exact equality, since flat shading needs one normal for the whole triangle. Neighbouring
        // faces at an angle therefore cannot share vertices.
        EXPECT_EQ(a.normal, b.normal) << what;
        EXPECT_EQ(a.normal, c.normal) << what;
        const Vec3 mid = (a.position + b.position + c.position) / 3.f;
        // Holds only for shapes that are convex about the centre, which is why the L-shaped
        // extrusion is checked by volume alone.
        EXPECT_GT(glm::dot(n, mid - centre), 0.f) << what << " triangle " << t / 3 << " faces inward";
    }
}

// Volume by the divergence theorem; negative when faces point inward.
float volume(const Mesh& m) {
    double v = 0;
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const Vec3 a = m.vertices[m.indices[t]].position, b = m.vertices[m.indices[t + 1]].position,
                   c = m.vertices[m.indices[t + 2]].position;
        // Each triangle adds the signed volume of the tetrahedron it forms with the origin: the
        // corners (1,0,0), (0,1,0), (0,0,1) give 1/6. On a closed mesh the parts outside cancel,
        // so the origin need not lie within the shape.
        v += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return static_cast<float>(v);
}

}  // namespace

TEST(MeshBuilder, ClosedPrimitivesFaceOutwardEvenUnderMirroringTransforms) {
    const Vec4 col(1);
    struct Case {
        const char* name;
        std::function<void(MeshBuilder&)> add;
        Vec3 centre;
        float volume;
    };
    const float pi = math::kPi;
    const std::vector<Case> cases = {
        {"box",
         [&](MeshBuilder& b) {
             // The volume is 2 * 1 * 4 = 8, and turning the box does not change it.
             b.box({1, 2, 3}, {2, 1, 4}, col, math::euler(10, 30, 5));
         },
         {1, 2, 3},
         8.f},
        {"cylinder",
         [&](MeshBuilder& b) {
             // The given point is the centre of the base, so the middle of a cylinder of height 2
             // is at y = 1.
             b.cylinder({0, 0, 0}, 1, 2, 64, col);
         },
         {0, 1, 0},
         2 * pi},
        {"cone",
         [&](MeshBuilder& b) {
             // The volume is pi * 1 * 3 / 3 = pi. The centroid of a cone lies a quarter of the way
             // up, at 0.75, and has to be turned along with the part.
             b.cone({0, 0, 0}, 1, 3, 64, col, math::euler(90, 0, 0));
         },
         math::euler(90, 0, 0) * Vec3(0, 0.75f, 0), pi},
        {"frustum",
         [&](MeshBuilder& b) {
             // Expected is pi * h / 3 * (R * R + R * r + r * r), here with R = 1, r = 0.5 and h =
             // 1.
             b.frustum({0, 0, 0}, 1, 0.5f, 1, 64, col);
         },
         {0, 0.5f, 0},
         pi / 3 * (1 + 0.5f + 0.25f)},
        {"sphere",
         [&](MeshBuilder& b) {
             b.sphere({0, 5, 0}, 2, col, 48, 24);
         },
         {0, 5, 0},
         4.f / 3 * pi * 8},
        {"ellipsoid",
         [&](MeshBuilder& b) {
             // The half axes multiply to 1 * 2 * 0.5 = 1, so the volume equals that of a unit
             // sphere.
             b.ellipsoid({0, 0, 0}, {1, 2, 0.5f}, col, 48, 24);
         },
         {0, 0, 0},
         4.f / 3 * pi},
        {"mirrored box",
         [&](MeshBuilder& b) {
             // A scale of -1 along x turns the winding round. Unless the builder flips it back,
             // the faces point inward and the volume comes out as -1. The box placed at x = 2
             // lands at -2.
             b.push(Vec3(0), Quat(1, 0, 0, 0), Vec3(-1, 1, 1));
             b.box({2, 0, 0}, {1, 1, 1}, col);
             b.pop();
         },
         {-2, 0, 0},
         1.f},
    };
    for (const auto& c : cases) {
        MeshBuilder b(c.name);
        c.add(b);
        const Mesh m = b.buildValue();
        expectOutwardFlat(m, c.centre, c.name);
        // The tolerance of 2 percent is for the flat facets that stand in for curved surfaces. The
        // volume is signed, so an inside-out shape fails here too.
        EXPECT_NEAR(volume(m), c.volume, c.volume * 0.02f) << c.name;
    }
}

TEST(MeshBuilder, ExtrudedConcaveOutlineIsSolidWithTheRightVolume) {
    // An L shape, given clockwise, of area 3: the triangulation must cover it exactly once.
    const std::vector<Vec2> ell = {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}};
    const auto tris = triangulatePolygon(ell);
    // Six corners give 6 - 2 = 4 triangles, which is 12 indices.
    ASSERT_EQ(tris.size(), 12u);
    float area = 0;
    for (size_t t = 0; t < tris.size(); t += 3) {
        const Vec2 a = ell[tris[t]], b = ell[tris[t + 1]], c = ell[tris[t + 2]];
        // Twice the signed area of the triangle. It must be positive although the outline runs
        // clockwise.
        const float cr = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        EXPECT_GT(cr, 0.f) << "triangles wind counter-clockwise";
        area += cr * 0.5f;
    }
    EXPECT_NEAR(area, 3.f, 1e-5f);

    MeshBuilder b;
    // The area of 3 times the depth of 0.5 gives 1.5. The transform only turns and shifts, and
    // turning about y keeps the height of 2.
    b.extrude(ell, 0.5f, Vec4(1), math::trs({0, 1, 0}, math::euler(0, 90, 0), Vec3(1)));
    const Mesh m = b.buildValue();
    EXPECT_NEAR(volume(m), 1.5f, 1e-4f);
    EXPECT_NEAR(m.boundsMax.y - m.boundsMin.y, 2.f, 1e-5f);
}

TEST(MeshBuilder, SubmeshesSplitTheIndicesAndMergeKeepsPlacementAndTint) {
    MeshBuilder part;
    part.box({0, 0, 0}, {1, 1, 1}, Vec4(1, 0.5f, 0.5f, 1));
    const Mesh cube = part.buildValue();
    EXPECT_TRUE(cube.submeshes.empty());
    EXPECT_EQ(cube.indices.size(), 36u);

    MeshBuilder b;
    b.box({0, 0, 0}, {1, 1, 1}, Vec4(1));
    // Ends the first index range; what is added from here on belongs to a second one that starts
    // at index 36.
    b.submesh();
    // Scaled by 2 about its own centre and put at x = 10, the cube spans 9 to 11. The tint
    // multiplies the stored colour per channel: red 1 * 0.5 and green 0.5 * 1, both 0.5.
    b.merge(cube, math::trs({10, 0, 0}, Quat(1, 0, 0, 0), Vec3(2)), Vec4(0.5f, 1, 1, 1));
    const Mesh m = b.buildValue();
    ASSERT_EQ(m.submeshCount(), 2u);
    EXPECT_EQ(m.submesh(0).firstIndex, 0u);
    EXPECT_EQ(m.submesh(0).indexCount, 36u);
    EXPECT_EQ(m.submesh(1).firstIndex, 36u);
    EXPECT_EQ(m.submesh(1).indexCount, 36u);
    EXPECT_NEAR(m.boundsMax.x, 11.f, 1e-5f);
    EXPECT_NEAR(m.boundsMin.x, -0.5f, 1e-5f);
    // Index 40 lies in the second range, 36 to 71, so this vertex comes from the merged cube.
    const Vertex& v = m.vertices[m.indices[40]];
    EXPECT_NEAR(v.color.x, 0.5f, 1e-6f);
    EXPECT_NEAR(v.color.y, 0.5f, 1e-6f);
    EXPECT_NEAR(volume(m), 1.f + 8.f, 1e-3f);
}

TEST(MeshBuilder, FaceVariationShadesWholeFacesAndStaysDeterministic) {
    auto make = [] {
        MeshBuilder b;
        b.faceVariation(0.2f);
        b.box({0, 0, 0}, {1, 1, 1}, Vec4(0.5f, 0.5f, 0.5f, 1));
        return b.buildValue();
    };
    // Two separate builders must give equal colours, so the variation cannot hang on state kept
    // between builds.
    const Mesh a = make(), c = make();
    ASSERT_EQ(a.vertices.size(), c.vertices.size());
    bool anyDiffers = false;
    for (size_t i = 0; i < a.vertices.size(); ++i) {
        EXPECT_EQ(a.vertices[i].color, c.vertices[i].color);
        // A base of 0.5 varied by up to 0.2 of itself stays within 0.4 and 0.6.
        EXPECT_GE(a.vertices[i].color.x, 0.4f - 1e-6f);
        EXPECT_LE(a.vertices[i].color.x, 0.6f + 1e-6f);
        anyDiffers |= a.vertices[i].color != a.vertices[0].color;
    }
    // A builder that ignored faceVariation would pass the range and equality checks above; this
    // one it would fail.
    EXPECT_TRUE(anyDiffers);
    // Both triangles of a box side carry one brightness.
    for (size_t f = 0; f < 6; ++f)
        EXPECT_EQ(a.vertices[a.indices[f * 6]].color, a.vertices[a.indices[f * 6 + 3]].color);
}

TEST(MeshBuilder, OmittedSidesLeaveOutExactlyThoseFacesOfTheTurnedPart) {
    const Quat turn = math::euler(0, 90, 0);
    struct Case {
        const char* name;
        unsigned omit;
        bool cylinder;
        size_t triangles;
        std::vector<Vec3> gone;  // world normals that must not appear
    };
    // Sides are named in the part's own axes: the quarter turn about y takes local -x to world +z.
    // Each omitted box side removes 2 of 12 triangles. A cylinder with 7 segments has 14 wall
    // triangles and 7 in each cap, so 21 remain without the top and 14 without both caps.
    const std::vector<Case> cases = {
        {"box, all", 0, false, 12, {}},
        {"box, top and local -x",
         MeshBuilder::PosY | MeshBuilder::NegX,
         false,
         8,
         {{0, 1, 0}, turn * Vec3(-1, 0, 0)}},
        {"box, only the top", ~MeshBuilder::PosY & 63u, false, 2, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},
        {"cylinder, no top cap", MeshBuilder::PosY, true, 7 * 3, {{0, 1, 0}}},
        {"cylinder, no caps", MeshBuilder::PosY | MeshBuilder::NegY, true, 7 * 2, {{0, 1, 0}, {0, -1, 0}}},
    };
    for (const Case& c : cases) {
        MeshBuilder b(c.name);
        // The mask stays set on the builder until it is changed, so it has to go back to 0 before
        // the next part.
        b.omitSides(c.omit);
        if (c.cylinder)
            b.cylinder({0, 0, 0}, 1, 1, 7, Vec4(1));
        else
            b.box({0, 0, 0}, {1, 2, 3}, Vec4(1), turn);
        b.omitSides(0);
        const Mesh m = b.buildValue();
        EXPECT_EQ(m.indices.size() / 3, c.triangles) << c.name;
        for (const Vertex& v : m.vertices)
            for (const Vec3& g : c.gone)
                EXPECT_LT(glm::dot(v.normal, g), 0.99f) << c.name;
        // Cleared, the next part is whole again.
        b.box({5, 0, 0}, {1, 1, 1}, Vec4(1));
        // Building the mesh did not empty the builder, so the count covers the first part plus the
        // 12 triangles of a whole box.
        EXPECT_EQ(b.triangleCount(), c.triangles + 12) << c.name;
    }
}
