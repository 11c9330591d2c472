#pragma once
#include <cstdint>

#include "engine/Math.h"

// The game's colours, in one place so that every model sits in the same sunlit, slightly faded
// sea world. Vertex colours of the procedural models come from here; materials stay white unless
// they tint (the build preview, remote ghosts).
namespace palette {

// 0xRRGGBB to a colour with alpha a.
inline Vec4 rgb(uint32_t hex, float a = 1.f) {
    return {static_cast<float>((hex >> 16) & 0xff) / 255.f, static_cast<float>((hex >> 8) & 0xff) / 255.f,
            static_cast<float>(hex & 0xff) / 255.f, a};
}
// The same colour made lighter (k > 1) or darker (k < 1), alpha kept.
inline Vec4 shade(const Vec4& c, float k) {
    return {glm::clamp(Vec3(c) * k, Vec3(0), Vec3(1)), c.w};
}

// Woods: sun-bleached planks to wet dark timber.
inline const Vec4 WoodPale = rgb(0xd9b98a);
inline const Vec4 WoodLight = rgb(0xc49a62);
inline const Vec4 WoodMid = rgb(0xa0703f);
inline const Vec4 WoodDark = rgb(0x6e4526);
inline const Vec4 WoodWet = rgb(0x5a3a22);
inline const Vec4 Driftwood = rgb(0xb8a58a);
inline const Vec4 Bark = rgb(0x5b4030);
inline const Vec4 Rope = rgb(0xcdb98c);
inline const Vec4 Thatch = rgb(0xc8b063);

// Sea and sky.
inline const Vec4 SeaDeep = rgb(0x0f4c6e);
inline const Vec4 SeaMid = rgb(0x1a7394);
inline const Vec4 SeaShallow = rgb(0x2fa3b5);
inline const Vec4 SeaFoam = rgb(0xdff3f2);
inline const Vec4 SeaNight = rgb(0x06182a);
inline const Vec4 SkyNoon = rgb(0x6fb3e6);
inline const Vec4 SkyNoonTop = rgb(0x2f78c4);
inline const Vec4 SkyDawn = rgb(0xf2a772);
inline const Vec4 SkyDusk = rgb(0xe7795a);
inline const Vec4 SkyNight = rgb(0x0a1226);
inline const Vec4 SkyNightTop = rgb(0x03060f);
inline const Vec4 Haze = rgb(0xc9dde6);

// Greys: stone, scrap and metal.
inline const Vec4 StoneLight = rgb(0xa9a9a2);
inline const Vec4 Stone = rgb(0x7f807c);
inline const Vec4 StoneDark = rgb(0x55575a);
inline const Vec4 Metal = rgb(0x9aa3a8);
inline const Vec4 MetalDark = rgb(0x5f676c);
inline const Vec4 Rust = rgb(0x9a5a34);
inline const Vec4 Scrap = rgb(0x7d7468);
inline const Vec4 Plastic = rgb(0x3f87c7);
inline const Vec4 Cloth = rgb(0xe3dccb);
inline const Vec4 ClothRed = rgb(0xb6463a);

// Leaves and growing things.
inline const Vec4 LeafLight = rgb(0x8cc152);
inline const Vec4 Leaf = rgb(0x5a9a3c);
inline const Vec4 LeafDark = rgb(0x3b6e2c);
inline const Vec4 PalmTrunk = rgb(0x8d6a45);
inline const Vec4 Soil = rgb(0x4e3524);
inline const Vec4 Potato = rgb(0xc7a164);
inline const Vec4 PotatoBaked = rgb(0x9a6434);
inline const Vec4 Coconut = rgb(0x6b4a2b);

// Fire and light.
inline const Vec4 FireYellow = rgb(0xffd25a);
inline const Vec4 FireOrange = rgb(0xff8a2a);
inline const Vec4 FireRed = rgb(0xd9452b);
inline const Vec4 Ember = rgb(0x8a2a16);
inline const Vec4 Glass = rgb(0xbfe3ee, 0.45f);

// Creatures.
inline const Vec4 SharkBack = rgb(0x5d6f7c);
inline const Vec4 SharkBelly = rgb(0xdcdcd4);
inline const Vec4 Fish = rgb(0x8fb0c0);
inline const Vec4 FishCooked = rgb(0xc58a52);
inline const Vec4 Skin = rgb(0xe0b089);
inline const Vec4 Eye = rgb(0x15171a);

// Tints of the build preview ("SELECTED" copies) and of other players' ghosts.
inline const Vec4 PreviewAllowed = rgb(0x7fe08a, 0.45f);
inline const Vec4 PreviewBlocked = rgb(0xe0655a, 0.45f);
inline const Vec4 RemoteGhost = rgb(0x9fc8ff, 0.6f);

// Horizon colour of the water, night and midday.
inline const Vec4 NightWaterCol = rgb(0x0b2238, 0);
inline const Vec4 MidDayWaterCol = rgb(0x4fa2c8, 0);

}  // namespace palette
