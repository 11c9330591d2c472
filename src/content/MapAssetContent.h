#pragma once
// The key the built-in map assets are scrambled with. driftwood-mapkit scrambles the assets with
// it at build time and the game unscrambles them when a built-in map is installed, so both must
// see the same value. It is a setting: the environment variable DRIFTWOOD_MAP_ASSET_KEY (18
// hexadecimal digits) replaces it for both; `--key` overrides it for the tool.
#include <cstdlib>

#include "formats/map/Scramble.h"

inline constexpr MapAssetKey kDefaultMapAssetKey = {0x5a, 0xc3, 0x17, 0x8e, 0x61, 0xf4, 0x2b, 0x9d, 0x06};
inline constexpr const char* kMapAssetKeyVariable = "DRIFTWOOD_MAP_ASSET_KEY";

// The key in effect. When the variable is set but holds no key, the default applies and *valid
// is set false so the caller can say so.
inline MapAssetKey builtInMapAssetKey(bool* valid = nullptr) {
    if (valid) *valid = true;
    const char* v = std::getenv(kMapAssetKeyVariable);
    if (!v || !*v) return kDefaultMapAssetKey;
    if (auto k = parseMapAssetKey(v)) return *k;
    if (valid) *valid = false;
    return kDefaultMapAssetKey;
}
