/*
 * Changes a stat within its limits and stores it as eight bytes in an order that does not depend
 * on the machine.
 */
#include "player/LifeBar.h"

#include <cmath>
#include <cstring>

void LifeBar::add(float f) {
    cur += f;
    // NaN fails both comparisons and so passes the clamps untouched, to be caught by the last
    // check.
    if (cur > max) cur = max;
    if (cur < 0.f) cur = 0.f;
    // A broken value must not leave the player unkillable or dead for good.
    if (std::isnan(cur)) cur = 50.f;
}

namespace {
void putFloat(std::vector<uint8_t>& out, float f) {
    uint32_t u = 0;
    std::memcpy(&u, &f, 4);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}
float getFloat(const uint8_t* p) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<uint32_t>(p[i]) << (8 * i);
    float f = 0;
    std::memcpy(&f, &u, 4);
    return f;
}
}  // namespace

void LifeBar::writeBinary(std::vector<uint8_t>& out) const {
    putFloat(out, max);
    putFloat(out, cur);
}

bool LifeBar::readBinary(const std::vector<uint8_t>& in, size_t& pos) {
    // Testing pos first keeps the unsigned subtraction from wrapping when pos lies past the end.
    if (pos > in.size() || in.size() - pos < kBinarySize) return false;
    max = getFloat(in.data() + pos);
    cur = getFloat(in.data() + pos + 4);
    pos += kBinarySize;
    return true;
}
