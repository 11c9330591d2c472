// libFuzzer target for pictures from the web: the signature check, the header check and the
// decoders (libpng, libjpeg-turbo). Any bytes give a picture within the limits or none, without a
// crash, an out-of-bounds access or a large allocation.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "pictures/ImageFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    const imagefiles::PictureFormat f = imagefiles::sniff(input);
    const auto header = imagefiles::headerSize(input);
    if (f == imagefiles::PictureFormat::None && header) std::abort();
    const auto img = imagefiles::decode(input);
    if (!img) return 0;
    if (f == imagefiles::PictureFormat::None) std::abort();
    if (img->width <= 0 || img->height <= 0 || img->width > imagefiles::kMaxPictureSide ||
        img->height > imagefiles::kMaxPictureSide ||
        static_cast<size_t>(img->width) * static_cast<size_t>(img->height) > imagefiles::kMaxPicturePixels)
        std::abort();
    if (img->rgba.size() != static_cast<size_t>(img->width) * static_cast<size_t>(img->height) * 4)
        std::abort();
    // What decoded is what the cache keeps: written as PNG it reads back the same.
    const auto png = imagefiles::encodePng(*img);
    const auto back = imagefiles::decode(png);
    if (!back || back->rgba != img->rgba) std::abort();
    return 0;
}
