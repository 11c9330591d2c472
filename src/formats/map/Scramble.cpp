/*
 * XORs a buffer with a repeating key and turns that key into hexadecimal text and back, so that
 * parseMapAssetKey accepts what formatMapAssetKey writes.
 */
#include "formats/map/Scramble.h"

void scrambleInPlace(std::span<uint8_t> bytes, const MapAssetKey& key) {
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] ^= key[i % kMapAssetKeySize];
}

std::vector<uint8_t> scrambled(std::span<const uint8_t> bytes, const MapAssetKey& key) {
    std::vector<uint8_t> out(bytes.begin(), bytes.end());
    scrambleInPlace(out, key);
    return out;
}

namespace {
// Returns -1 for a character that is no hexadecimal digit, which parseMapAssetKey turns into an
// empty result.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<MapAssetKey> parseMapAssetKey(std::string_view hex) {
    if (hex.size() != 2 * kMapAssetKeySize) return std::nullopt;
    MapAssetKey key{};
    for (size_t i = 0; i < kMapAssetKeySize; ++i) {
        // The high digit comes first: "5a" gives 5 * 16 + 10 = 90, the order formatMapAssetKey
        // writes.
        const int hi = hexDigit(hex[2 * i]);
        const int lo = hexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        key[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return key;
}

std::string formatMapAssetKey(const MapAssetKey& key) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : key) {
        s += kDigits[b >> 4];
        s += kDigits[b & 15];
    }
    return s;
}
