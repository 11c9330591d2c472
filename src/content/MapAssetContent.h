#pragma once
// The key the built-in map assets are scrambled with. driftwood-mapkit scrambles the assets with
// it at build time and the game unscrambles them when a built-in map is installed, so both must
// see the same value; `--key` overrides it for the tool.
#include "persistence/codec/Scramble.h"

inline constexpr MapAssetKey kBuiltInMapAssetKey = {0x5a, 0xc3, 0x17, 0x8e, 0x61, 0xf4, 0x2b, 0x9d, 0x06};
