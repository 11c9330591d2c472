#pragma once
#include <cstdint>
#include <random>

// The one seeded random source of the game. Integer ranges exclude the upper bound, float
// ranges include both ends.
class Random {
public:
    explicit Random(uint64_t seed = 0x5eed) : rng_(seed) {}
    void seed(uint64_t s) { rng_.seed(s); }
    int range(int minInclusive, int maxExclusive);
    float range(float minInclusive, float maxInclusive);
    float value();  // [0, 1]
    std::mt19937_64& generator() { return rng_; }

private:
    std::mt19937_64 rng_;
};
