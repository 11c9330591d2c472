/*
 * Runs the built game as a child process on a private X display and judges it from outside: by its
 * exit status, its output, and the picture, sound file and log it leaves in a temporary directory.
 * A windowed test writes a script, starts the game on it, waits for it to end and then reads the
 * results, so the script must be closed before the run begins. The last test is different: it
 * builds the world inside the test process and casts rays at the sea, with no window.
 */
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>

#include "content/WorldContent.h"
#include "engine/Engine.h"
#include "support/EngineFixture.h"
#include "support/GlTestContext.h"

namespace {

// The game on the private display, with Mesa's software renderer. In a sanitizer build its leak
// check stays on: a leak fails the run.
std::string gameEnv(const std::string& display) {
    // The trailing space matters: callers put this directly in front of more variables or the
    // program path, and the shell reads it as assignments for that one command.
    return "DISPLAY=" + display + " LIBGL_ALWAYS_SOFTWARE=1 ";
}

struct Rgb {
    double r = 0, g = 0, b = 0;
};

// Averages the rows y0 up to but not including y1 over the full width. The pixels are four bytes
// each and the fourth is skipped. The band must hold at least one row, since the sums are divided
// by the pixel count.
Rgb meanOfRows(const unsigned char* px, int w, int y0, int y1) {
    Rgb m;
    double n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < w; ++x) {
            // Widened to size_t before multiplying, so the byte offset is not computed in int.
            const unsigned char* p =
                px + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
            m.r += p[0];
            m.g += p[1];
            m.b += p[2];
            ++n;
        }
    m.r /= n;
    m.g /= n;
    m.b /= n;
    return m;
}

}  // namespace

TEST(WindowSmoke, ScriptedScreenshotShowsSkySeaAndTitle) {
    XvfbDisplay d;
    if (d.name.empty()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
    TempDir dir;
    const std::string png = dir.file("shot.png");
    {
        // The inner scope closes the stream, which flushes the script to disk before the game
        // opens it.
        std::ofstream s(dir.file("script.txt"));
        s << "# a few frames for the scene to settle, then a picture\nframes 20\nscreenshot " << png << "\n";
    }
    std::string out;
    // Error output goes to a file of its own, which is read back below so that a failed run can
    // show it.
    const int rc =
        runCommand(gameEnv(d.name) + builtProgram("driftwood") + " --data-dir " + dir.file("data") +
                       " --script " + dir.file("script.txt") + " 2>" + dir.file("err.txt"),
                   &out);
    std::ifstream errFile(dir.file("err.txt"));
    const std::string err((std::istreambuf_iterator<char>(errFile)), std::istreambuf_iterator<char>());
    ASSERT_EQ(rc, 0) << err;

    int w = 0, h = 0, n = 0;
    // The 4 asks for four channels whatever the file holds, which the pointer steps below depend
    // on; `n` only receives the file's own channel count.
    unsigned char* px = stbi_load(png.c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr) << "no picture written";
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    std::set<uint32_t> colours;
    // Every seventh pixel is enough for a colour count. 1280 leaves a remainder of 6 when divided
    // by 7, so the sampled columns shift from row to row instead of forming fixed stripes.
    for (int i = 0; i < w * h; i += 7) {
        const unsigned char* p = px + static_cast<size_t>(i) * 4;
        // Packs red, green and blue into one 24-bit key, so the set counts distinct colours and
        // ignores alpha.
        colours.insert(static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2]);
    }
    EXPECT_GT(colours.size(), 500u) << "the picture is nearly blank";
    // Sky above, sea below: both blue, and not the same blue.
    const Rgb sky = meanOfRows(px, w, h / 8, h / 4);
    // At a height of 720 the sky band is rows 90 to 179 and the sea band rows 630 to 719.
    const Rgb sea = meanOfRows(px, w, h * 7 / 8, h);
    EXPECT_GT(sky.b, sky.r);
    EXPECT_GT(sea.b, sea.r);
    EXPECT_GT(std::abs(sky.r - sea.r) + std::abs(sky.g - sea.g) + std::abs(sky.b - sea.b), 20.0);
    // The title over the main menu: bright text across the top middle.
    int bright = 0;
    // The box is centred on a 1280-wide picture, from column 400 to 879. It holds 65 * 480 = 31200
    // pixels, so the 300 asked for are about one in a hundred.
    for (int y = 30; y < 95; ++y)
        for (int x = 400; x < 880; ++x) {
            const unsigned char* p =
                px + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
            if (p[0] > 215 && p[1] > 210 && p[2] > 190) ++bright;
        }
    EXPECT_GT(bright, 300) << "no title drawn";
    stbi_image_free(px);
}

// Needs no display, so it is not skipped where Xvfb is absent. Both display variables are removed
// and SDL is held to its X11 driver, so it cannot open a window some other way. Error output is
// merged into `out` because the advice is searched for there.
TEST(WindowSmoke, WithoutADisplayTheGameSaysHowToRunHeadless) {
    TempDir dir;
    std::string out;
    const int rc = runCommand("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 " +
                                  builtProgram("driftwood") + " --data-dir " + dir.file("data") + " 2>&1",
                              &out);
    EXPECT_EQ(rc, 3) << out;
    EXPECT_NE(out.find("--headless"), std::string::npos) << out;
    EXPECT_NE(out.find("--script"), std::string::npos) << out;
}

TEST(WindowSmoke, ABadScriptLineStopsTheWindowedGameWithStatusTwo) {
    XvfbDisplay d;
    if (d.name.empty()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
    TempDir dir;
    {
        std::ofstream s(dir.file("script.txt"));
        s << "frames 2\nno-such-command 1\n";
    }
    std::string out;
    // The status is what is tested. Stopping two frames in, while the driver's threads are still
    // starting, the leak checker's own thread sometimes crashes on the way out and turns the
    // status into 1; the full windowed run above keeps the leak check.
    const int rc =
        runCommand(gameEnv(d.name) + "ASAN_OPTIONS=detect_leaks=0 " + builtProgram("driftwood") +
                       " --data-dir " + dir.file("data") + " --script " + dir.file("script.txt") + " 2>&1",
                   &out);
    EXPECT_EQ(rc, 2) << out;
    // The message must carry the number of the offending script line, here 2.
    EXPECT_NE(out.find(":2:"), std::string::npos) << out;
}

namespace {

// Loudest sample of the 16-bit wave file OpenAL Soft's file output wrote (0 when unreadable).
float wavePeak(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    const std::string d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The samples start 8 bytes after the tag is found: four for the letters "data" and four for
    // the chunk size.
    const size_t at = d.find("data");
    if (at == std::string::npos) return 0.f;
    int peak = 0;
    // Testing i + 1 keeps a lone last byte from being read as half a sample.
    for (size_t i = at + 8; i + 1 < d.size(); i += 2) {
        // Samples are little-endian. The unsigned casts stop a low byte of 0x80 or more from being
        // sign-extended over the high byte. For example, bytes 00 80 give 0x8000, which is -32768
        // as int16_t.
        const auto v = static_cast<int16_t>(static_cast<unsigned char>(d[i]) |
                                            static_cast<unsigned char>(d[i + 1]) << 8);
        // Widened to int before abs, because 32768 does not fit in int16_t; that sample then gives
        // a peak of exactly 1.0.
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    return static_cast<float>(peak) / 32768.f;
}

}  // namespace

// Plays the same script twice, once with OpenAL Soft writing its mix to a wave file and once with
// a driver name that does not exist. Both runs must end with status 0, so a missing device costs
// the sound and not the game.
TEST(WindowSmoke, TheWindowedGameIsHeardAndPlaysOnSilentlyWithoutASoundDevice) {
    XvfbDisplay d;
    if (d.name.empty()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
    TempDir dir;
    {
        std::ofstream s(dir.file("script.txt"));
        s << "new-map Sea\nframes 90\n";
    }
    struct Case {
        const char* drivers;
        bool heard;
    };
    for (const Case c : {Case{"wave", true}, Case{"no-such-device", false}}) {
        SCOPED_TRACE(c.drivers);
        // Data directory, wave file and configuration are named after the driver, so the second
        // run cannot be judged by the log of the first.
        const std::string data = dir.file(std::string("data-") + c.drivers);
        const std::string wav = dir.file(std::string(c.drivers) + ".wav");
        const std::string conf = dir.file(std::string(c.drivers) + ".conf");
        {
            std::ofstream f(conf);
            // The [wave] section is written in both cases but only matters when the wave driver is
            // the one selected.
            f << "drivers = " << c.drivers
              << "\nchannels = stereo\nsample-type = int16\n\n[wave]\nfile = " << wav << "\n";
        }
        std::string out;
        const int rc = runCommand(gameEnv(d.name) + "ALSOFT_CONF=" + conf + " ALSOFT_LOGLEVEL=0 " +
                                      builtProgram("driftwood") + " --data-dir " + data + " --script " +
                                      dir.file("script.txt") + " 2>&1",
                                  &out);
        ASSERT_EQ(rc, 0) << out;
        std::ifstream logFile(data + "/driftwood.log");
        const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
        if (c.heard) {
            // The sea and the wind are always on: the mix must carry them.
            EXPECT_GT(wavePeak(wav), 0.01f);
            EXPECT_NE(log.find("audio: playing through"), std::string::npos) << log;
        } else {
            EXPECT_NE(log.find("no sound output device"), std::string::npos) << log;
        }
    }
}

TEST(WorldContent, TheSeaSurfaceIsWhereLookRaysMeetIt) {
    Engine::resetStatics();
    Engine e(Engine::Options{});
    const auto variants = buildWorld(e);
    ASSERT_EQ(variants.size(), 2u);
    EXPECT_EQ(variants[0]->name, "WaterPlane");
    EXPECT_TRUE(variants[0]->activeSelf());
    EXPECT_FALSE(variants[1]->activeSelf());
    RaycastHit hit;
    // The direction falls 1 for each unit of its length parameter, so from a height of 5 the ray
    // meets y = 0 near (4, 0, 70.5), well inside the 100 limit.
    ASSERT_TRUE(e.physics.raycast({3, 5, 70}, {0.2f, -1, 0.1f}, hit, 100.f, layerBit(4)));
    EXPECT_EQ(hit.gameObject->name, "WaterPlane");
    EXPECT_NEAR(hit.point.y, 0.f, 1e-3f);
    EXPECT_EQ(hit.gameObject->layer(), 4);
    // Layer masks keep it out of rays that do not ask for water.
    EXPECT_FALSE(e.physics.raycast({3, 5, 70}, {0, -1, 0}, hit, 100.f, ~layerBit(4)));
}
