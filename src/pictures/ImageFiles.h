#pragma once
// Pictures as files: map pictures are JPEG, the downloaded picture cache PNG. Pixels are RGBA,
// 8 bits per channel, top row first (the engine's Image).
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/Render.h"

// A picture the screens can show (decoded once, shared by every widget that shows it).
using MapTexture = std::shared_ptr<const Image>;

namespace imagefiles {
// Pictures come from the web too: a small download must not unpack into gigabytes of pixels.
// Previews and map pictures (half a screen) stay well inside these. The header's dimensions are
// checked against them before a single pixel is decoded.
// The widest and tallest picture decode() takes; bigger ones are refused as no picture.
constexpr int kMaxPictureSide = 4096;
// The most pixels of one picture (16 MiB of RGBA).
constexpr size_t kMaxPicturePixels = 2048u * 2048u;
// The largest picture file read or decoded.
constexpr size_t kMaxPictureFileBytes = 16u * 1024u * 1024u;

enum class PictureFormat { None, Png, Jpeg };
// PNG and JPEG only, told by their signatures (whatever else a web server sends is no picture).
PictureFormat sniff(std::span<const uint8_t> bytes);
// Width and height from the header, without decoding; nothing for no PNG or JPEG.
std::optional<std::pair<int, int>> headerSize(std::span<const uint8_t> bytes);
// JPEG of the RGB part of `img` (the encoder's default quality); empty on failure.
std::vector<uint8_t> encodeJpeg(const Image& img);
std::vector<uint8_t> encodePng(const Image& img);
// A PNG (libpng) or JPEG (libjpeg-turbo) within the limits above, as RGBA; nothing for bytes
// that are no such picture. Safe on any thread.
std::optional<Image> decode(std::span<const uint8_t> bytes);
// A picture file of at most kMaxPictureFileBytes, decoded; safe on any thread. `why` (when
// given) says in plain words why there is no picture.
std::optional<Image> readFile(const std::string& path, std::string* why = nullptr);
MapTexture loadFile(const std::string& path, std::string* why = nullptr);
}  // namespace imagefiles
