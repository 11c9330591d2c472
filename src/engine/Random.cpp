/*
 * Draws numbers from rng_, except that an empty or single-value range returns its bound without
 * advancing the generator.
 */
#include "engine/Random.h"

int Random::range(int lo, int hi) {
    if (hi <= lo) return lo;
    // The distribution includes both ends: range(0, 3) gives 0 to 2.
    std::uniform_int_distribution<int> d(lo, hi - 1);
    return d(rng_);
}

float Random::range(float lo, float hi) {
    if (hi < lo) std::swap(lo, hi);
    if (hi == lo) return lo;
    // 24 random bits over [0, 2^24] inclusive gives a closed interval.
    std::uniform_int_distribution<uint32_t> d(0, 1u << 24);
    const float t = static_cast<float>(d(rng_)) / static_cast<float>(1u << 24);
    return lo + (hi - lo) * t;
}

float Random::value() {
    return range(0.f, 1.f);
}
