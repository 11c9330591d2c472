// Another player's avatar as the renderer draws it (Mesa's software OpenGL on a private Xvfb):
// seen from the side, its legs stand together, swing apart while it walks, and come together
// again when it stops. With DW_SCREENSHOT_DIR set, the pictures are written there.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "GameConnectionSupport.h"
#include "engine/Render.h"
#include "pictures/ImageFiles.h"
#include "player/PlayerMovement.h"
#include "render/Renderer.h"
#include "support/GlTestContext.h"

namespace {

constexpr int kAvatarLayer = 30;
constexpr int kW = 320, kH = 240;

wire::PlayerPose at(const Vec3& p) {
    wire::PlayerPose s;
    s.pos = {p.x, p.y, p.z};
    s.activeItem = static_cast<uint8_t>(ItemType::None);
    return s;
}

class AvatarPictureTest : public GameConnectionFixture {
protected:
    void SetUp() override {
        // The software renderer's worker threads, and the thread that writes its shader cache
        // (the game's many shaders keep it busy), may still wind down when the leak checker stops
        // every thread at exit; these small pictures need neither.
        setenv("LP_NUM_THREADS", "0", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        std::string why;
        if (!GlTestContext::get(why)) GTEST_SKIP() << why;
        GameConnectionFixture::SetUp();
        renderer_ = std::make_unique<Renderer>(eng());
        std::string err;
        ASSERT_TRUE(renderer_->init(err)) << err;
        // Only the avatar, on black, from its left side at hip height.
        GameObject* c = eng().scene.createObject("AvatarCamera");
        cam_ = c->addComponent<Camera>();
        cam_->drawEnvironment = false;
        cam_->clearColor = Vec4(0, 0, 0, 1);
        cam_->cullingMask = 1 << kAvatarLayer;
        cam_->transform()->setPositionAndRotation({-3.f, 0.5f, 0.5f}, math::euler(0.f, 90.f, 0.f));
    }
    void TearDown() override {
        renderer_.reset();
        GameConnectionFixture::TearDown();
    }

    void see(int32_t t, const Vec3& p) {
        wire::RelayDatagram d = relay(t);
        d.mask = 1;
        d.poses[0] = at(p);
        feed(d);
    }
    NetPlayer& avatar() { return *conn->ps.players.at(0); }

    // How wide the legs spread, in pixels: the columns the avatar covers from the knees down.
    int legSpread(const std::string& name) {
        for (MeshRenderer* r : avatar().gameObject()->getComponentsInChildren<MeshRenderer>(true))
            r->gameObject()->setLayer(kAvatarLayer);
        Image img;
        EXPECT_TRUE(renderer_->capture(*cam_, kW, kH, img));
        if (const char* dir = std::getenv("DW_SCREENSHOT_DIR")) {
            const std::vector<uint8_t> png = imagefiles::encodePng(img);
            std::ofstream(std::string(dir) + "/avatar-" + name + ".png", std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        }
        const Vec3 p = avatar().transform()->position();
        // The body's origin is 0.67 above the feet; the knees are about half way to the hips.
        auto row = [&](float y) {
            return kH - 1 - static_cast<int>(cam_->worldToScreenPoint(p + Vec3(0, y, 0), kW, kH).y);
        };
        const int top = row(-0.3f), bottom = std::min(kH - 1, row(-0.67f));
        int lo = kW, hi = -1;
        for (int y = std::max(0, top); y <= bottom; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint8_t* c = &img.rgba[(static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 4];
                if (c[0] + c[1] + c[2] > 45) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
            }
        return hi < lo ? 0 : hi - lo + 1;
    }

    std::unique_ptr<Renderer> renderer_;
    Camera* cam_ = nullptr;
};

}  // namespace

TEST_F(AvatarPictureTest, AWalkingAvatarsLegsSwingApartAndComeTogetherWhenItStands) {
    int32_t t = 1000;
    const Vec3 start(0.5f, 0.82f, -1.6f);
    see(t, start);
    frames(30);
    const int standing = legSpread("standing");
    ASSERT_GT(standing, 5);

    // Along +z, across the picture, at a walk of 2.8 units a second.
    int widest = 0, narrowest = kW;
    for (int i = 1; i <= 14; ++i) {
        see(t += 100, start + Vec3(0, 0, 0.28f * static_cast<float>(i)));
        for (int f = 0; f < 6; ++f) {
            frames(1);
            if (i < 3) continue;  // under way first
            const int s = legSpread("walking-" + std::to_string(i) + "-" + std::to_string(f));
            widest = std::max(widest, s);
            narrowest = std::min(narrowest, s);
        }
    }
    // Stepping out, the feet are far apart; passing each other, the legs are together again.
    EXPECT_GT(widest, standing * 2) << standing;
    EXPECT_LT(narrowest, standing * 3 / 2) << standing;

    // Stopped: within a second the legs are together as before the walk.
    for (int i = 0; i < 10; ++i) {
        see(t += 100, start + Vec3(0, 0, 0.28f * 14.f));
        frames(6);
    }
    EXPECT_NEAR(legSpread("stopped"), standing, 2);
}
