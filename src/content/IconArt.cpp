#include "content/IconArt.h"

#include <algorithm>
#include <cmath>

namespace {

struct Rgba {
    float r, g, b, a;
};

Rgba mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgba hex(uint32_t c) {
    return {static_cast<float>((c >> 16) & 255) / 255.f, static_cast<float>((c >> 8) & 255) / 255.f,
            static_cast<float>(c & 255) / 255.f, 1.f};
}

// Inside a rounded square of corner radius r (all in units of the icon's width).
bool insideTile(float x, float y, float r) {
    const float cx = std::clamp(x, r, 1.f - r), cy = std::clamp(y, r, 1.f - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// The colour at one point of the unit square, (0, 0) top left.
Rgba shade(float x, float y) {
    const float margin = 0.04f;
    if (!insideTile((x - margin) / (1 - 2 * margin), (y - margin) / (1 - 2 * margin), 0.2f))
        return {0, 0, 0, 0};
    const float horizon = 0.6f;
    // Sky and sun.
    Rgba c = mix(hex(0x79c3e6), hex(0xd6f0f7), std::clamp(y / horizon, 0.f, 1.f));
    const float sx = x - 0.7f, sy = y - 0.3f;
    const float sun = std::sqrt(sx * sx + sy * sy);
    if (sun < 0.13f)
        c = hex(0xffc93c);
    else if (sun < 0.17f)
        c = mix(hex(0xffe9a8), c, (sun - 0.13f) / 0.04f);
    // Sea, with a wave crest running across.
    const float wave = horizon + 0.012f * std::sin(x * 19.f);
    if (y > wave) {
        c = mix(hex(0x2a8cc4), hex(0x0c355c), std::clamp((y - wave) / (1 - wave), 0.f, 1.f));
        const float crest = 0.8f + 0.02f * std::sin(x * 14.f + 1.f);
        if (std::fabs(y - crest) < 0.012f) c = mix(c, hex(0xe8f6fb), 0.7f);
    }
    // The raft: five planks on the water, dark seams between them, a rope across.
    const float rx0 = 0.16f, rx1 = 0.84f, ry0 = 0.53f, ry1 = 0.66f;
    if (x > rx0 && x < rx1 && y > ry0 && y < ry1) {
        const float u = (x - rx0) / (rx1 - rx0) * 5.f;
        const int plank = static_cast<int>(u);
        const float f = u - static_cast<float>(plank);
        c = plank % 2 ? hex(0x9c6234) : hex(0xb87a44);
        if (f < 0.08f || f > 0.92f) c = hex(0x5a3418);
        if (std::fabs(y - 0.595f) < 0.012f) c = hex(0xd8c08a);
        // The top edge catches the sun.
        if (y < ry0 + 0.018f) c = mix(c, hex(0xf0d29a), 0.5f);
    }
    // The mast and its sail.
    if (x > 0.455f && x < 0.485f && y > 0.22f && y < ry0) c = hex(0x6b3f1f);
    if (y > 0.25f && y < 0.48f && x > 0.5f && x < 0.5f + (y - 0.25f) * 1.1f) c = hex(0xf4f1e6);
    // The shark's fin.
    const float fy = 0.86f;
    if (y < fy && y > fy - 0.11f) {
        const float t = (fy - y) / 0.11f;  // 0 at the water, 1 at the tip
        const float left = 0.2f + 0.06f * t * t, right = 0.34f - 0.1f * t;
        if (x > left && x < right) c = hex(0x4d5b66);
    }
    return c;
}

}  // namespace

std::vector<uint8_t> drawGameIcon(int size) {
    std::vector<uint8_t> px(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
    // Four by four samples a pixel keep the edges smooth at 16 pixels as at 512.
    constexpr int kSamples = 4;
    for (int py = 0; py < size; ++py)
        for (int pxl = 0; pxl < size; ++pxl) {
            Rgba sum{0, 0, 0, 0};
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const float x = (static_cast<float>(pxl) + (static_cast<float>(sx) + 0.5f) / kSamples) /
                                    static_cast<float>(size);
                    const float y = (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSamples) /
                                    static_cast<float>(size);
                    const Rgba c = shade(x, y);
                    sum = {sum.r + c.r * c.a, sum.g + c.g * c.a, sum.b + c.b * c.a, sum.a + c.a};
                }
            const size_t i =
                (static_cast<size_t>(py) * static_cast<size_t>(size) + static_cast<size_t>(pxl)) * 4;
            const float a = sum.a / (kSamples * kSamples);
            auto channel = [&](float v) {
                return static_cast<uint8_t>(
                    std::lround(std::clamp(sum.a > 0 ? v / sum.a : 0.f, 0.f, 1.f) * 255.f));
            };
            px[i] = channel(sum.r);
            px[i + 1] = channel(sum.g);
            px[i + 2] = channel(sum.b);
            px[i + 3] = static_cast<uint8_t>(std::lround(a * 255.f));
        }
    return px;
}
