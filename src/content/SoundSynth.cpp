/*
 * Builds sounds by adding sine partials, glides and filtered noise bursts into a float buffer
 * whose size the caller has already fixed. Generators add to what is there, so layers pile up in
 * one buffer, and whatever would run past its end is cut off. Noise draws from a generator passed
 * by reference, so the order of the bursts is part of the result. Loop making, edge fades and peak
 * scaling work on whole buffers, and so belong after the layering.
 */
#include "content/SoundSynth.h"

#include <algorithm>
#include <cmath>

namespace synth {

// The shifts can never leave a state of zero, which is why the constructor replaces a zero seed.
// The upper 32 bits of the product are returned.
uint32_t Rng::next() {
    s_ ^= s_ >> 12;
    s_ ^= s_ << 25;
    s_ ^= s_ >> 27;
    return static_cast<uint32_t>((s_ * 0x2545F4914F6CDD1Dull) >> 32);
}

float Pink::run(float white) {
    b0_ = 0.99765f * b0_ + white * 0.0990460f;
    b1_ = 0.96300f * b1_ + white * 0.2965164f;
    b2_ = 0.57000f * b2_ + white * 1.0526913f;
    return (b0_ + b1_ + b2_ + white * 0.1848f) * 0.25f;
}

namespace {
struct Trig {
    float c, alpha;
};
Trig trig(float freq, float q) {
    // The upper limit, 19845 Hz, keeps w below pi, so the sine and alpha stay positive and a0
    // never drops to 1 or less.
    const float f = std::clamp(freq, 10.f, 0.45f * kRate);
    const float w = kTwoPi * f / kRate;
    return {std::cos(w), std::sin(w) / (2.f * std::max(q, 0.05f))};
}
}  // namespace

Biquad Biquad::lowpass(float freq, float q) {
    Biquad b;
    b.setLowpass(freq, q);
    return b;
}
Biquad Biquad::highpass(float freq, float q) {
    Biquad b;
    b.setHighpass(freq, q);
    return b;
}
Biquad Biquad::bandpass(float freq, float q) {
    Biquad b;
    b.setBandpass(freq, q);
    return b;
}

// Only coefficients are written; z1_ and z2_ carry on, so this can be called between samples.
void Biquad::setLowpass(float freq, float q) {
    const Trig t = trig(freq, q);
    const float a0 = 1.f + t.alpha;
    b0_ = (1.f - t.c) * 0.5f / a0;
    b1_ = (1.f - t.c) / a0;
    b2_ = b0_;
    a1_ = -2.f * t.c / a0;
    a2_ = (1.f - t.alpha) / a0;
}

void Biquad::setHighpass(float freq, float q) {
    const Trig t = trig(freq, q);
    const float a0 = 1.f + t.alpha;
    b0_ = (1.f + t.c) * 0.5f / a0;
    b1_ = -(1.f + t.c) / a0;
    b2_ = b0_;
    a1_ = -2.f * t.c / a0;
    a2_ = (1.f - t.alpha) / a0;
}

void Biquad::setBandpass(float freq, float q) {
    const Trig t = trig(freq, q);
    const float a0 = 1.f + t.alpha;
    b0_ = t.alpha / a0;
    b1_ = 0.f;
    b2_ = -t.alpha / a0;
    a1_ = -2.f * t.c / a0;
    a2_ = (1.f - t.alpha) / a0;
}

namespace {
// Samples until an exponential decay has fallen below about -60 dB.
int tailSamples(float decay) {
    // e^-7 is about 0.0009, or -61 dB. A decay of 0.1 s gives 0.7 s, 30870 samples.
    return samples(decay * 7.f);
}
}  // namespace

void addPartial(Buffer& b, float start, float freq, float decay, float amp, float phase) {
    const int s0 = samples(start);
    const int n = std::min(tailSamples(decay), static_cast<int>(b.size()) - s0);
    // Partials at or above 22050 Hz would alias, so they are skipped. A zero decay also leaves
    // here, before the division by it.
    if (s0 < 0 || n <= 0 || freq >= 0.5f * kRate) return;
    // Rotating phasor instead of a sine per sample; renormalised now and then against drift.
    const float w = kTwoPi * freq / kRate;
    const float cw = std::cos(w), sw = std::sin(w);
    float re = std::cos(phase), im = std::sin(phase);
    const float k = std::exp(-1.f / (decay * kRate));
    float env = amp;
    for (int i = 0; i < n; ++i) {
        b[static_cast<size_t>(s0 + i)] += env * im;
        // Turns (re, im) by w; im is the sine. The old re is needed for both results, hence the
        // temporary.
        const float r = re * cw - im * sw;
        im = re * sw + im * cw;
        re = r;
        env *= k;
        if ((i & 1023) == 1023) {
            const float m = 1.f / std::sqrt(re * re + im * im);
            re *= m;
            im *= m;
        }
    }
}

void addGlide(Buffer& b, float start, float f0, float f1, float glide, float decay, float amp) {
    const int s0 = samples(start);
    const int n = std::min(tailSamples(decay), static_cast<int>(b.size()) - s0);
    if (s0 < 0 || n <= 0) return;
    const float k = std::exp(-1.f / (decay * kRate));
    const int g = std::max(1, samples(glide));
    float env = amp, ph = 0.f;
    for (int i = 0; i < n; ++i) {
        // Linear in frequency: from 400 to 800 Hz over 4410 samples, sample 2205 has 600 Hz.
        // Summing the phase keeps the wave continuous as f changes.
        const float f = i < g ? f0 + (f1 - f0) * static_cast<float>(i) / g : f1;
        ph += kTwoPi * f / kRate;
        if (ph > kTwoPi) ph -= kTwoPi;
        // A few samples of attack keep the onset from clicking.
        const float att = i < 32 ? i / 32.f : 1.f;
        b[static_cast<size_t>(s0 + i)] += env * att * std::sin(ph);
        env *= k;
    }
}

// The filter is a copy, so the caller's keeps its state. The generator advances once per sample
// written, so a burst cut short by the buffer's end shifts later noise.
void addNoiseBurst(Buffer& b, float start, float attack, float decay, float amp, Biquad filter, Rng& rng,
                   bool pink) {
    const int s0 = samples(start);
    const int a = std::max(1, samples(attack));
    const int n = std::min(a + tailSamples(decay), static_cast<int>(b.size()) - s0);
    if (s0 < 0 || n <= 0) return;
    const float k = std::exp(-1.f / (decay * kRate));
    Pink p;
    float env = 1.f;
    for (int i = 0; i < n; ++i) {
        const float w = rng.white();
        const float x = filter.run(pink ? p.run(w) : w);
        float e;
        if (i < a) {
            e = static_cast<float>(i) / a;
        } else {
            e = env;
            // Decay starts only after the attack, from full level.
            env *= k;
        }
        b[static_cast<size_t>(s0 + i)] += amp * e * x;
    }
}

void mix(Buffer& dst, const Buffer& src, float start, float gain, bool wrap) {
    const int n = static_cast<int>(dst.size());
    if (n == 0) return;
    const int s0 = samples(start);
    for (size_t i = 0; i < src.size(); ++i) {
        // The double remainder handles negative positions: with n = 100, -30 becomes 70 and 250
        // becomes 50.
        int j = s0 + static_cast<int>(i);
        if (wrap)
            j = ((j % n) + n) % n;
        else if (j < 0 || j >= n)
            continue;
        dst[static_cast<size_t>(j)] += gain * src[i];
    }
}

Buffer seamlessLoop(const Buffer& x, int length, int fade) {
    Buffer y(static_cast<size_t>(length), 0.f);
    fade = std::clamp(fade, 1, length);
    // Too short an input yields silence of the requested length.
    if (static_cast<int>(x.size()) < length + fade) return y;
    for (int i = 0; i < length; ++i) {
        if (i < fade) {
            // Early output is mostly x[length + i], which continues the last sample, x[length -
            // 1]. Squared gains sum to 1.
            const float th = 0.5f * 3.14159265f * (i + 0.5f) / fade;
            y[static_cast<size_t>(i)] =
                x[static_cast<size_t>(i)] * std::sin(th) + x[static_cast<size_t>(i + length)] * std::cos(th);
        } else {
            y[static_cast<size_t>(i)] = x[static_cast<size_t>(i)];
        }
    }
    return y;
}

void fadeEdges(Buffer& b, float in, float out) {
    const int n = static_cast<int>(b.size());
    // In a buffer shorter than both fades together, they overlap and multiply.
    const int a = std::min(samples(in), n), r = std::min(samples(out), n);
    for (int i = 0; i < a; ++i)
        b[static_cast<size_t>(i)] *= static_cast<float>(i) / a;
    for (int i = 0; i < r; ++i)
        b[static_cast<size_t>(n - 1 - i)] *= static_cast<float>(i) / r;
}

void normalize(Buffer& b, float peak) {
    float m = 0.f;
    for (float v : b)
        m = std::max(m, std::fabs(v));
    // Near silence is left alone, since the gain would be huge or infinite.
    if (m < 1e-9f) return;
    const float g = peak / m;
    for (float& v : b)
        v *= g;
}

}  // namespace synth
