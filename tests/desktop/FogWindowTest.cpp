// The sea as the player sees it: the windowed game on the private display, pictures of clear,
// light and heavy fog at the lowest quality level and at a shadowed one, of a splash, and of the
// view into the water and from under it.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "support/EngineFixture.h"
#include "support/GlTestContext.h"

namespace {

struct Patch {
    double r = 0, g = 0, b = 0;
    double spread = 0;  // standard deviation of r + g + b: how much detail shows
    // How blue the patch is beyond grey: the sea's own colour.
    double blueness() const { return b - (r + g) * 0.5; }
};

class Picture {
public:
    explicit Picture(const std::string& file) { px_ = stbi_load(file.c_str(), &w_, &h_, &n_, 4); }
    ~Picture() {
        if (px_) stbi_image_free(px_);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    bool ok() const { return px_ != nullptr; }

    Patch patch(int x0, int x1, int y0, int y1) const {
        Patch p;
        double n = 0, sum2 = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char* c = px_ + (static_cast<size_t>(y) * static_cast<size_t>(w_) + x) * 4;
                p.r += c[0];
                p.g += c[1];
                p.b += c[2];
                const double s = c[0] + c[1] + c[2];
                sum2 += s * s;
                ++n;
            }
        p.r /= n;
        p.g /= n;
        p.b /= n;
        const double mean = p.r + p.g + p.b;
        p.spread = std::sqrt(std::max(0.0, sum2 / n - mean * mean));
        return p;
    }

    // The share of the pixels in the rectangle for which `is(r, g, b)` holds.
    template <class F>
    double share(int x0, int x1, int y0, int y1, F is) const {
        int n = 0, all = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++all) {
                const unsigned char* c = px_ + (static_cast<size_t>(y) * static_cast<size_t>(w_) + x) * 4;
                n += is(c[0], c[1], c[2]) ? 1 : 0;
            }
        return all ? static_cast<double>(n) / all : 0.0;
    }

private:
    unsigned char* px_ = nullptr;
    int w_ = 0, h_ = 0, n_ = 0;
};

TEST(FogWindow, HeavyFogGreysTheNearSeaAndHidesTheFarOneAtEveryLevel) {
    XvfbDisplay d;
    if (d.name.empty()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
    TempDir dir;
    const char* weathers[] = {"clear", "0.05", "0.77"};  // clear, light (the medium purchase), heavy
    const int levels[] = {0, 3};
    {
        std::ofstream s(dir.file("script.txt"));
        // Noon, looking out over the sea a little below the horizon, past the start raft.
        s << "new-map Fog\nhour 12\naim 30 -5\nframes 5\n";
        for (int level : levels) {
            s << "render-quality " << level << "\n";
            for (const char* w : weathers)
                s << "weather " << w << "\nframes 10\nscreenshot " << dir.file("fog") << level << "_" << w
                  << ".png\n";
        }
    }
    std::string out;
    const int rc = runCommand(d.game() + " --data-dir " + dir.file("data") + " --seed 3 --script " +
                                  dir.file("script.txt") + " 2>" + dir.file("err.txt"),
                              &out);
    ASSERT_EQ(rc, 0);

    for (int level : levels) {
        Patch near[3], far[3];
        for (int i = 0; i < 3; ++i) {
            Picture pic(dir.file("fog") + std::to_string(level) + "_" + weathers[i] + ".png");
            ASSERT_TRUE(pic.ok()) << level << " " << weathers[i];
            // The sea a few metres off, left of the quick bar and below the side panel; the far sea
            // just under the horizon, right of the notices.
            near[i] = pic.patch(20, 300, 430, 700);
            far[i] = pic.patch(900, 1260, 322, 360);
        }
        // Light fog takes a little from the near sea, heavy fog much: it is visibly grey.
        EXPECT_LE(near[1].blueness(), near[0].blueness() + 1.0) << level;
        EXPECT_LT(near[2].blueness(), near[0].blueness() * 0.75) << level;
        // Out there the sea is gone in heavy fog: hardly any blue, hardly any detail (debris, waves).
        EXPECT_LT(far[2].blueness(), far[0].blueness() * 0.35) << level;
        EXPECT_LT(far[2].spread, far[0].spread * 0.5 + 1.0) << level;
    }
}

TEST(UnderWaterWindow, ASwimmerSeesIntoTheWaterAndUnderTheWavesTheViewIsTinted) {
    XvfbDisplay d;
    if (d.name.empty()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
    TempDir dir;
    const int levels[] = {0, 3};
    {
        // A swimmer beside the start raft looks down into the sea, then out at the sky; then the
        // body is put under the surface and the picture taken before it floats up again.
        std::ofstream s(dir.file("script.txt"));
        s << "new-map Under\nhour 12\nwindow steering hide\nteleport 3.2 -0.28 0.5\nframes 30\n";
        for (int level : levels)
            s << "render-quality " << level << "\naim 90 -45\nframes 20\nscreenshot " << dir.file("down")
              << level << ".png\naim 90 10\nframes 20\nscreenshot " << dir.file("above") << level
              << ".png\nteleport 3.2 -1.1 0.5\naim 90 30\nscreenshot " << dir.file("under") << level
              << ".png\nteleport 3.2 -0.28 0.5\nframes 30\n";
    }
    std::string out;
    ASSERT_EQ(runCommand(d.game() + " --data-dir " + dir.file("data") + " --seed 3 --script " +
                             dir.file("script.txt") + " 2>" + dir.file("err.txt"),
                         &out),
              0);
    auto sum = [](const Patch& p) { return p.r + p.g + p.b; };
    for (int level : levels) {
        const std::string l = std::to_string(level);
        Picture down(dir.file("down") + l + ".png"), above(dir.file("above") + l + ".png"),
            under(dir.file("under") + l + ".png");
        ASSERT_TRUE(down.ok() && above.ok() && under.ok()) << level;
        // Looking down from the water: the lit blue-green of the water below, not a dark plane.
        const Patch into = down.patch(300, 980, 300, 560);
        EXPECT_GT(sum(into), 200) << level;
        EXPECT_GT(into.g - into.r, 50) << level;
        EXPECT_GT(into.b - into.r, 50) << level;
        // Under the waves everything is the water's colour, the red gone, and the surface above
        // is lighter than the depths below.
        const Patch sky = above.patch(300, 980, 150, 200);
        const Patch ceiling = under.patch(300, 980, 150, 200), middle = under.patch(300, 980, 300, 560),
                    depths = under.patch(20, 300, 420, 700);
        EXPECT_GT(sky.r, 60) << level;
        EXPECT_LT(ceiling.r, sky.r * 0.75) << level;
        EXPECT_LT(middle.r, 45) << level;
        EXPECT_GT(middle.g - middle.r, 50) << level;
        EXPECT_GT(sum(ceiling), sum(depths) + 15) << level;
    }
}

TEST(SplashWindow, AThrownHookThrowsUpWhiteSprayWhereItLands) {
    XvfbDisplay d;
    if (d.name.empty()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
    TempDir dir;
    {
        // A full throw straight ahead lands about 140 frames after the release, under the
        // crosshair; the spray is up a few frames later.
        std::ofstream s(dir.file("script.txt"));
        s << "new-map Splash\nhour 12\nwindow steering hide\naim 0 0\nframes 10\nscreenshot "
          << dir.file("before.png") << "\nuse-down\nframes 60\nuse-up\nframes 150\nscreenshot "
          << dir.file("splash.png") << "\n";
    }
    std::string out;
    ASSERT_EQ(runCommand(d.game() + " --data-dir " + dir.file("data") + " --seed 3 --script " +
                             dir.file("script.txt") + " 2>" + dir.file("err.txt"),
                         &out),
              0);
    auto foamy = [&](const std::string& file) {
        int w = 0, h = 0, n = 0;
        unsigned char* px = stbi_load(file.c_str(), &w, &h, &n, 4);
        if (!px) return -1;
        // Around where a 9.6-unit throw comes down: the centre column, just under the horizon.
        int count = 0;
        for (int y = 380; y < 470; ++y)
            for (int x = 560; x < 720; ++x) {
                const unsigned char* c = px + (static_cast<size_t>(y) * static_cast<size_t>(w) + x) * 4;
                if (c[0] > 200 && c[1] > 210 && c[2] > 220) ++count;
            }
        stbi_image_free(px);
        return count;
    };
    const int before = foamy(dir.file("before.png"));
    const int after = foamy(dir.file("splash.png"));
    ASSERT_GE(before, 0);
    EXPECT_GT(after, before + 15) << before << " -> " << after;
}

TEST(SplashWindow, TheSwimmersOwnFallNeverCoversTheViewWithSpray) {
    XvfbDisplay d;
    if (d.name.empty()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
    TempDir dir;
    constexpr int kShots = 24;
    {
        // Dropped into the sea beside the raft, looking out a little above the horizon, away
        // from the sun; a picture every other frame while the spray is up.
        std::ofstream s(dir.file("script.txt"));
        s << "new-map Fall\nhour 10\nwindow steering hide\nrender-quality 0\nframes 30\n"
             "teleport 0.5 1.6 -3\naim 200 10\nframes 2\n";
        for (int i = 0; i < kShots; ++i)
            s << "frames 2\nscreenshot " << dir.file("fall" + std::to_string(i) + ".png") << "\n";
    }
    std::string out;
    ASSERT_EQ(runCommand(d.game() + " --data-dir " + dir.file("data") + " --seed 5 --script " +
                             dir.file("script.txt") + " 2>" + dir.file("err.txt"),
                         &out),
              0);
    // A drop passing the eye is one flat face of the spray's white: count such pixels in the view
    // between the HUD's top row and the quick bar.
    for (int i = 0; i < kShots; ++i) {
        const Picture p(dir.file("fall" + std::to_string(i) + ".png"));
        ASSERT_TRUE(p.ok()) << i;
        const double white = p.share(270, 1280, 150, 560, [](int r, int g, int b) {
            return r > 215 && g > 215 && b > 215 && std::max({r, g, b}) - std::min({r, g, b}) < 30;
        });
        EXPECT_LT(white, 0.02) << "picture " << i;
    }
}

}  // namespace
