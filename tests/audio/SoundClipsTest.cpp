// The game's clips: all there, clean at their edges, loops without a seam, footsteps in
// an even rhythm, and the same samples every time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "content/SoundContent.h"
#include "content/SoundSynth.h"
#include "sound/SoundSystem.h"
#include "support/EngineFixture.h"

namespace {

float rms(const std::vector<float>& s, size_t from, size_t count) {
    double e = 0;
    for (size_t i = from; i < from + count; ++i)
        e += static_cast<double>(s[i]) * s[i];
    return static_cast<float>(std::sqrt(e / static_cast<double>(count)));
}

// The clips with their samples made (the game's own are made on first play).
const SoundClips& made() {
    static const SoundClips clips = synthesizeSoundClips();
    return clips;
}

// Where the loudest 10 ms lies in [from, to), in samples.
size_t loudestWindow(const std::vector<float>& s, size_t from, size_t to) {
    const size_t w = 441;
    size_t best = from;
    float bestRms = -1;
    for (size_t i = from; i + w <= to; i += w / 4) {
        const float r = rms(s, i, w);
        if (r > bestRms) {
            bestRms = r;
            best = i;
        }
    }
    return best;
}

float p99Step(const std::vector<float>& s, size_t n) {
    std::vector<float> steps;
    for (size_t i = 1; i < n; ++i)
        steps.push_back(std::fabs(s[i] - s[i - 1]));
    std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
    return steps[steps.size() * 99 / 100];
}

TEST(SoundClips, EveryClipIsAudibleAndWithinRange) {
    const SoundClips& c = made();
    for (const auto& clip : c.all()) {
        ASSERT_NE(clip, nullptr);
        SCOPED_TRACE(clip->name);
        EXPECT_FALSE(clip->name.empty());
        EXPECT_EQ(clip->sampleRate, 44100);
        ASSERT_GT(clip->length(), 0.1f);
        float peak = 0;
        bool finite = true;
        for (float v : clip->samples) {
            finite = finite && std::isfinite(v);
            peak = std::max(peak, std::fabs(v));
        }
        EXPECT_TRUE(finite);
        EXPECT_LE(peak, 1.f);
        EXPECT_GT(peak, 0.3f);
    }
}

TEST(SoundClips, OneShotsStartAndEndAtRest) {
    const SoundClips& c = made();
    for (const auto& clip : c.all()) {
        if (clip == c.sea || clip == c.wind) continue;
        SCOPED_TRACE(clip->name);
        // No click at either end.
        EXPECT_LT(std::fabs(clip->samples.front()), 0.01f);
        EXPECT_LT(std::fabs(clip->samples.back()), 0.01f);
    }
}

TEST(SoundClips, AmbienceLoopsHaveNoSeam) {
    const SoundClips& c = made();
    for (const auto& clip : {c.sea, c.wind, c.breath}) {
        SCOPED_TRACE(clip->name);
        const auto& s = clip->samples;
        const size_t n = s.size();
        // The jump from the last sample back to the first is no bigger than the clip's own steps.
        EXPECT_LE(std::fabs(s[0] - s[n - 1]), p99Step(s, n));
        // And the level carries on across the join.
        const size_t w = 2205;  // 50 ms
        const float before = rms(s, n - w, w), after = rms(s, 0, w);
        if (before > 1e-3f || after > 1e-3f) {
            EXPECT_GT(after, before * 0.5f);
            EXPECT_LT(after, before * 2.f);
        }
    }
}

TEST(SoundClips, CrossFadedMaterialLoopsWithoutAJump) {
    // A slow swell moves little from one sample to the next, so a plain cut shows as a jump many
    // times its usual step.
    synth::Rng rng(7);
    const int n = synth::samples(2.f), fade = synth::samples(0.25f);
    synth::Buffer x(static_cast<size_t>(n + fade));
    for (size_t i = 0; i < x.size(); ++i) {
        const float t = static_cast<float>(i) / synth::kRate;
        x[i] = std::sin(synth::kTwoPi * 3.37f * t + 0.4f) +
               0.5f * std::sin(synth::kTwoPi * 7.91f * t + 1.3f) + 0.001f * rng.white();
    }
    const float cut = std::fabs(x[0] - x[static_cast<size_t>(n - 1)]);
    ASSERT_GT(cut, 10.f * p99Step(x, static_cast<size_t>(n)));  // the fault the cross-fade removes

    const synth::Buffer y = synth::seamlessLoop(x, n, fade);
    ASSERT_EQ(y.size(), static_cast<size_t>(n));
    EXPECT_LE(std::fabs(y[0] - y.back()), p99Step(y, y.size()));
    // Past the fade the material is untouched.
    EXPECT_EQ(y[static_cast<size_t>(fade + 10)], x[static_cast<size_t>(fade + 10)]);
}

TEST(SoundClips, FootstepClipsHoldTwoEvenlySpacedSteps) {
    // The footstep source restarts the clip when it ends, so the two steps must sit half a clip
    // apart for the rhythm to stay even.
    const SoundClips& c = made();
    for (const auto& clip : {c.walkingWood, c.walkingWater}) {
        SCOPED_TRACE(clip->name);
        const auto& s = clip->samples;
        const size_t half = s.size() / 2;
        const size_t a = loudestWindow(s, 0, half), b = loudestWindow(s, half, s.size());
        const float gap = static_cast<float>(b - a) / clip->sampleRate;
        EXPECT_NEAR(gap, clip->length() / 2.f, 0.03f);
        // Between the steps it goes quiet.
        EXPECT_LT(rms(s, a + half / 2, 441), 0.2f * rms(s, a, 441));
    }
}

TEST(SoundClips, SynthesisIsDeterministicAndWaitsForTheFirstPlay) {
    const auto first = made().all(), second = synthesizeSoundClips().all(), later = soundClipsToMake().all();
    ASSERT_EQ(first.size(), second.size());
    ASSERT_EQ(first.size(), later.size());
    for (size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(first[i]->name);
        EXPECT_EQ(first[i]->samples, second[i]->samples);
        // Known as long as it will be, with nothing made yet; then the same samples.
        EXPECT_EQ(later[i]->name, first[i]->name);
        EXPECT_TRUE(later[i]->samples.empty());
        EXPECT_EQ(later[i]->frameCount(), first[i]->samples.size());
        EXPECT_EQ(later[i]->length(), first[i]->length());
        EXPECT_EQ(later[i]->pcm(), first[i]->samples);
    }
}

TEST(SoundClips, TwoSharkBitesSoundDifferent) {
    const SoundClips& c = made();
    EXPECT_NE(c.sharkBite1->samples, c.sharkBite2->samples);
}

class SoundSceneTest : public EngineFixture {};

TEST_F(SoundSceneTest, TheSoundSystemComesWithItsSourcesAndClips) {
    SoundSystem* s = buildSoundSystem(eng(), nullptr);
    const SoundClips& c = soundClips();
    ASSERT_TRUE(s->AudioSource_PlayerMovment && s->AudioSource_PlayerFX && s->AudioSource_Water &&
                s->AudioSource_Wind && s->AudioSource_NotInGame && s->AudioSource_Breath);
    EXPECT_EQ(s->AudioSource_Water->clip, c.sea);
    EXPECT_EQ(s->AudioSource_Wind->clip, c.wind);
    EXPECT_EQ(s->AudioSource_Breath->clip, c.breath);
    EXPECT_TRUE(s->AudioSource_Breath->loop);
    EXPECT_FALSE(s->AudioSource_Breath->isPlaying());  // the game screens start it
    EXPECT_FALSE(s->AudioSource_PlayerMovment->loop);  // restarted step by step while walking
    const std::shared_ptr<AudioClip> clips[] = {
        s->CollectPoint,     s->SharkBeat1,        s->SharkBeat2,
        s->WoodDestruction,  s->HammerHit,         s->ThrowGeneric,
        s->SoundRope,        s->SoundPickupItem,   s->SoundChangedActiveItem,
        s->SoundWalkingWood, s->SoundWalkingWater, s->SoundLandedWood,
        s->SoundLandedWater};
    for (const auto& clip : clips)
        EXPECT_NE(clip, nullptr);
    // Every source is flat (heard the same wherever the camera is).
    for (AudioSource* src :
         {s->AudioSource_PlayerMovment.get(), s->AudioSource_PlayerFX.get(), s->AudioSource_Water.get(),
          s->AudioSource_Wind.get(), s->AudioSource_NotInGame.get(), s->AudioSource_Breath.get()})
        EXPECT_EQ(src->spatialBlend, 0.f) << src->gameObject()->name;
}

}  // namespace
