/*
 * Synthesises the game's sounds in code and wires them to the sources that play them. Small
 * helpers add knocks, bubbles, crackle and filtered noise into a Buffer; a make function layers
 * them into one clip, using a random generator of its own, and levels the sum near the end. The
 * kRecipes table ties a maker to its SoundClips field, name and length. synthesizeSoundClips runs
 * the makers at once, while soundClipsToMake only records what to run, and soundClips keeps one
 * such set for the whole program. buildSoundSystem hands that set to the SoundSystem, its
 * AudioSource children and Splash, which therefore share the same clip objects.
 */
#include "content/SoundContent.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "content/SoundSynth.h"
#include "engine/Engine.h"
#include "environment/Splash.h"
#include "sound/SoundSystem.h"

using namespace synth;

namespace {

constexpr float kPi = 3.14159265f;

// The buffer is taken by value and moved in, so a maker's temporary result reaches the clip
// without a copy of its samples.
std::shared_ptr<AudioClip> makeClip(const char* name, Buffer b) {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    c->samples = std::move(b);
    c->sampleRate = kRate;
    return c;
}

// A zeroed canvas that layers are added into. Where it holds a whole clip, its length has to match
// the seconds in that clip's kRecipes row.
Buffer silence(float seconds) {
    return Buffer(static_cast<size_t>(samples(seconds)), 0.f);
}

// Scales b so that its root mean square becomes target, which lets layers that went through very
// different filters be mixed by plain weights. An empty or all but silent buffer is left as it is,
// since the gain would divide by zero or blow up. The sum is a double because a long run of small
// squares would lose precision in a float.
void setRms(Buffer& b, float target) {
    double sum = 0;
    for (float v : b)
        sum += static_cast<double>(v) * v;
    const float rms = b.empty() ? 0.f : static_cast<float>(std::sqrt(sum / b.size()));
    if (rms < 1e-9f) return;
    const float g = target / rms;
    for (float& v : b)
        v *= g;
}

// Loop helpers: `t` and the event times are seconds on a loop of `len` seconds.
float circularDistance(float t, float centre, float len) {
    // The way across the loop's seam can be the shorter: with t 11.5, centre 0.6 and len 12 the
    // plain distance is 10.9, the other way 1.1, and 1.1 is returned.
    float d = std::fmod(std::fabs(t - centre), len);
    return std::min(d, len - d);
}
// A smooth hump of half-width w around `centre`.
float hump(float t, float centre, float w, float len) {
    const float d = circularDistance(t, centre, len);
    // Gives 1 at the centre, 0.5 at half of w and 0 from w outward. The slope is flat at both
    // ends, so a swell starts and stops without a kink.
    return d >= w ? 0.f : 0.5f * (1.f + std::cos(kPi * d / w));
}
// Rises over `attack` after `onset`, then falls away exponentially.
float afterOnset(float t, float onset, float attack, float decay, float len) {
    // fmod keeps the sign of its first argument, so four loop lengths are added to keep it
    // positive when the onset lies later than t. With t 0.5, onset 9.8 and len 12 this gives 38.7,
    // hence 2.7 s since the onset: a tail from the end of the loop goes on over its start.
    const float d = std::fmod(t - onset + 4.f * len, len);
    return d < attack ? d / attack : std::exp(-(d - attack) / decay);
}

// One knock on a plank: a few inharmonic modes of a wooden board, the tick of the impact and the
// thump of the body behind it.
void addWoodKnock(Buffer& b, float t, float base, float decay, float level, Rng& rng, float body = 0.7f) {
    // The higher modes are weaker and die sooner. For a base of 150 Hz they lie near 150, 348, 638
    // and 1020 Hz, each shifted by up to 2 percent so that repeated knocks differ.
    static const float ratio[] = {1.f, 2.32f, 4.25f, 6.8f};
    static const float amp[] = {1.f, 0.55f, 0.3f, 0.12f};
    static const float dk[] = {1.f, 0.6f, 0.4f, 0.25f};
    for (int i = 0; i < 4; ++i)
        addPartial(b, t, base * ratio[i] * (1.f + rng.range(-0.02f, 0.02f)), decay * dk[i], level * amp[i]);
    addNoiseBurst(b, t, 0.0005f, 0.004f, level * 0.6f, Biquad::bandpass(base * 8.f, 0.8f), rng);
    // body scales only this low thump, so the same knock can serve as a light tap or a heavy blow.
    addGlide(b, t, base * 0.55f, base * 0.45f, 0.03f, decay * 0.8f, level * body);
}

// A bubble: a short sine that rises as it closes.
void addBubble(Buffer& b, float t, float f0, float rise, float decay, float amp) {
    // The pitch runs from f0 to f0 * rise: with a rise of 1.4, a 300 Hz bubble ends at 420 Hz.
    addGlide(b, t, f0, f0 * rise, decay * 1.5f, decay, amp);
}

// Crackle: a dense run of tiny impulses through two bands; what teeth and splinters sound like.
void addCrackle(Buffer& b, float t, float dur, float density, float decay, float level, float band,
                Rng& rng) {
    Buffer imp(static_cast<size_t>(samples(dur)), 0.f);
    // density is impulses per second and p the chance for a single sample, so a burst holds about
    // density * dur of them: 1200 over 0.28 s is around 336.
    const float p = density / kRate;
    for (size_t i = 0; i < imp.size(); ++i) {
        if (rng.uniform() < p) {
            const float tt = static_cast<float>(i) / kRate;
            // Random signs keep the clicks from adding up to an offset, and the linear factor
            // brings the burst to zero at dur even when decay is long.
            imp[i] = rng.range(0.2f, 1.f) * (rng.uniform() < 0.5f ? -1.f : 1.f) * std::exp(-tt / decay) *
                     (1.f - tt / dur);
        }
    }
    Biquad lo = Biquad::bandpass(band, 0.8f), hi = Biquad::bandpass(band * 2.1f, 1.2f);
    // The output runs 20 ms past the impulses, with zeros fed in, so that the filters can ring out
    // and are not cut off.
    Buffer out(imp.size() + static_cast<size_t>(samples(0.02f)), 0.f);
    for (size_t i = 0; i < out.size(); ++i) {
        const float x = i < imp.size() ? imp[i] : 0.f;
        out[i] = lo.run(x) + 0.7f * hi.run(x);
    }
    mix(b, out, t, level * 3.f);
}

// Noise through a band-pass whose centre follows freq(u), with envelope env(u), u = 0..1 over dur.
template <class FreqFn, class EnvFn>
void addSweep(Buffer& b, float t, float dur, float q, float level, bool pink, Rng& rng, FreqFn freq,
              EnvFn env) {
    const int n = samples(dur);
    Buffer out(static_cast<size_t>(n), 0.f);
    Biquad f;
    Pink pk;
    for (int i = 0; i < n; ++i) {
        // u stays below 1, so envelopes that raise sin(kPi * u) to a fractional power never get a
        // negative base, which would give NaN.
        const float u = static_cast<float>(i) / n;
        // The centre moves slowly, so retuning every 32 samples is enough. Sample 0 is among them,
        // so the filter is tuned before it first runs.
        if ((i & 31) == 0) f.setBandpass(freq(u), q);
        const float w = rng.white();
        // The last 10 ms fade out whatever the envelope, so a sweep never stops on a click.
        const float tail = std::min(1.f, static_cast<float>(n - i) / samples(0.01f));
        out[static_cast<size_t>(i)] = tail * env(u) * f.run(pink ? pk.run(w) : w);
    }
    mix(b, out, t, level);
}

// ---- ambience ----

Buffer makeSea() {
    const float len = 12.f;
    // One second more than the loop is generated, to give seamlessLoop material beyond the end for
    // blending over the seam.
    const int n = samples(len), fade = samples(1.f);
    Rng rng(0x5ea5ea);
    Buffer rumble(static_cast<size_t>(n + fade)), wash(rumble.size()), foam(rumble.size());
    Brown brown;
    Pink pink;
    // Filters carry state from sample to sample, so each stage of each layer needs its own, even
    // where two are tuned alike, as r1 and r2 are.
    Biquad r1 = Biquad::lowpass(160.f), r2 = Biquad::lowpass(160.f);
    Biquad w1 = Biquad::bandpass(450.f, 0.6f), w2 = Biquad::lowpass(1800.f);
    Biquad f1 = Biquad::highpass(2500.f), f2 = Biquad::lowpass(8000.f);
    for (size_t i = 0; i < rumble.size(); ++i) {
        rumble[i] = r2.run(r1.run(brown.run(rng.white())));
        wash[i] = w2.run(w1.run(pink.run(rng.white())));
        foam[i] = f2.run(f1.run(rng.white()));
    }
    rumble = seamlessLoop(rumble, n, fade);
    wash = seamlessLoop(wash, n, fade);
    foam = seamlessLoop(foam, n, fade);
    // The filters leave the layers at unrelated loudness. Levelling them after the looping means
    // it is measured on the samples that are really mixed, and the weights below can then be read
    // as proportions.
    setRms(rumble, 0.3f);
    setRms(wash, 0.3f);
    setRms(foam, 0.2f);

    // Swells roll under the raft at uneven intervals; each breaks into foam just after its crest.
    static const float crest[] = {0.6f, 3.7f, 6.9f, 9.6f};
    // Pairs with crest entry by entry, so both arrays and the loop bound of 4 have to change
    // together.
    static const float height[] = {1.f, 0.7f, 0.9f, 0.6f};
    Buffer out(static_cast<size_t>(n), 0.f);
    float swell = 0.f, froth = 0.f;
    for (int i = 0; i < n; ++i) {
        // The swells move over seconds: working them out every 32 samples is plenty.
        if ((i & 31) == 0) {
            const float t = static_cast<float>(i) / kRate;
            swell = froth = 0.f;
            for (int w = 0; w < 4; ++w) {
                // Neighbouring humps overlap. At 2.15 s the crests at 0.6 and 3.7 are both 1.55 s
                // away, each hump is about 0.2, and the swell is 0.2 * 1 + 0.2 * 0.7 = 0.34.
                swell += height[w] * hump(t, crest[w], 2.2f, len);
                froth += height[w] * afterOnset(t, crest[w] + 0.2f, 0.25f, 0.9f, len);
            }
            swell = std::min(swell, 1.f);
        }
        const size_t k = static_cast<size_t>(i);
        // Rumble and wash keep a floor of 0.35 and 0.12 so that some sea is left between swells,
        // and reach 0.8 and 1 at a full swell. Foam has no floor: it is heard only in the wake of
        // a crest.
        out[k] =
            rumble[k] * (0.35f + 0.45f * swell) + wash[k] * (0.12f + 0.88f * swell) + foam[k] * 0.7f * froth;
    }
    // Small waves slapping against the planks.
    for (int s = 0; s < 9; ++s) {
        Buffer slap = silence(0.4f);
        addNoiseBurst(slap, 0.f, 0.008f, 0.07f, 0.5f, Biquad::bandpass(rng.range(280.f, 650.f), 1.2f), rng,
                      true);
        const float f0 = rng.range(140.f, 220.f);
        addGlide(slap, 0.f, f0, f0 * 1.3f, 0.05f, 0.05f, 0.25f);
        // Starts are drawn from the whole loop, so a slap can begin less than its own 0.4 s before
        // the end and has to go on past the seam.
        mix(out, slap, rng.range(0.f, len), rng.range(0.4f, 1.f), true);
    }
    // There is no fadeEdges here or in makeWind: these clips loop, and faded ends would be heard
    // as a dip at each turn.
    normalize(out, 0.8f);
    return out;
}

Buffer makeWind() {
    const float len = 10.f;
    const int n = samples(len), fade = samples(1.f);
    Rng rng(0x3171d);
    // Gusts: a few slow swells that repeat exactly once per loop.
    auto gust = [len](float t) {
        // The three sines make 1, 3 and 7 whole turns per loop, so the gust has the same value at
        // both ends. Their strengths add up to 0.45 around a middle of 0.55, which keeps the
        // result within 0.1 to 1; the clamp only catches rounding.
        const float u = kTwoPi * t / len;
        return std::clamp(0.55f + 0.22f * std::sin(u + 0.4f) + 0.14f * std::sin(3.f * u + 1.3f) +
                              0.09f * std::sin(7.f * u + 2.2f),
                          0.f, 1.f);
    };
    Buffer base(static_cast<size_t>(n + fade)), whistle(base.size()), whistle2(base.size()),
        hiss(base.size());
    Pink pink;
    Biquad b1 = Biquad::lowpass(500.f), b2 = Biquad::lowpass(500.f);
    Biquad h1 = Biquad::highpass(3000.f), h2 = Biquad::lowpass(7000.f);
    Biquad wf, wf2;
    for (size_t i = 0; i < base.size(); ++i) {
        // Time wraps at len, so the extra second repeats the gusts of the first and the whistle's
        // pitch agrees across the seam.
        const float t = std::fmod(static_cast<float>(i) / kRate, len);
        if ((i & 31) == 0) {
            // A full gust of 1 puts the centre at 940 Hz and a lull of 0.1 at 562 Hz. The last
            // term wavers it by up to 40 Hz, again a whole number of times per loop.
            const float f = 520.f + 420.f * gust(t) + 40.f * std::sin(kTwoPi * 13.f * t / len);
            wf.setBandpass(f, 9.f);
            wf2.setBandpass(f * 1.63f, 12.f);
        }
        base[i] = b2.run(b1.run(pink.run(rng.white())));
        whistle[i] = wf.run(rng.white());
        whistle2[i] = wf2.run(rng.white());
        hiss[i] = h2.run(h1.run(rng.white()));
    }
    base = seamlessLoop(base, n, fade);
    whistle = seamlessLoop(whistle, n, fade);
    whistle2 = seamlessLoop(whistle2, n, fade);
    hiss = seamlessLoop(hiss, n, fade);
    setRms(base, 0.3f);
    setRms(whistle, 0.3f);
    setRms(whistle2, 0.3f);
    setRms(hiss, 0.3f);
    Buffer out(static_cast<size_t>(n));
    float g = 0.f;
    for (int i = 0; i < n; ++i) {
        if ((i & 31) == 0) g = gust(static_cast<float>(i) / kRate);
        const size_t k = static_cast<size_t>(i);
        // The whistles and the hiss grow faster than the gust, so they stand out only when it
        // blows hard. At g 0.25 the base keeps 0.51 of its level while the whistle is down to
        // 0.06; at g 1 the two stand at 1 and 0.45.
        out[k] = base[k] * (0.35f + 0.65f * g) + whistle[k] * 0.45f * g * std::sqrt(g) +
                 whistle2[k] * 0.2f * g * g + hiss[k] * 0.12f * g * g;
    }
    normalize(out, 0.8f);
    return out;
}

Buffer makeBreath() {
    Rng rng(0xb4ea7);
    // Breathing in fills 0.05 to 0.95 s and breathing out 1.15 to 2.3 s. The source loops this
    // clip, so the half second left at the end is the pause before the next breath.
    Buffer out = silence(2.8f);
    // In through the mouth: airy, a little whistly.
    addSweep(
        out, 0.05f, 0.9f, 1.0f, 0.45f, false, rng, [](float) { return 1500.f; },
        [](float u) { return std::pow(std::sin(kPi * u), 1.5f); });
    addSweep(
        out, 0.05f, 0.9f, 2.5f, 0.2f, false, rng, [](float u) { return 2500.f + 300.f * u; },
        [](float u) { return std::pow(std::sin(kPi * u), 2.f); });
    // Out again: lower and heavier, quick to start and slow to fade.
    auto exhale = [](float u) { return u < 0.15f ? u / 0.15f : std::pow(1.f - (u - 0.15f) / 0.85f, 1.3f); };
    // exhale peaks at u 0.15, about 0.17 s into this layer, then falls to zero. The three layers
    // share it and start together, so they are heard as one breath.
    addSweep(
        out, 1.15f, 1.15f, 0.9f, 0.6f, false, rng, [](float u) { return 850.f - 150.f * u; }, exhale);
    addSweep(
        out, 1.15f, 1.15f, 1.6f, 0.25f, false, rng, [](float) { return 1700.f; }, exhale);
    addSweep(
        out, 1.15f, 1.0f, 0.7f, 0.25f, true, rng, [](float) { return 300.f; }, exhale);
    normalize(out, 0.7f);
    fadeEdges(out, 0.01f, 0.05f);
    return out;
}

// ---- footsteps and landings ----
// The footstep source plays these faster than recorded (wood 1.5-1.9 times, water 1.3-1.5), so
// they are made lower and slower by about that much. Each clip holds two steps, evenly spaced, so
// that restarting it while walking keeps the rhythm.

Buffer makeWalkingWood() {
    Rng rng(0x3004);
    const float len = 1.6f;
    Buffer out = silence(len);
    // The steps are 0.8 s apart in a 1.6 s clip, so the gap from the second step to a repeat's
    // first is the same. Played 1.6 times faster, a step falls every 0.5 s. A change of len has to
    // move these times too.
    static const float when[] = {0.01f, 0.81f};
    static const float base[] = {150.f, 160.f};
    static const float level[] = {1.f, 0.85f};
    for (int s = 0; s < 2; ++s) {
        addWoodKnock(out, when[s], base[s], 0.085f, level[s], rng, 0.35f);
        // The toe follows the heel.
        addWoodKnock(out, when[s] + 0.1f, base[s] * 1.15f, 0.06f, level[s] * 0.35f, rng, 0.2f);
        addNoiseBurst(out, when[s] + 0.02f, 0.01f, 0.04f, 0.15f, Biquad::bandpass(900.f, 1.f), rng, true);
    }
    // Now and then the raft gives a little under the weight.
    addSweep(
        out, 0.2f, 0.25f, 8.f, 0.05f, false, rng, [](float u) { return 300.f + 80.f * u; },
        [](float u) { return std::sin(kPi * u); });
    normalize(out, 0.9f);
    fadeEdges(out);
    return out;
}

// One leg pushing through water: a low wash, its thump and splash slightly later, and five bubbles
// between 0.05 and 0.35 s after t. Both strokes of a clip draw from the same rng in turn, so they
// do not sound identical.
void addStroke(Buffer& out, float t, Rng& rng) {
    addNoiseBurst(out, t, 0.09f, 0.2f, 0.7f, Biquad::bandpass(450.f, 0.7f), rng, true);
    addNoiseBurst(out, t + 0.08f, 0.02f, 0.08f, 0.3f, Biquad::bandpass(1800.f, 0.8f), rng);
    addGlide(out, t + 0.03f, 110.f, 70.f, 0.08f, 0.09f, 0.3f);
    for (int i = 0; i < 5; ++i)
        addBubble(out, t + rng.range(0.05f, 0.35f), rng.range(250.f, 600.f), rng.range(1.3f, 1.7f),
                  rng.range(0.015f, 0.04f), rng.range(0.08f, 0.2f));
}

Buffer makeWalkingWater() {
    Rng rng(0x3a7e);
    Buffer out = silence(1.8f);
    // Strokes 0.9 s apart in a 1.8 s clip keep the rhythm even when it repeats.
    addStroke(out, 0.02f, rng);
    addStroke(out, 0.92f, rng);
    normalize(out, 0.9f);
    fadeEdges(out);
    return out;
}

Buffer makeLandedWood() {
    Rng rng(0x1a4d);
    Buffer out = silence(0.8f);
    // Three knocks, each higher and quieter than the one before, make the landing settle within
    // about a tenth of a second instead of sounding like a single blow.
    addWoodKnock(out, 0.005f, 120.f, 0.13f, 1.f, rng, 0.4f);
    addWoodKnock(out, 0.045f, 140.f, 0.06f, 0.35f, rng);
    addWoodKnock(out, 0.11f, 180.f, 0.05f, 0.2f, rng);
    addGlide(out, 0.005f, 85.f, 55.f, 0.06f, 0.12f, 0.6f);
    addNoiseBurst(out, 0.005f, 0.002f, 0.05f, 0.6f, Biquad::lowpass(500.f), rng, true);
    normalize(out, 0.95f);
    fadeEdges(out);
    return out;
}

Buffer makeLandedWater() {
    Rng rng(0x1a4e);
    Buffer out = silence(1.3f);
    addNoiseBurst(out, 0.f, 0.004f, 0.09f, 0.8f, Biquad::bandpass(1400.f, 0.6f), rng);
    addNoiseBurst(out, 0.f, 0.01f, 0.25f, 0.9f, Biquad::lowpass(900.f), rng, true);
    addGlide(out, 0.f, 90.f, 45.f, 0.15f, 0.18f, 0.8f);
    addNoiseBurst(out, 0.05f, 0.05f, 0.25f, 0.15f, Biquad::highpass(2500.f), rng);
    // These low bubbles of the plunge start by 0.7 s and the spray below by 0.9 s, which leaves at
    // least 0.4 s of the clip for the tails to die away.
    for (int i = 0; i < 14; ++i)
        addBubble(out, rng.range(0.05f, 0.7f), rng.range(200.f, 550.f), 1.4f, rng.range(0.02f, 0.06f),
                  rng.range(0.1f, 0.25f));
    // Spray falling back.
    for (int i = 0; i < 25; ++i)
        addBubble(out, rng.range(0.1f, 0.9f), rng.range(900.f, 2600.f), 1.2f, rng.range(0.01f, 0.025f),
                  rng.range(0.05f, 0.12f));
    normalize(out, 0.95f);
    fadeEdges(out);
    return out;
}

// A short plop with spray: hook, float, debris or a person hitting the sea.
Buffer makeSplash() {
    Rng rng(0x5b1a);
    Buffer out = silence(0.7f);
    addNoiseBurst(out, 0.f, 0.003f, 0.07f, 0.9f, Biquad::bandpass(1800.f, 0.7f), rng);
    addNoiseBurst(out, 0.f, 0.008f, 0.16f, 0.6f, Biquad::lowpass(1100.f), rng, true);
    // A shorter and brighter cousin of makeLandedWater: the thump starts at 160 Hz instead of 90,
    // which suits something smaller hitting the sea.
    addGlide(out, 0.f, 160.f, 70.f, 0.08f, 0.1f, 0.6f);
    for (int i = 0; i < 10; ++i)
        addBubble(out, rng.range(0.02f, 0.45f), rng.range(500.f, 2400.f), 1.2f, rng.range(0.01f, 0.03f),
                  rng.range(0.05f, 0.15f));
    normalize(out, 0.9f);
    fadeEdges(out);
    return out;
}

// ---- hands and tools ----

Buffer makePickupItem() {
    Rng rng(0x91c0);
    Buffer out = silence(0.35f);
    addNoiseBurst(out, 0.f, 0.0005f, 0.006f, 0.2f, Biquad::bandpass(3000.f, 1.f), rng);
    addGlide(out, 0.f, 300.f, 900.f, 0.03f, 0.03f, 0.6f);
    // Two notes, 880 Hz and a fifth above it at 1318.5 Hz, each with a fainter octave. The second
    // enters 60 ms later and rings longer, so the whole is heard as rising.
    addPartial(out, 0.02f, 880.f, 0.07f, 0.5f);
    addPartial(out, 0.02f, 1760.f, 0.04f, 0.15f);
    addPartial(out, 0.08f, 1318.5f, 0.12f, 0.55f);
    addPartial(out, 0.08f, 2637.f, 0.06f, 0.12f);
    normalize(out, 0.8f);
    fadeEdges(out);
    return out;
}

Buffer makeChangedActiveItem() {
    Rng rng(0xc4a9);
    Buffer out = silence(0.2f);
    addNoiseBurst(out, 0.f, 0.02f, 0.04f, 0.2f, Biquad::bandpass(2500.f, 0.8f), rng, true);
    addPartial(out, 0.002f, 2100.f, 0.012f, 0.5f);
    addPartial(out, 0.002f, 650.f, 0.02f, 0.3f);
    addNoiseBurst(out, 0.002f, 0.0005f, 0.004f, 0.5f, Biquad::highpass(3500.f), rng);
    // The second half of a click-clack, 53 ms after the first, lower in pitch and softer.
    addPartial(out, 0.055f, 1500.f, 0.015f, 0.35f);
    addPartial(out, 0.055f, 500.f, 0.025f, 0.25f);
    addNoiseBurst(out, 0.055f, 0.0005f, 0.004f, 0.3f, Biquad::highpass(3500.f), rng);
    normalize(out, 0.7f);
    fadeEdges(out);
    return out;
}

Buffer makeRope() {
    Rng rng(0x209e);
    Buffer out = silence(0.5f);
    auto env = [](float u) {
        // u runs over the 0.4 s of the sweep, so this turns it back into seconds: 0.04 s of rise,
        // full level until 0.25 s, then a quick decay. The same 0.4 is the sweep's length and the
        // divisor in env(t / 0.4f) below; the three have to agree.
        const float t = u * 0.4f;
        return t < 0.04f ? t / 0.04f : (t < 0.25f ? 1.f : std::exp(-(t - 0.25f) / 0.05f));
    };
    // The rope running through the hands...
    addSweep(
        out, 0.f, 0.4f, 2.5f, 0.7f, false, rng,
        [](float u) { return 500.f + 1300.f * std::min(u / 0.75f, 1.f); }, env);
    // ...its fibres catching...
    for (int i = 0; i < 90; ++i) {
        const float t = rng.range(0.02f, 0.33f);
        // The clicks are scaled by the slide's own envelope, so they thin out with it: at 0.3 s
        // env gives about 0.37.
        addNoiseBurst(out, t, 0.0003f, 0.0015f, rng.range(0.05f, 0.2f) * env(t / 0.4f),
                      Biquad::bandpass(2500.f, 1.f), rng);
    }
    // ...and the snap as it comes taut.
    addPartial(out, 0.28f, 180.f, 0.08f, 0.15f);
    addNoiseBurst(out, 0.28f, 0.001f, 0.02f, 0.4f, Biquad::bandpass(900.f, 1.f), rng);
    normalize(out, 0.85f);
    fadeEdges(out);
    return out;
}

Buffer makeThrowGeneric() {
    Rng rng(0x7470);
    Buffer out = silence(0.45f);
    // The pitch climbs from 350 Hz to 1850 Hz at u 0.5 and falls back. The loudness below peaks a
    // little earlier, near u 0.42, because of its 0.8 power, so the whoosh arrives fast and trails
    // off.
    auto freq = [](float u) { return 350.f + 1500.f * std::pow(std::sin(kPi * u), 1.5f); };
    auto env = [](float u) {
        const float s = std::sin(kPi * std::pow(u, 0.8f));
        return s * s;
    };
    addSweep(out, 0.f, 0.42f, 1.1f, 1.f, true, rng, freq, env);
    addSweep(
        out, 0.f, 0.42f, 1.5f, 0.35f, false, rng, [&](float u) { return 2.2f * freq(u); }, env);
    normalize(out, 0.9f);
    fadeEdges(out);
    return out;
}

Buffer makeHammerHit() {
    Rng rng(0x4a33);
    Buffer out = silence(0.6f);
    addNoiseBurst(out, 0.f, 0.0003f, 0.003f, 0.9f, Biquad::highpass(2000.f), rng);
    addWoodKnock(out, 0.003f, 260.f, 0.06f, 0.9f, rng);
    // The iron head rings briefly.
    addPartial(out, 0.002f, 2450.f, 0.09f, 0.25f);
    // The higher the partial, the weaker and shorter it is, as in struck metal; equal decays would
    // sound like a bell rather than a tool.
    addPartial(out, 0.002f, 3870.f, 0.06f, 0.15f);
    addPartial(out, 0.002f, 5520.f, 0.04f, 0.1f);
    addPartial(out, 0.002f, 7300.f, 0.025f, 0.06f);
    addGlide(out, 0.003f, 110.f, 80.f, 0.04f, 0.05f, 0.5f);
    // A lighter, higher knock 47 ms after the blow gives the hammer one small bounce.
    addWoodKnock(out, 0.05f, 330.f, 0.03f, 0.2f, rng);
    normalize(out, 0.95f);
    fadeEdges(out);
    return out;
}

Buffer makeWoodDestruction() {
    Rng rng(0xdead);
    Buffer out = silence(1.2f);
    // The board creaks as it gives: stick-slip pulses, faster and louder, through the wood's bands.
    {
        const float dur = 0.38f;
        Buffer pulses = silence(dur);
        float t = 0.f;
        while (t < dur) {
            const float u = t / dur;
            const size_t i = static_cast<size_t>(samples(t));
            // Rounding may place the last pulse at the buffer's end, hence the check. Pulses grow
            // from 0.2 to nearly 1 as the board gives.
            if (i < pulses.size()) pulses[i] = 0.2f + 0.8f * u;
            // The pulse rate climbs from 35 to 110 per second; half way it is about 54, a gap of
            // some 19 ms, varied by 15 percent either way. The step is always positive, so the
            // loop ends.
            t += 1.f / (35.f + 75.f * u * u) * rng.range(0.85f, 1.15f);
        }
        Biquad a = Biquad::bandpass(480.f, 7.f), b = Biquad::bandpass(1150.f, 9.f),
               c = Biquad::bandpass(2300.f, 6.f);
        Buffer creak(pulses.size() + static_cast<size_t>(samples(0.03f)), 0.f);
        for (size_t i = 0; i < creak.size(); ++i) {
            const float x = i < pulses.size() ? pulses[i] : 0.f;
            creak[i] = a.run(x) + 0.7f * b.run(x) + 0.4f * c.run(x);
        }
        // Lone one-sample pulses leave very little energy in such narrow bands, hence the large
        // gain.
        mix(out, creak, 0.f, 14.f);
    }
    // The crack.
    auto crack = [&](float t, float level) {
        addNoiseBurst(out, t, 0.0005f, 0.012f, 1.2f * level, Biquad::highpass(800.f), rng);
        addNoiseBurst(out, t, 0.0005f, 0.03f, 0.6f * level, Biquad::bandpass(2500.f, 0.7f), rng);
        addWoodKnock(out, t, 210.f, 0.05f, 0.8f * level, rng);
        addPartial(out, t, 95.f, 0.08f, 0.6f * level);
    };
    // The first crack falls exactly where the creak's 0.38 s end, so the tension breaks into it; a
    // change of dur has to move this and the splinters.
    crack(0.38f, 1.f);
    crack(0.52f, 0.45f);
    // Splinters, thick at first and then thinning out.
    for (int i = 0; i < 40; ++i) {
        const float u = rng.uniform();
        // Squaring u crowds the splinters toward the start: half of the draws are below 0.5 and
        // land within the first 0.11 s of the 0.45 s span.
        const float t = 0.39f + 0.45f * u * u;
        addNoiseBurst(out, t, 0.0003f, rng.range(0.002f, 0.006f),
                      rng.range(0.1f, 0.5f) * (1.f - u * u * 0.8f),
                      Biquad::bandpass(rng.range(1500.f, 5000.f), 1.f), rng);
    }
    // The pieces landing on the planks.
    addWoodKnock(out, 0.72f, 150.f, 0.07f, 0.5f, rng);
    addWoodKnock(out, 0.83f, 190.f, 0.05f, 0.3f, rng);
    normalize(out, 0.95f);
    fadeEdges(out);
    return out;
}

// ---- shark ----

void addChomp(Buffer& out, float t, float level, Rng& rng) {
    // A bite in layers: the jaw's thump and snap at t, teeth crackling 10 ms later and a wet sweep
    // after 30 ms. level scales all of them alike, so a weaker bite keeps its character.
    addGlide(out, t, 130.f, 60.f, 0.05f, 0.06f, 0.9f * level);
    addNoiseBurst(out, t, 0.002f, 0.05f, 0.8f * level, Biquad::lowpass(700.f), rng, true);
    addNoiseBurst(out, t, 0.0004f, 0.005f, 0.7f * level, Biquad::highpass(2500.f), rng);
    addCrackle(out, t + 0.01f, 0.28f, 1200.f, 0.12f, 0.9f * level, 1700.f, rng);
    // Wet.
    addSweep(
        out, t + 0.03f, 0.35f, 1.5f, 0.6f * level, true, rng, [](float u) { return 900.f - 550.f * u; },
        [](float u) { return u < 0.06f ? u / 0.06f : std::exp(-(u - 0.06f) / 0.4f); });
}

void addGrowl(Buffer& out, float t, float dur, float level, Rng& rng) {
    Buffer g = silence(dur);
    Biquad lp = Biquad::lowpass(300.f), lp2 = Biquad::lowpass(300.f);
    float ph = 0.f;
    for (size_t i = 0; i < g.size(); ++i) {
        const float u = static_cast<float>(i) / g.size();
        // A sawtooth near 58 Hz whose step is jittered at each sample, which makes it rough
        // instead of a steady buzz.
        ph += (58.f + 6.f * rng.white()) / kRate;
        // Taking off 1, rather than resetting to 0, keeps the fraction that went over, so the
        // pitch does not drift.
        if (ph >= 1.f) ph -= 1.f;
        // The phase 0..1 becomes a wave of -1..1, is dulled by two low-passes in a row, and swells
        // and fades along a half sine, so the growl has no hard edges.
        g[i] = lp2.run(lp.run(2.f * ph - 1.f)) * std::sin(kPi * u);
    }
    mix(out, g, t, level);
}

Buffer makeSharkBite1() {
    Rng rng(0x5a41);
    Buffer out = silence(0.7f);
    addGrowl(out, 0.f, 0.45f, 0.08f, rng);
    addChomp(out, 0.01f, 1.f, rng);
    normalize(out, 0.95f);
    fadeEdges(out);
    return out;
}

Buffer makeSharkBite2() {
    Rng rng(0x5a42);
    Buffer out = silence(0.8f);
    addGrowl(out, 0.f, 0.6f, 0.1f, rng);
    // A testing bite at 0.6 and the real one a quarter of a second later; the growl lies under
    // both.
    addChomp(out, 0.01f, 0.6f, rng);
    addChomp(out, 0.26f, 1.f, rng);
    // Tearing as it shakes its head.
    addSweep(
        out, 0.3f, 0.4f, 2.f, 0.35f, false, rng, [](float u) { return 2200.f - 1500.f * u; },
        [](float u) { return std::sin(kPi * u); });
    normalize(out, 0.95f);
    fadeEdges(out);
    return out;
}

// Teeth in wet planks: a chomp, the wood giving, a shake of the head.
Buffer makeSharkBiteRaft() {
    Rng rng(0x5a43);
    Buffer out = silence(0.75f);
    addChomp(out, 0.01f, 0.8f, rng);
    addWoodKnock(out, 0.03f, 140.f, 0.09f, 0.7f, rng);
    // More crackle at a higher band than the chomp's own, 2200 against 1700 Hz, so that
    // splintering wood is heard apart from the teeth.
    addCrackle(out, 0.08f, 0.35f, 900.f, 0.1f, 0.6f, 2200.f, rng);
    addWoodKnock(out, 0.32f, 180.f, 0.06f, 0.35f, rng);
    normalize(out, 0.9f);
    fadeEdges(out);
    return out;
}

// ---- gold ----

void addBell(Buffer& out, float t, float f, float decay, float amp) {
    // Partials that are mostly not whole multiples of f give the metallic ring, and the upper ones
    // vanish first: with a decay of 0.45 s the fifth lasts only a tenth of that.
    static const float ratio[] = {1.f, 2.f, 2.76f, 5.4f, 8.93f};
    static const float level[] = {1.f, 0.3f, 0.35f, 0.12f, 0.05f};
    static const float dk[] = {1.f, 0.6f, 0.45f, 0.2f, 0.1f};
    for (int i = 0; i < 5; ++i)
        addPartial(out, t, f * ratio[i], decay * dk[i], amp * level[i]);
}

Buffer makeCollectPoint() {
    Rng rng(0xc014);
    Buffer out = silence(1.f);
    addNoiseBurst(out, 0.f, 0.0003f, 0.003f, 0.5f, Biquad::highpass(5000.f), rng);
    // The first note is cut short, with a decay of 0.08 s, just as the second enters at 0.075 s
    // and rings on. The extra partial below lies 3 Hz above that second note, so the two beat
    // about three times a second.
    addBell(out, 0.f, 987.77f, 0.08f, 0.7f);
    addBell(out, 0.075f, 1318.51f, 0.45f, 0.9f);
    // A hair of detune makes the second note shimmer.
    addPartial(out, 0.075f, 1321.5f, 0.4f, 0.25f);
    normalize(out, 0.85f);
    fadeEdges(out);
    return out;
}

}  // namespace

// The list is written by hand: a field added to SoundClips is left out until it is named here. The
// entries share ownership with the fields and are null where a field is.
std::vector<std::shared_ptr<AudioClip>> SoundClips::all() const {
    return {sea,           wind,         walkingWood,  walkingWater,
            landedWood,    landedWater,  pickupItem,   changedActiveItem,
            rope,          throwGeneric, hammerHit,    woodDestruction,
            sharkBite1,    sharkBite2,   collectPoint, breath,
            sharkBiteRaft, splash};
}

namespace {

// Every clip with the length it is made to, in seconds, and how it is made.
struct ClipRecipe {
    // A pointer to member lets one loop fill the fields through c.*r.field, without a line of code
    // for each clip.
    std::shared_ptr<AudioClip> SoundClips::*field;
    const char* name;
    // Used only for the frame count in soundClipsToMake, so the length is known before the clip is
    // made. It has to equal the length that make really returns.
    float seconds;
    Buffer (*make)();
};
// A new clip needs a row here, or its field stays unset in both sets built from this table.
const ClipRecipe kRecipes[] = {
    {&SoundClips::sea, "Sea", 12.f, makeSea},
    {&SoundClips::wind, "Wind", 10.f, makeWind},
    {&SoundClips::walkingWood, "SoundWalkingWood", 1.6f, makeWalkingWood},
    {&SoundClips::walkingWater, "SoundWalkingWater", 1.8f, makeWalkingWater},
    {&SoundClips::landedWood, "SoundLandedWood", 0.8f, makeLandedWood},
    {&SoundClips::landedWater, "SoundLandedWater", 1.3f, makeLandedWater},
    {&SoundClips::pickupItem, "SoundPickupItem", 0.35f, makePickupItem},
    {&SoundClips::changedActiveItem, "SoundChangedActiveItem", 0.2f, makeChangedActiveItem},
    {&SoundClips::rope, "SoundRope", 0.5f, makeRope},
    {&SoundClips::throwGeneric, "ThrowGeneric", 0.45f, makeThrowGeneric},
    {&SoundClips::hammerHit, "HammerHit", 0.6f, makeHammerHit},
    {&SoundClips::woodDestruction, "WoodDestruction", 1.2f, makeWoodDestruction},
    {&SoundClips::sharkBite1, "SharkBeat1", 0.7f, makeSharkBite1},
    {&SoundClips::sharkBite2, "SharkBeat2", 0.8f, makeSharkBite2},
    {&SoundClips::sharkBiteRaft, "SharkBiteRaft", 0.75f, makeSharkBiteRaft},
    {&SoundClips::collectPoint, "CollectPoint", 1.f, makeCollectPoint},
    {&SoundClips::breath, "Breath", 2.8f, makeBreath},
    {&SoundClips::splash, "Splash", 0.7f, makeSplash},
};

}  // namespace

// Runs each maker on the spot, so the call takes as long as the whole synthesis and the clips come
// back with their samples filled.
SoundClips synthesizeSoundClips() {
    SoundClips c;
    for (const ClipRecipe& r : kRecipes)
        c.*r.field = makeClip(r.name, r.make());
    return c;
}

// The cheap counterpart of synthesizeSoundClips: no maker runs here. Each clip gets its name,
// rate, length and the function that can produce its samples later.
SoundClips soundClipsToMake() {
    SoundClips c;
    for (const ClipRecipe& r : kRecipes) {
        auto clip = std::make_shared<AudioClip>();
        clip->name = r.name;
        clip->sampleRate = kRate;
        clip->frames = static_cast<size_t>(samples(r.seconds));
        clip->synthesize = r.make;
        c.*r.field = std::move(clip);
    }
    return c;
}

// The set is built on the first call and kept until the program ends, so the reference stays valid
// and later callers get the same clip objects.
const SoundClips& soundClips() {
    static const SoundClips clips = soundClipsToMake();
    return clips;
}

namespace {
// Mixing levels of the sources.
constexpr float kFxVolume = 1.f;
constexpr float kInterfaceVolume = 1.f;
// Breathing is a warning, not a roar: under the effects.
constexpr float kBreathVolume = 0.6f;
}  // namespace

SoundSystem* buildSoundSystem(Engine& engine, Transform* container) {
    const SoundClips& clips = soundClips();
    GameObject* go = engine.scene.createObject("SoundSystem", container);
    auto* sound = go->addComponent<SoundSystem>();
    // Makes a child of the SoundSystem object with one AudioSource. It only sets the source up;
    // starting it is left to the caller.
    auto source = [&](const char* name, const std::shared_ptr<AudioClip>& clip, float volume, bool loop) {
        auto* s = engine.scene.createObject(name, &go->transform())->addComponent<AudioSource>();
        s->clip = clip;
        s->volume = volume;
        s->loop = loop;
        return s;
    };
    sound->AudioSource_PlayerMovment.reset(
        source("AudioSource_PlayerMovment", clips.walkingWood, 0.5f, false));
    // This source and the next begin without a clip, as they have no single sound of their own.
    sound->AudioSource_PlayerFX.reset(source("AudioSource_PlayerFX", nullptr, kFxVolume, false));
    sound->AudioSource_NotInGame.reset(source("AudioSource_NotInGame", nullptr, kInterfaceVolume, false));
    sound->AudioSource_Breath.reset(source("AudioSource_Breath", clips.breath, kBreathVolume, true));
    // The ambience starts silent and is brought up by the sound system's own rule.
    for (auto [field, clip, name] : {std::tuple{&sound->AudioSource_Water, clips.sea, "AudioSource_Water"},
                                     std::tuple{&sound->AudioSource_Wind, clips.wind, "AudioSource_Wind"}}) {
        // The tuple carries the address of the SoundSystem's field, so that the loop can fill a
        // different one each time. Clip and loop flag are set in source(), before play() is
        // called.
        AudioSource* s = source(name, clip, 0.f, true);
        s->playOnAwake = true;
        s->play();
        field->reset(s);
    }

    // A static member, so this one assignment serves all splashes without a reference to the sound
    // system.
    Splash::clip = clips.splash;
    sound->CollectPoint = clips.collectPoint;
    sound->SharkBeat1 = clips.sharkBite1;
    sound->SharkBeat2 = clips.sharkBite2;
    sound->WoodDestruction = clips.woodDestruction;
    sound->HammerHit = clips.hammerHit;
    sound->ThrowGeneric = clips.throwGeneric;
    sound->SoundRope = clips.rope;
    sound->SoundPickupItem = clips.pickupItem;
    sound->SoundChangedActiveItem = clips.changedActiveItem;
    sound->SoundWalkingWood = clips.walkingWood;
    sound->SoundWalkingWater = clips.walkingWater;
    sound->SoundLandedWood = clips.landedWood;
    sound->SoundLandedWater = clips.landedWater;
    return sound;
}
