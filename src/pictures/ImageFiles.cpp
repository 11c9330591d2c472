#include "pictures/ImageFiles.h"

#include <climits>

#include "engine/Paths.h"

// stb trips GCC 12's late maybe-uninitialized analysis once inlined into this file (Release only).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The implementations stay private to this file so that they cannot clash with the renderer's.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
// Pictures come from the web too: a small download must not unpack into gigabytes of pixels.
// Previews and map pictures (half a screen) stay well inside this.
#define STBI_MAX_DIMENSIONS (imagefiles::kMaxPictureSide)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wtype-limits"
#include <stb_image.h>
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace imagefiles {

namespace {
// The platform encoder's usual default.
constexpr int kJpegQuality = 75;

void appendBytes(void* ctx, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(ctx);
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

bool plausible(const Image& img) {
    return img.width > 0 && img.height > 0 &&
           img.rgba.size() == static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4;
}
}  // namespace

std::vector<uint8_t> encodeJpeg(const Image& img) {
    std::vector<uint8_t> out;
    if (!plausible(img)) return out;
    // A JPEG keeps no alpha; the RGB part is what the picture shows.
    std::vector<uint8_t> rgb(static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 3);
    for (size_t i = 0, j = 0; i < img.rgba.size(); i += 4, j += 3) {
        rgb[j] = img.rgba[i];
        rgb[j + 1] = img.rgba[i + 1];
        rgb[j + 2] = img.rgba[i + 2];
    }
    if (!stbi_write_jpg_to_func(appendBytes, &out, img.width, img.height, 3, rgb.data(), kJpegQuality))
        out.clear();
    return out;
}

std::vector<uint8_t> encodePng(const Image& img) {
    std::vector<uint8_t> out;
    if (!plausible(img)) return out;
    if (!stbi_write_png_to_func(appendBytes, &out, img.width, img.height, 4, img.rgba.data(), img.width * 4))
        out.clear();
    return out;
}

std::optional<Image> decode(std::span<const uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) return std::nullopt;
    int w = 0, h = 0, n = 0;
    stbi_uc* px = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
    if (!px) return std::nullopt;
    Image img;
    img.width = w;
    img.height = h;
    img.rgba.assign(px, px + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(px);
    return img;
}

MapTexture loadFile(const std::string& path) {
    auto text = files::readAll(path);
    if (!text) return nullptr;
    auto img = decode({reinterpret_cast<const uint8_t*>(text->data()), text->size()});
    if (!img) return nullptr;
    return std::make_shared<const Image>(std::move(*img));
}

}  // namespace imagefiles
