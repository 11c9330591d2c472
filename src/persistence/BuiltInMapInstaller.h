#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "formats/map/Scramble.h"

// Turns the scrambled map assets shipped with the game into maps in the data directory: each
// one once, with the gold that comes with it.
class BuiltInMapInstaller {
public:
    explicit BuiltInMapInstaller(const MapAssetKey& key) : key_(key) {}

    // Installs the built-in map asset saveName (from the assets' "maps" folder) into the data
    // directory and gives its gold, once.
    void GiveHiddenMap(const std::string& saveName, int goldAmount) const;
    // Descrambles src (or the file sr) into the file tg; false when nothing was written.
    bool decryptFile(std::span<const uint8_t> src, const std::string& tg) const;
    bool decryptFile(const std::string& sr, const std::string& tg) const;

private:
    MapAssetKey key_;
};
