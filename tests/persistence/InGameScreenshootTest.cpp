// Map pictures through the renderer's off-screen capture (a stand-in renderer here).
#include "engine/Render.h"
#include "persistence/InGameScreenshoot.h"
#include "persistence/MapGameFixture.h"

namespace {

// Paints a left-to-right ramp of the requested size.
class RampRenderer : public IOffscreenRenderer {
public:
    // The number of captures and the size last asked for, so tests can tell whether and how the
    // code under test used the renderer.
    int calls = 0, lastW = 0, lastH = 0;
    bool capture(const Camera&, int width, int height, Image& out) override {
        ++calls;
        lastW = width;
        lastH = height;
        out.width = width;
        out.height = height;
        out.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = &out.rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4];
                // Red rises from 0 to 255 across a row; at width 320, column 5 gets 1275 / 319 = 3
                // and column 314 gets 251. The width must be at least 2, or this divides by zero.
                p[0] = static_cast<uint8_t>(x * 255 / (width - 1));
                p[1] = 128;
                p[2] = static_cast<uint8_t>(255 - p[0]);
                p[3] = 255;
            }
        return true;
    }
};

class InGameScreenshootTest : public MapGameFixture {
protected:
    RampRenderer renderer;
    void SetUp() override {
        MapGameFixture::SetUp();
        eng().render.offscreen = &renderer;
        // The odd width shows the rounding: half of 641 is taken as 320, and half of 360 is 180.
        eng().render.screenWidth = 641;
        eng().render.screenHeight = 360;
    }
    void TearDown() override {
        // The engine holds a plain pointer to a member of this fixture, so it is cleared while the
        // engine can still be reached.
        eng().render.offscreen = nullptr;
        MapGameFixture::TearDown();
    }
    InGameScreenshoot& shots() { return *InGameScreenshoot::Singleton; }
};

}  // namespace

TEST_F(InGameScreenshootTest, APictureIsAHalfSizeJpegReadBackAsRgba) {
    ASSERT_TRUE(shots().TakeMapScreenshoot(std::string("my_raft")));
    EXPECT_EQ(renderer.lastW, 320);
    EXPECT_EQ(renderer.lastH, 180);
    const auto bytes = fileBytes("mapimgs/my_raft.jpg");
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes[0], 0xFF);  // JPEG start of image
    EXPECT_EQ(bytes[1], 0xD8);
    MapTexture tex = shots().GetMapScreenshoot("my_raft");
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width, 320);
    EXPECT_EQ(tex->height, 180);
    ASSERT_EQ(tex->rgba.size(), 320u * 180u * 4u);
    // Lossy, but the ramp survives: dark red on the left, bright on the right.
    EXPECT_LT(tex->rgba[(90 * 320 + 5) * 4], 40);
    // Row 90, red channel. The ramp painted 3 in column 5 and 251 in column 314, so the bounds of
    // 40 and 215 leave about 36 steps for JPEG loss.
    EXPECT_GT(tex->rgba[(90 * 320 + 314) * 4], 215);
    // JPEG stores no alpha, so reading back has to fill in full opacity.
    EXPECT_EQ(tex->rgba[3], 255);
}

TEST_F(InGameScreenshootTest, EmptyAbsentAndUnsafeNames) {
    EXPECT_FALSE(shots().TakeMapScreenshoot(std::string("")));
    // The empty name is turned down before anything is rendered. It is not the same as no name at
    // all, which is accepted below.
    EXPECT_EQ(renderer.calls, 0);
    EXPECT_TRUE(shots().TakeMapScreenshoot(std::nullopt));  // the unnamed map of a room
    EXPECT_TRUE(files::exists(path("mapimgs/.jpg")));
    EXPECT_FALSE(shots().TakeMapScreenshoot(std::string("../up")));
    // With the name taken as it is, mapimgs/../up.jpg would have landed here, outside the picture
    // folder.
    EXPECT_FALSE(files::exists(path("up.jpg")));
    EXPECT_FALSE(shots().GetMapScreenshoot(""));
    EXPECT_FALSE(shots().GetMapScreenshoot("never_taken"));
}

TEST_F(InGameScreenshootTest, PausingTheAppTakesThePictureOfTheCurrentMap) {
    run("new-map pictured\n");
    // The count is taken after the map is made, so captures during new-map cannot blur the result.
    const int before = renderer.calls;
    run("app-pause on\n");
    EXPECT_EQ(renderer.calls, before + 1);
    EXPECT_TRUE(shots().GetMapScreenshoot("pictured"));
}
