#pragma once
// Pictures as files: map pictures are JPEG, the downloaded picture cache PNG. Pixels are RGBA,
// 8 bits per channel, top row first (the engine's Image).
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/Render.h"

// A picture the screens can show (decoded once, shared by every widget that shows it).
using MapTexture = std::shared_ptr<const Image>;

namespace imagefiles {
// The widest and tallest picture decode() takes; bigger ones are refused as no picture.
constexpr int kMaxPictureSide = 4096;
// JPEG of the RGB part of `img` (the encoder's default quality); empty on failure.
std::vector<uint8_t> encodeJpeg(const Image& img);
std::vector<uint8_t> encodePng(const Image& img);
// Any PNG or JPEG up to kMaxPictureSide each way, as RGBA; nothing for bytes that are no picture.
std::optional<Image> decode(std::span<const uint8_t> bytes);
MapTexture loadFile(const std::string& path);
}  // namespace imagefiles
