#pragma once
#include <cstdint>
#include <vector>

// Small building blocks for the sounds made at start-up: a seeded noise source, filters, decaying
// partials and buffer helpers. Everything is plain float arithmetic on a fixed seed, so a clip comes
// out sample for sample the same on every run.
namespace synth {

constexpr int kRate = 44100;
constexpr float kTwoPi = 6.28318530717959f;

using Buffer = std::vector<float>;

inline int samples(float seconds) {
    return static_cast<int>(seconds * kRate + 0.5f);
}

// xorshift64*: fast, and the same numbers everywhere (unlike the standard distributions).
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed ? seed : 0x9e3779b97f4a7c15ull) {}
    uint32_t next();
    float uniform() { return (next() >> 8) * (1.f / 16777216.f); }  // [0, 1)
    float range(float a, float b) { return a + (b - a) * uniform(); }
    float white() { return uniform() * 2.f - 1.f; }

private:
    uint64_t s_;
};

// Pink-ish noise (-3 dB per octave) from white, after P. Kellet's economy filter.
class Pink {
public:
    float run(float white);

private:
    float b0_ = 0, b1_ = 0, b2_ = 0;
};

// Brown noise: leaky integral of white; deep and rumbling.
class Brown {
public:
    float run(float white) {
        z_ = z_ * 0.997f + white * 0.06f;
        return z_;
    }

private:
    float z_ = 0;
};

// Second-order filter (the usual cookbook forms). Changing the coefficients keeps the state, so a
// sweeping filter does not click.
class Biquad {
public:
    static Biquad lowpass(float freq, float q = 0.7071f);
    static Biquad highpass(float freq, float q = 0.7071f);
    // Unit gain at the centre.
    static Biquad bandpass(float freq, float q);
    void setLowpass(float freq, float q = 0.7071f);
    void setHighpass(float freq, float q = 0.7071f);
    void setBandpass(float freq, float q);
    float run(float x) {
        const float y = b0_ * x + z1_;
        z1_ = b1_ * x - a1_ * y + z2_;
        z2_ = b2_ * x - a2_ * y;
        return y;
    }

private:
    float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    float z1_ = 0, z2_ = 0;
};

// Adds a decaying sine partial at `start` (seconds): amplitude amp · e^(−t/decay).
void addPartial(Buffer& b, float start, float freq, float decay, float amp, float phase = 0.f);
// Adds a partial whose frequency glides from f0 to f1 over `glide` seconds (bubbles, booms).
void addGlide(Buffer& b, float start, float f0, float f1, float glide, float decay, float amp);
// Adds a burst of filtered noise: attack then exponential decay, through `filter`.
void addNoiseBurst(Buffer& b, float start, float attack, float decay, float amp, Biquad filter, Rng& rng,
                   bool pink = false);
// Adds another buffer at `start` seconds; with `wrap` the part past the end comes in at the front
// (events on a looping clip).
void mix(Buffer& dst, const Buffer& src, float start, float gain, bool wrap = false);

// Makes `x` (at least length + fade samples long) into a clip of `length` samples that loops without
// a seam: the material past the end is cross-faded (equal power) into the start.
Buffer seamlessLoop(const Buffer& x, int length, int fade);

// Short fades at both ends, so a one-shot starts and stops without a click.
void fadeEdges(Buffer& b, float in = 0.002f, float out = 0.01f);
// Scales to the given peak (nothing for silence).
void normalize(Buffer& b, float peak);

}  // namespace synth
