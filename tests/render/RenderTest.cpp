/*
 * Draws small scenes off screen and checks the pixels, the draw statistics and the merged
 * triangles. A test places meshes with addMesh, sets the camera and the engine's render settings,
 * and calls shot, which captures the view as an RGBA image. Effects are mostly proved by drawing
 * the same scene twice with one setting changed and comparing the two pictures. The batching tests
 * also call the batch builder directly and inspect its output without drawing. Statistics are read
 * right after the shot they belong to.
 */
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <tuple>

#include "content/WorldContent.h"
#include "engine/Engine.h"
#include "engine/MeshBuilder.h"
#include "kinds/Palette.h"
#include "render/Renderer.h"
#include "support/GlTestContext.h"

namespace {

// A sky clock the test sets by hand.
class FixedSky : public ISkyClock {
public:
    // The hour is a public field, so a test that keeps a pointer to the clock can change it
    // between two shots.
    float h = 12.f;
    float hour() const override { return h; }
    void setHour(float v) override { h = v; }
    // Fog calls are ignored here and tick does nothing, so the clock never moves by itself; the
    // fog test writes to the engine's render settings instead.
    float fogDensity() const override { return 0.f; }
    void setFogDensity(float) override {}
    Vec4 fogColor() const override { return Vec4(0.5f); }
    void setFogColor(const Vec4&) override {}
    void tick(float) override {}
};

// Owns a fresh engine, renderer and camera for each test. Without a GL context the test is
// skipped, and the pointers then stay null; TearDown still runs and copes with that.
class RenderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The software renderer's worker threads can still be winding down when the leak checker
        // stops every thread at exit, and its tracer then crashes; these pictures are tiny and
        // need no threads. (Only this process: the render tests start no programs.)
        setenv("LP_NUM_THREADS", "0", 0);
        std::string why;
        if (!GlTestContext::get(why)) GTEST_SKIP() << why;
        // Static state from an earlier test has to be gone before the new engine is built.
        Engine::resetStatics();
        engine_ = std::make_unique<Engine>(Engine::Options{});
        renderer_ = std::make_unique<Renderer>(*engine_);
        std::string err;
        ASSERT_TRUE(renderer_->init(err)) << err;
        // A fixed animation time keeps moving things such as waves from making two shots of one
        // scene differ.
        renderer_->setAnimationTime(1.0);
        GameObject* c = engine_->scene.createObject("Main Camera");
        cam_ = c->addComponent<Camera>();
        engine_->mainCamera.reset(cam_);
    }
    void TearDown() override {
        // The renderer was built on a reference to the engine, so it has to go first.
        renderer_.reset();
        engine_.reset();
        Engine::resetStatics();
    }
    // Captures what cam_ sees with the current settings. The rows run from the top down, whereas
    // the camera counts screen y from the bottom, so tests convert with height - 1 - y.
    Image shot(int w = 320, int h = 180) {
        Image img;
        EXPECT_TRUE(renderer_->capture(*cam_, w, h, img));
        // DW_RENDER_TEST_PICTURES=DIR keeps every picture, to look at.
        if (const char* dir = std::getenv("DW_RENDER_TEST_PICTURES")) {
            // The counter is shared by the tests of the process, so several shots in one test get
            // separate file names.
            static int n = 0;
            const std::string name = std::string(dir) + "/" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                                     std::to_string(n++) + ".png";
            stbi_write_png(name.c_str(), img.width, img.height, 4, img.rgba.data(), img.width * 4);
        }
        return img;
    }
    // The materials are matched to the mesh's submeshes by index, so a mesh with two submeshes
    // needs two of them. With isStatic set, the renderer may merge the object into a batch.
    MeshRenderer* addMesh(const std::string& name, const std::shared_ptr<Mesh>& mesh,
                          std::vector<std::shared_ptr<Material>> mats, const Vec3& pos,
                          const Quat& rot = Quat(1, 0, 0, 0), const Vec3& scale = Vec3(1),
                          bool isStatic = false) {
        GameObject* o = engine_->scene.createObject(name);
        o->transform().setPositionAndRotation(pos, rot);
        o->transform().setLocalScale(scale);
        auto* r = o->addComponent<MeshRenderer>();
        r->mesh = mesh;
        r->materials = std::move(mats);
        r->batchStatic = isStatic;
        // Enabled before its fields were set: announce it to the renderer as a fresh one would be.
        r->OnDisable();
        r->OnEnable();
        return r;
    }
    // Pass unlit where a test checks exact colours, so that the lighting does not shift them.
    static std::shared_ptr<Material> material(const Vec4& c, bool unlit = false) {
        auto m = std::make_shared<Material>();
        m->color = c;
        m->unlit = unlit;
        return m;
    }
    // Returns a pointer to the four bytes of a pixel, with y counted from the top. It points into
    // the image, so the image must outlive it, and x and y are not range checked.
    static const uint8_t* px(const Image& img, int x, int y) {
        return &img.rgba[(static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) *
                         4];
    }
    // Averages over every byte, alpha included. The images must be the same size and not empty.
    static double meanAbsDiff(const Image& a, const Image& b) {
        double d = 0;
        for (size_t i = 0; i < a.rgba.size(); ++i)
            d += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
        return d / static_cast<double>(a.rgba.size());
    }

    // Declared before the renderer, so that it would also be destroyed after it without TearDown.
    // The camera pointer owns nothing; its object belongs to the engine's scene.
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<Renderer> renderer_;
    Camera* cam_ = nullptr;
};

}  // namespace

TEST_F(RenderFixture, DrawnPointsLandWhereTheCameraProjectsThemAndRaysLeadBack) {
    cam_->transform()->setPositionAndRotation({1, 2, -3}, math::euler(10, 25, 0));
    cam_->fieldOfView = 60;
    cam_->drawEnvironment = false;
    cam_->clearColor = Vec4(0, 0, 0, 1);
    MeshBuilder b;
    b.box({0, 0, 0}, {0.12f, 0.12f, 0.12f}, Vec4(1));
    auto cube = b.build();
    // A white unlit cube on a black background, so a simple brightness threshold separates the
    // marker from everything else.
    MeshRenderer* r = addMesh("marker", cube, {material(Vec4(1), true)}, Vec3(0));
    const int w = 320, h = 180;
    const Transform* ct = cam_->transform();
    // Right, up, left-down and straight ahead of the camera, at several depths.
    const Vec3 offsets[] = {{1.5f, 0, 6}, {0, 1, 5}, {-2, -1, 8}, {0, 0, 4}, {2.5f, 1.2f, 9}};
    for (const Vec3& o : offsets) {
        // The offsets are in the camera's own axes, so o.z is the depth that worldToScreenPoint
        // should return as z.
        const Vec3 world = ct->position() + ct->right() * o.x + ct->up() * o.y + ct->forward() * o.z;
        r->transform()->setPosition(world);
        const Image img = shot(w, h);
        // The mean position of the bright pixels gives the marker's centre; adding 0.5 counts from
        // pixel centres instead of corners.
        double sx = 0, sy = 0, n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (px(img, x, y)[0] > 128) {
                    sx += x + 0.5;
                    sy += (h - 1 - y) + 0.5;  // bottom-left origin, as the camera counts
                    ++n;
                }
        ASSERT_GT(n, 4) << "marker not drawn for offset " << o.x << "," << o.y << "," << o.z;
        sx /= n;
        sy /= n;
        const Vec3 sp = cam_->worldToScreenPoint(world, w, h);
        EXPECT_NEAR(sp.x, sx, 1.5) << "offset " << o.x << "," << o.y << "," << o.z;
        EXPECT_NEAR(sp.y, sy, 1.5) << "offset " << o.x << "," << o.y << "," << o.z;
        EXPECT_NEAR(sp.z, o.z, 1e-3);
        // Something to the camera's right is drawn right of the centre, above it higher up.
        if (o.x > 0.5f) {
            EXPECT_GT(sx, w / 2.0);
        }
        if (o.x < -0.5f) {
            EXPECT_LT(sx, w / 2.0);
        }
        if (o.y > 0.5f) {
            EXPECT_GT(sy, h / 2.0);
        }
        // The way back: the ray through the drawn centre must pass close to the cube. Taking away
        // the part of toPoint that runs along the ray leaves the sideways miss. With toPoint
        // (0.02, 0, 5) and direction (0, 0, 1) that is 0.02, inside the limit. This needs a
        // direction of unit length.
        const Ray ray = cam_->screenPointToRay({static_cast<float>(sx), static_cast<float>(sy)}, w, h);
        const Vec3 toPoint = world - ray.origin;
        const float miss = glm::length(toPoint - ray.direction * glm::dot(toPoint, ray.direction));
        EXPECT_LT(miss, 0.03f) << "offset " << o.x << "," << o.y << "," << o.z;
    }
}

namespace {

// Four planks 0.23 wide at a spacing of 0.25, which leaves gaps of 0.02 between them. They form
// the first submesh and the post below forms the second, so a tile takes two materials.
std::shared_ptr<Mesh> plankTile(const Vec4& col) {
    MeshBuilder b("tile");
    b.faceVariation(0.08f);
    for (int i = 0; i < 4; ++i)
        b.box({-0.375f + 0.25f * static_cast<float>(i), 0.05f, 0}, {0.23f, 0.1f, 0.98f}, col);
    b.submesh();
    b.cylinder({0.3f, -0.3f, 0.3f}, 0.1f, 0.3f, 6, palette::Driftwood);
    return b.build();
}

}  // namespace

TEST_F(RenderFixture, BatchedRaftDrawsTheSameTrianglesAsOneByOne) {
    cam_->transform()->setPositionAndRotation({0, 4, -6}, math::euler(30, 10, 0));
    auto wood = material(Vec4(1, 0.95f, 0.9f, 1));
    auto rope = material(palette::Rope);
    auto glow = material(Vec4(1));
    glow->emission = 0.5f;
    auto ghost = material(Vec4(0.5f, 1, 0.5f, 0.5f));
    // Transparent parts stay out of the batches, and the count by hand below skips them too.
    ghost->transparent = true;
    const auto mesh = plankTile(palette::WoodLight);
    std::vector<MeshRenderer*> all;
    for (int x = -4; x < 4; ++x)
        for (int z = 0; z < 8; ++z) {
            // Numbers the 64 tiles from 0 to 63 to mix materials, quarter turns and heights.
            // Multiples of 7 are tested first, so tile 35 glows and has an opaque rope, while tile
            // 5 gets the ghost.
            const int k = (x + 4) * 8 + z;
            auto mats = k % 7 == 0   ? std::vector<std::shared_ptr<Material>>{glow, rope}
                        : k % 5 == 0 ? std::vector<std::shared_ptr<Material>>{wood, ghost}
                                     : std::vector<std::shared_ptr<Material>>{wood, rope};
            all.push_back(addMesh("tile", mesh, mats, {x, 0.f, z}, math::euler(0, 90.f * (k % 4), 0),
                                  Vec3(1, k % 3 == 0 ? 1.5f : 1.f, 1), true));
        }

    // The batches hold exactly the opaque triangles of every tile, placed and coloured.
    StaticBatchSet set;
    buildStaticBatches(collectStaticParts(engine_->render.renderers, set), set);
    using Tri = std::tuple<int, int, int, int, int, int, int, int, int, int, int, int>;
    // Turns a triangle into twelve whole numbers: nine coordinates and the colour of its first
    // vertex, in thousandths. Rounding hides tiny float differences between the two ways of
    // placing it, so 0.4904 and 0.4901 both become 490. The corner order is part of the key.
    auto key = [](const Vertex& v, const Vertex& w2, const Vertex& w3) {
        auto q = [](float f) { return static_cast<int>(std::lround(f * 1000)); };
        return Tri{q(v.position.x),  q(v.position.y),  q(v.position.z),  q(w2.position.x),
                   q(w2.position.y), q(w2.position.z), q(w3.position.x), q(w3.position.y),
                   q(w3.position.z), q(v.color.x),     q(v.color.y),     q(v.color.z)};
    };
    std::vector<Tri> batched, direct;
    for (auto& bt : set.batches)
        for (size_t i = 0; i + 2 < bt.indices.size(); i += 3)
            batched.push_back(key(bt.vertices[bt.indices[i]], bt.vertices[bt.indices[i + 1]],
                                  bt.vertices[bt.indices[i + 2]]));
    for (MeshRenderer* r : all) {
        // Repeats by hand what the batch builder should do: move each vertex into the world and
        // multiply its colour by the material's.
        const Mat4 m = r->transform()->localToWorld();
        for (size_t s = 0; s < mesh->submeshCount(); ++s) {
            const Material& mat = *r->materials[s];
            if (mat.transparent) continue;
            const auto sm = mesh->submesh(s);
            for (uint32_t i = sm.firstIndex; i < sm.firstIndex + sm.indexCount; i += 3) {
                Vertex v[3];
                for (int j = 0; j < 3; ++j) {
                    v[j] = mesh->vertices[mesh->indices[i + j]];
                    v[j].position = Vec3(m * Vec4(v[j].position, 1));
                    v[j].color *= mat.color;
                }
                direct.push_back(key(v[0], v[1], v[2]));
            }
        }
    }
    // The two lists may be in a different order, so they are sorted first. The comparison then
    // also catches a triangle that is missing or appears twice.
    std::sort(batched.begin(), batched.end());
    std::sort(direct.begin(), direct.end());
    EXPECT_EQ(batched.size(), direct.size());
    EXPECT_TRUE(batched == direct);

    // On screen: the same picture, in far fewer draw calls.
    const Image one = shot();
    // Copied now, because the next shot brings new figures.
    const Renderer::Stats withBatches = renderer_->stats();
    renderer_->setBatching(false);
    const Image two = shot();
    const Renderer::Stats without = renderer_->stats();
    EXPECT_LE(withBatches.staticDrawCalls, 4);
    EXPECT_GE(without.objects, 64);
    EXPECT_LT(withBatches.drawCalls + 40, without.drawCalls);
    // The break counts a pixel once however many of its channels differ. At 320 by 180 the limit
    // is 57600 / 200 = 288 pixels.
    int differing = 0;
    for (size_t i = 0; i < one.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(one.rgba[i + c]) - int(two.rgba[i + c])) > 3) {
                ++differing;
                break;
            }
    EXPECT_LT(differing, static_cast<int>(one.rgba.size() / 4 / 200)) << "pixels that differ";
}

TEST_F(RenderFixture, MergedTilesLeaveOutWhatTheirNeighboursHideAndKeepTheEdge) {
    // Planks over a board that closes the gaps, a float under them, as the raft's floor has it.
    MeshBuilder b("tile");
    b.faceVariation(0.08f);
    for (int i = 0; i < 4; ++i)
        b.box({-0.375f + 0.25f * static_cast<float>(i), 0.05f, 0}, {0.23f, 0.1f, 0.98f}, palette::WoodLight);
    // The board fills its whole cell, so its side faces are left out; the reset after it keeps the
    // setting from reaching later shapes.
    b.omitSides(MeshBuilder::NegX | MeshBuilder::PosX | MeshBuilder::NegZ | MeshBuilder::PosZ);
    b.box({0, 0.01f, 0}, {1.f, 0.02f, 1.f}, palette::WoodDark);
    b.omitSides(0);
    b.submesh();
    b.cylinder({0.3f, -0.3f, 0.3f}, 0.1f, 0.3f, 6, palette::Driftwood);
    auto tile = b.build();
    const size_t full = tile->indices.size() / 3;
    // These two fields let the builder drop hidden faces: the size of the tile's cell, and the
    // first index of what hangs below it. Here that index is where the float's submesh starts.
    tile->tileSize = 1.f;
    tile->underTileFrom = tile->submesh(1).firstIndex;
    auto wood = material(Vec4(1));
    auto rope = material(palette::Rope);
    // Lays 25 tiles, 5 by 5. The & 3 keeps the quarter turn between 0 and 3 for negative sums as
    // well: -1 gives 3, where % would give -1.
    for (int x = -2; x <= 2; ++x)
        for (int z = 0; z < 5; ++z)
            addMesh("tile", tile, {wood, rope}, {x, 0.f, z + 2}, math::euler(0, 90.f * ((x + z) & 3), 0),
                    Vec3(1), true);

    // The nine inner tiles lose their floats and every tile the faces it turns to a neighbour.
    StaticBatchSet set;
    buildStaticBatches(collectStaticParts(engine_->render.renderers, set), set);
    // The indices from underTileFrom on belong to the float, so this is its share of a tile's
    // triangles. The check below asks for nine floats and at least 40 more triangles to be gone.
    const size_t floats = full - tile->underTileFrom / 3;
    EXPECT_LE(set.triangleCount() + 9 * floats + 40, 25 * full);

    // From above the raft looks as it did with every face drawn (the seams between tiles show the
    // board now, not the planks' sides); at the waterline its outer floats still show under the deck.
    auto compare = [&](const Vec3& pos, const Quat& rot, int& differing, int& merged, int& each) {
        cam_->transform()->setPositionAndRotation(pos, rot);
        renderer_->setBatching(true);
        const Image one = shot();
        renderer_->setBatching(false);
        const Image two = shot();
        // A pixel near the top left corner serves as the background colour, so both views must
        // leave that corner free of raft. A pixel counts as raft when its red and blue together
        // are more than 40 away from it.
        const uint8_t* sky = px(two, 2, 2);
        auto isRaft = [&](const Image& img, size_t i) {
            return std::abs(int(img.rgba[i]) - int(sky[0])) + std::abs(int(img.rgba[i + 2]) - int(sky[2])) >
                   40;
        };
        differing = merged = each = 0;
        for (size_t i = 0; i < one.rgba.size(); i += 4) {
            merged += isRaft(one, i);
            each += isRaft(two, i);
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(one.rgba[i + c]) - int(two.rgba[i + c])) > 3) {
                    ++differing;
                    break;
                }
        }
    };
    const int pixels = 320 * 180;
    int differing = 0, merged = 0, each = 0;
    compare({3.5f, 2.5f, 0}, math::euler(35, -30, 0), differing, merged, each);
    EXPECT_GT(each, pixels / 10) << "the raft is in the picture";
    EXPECT_LT(differing, pixels / 50) << "pixels that differ from above";
    // The eye is just below deck height and three units from the front edge, where the outer
    // floats show. The merged picture must keep over nine tenths of the raft pixels.
    compare({0, -0.1f, -1.5f}, math::euler(5, 0, 0), differing, merged, each);
    EXPECT_GT(each, pixels / 50);
    EXPECT_GT(merged * 10, each * 9) << "the edge is drawn at the waterline";
}

TEST_F(RenderFixture, FarBlocksOfALargeRaftDrawAMergedStandInThatLooksTheSame) {
    // Planks over a board, the raft's floor in small, on a square of 30 by 30.
    MeshBuilder b("tile");
    b.faceVariation(0.06f);
    for (int i = 0; i < 5; ++i)
        b.box({-0.4f + 0.2f * static_cast<float>(i), 0.05f, 0}, {0.18f, 0.1f, 0.98f},
              i % 2 ? palette::WoodPale : palette::WoodLight);
    b.omitSides(MeshBuilder::NegX | MeshBuilder::PosX | MeshBuilder::NegZ | MeshBuilder::PosZ);
    b.box({0, 0.01f, 0}, {1.f, 0.02f, 1.f}, palette::WoodDark);
    b.omitSides(0);
    auto tile = b.build();
    // These tiles have no float, so underTileFrom is left alone and just the cell size is given.
    tile->tileSize = 1.f;
    auto wood = material(Vec4(1));
    for (int x = -15; x < 15; ++x)
        for (int z = 0; z < 30; ++z)
            addMesh("tile", tile, {wood}, {x, 0.f, z}, Quat(1, 0, 0, 0), Vec3(1), true);

    // A block of inner tiles merges into a small share of its triangles; the rim keeps its own.
    StaticBatchSet set;
    buildStaticBatches(collectStaticParts(engine_->render.renderers, set), set);
    size_t full = 0, far = 0;
    for (const StaticBatch& bt : set.batches)
        for (const StaticBatch::Block& k : bt.blocks)
            if (k.merged) {
                full += k.count;
                far += k.farCount;
            }
    EXPECT_GT(full, 0u);
    EXPECT_LT(far * 3, full);

    // From its near edge: at the lowest level far fewer triangles than at the next (which draws
    // the same vertex-lit deck in full), and the same picture, to the pixel near by.
    cam_->drawEnvironment = false;
    // Just outside the near edge and looking along the deck, so near and far blocks are in one
    // picture.
    cam_->transform()->setPositionAndRotation({0.3f, 1.7f, -0.6f}, math::euler(12, 0, 0));
    engine_->render.qualityLevel = 0;
    const Image merged = shot();
    const Renderer::Stats withFar = renderer_->stats();
    engine_->render.qualityLevel = 1;
    const Image each = shot();
    const Renderer::Stats without = renderer_->stats();
    EXPECT_GT(withFar.farBlocks, 0);
    EXPECT_EQ(without.farBlocks, 0);
    EXPECT_LT(withFar.triangles * 2, without.triangles);
    // Rows run from the top, so y beyond the middle is the lower half of the picture, where the
    // nearest deck lies. No pixel may differ there, while 576 of the 57600 is the limit overall.
    int differing = 0, nearDiffering = 0;
    for (int y = 0; y < merged.height; ++y)
        for (int x = 0; x < merged.width; ++x)
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(px(merged, x, y)[c]) - int(px(each, x, y)[c])) > 12) {
                    ++differing;
                    nearDiffering += y > merged.height / 2;
                    break;
                }
    EXPECT_LT(differing, merged.width * merged.height / 100) << "pixels that differ";
    EXPECT_EQ(nearDiffering, 0) << "pixels that differ in the near half";
}

TEST_F(RenderFixture, ThousandElementRaftCostsAtMostTwentyDrawCallsAndRebatchesOnChange) {
    buildWorld(*engine_);
    engine_->render.qualityLevel = 5;  // with shadows, the dearest level
    cam_->transform()->setPositionAndRotation({0, 1.8f, -2}, math::euler(20, 0, 0));
    auto wood = material(Vec4(1));
    auto dark = material(palette::WoodDark);
    const auto mesh = plankTile(palette::WoodLight);
    MeshRenderer* last = nullptr;
    // Rows of 32, with x from -16 to 15 and z from 0 to 31. The planks alternate between two
    // materials, so they cannot all share one.
    for (int i = 0; i < 1000; ++i)
        last = addMesh("floor", mesh, {i % 2 ? wood : dark, dark}, {i % 32 - 16, 0.f, i / 32},
                       Quat(1, 0, 0, 0), Vec3(1), true);
    shot(640, 360);
    const Renderer::Stats s = renderer_->stats();
    // Guards the limits below, which would also hold if nothing had been batched.
    EXPECT_GT(s.staticDrawCalls, 0);
    EXPECT_LE(s.staticDrawCalls + s.shadowDrawCalls, 20);
    EXPECT_LE(s.drawCalls, 30);
    // The counter runs on from shot to shot, so the checks compare with this value. The later
    // pictures are tiny because just the counter matters.
    const int rebuilds = s.rebuilds;
    shot(64, 36);
    EXPECT_EQ(renderer_->stats().rebuilds, rebuilds) << "nothing changed, nothing rebuilt";
    // Taking away a single tile must cause exactly one rebuild.
    last->gameObject()->setActive(false);
    shot(64, 36);
    EXPECT_EQ(renderer_->stats().rebuilds, rebuilds + 1);
    // A material's colour is folded into the batch: changing it rebuilds too.
    wood->color = Vec4(0.5f);
    shot(64, 36);
    EXPECT_EQ(renderer_->stats().rebuilds, rebuilds + 2);
}

TEST_F(RenderFixture, QualityLevelsLookDifferentAndTheHighOnesCastSunShadows) {
    buildWorld(*engine_);
    cam_->transform()->setPositionAndRotation({0, 3, -4}, math::euler(35, 0, 0));
    MeshBuilder b;
    b.box({0, 0, 0}, {1.5f, 0.3f, 1.5f}, palette::WoodMid);
    addMesh("crate", b.build(), {material(Vec4(1))}, {0, 1.2f, 1});
    // Sun straight overhead: the shadow falls right under the crate onto the sea.
    engine_->render.sunDirection = {0, -1, 0};
    std::vector<Image> level;
    // The index in the list is the quality level, from 0 to 5.
    for (int q = 0; q <= 5; ++q) {
        engine_->render.qualityLevel = q;
        level.push_back(shot());
    }
    // The sea under the floating crate is visible below it; the sun overhead shades it from level 3.
    auto brightness = [&](const Image& img, const Vec3& centre) {
        int sum = 0;
        for (float dx : {-0.4f, 0.f, 0.4f})
            for (float dz : {-0.4f, 0.f, 0.4f}) {
                const Vec3 p = cam_->worldToScreenPoint(centre + Vec3(dx, 0, dz), 320, 180);
                const uint8_t* c = px(img, static_cast<int>(p.x), 179 - static_cast<int>(p.y));
                sum += c[0] + c[1] + c[2];
            }
        return sum;
    };
    // The crate is 1.5 wide around x 0 and z 1, so the points under it lie well inside its shadow;
    // the open spot is clear of it.
    const Vec3 under{0, 0, 1}, open{2.5f, 0, 3.5f};
    for (int q = 1; q <= 5; ++q)
        EXPECT_GT(meanAbsDiff(level[0], level[q]), 0.3) << "level " << q << " looks like level 0";
    // Level 2 is the reference without shadows. The shaded spot must be at least 15 percent darker
    // while the open one stays within 15 percent, so a picture that is darker overall does not
    // pass.
    for (int q = 3; q <= 5; ++q) {
        EXPECT_LT(brightness(level[q], under), brightness(level[2], under) * 0.85)
            << "no shadow at level " << q;
        EXPECT_NEAR(brightness(level[q], open), brightness(level[2], open),
                    brightness(level[2], open) * 0.15);
    }
    EXPECT_EQ(level[0].width, 320);
}

TEST_F(RenderFixture, ViewModelsLinesAndTranslucentCopiesDrawOverTheWorld) {
    // With no rotation the camera looks along +z, so the z values below are distances from the
    // eye.
    cam_->transform()->setPositionAndRotation({0, 0, 0}, Quat(1, 0, 0, 0));
    cam_->drawEnvironment = false;
    cam_->clearColor = Vec4(0, 0, 0, 1);
    MeshBuilder b;
    b.box({0, 0, 0}, {1, 1, 1}, Vec4(1));
    auto cube = b.build();
    addMesh("wall", cube, {material(Vec4(1), true)}, {0, 0, 2}, Quat(1, 0, 0, 0), Vec3(8, 8, 0.2f));
    // The hand sits behind the wall here, yet is drawn over it.
    MeshRenderer* hand =
        addMesh("hand", cube, {material(Vec4(1, 0, 0, 1), true)}, {0, 0, 2.5f}, Quat(1, 0, 0, 0), Vec3(0.3f));
    // The hand's front face is at 2.35 and the wall's at 1.9. Depth alone would hide the hand;
    // this flag is what brings it to the front.
    hand->viewModel = true;
    auto ghost = material(Vec4(0, 0, 1, 0.5f), true);
    ghost->transparent = true;
    addMesh("preview", cube, {ghost}, {-0.6f, 0, 1.5f}, Quat(1, 0, 0, 0), Vec3(0.3f));
    GameObject* lo = engine_->scene.createObject("rope");
    auto* line = lo->addComponent<LineRenderer>();
    // At z 1.5 the line runs in front of the wall and above both the hand and the preview, so the
    // samples do not overlap.
    line->positions = {{-1, 0.35f, 1.5f}, {1, 0.35f, 1.5f}};
    line->width = 0.06f;
    line->color = Vec4(0, 1, 0, 1);

    const Image img = shot();
    auto at = [&](const Vec3& w) {
        const Vec3 p = cam_->worldToScreenPoint(w, 320, 180);
        return px(img, static_cast<int>(p.x), 179 - static_cast<int>(p.y));
    };
    const uint8_t* c = at({0, 0, 2.5f});
    EXPECT_GT(c[0], 200);
    EXPECT_LT(c[1], 40);
    const uint8_t* g = at({-0.6f, 0, 1.5f});
    EXPECT_GT(g[2], 200);                  // the blue copy...
    // Half blue over white gives a red of about 128, in the middle of this range. An opaque copy
    // would give 0 and a missing one 255.
    EXPECT_TRUE(g[0] > 90 && g[0] < 170);  // ...half see-through over the white wall
    const uint8_t* l = at({0.5f, 0.35f, 1.5f});
    // Compared with the other channels rather than with a fixed value, since the line is thin and
    // its edges may mix with the wall.
    EXPECT_GT(l[1], l[0] + 40);
    EXPECT_GT(l[1], l[2] + 40);
    // A plain piece of wall must still be nearly white, with 765 as the highest possible sum.
    const uint8_t* w = at({1.5f, -0.8f, 2});
    EXPECT_GT(w[0] + w[1] + w[2], 700);
}

TEST_F(RenderFixture, SkyFollowsTheHourAndFogSwallowsTheDistance) {
    auto sky = std::make_unique<FixedSky>();
    // The engine takes ownership in the next line; this pointer stays usable for as long as the
    // engine keeps the clock.
    FixedSky* clock = sky.get();
    engine_->sky = std::move(sky);
    buildWorld(*engine_);
    cam_->transform()->setPositionAndRotation({0, 1.6f, 0}, math::euler(-20, 0, 0));
    RenderSettings& rs = engine_->render;
    // Sets the hour and the light together and takes a picture. The values stay in force
    // afterwards, so the crate scene further down has to set its own.
    auto skyAt = [&](float hour, const Vec3& sunDir, float daylight, const Vec4& ambient,
                     const Vec4& horizon) {
        clock->h = hour;
        rs.sunDirection = sunDir;
        rs.sunIntensity = daylight;
        rs.ambientColor = ambient;
        rs.horizonColor = horizon;
        return shot();
    };
    const Image noon = skyAt(12, {0, -1, 0}, 1, palette::rgb(0x8c9fb0), palette::MidDayWaterCol);
    const Image night =
        skyAt(0, glm::normalize(Vec3(0.2f, 1, 0.1f)), 0, palette::rgb(0x10182a), palette::NightWaterCol);
    // A sun direction left over from the night must not bring stars into a noon sky.
    const Image staleNoon =
        skyAt(12, glm::normalize(Vec3(0.2f, 1, 0.1f)), 1, palette::rgb(0x8c9fb0), palette::MidDayWaterCol);
    const Image dusk = skyAt(18.4f, glm::normalize(Vec3(1, -0.02f, 0.3f)), 0.8f, palette::rgb(0x5c6470),
                             palette::MidDayWaterCol);
    // Mean of one channel over the top 40 rows, which show open sky because the camera is tilted
    // up by 20 degrees.
    auto topMean = [&](const Image& img, int ch) {
        double s = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < img.width; ++x)
                s += px(img, x, y)[ch];
        return s / (40.0 * img.width);
    };
    EXPECT_GT(topMean(noon, 2), 3 * topMean(night, 2));
    EXPECT_GT(topMean(noon, 2), topMean(noon, 0));  // a blue noon sky
    EXPECT_GT(topMean(dusk, 0), topMean(noon, 0));  // a redder dusk
    // A star is a bright pixel well above its left and upper neighbours, which rules out a smooth
    // gradient. The loops start at 1 so that both neighbours exist.
    int stars = 0;
    for (int y = 1; y < 60; ++y)
        for (int x = 1; x < night.width - 1; ++x) {
            const int v = px(night, x, y)[0], left = px(night, x - 1, y)[0], up = px(night, x, y - 1)[0];
            if (v > 90 && v > left + 40 && v > up + 40) ++stars;
        }
    EXPECT_GE(stars, 5) << "no stars at night";
    for (const Image* img : {&noon, &staleNoon}) {
        int noonStars = 0;
        // Looser than the night count, with no minimum brightness and just the left neighbour, so
        // finding none is the stronger statement.
        for (int y = 1; y < 60; ++y)
            for (int x = 1; x < img->width - 1; ++x)
                if (px(*img, x, y)[0] > px(*img, x - 1, y)[0] + 40) ++noonStars;
        EXPECT_EQ(noonStars, 0) << (img == &noon ? "noon" : "noon after a night sun");
    }

    // A dark crate forty metres out: plain to see in clear air, mostly fog in heavy fog.
    MeshBuilder b;
    b.box({0, 0, 0}, {6, 6, 6}, Vec4(0.05f, 0.05f, 0.05f, 1));
    addMesh("crate", b.build(), {material(Vec4(1), true)}, {0, 3, 40});
    // Brings back noon after the dusk picture, so that the two crate shots differ in fog alone.
    clock->h = 12;
    rs.sunDirection = {0, -1, 0};
    rs.sunIntensity = 1;
    rs.fogColor = Vec4(0.8f, 0.8f, 0.8f, 1);
    rs.fogDensity = 0.f;
    cam_->transform()->setRotation(Quat(1, 0, 0, 0));
    const Image clear = shot();
    rs.fogDensity = 0.5f;
    const Image foggy = shot();
    // The crate is 6 deep around z 40, so 37 is its near face. Without fog its colour is about
    // 0.05 * 255 = 13, and the fog's is 0.8 * 255 = 204.
    const Vec3 p = cam_->worldToScreenPoint({0, 3, 37}, 320, 180);
    const uint8_t* a = px(clear, static_cast<int>(p.x), 179 - static_cast<int>(p.y));
    const uint8_t* f = px(foggy, static_cast<int>(p.x), 179 - static_cast<int>(p.y));
    EXPECT_LT(a[0], 40);
    EXPECT_GT(f[0], 120);  // mostly fog: heavy fog leaves some thirty metres to see
    // The sea out beside the crate, on the coarse outer rings of the lowest level too: blue in
    // clear air, the fog's grey in any heavy fog.
    for (int q : {5, 0}) {
        rs.qualityLevel = q;
        rs.fogDensity = 0.f;
        const Image clearSea = shot();
        rs.fogDensity = 0.3f;  // the thinnest heavy fog the weather rolls
        const Image foggySea = shot();
        for (float z : {60.f, 90.f}) {
            // The line of sight to this point passes the crate sideways: for z 90 it is at x -4.9
            // when it reaches z 37, and the crate ends at -3.
            const Vec3 s = cam_->worldToScreenPoint({-12, 0, z}, 320, 180);
            // The extra 1 moves the sample a row down, away from the horizon and onto the sea.
            const int sx = static_cast<int>(s.x), sy = 179 - static_cast<int>(s.y) + 1;
            const uint8_t* sc = px(clearSea, sx, sy);
            const uint8_t* sf = px(foggySea, sx, sy);
            EXPECT_GT(sc[2], sc[0] + 30) << "clear sea is blue, level " << q << ", " << z << " m";
            // The thinnest fog must still bring the sea within 25 of the fog's 204 in each
            // channel, so a bluish tint left in one of them fails.
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(sf[ch], 204, 25)
                    << "fogged sea, level " << q << ", " << z << " m, channel " << ch;
        }
    }
}
