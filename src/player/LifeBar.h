#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// One vital stat. add() keeps cur within 0..max; set() and setIfLower() take the value as given.
class LifeBar {
public:
    float max = 100.f;
    float cur = 75.f;

    float getFrac() const { return cur / max; }
    void set(float f) { cur = f; }
    void add(float f);
    bool isZero() const { return cur == 0.f; }
    // Raises cur to f when it is lower.
    void setIfLower(float f) {
        if (f > cur) cur = f;
    }

    // Two little-endian IEEE floats: max, then cur.
    static constexpr size_t kBinarySize = 8;
    void writeBinary(std::vector<uint8_t>& out) const;
    // Reads kBinarySize bytes at pos and advances it; false (bar unchanged) when too few are left.
    bool readBinary(const std::vector<uint8_t>& in, size_t& pos);
};
