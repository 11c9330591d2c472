#pragma once
// The built-in map assets ship scrambled: byte i is XORed with key byte (i mod 9). The same
// operation unscrambles. It only keeps the assets from reading as plain map files; it is no
// protection.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t kMapAssetKeySize = 9;
using MapAssetKey = std::array<uint8_t, kMapAssetKeySize>;

// Scrambles or unscrambles `bytes` in place.
void scrambleInPlace(std::span<uint8_t> bytes, const MapAssetKey& key);
// A scrambled (or unscrambled) copy of `bytes`.
std::vector<uint8_t> scrambled(std::span<const uint8_t> bytes, const MapAssetKey& key);

// A key written as 18 hexadecimal digits ("5ac3178e61f42b9d06"); nothing for anything else.
std::optional<MapAssetKey> parseMapAssetKey(std::string_view hex);
// The key as 18 lower-case hexadecimal digits.
std::string formatMapAssetKey(const MapAssetKey& key);
