// The OpenAL back end, heard through OpenAL Soft's wave-file output: the probe plays one case and
// the test reads the samples that reached the "speakers".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/EngineFixture.h"

namespace {

struct Wave {
    bool ok = false;
    int channels = 0;
    int rate = 0;
    std::vector<float> left, right;  // mono files fill only `left`
};

uint32_t le32(const std::string& s, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}
uint16_t le16(const std::string& s, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1])
                                                                         << 8);
}

// 16-bit PCM (plain or extensible) as written by the wave output.
Wave readWave(const std::string& path) {
    Wave w;
    std::ifstream f(path, std::ios::binary);
    const std::string d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (d.size() < 12 || d.compare(0, 4, "RIFF") != 0 || d.compare(8, 4, "WAVE") != 0) return w;
    int bits = 0;
    size_t at = 12;
    while (at + 8 <= d.size()) {
        const std::string id = d.substr(at, 4);
        size_t size = le32(d, at + 4);
        const size_t body = at + 8;
        if (id == "fmt " && body + 16 <= d.size()) {
            w.channels = le16(d, body + 2);
            w.rate = static_cast<int>(le32(d, body + 4));
            bits = le16(d, body + 14);
        } else if (id == "data") {
            // The header's size may still be unwritten if the device was not closed cleanly.
            if (size == 0 || body + size > d.size()) size = d.size() - body;
            if (bits != 16 || w.channels < 1) return w;
            const size_t frames = size / (2 * static_cast<size_t>(w.channels));
            for (size_t i = 0; i < frames; ++i) {
                const size_t p = body + i * 2 * static_cast<size_t>(w.channels);
                w.left.push_back(static_cast<int16_t>(le16(d, p)) / 32768.f);
                if (w.channels > 1) w.right.push_back(static_cast<int16_t>(le16(d, p + 2)) / 32768.f);
            }
            w.ok = true;
            return w;
        }
        at = body + size + (size & 1);
    }
    return w;
}

float peak(const std::vector<float>& v) {
    float m = 0;
    for (float x : v)
        m = std::max(m, std::fabs(x));
    return m;
}
double energy(const std::vector<float>& v) {
    double e = 0;
    for (float x : v)
        e += static_cast<double>(x) * x;
    return e;
}

struct ProbeRun {
    int status = -1;
    std::string out;
    Wave wave;
};

// Runs the probe with OpenAL Soft configured by `conf` (the wave file's path is filled in).
ProbeRun runProbe(const TempDir& dir, const std::string& what, const std::string& drivers = "wave") {
    const std::string wav = dir.file(what + ".wav");
    const std::string conf = dir.file(what + ".conf");
    {
        std::ofstream c(conf);
        c << "drivers = " << drivers << "\nchannels = stereo\nsample-type = int16\nfrequency = 44100\n"
          << "hrtf = false\n\n[wave]\nfile = " << wav << "\n";
    }
    ProbeRun r;
    r.status =
        runCommand("ALSOFT_CONF='" + conf + "' ALSOFT_LOGLEVEL=0 '" DW_AUDIO_PROBE "' " + what, &r.out);
    r.wave = readWave(wav);
    return r;
}

}  // namespace

TEST(AudioBackend, ClipsReachTheOutputAndSilenceStaysSilent) {
    TempDir dir;
    struct Case {
        const char* what;
        bool audible;
    };
    for (const Case c :
         {Case{"tone", true}, Case{"oneshot", true}, Case{"game", true}, Case{"muted", false}}) {
        SCOPED_TRACE(c.what);
        const ProbeRun r = runProbe(dir, c.what);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("open=1"), std::string::npos) << r.out;
        ASSERT_TRUE(r.wave.ok) << "no readable wave file";
        EXPECT_EQ(r.wave.channels, 2);
        // At least a tenth of a second was mixed.
        EXPECT_GT(r.wave.left.size(), 4410u);
        const float p = std::max(peak(r.wave.left), peak(r.wave.right));
        if (c.audible)
            EXPECT_GT(p, 0.05f);
        else
            EXPECT_LT(p, 1e-4f);
    }
}

TEST(AudioBackend, ThePlayersVolumesAndMutesScaleWhatIsHeard) {
    TempDir dir;
    const ProbeRun full = runProbe(dir, "tone");
    ASSERT_TRUE(full.wave.ok) << full.out;
    const float fullPeak = std::max(peak(full.wave.left), peak(full.wave.right));
    ASSERT_GT(fullPeak, 0.05f);
    struct Case {
        const char* what;
        float share;  // of the full tone's peak
    };
    for (const Case c : {Case{"effects-half", 0.5f}, Case{"master-half", 0.5f}, Case{"master-muted", 0.f},
                         Case{"ambience-muted", 0.f}, Case{"effect-ambience-muted", 1.f}}) {
        SCOPED_TRACE(c.what);
        const ProbeRun r = runProbe(dir, c.what);
        ASSERT_EQ(r.status, 0) << r.out;
        ASSERT_TRUE(r.wave.ok);
        const float p = std::max(peak(r.wave.left), peak(r.wave.right));
        if (c.share == 0.f)
            EXPECT_LT(p, 1e-4f);
        else
            EXPECT_NEAR(p / fullPeak, c.share, 0.08f);
    }
}

TEST(AudioBackend, AStoppedOrDestroyedLoopFallsSilent) {
    TempDir dir;
    for (const char* what : {"stop", "destroy"}) {
        SCOPED_TRACE(what);
        const ProbeRun r = runProbe(dir, what);
        ASSERT_EQ(r.status, 0) << r.out;
        ASSERT_TRUE(r.wave.ok);
        const auto& l = r.wave.left;
        ASSERT_GT(l.size(), 22050u);  // the probe ran its 45 frames in real time
        // Heard at first, silent for the last 0.15 s.
        const std::vector<float> start(l.begin(), l.begin() + 8820);
        const std::vector<float> end(l.end() - 6615, l.end());
        EXPECT_GT(peak(start), 0.05f);
        EXPECT_LT(peak(end), 1e-4f);
    }
}

TEST(AudioBackend, SourcesThatGoAwayGiveBackTheirVoices) {
    TempDir dir;
    const ProbeRun r = runProbe(dir, "voices");
    ASSERT_EQ(r.status, 0) << r.out;
    // Four sources; two destroyed; a one-shot on top; the one-shot over and the unused clips let
    // go; a new engine of one source.
    EXPECT_NE(r.out.find("all=4 afterDestroy=2 withOneShot=3 settled=2 buffers=2 attached=1"),
              std::string::npos)
        << r.out;
}

TEST(AudioBackend, ASourceOnTheRightIsHeardOnTheRightOfWhereTheCameraLooks) {
    TempDir dir;
    // Facing +z, world +x is on the right; turned round, it is on the left.
    const ProbeRun ahead = runProbe(dir, "right");
    const ProbeRun turned = runProbe(dir, "right-turned");
    ASSERT_TRUE(ahead.wave.ok && turned.wave.ok) << ahead.out << turned.out;
    EXPECT_GT(energy(ahead.wave.right), 2.0 * energy(ahead.wave.left));
    EXPECT_GT(energy(turned.wave.left), 2.0 * energy(turned.wave.right));
}

TEST(AudioBackend, WithoutAnOutputDeviceTheGameRunsSilentlyWithOneLogLine) {
    TempDir dir;
    const ProbeRun r = runProbe(dir, "nodevice", "no-such-driver");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("open=0 warnings=1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("voices=0"), std::string::npos) << r.out;
}
