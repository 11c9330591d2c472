/*
 * Turns RGBA pixels into JPEG or PNG bytes and PNG or JPEG bytes back into RGBA. Incoming bytes
 * pass a row of gates in decode(): file size, signature, the size claimed by the header, and then
 * the matching decoder, which checks the size it reads against the same limits. readFile() puts a
 * size-capped file read in front of that, and loadFile() makes the result shareable. A failure
 * comes back as an empty vector, an empty optional or a null pointer.
 */
#include "pictures/ImageFiles.h"

// Pictures are decoded by libpng and libjpeg-turbo, kept and fuzzed for bytes from anywhere;
// stb only writes the pictures the game makes itself.
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstring>

#include "engine/LocalFiles.h"

// stb trips GCC 12's late maybe-uninitialized analysis once inlined into this file (Release only).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The implementation stays private to this file so that it cannot clash with the renderer's.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wtype-limits"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace imagefiles {

namespace {
// The platform encoder's usual default.
constexpr int kJpegQuality = 75;

// Output callback for stb, with the encoder's vector as `ctx`. The output can arrive in several
// pieces, so each one is added at the end.
void appendBytes(void* ctx, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(ctx);
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

// The encoders give stb a bare pointer and the dimensions, so the buffer must match them exactly:
// 2 x 3 pixels need 24 bytes. The sign tests come first because a negative side would turn into a
// huge size_t.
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
    // `i` steps over four bytes and `j` over three: pixel 2 is read from bytes 8 to 10 and written
    // to bytes 6 to 8.
    for (size_t i = 0, j = 0; i < img.rgba.size(); i += 4, j += 3) {
        rgb[j] = img.rgba[i];
        rgb[j + 1] = img.rgba[i + 1];
        rgb[j + 2] = img.rgba[i + 2];
    }
    // The callback may have stored some bytes before a failure; clearing them keeps a cut-off file
    // from passing as a result.
    if (!stbi_write_jpg_to_func(appendBytes, &out, img.width, img.height, 3, rgb.data(), kJpegQuality))
        out.clear();
    return out;
}

std::vector<uint8_t> encodePng(const Image& img) {
    std::vector<uint8_t> out;
    if (!plausible(img)) return out;
    // The last argument is the distance in bytes between row starts; the rows are packed, so it is
    // four times the width.
    if (!stbi_write_png_to_func(appendBytes, &out, img.width, img.height, 4, img.rgba.data(), img.width * 4))
        out.clear();
    return out;
}

namespace {
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Both sides are bounded before they are multiplied, so the product cannot overflow. 4096 x 1024
// is exactly the pixel limit and passes; 4096 x 1025 fails although each side alone is allowed.
bool withinLimits(uint64_t w, uint64_t h) {
    return w > 0 && h > 0 && w <= static_cast<uint64_t>(kMaxPictureSide) &&
           h <= static_cast<uint64_t>(kMaxPictureSide) && w * h <= kMaxPicturePixels;
}

// Reads a big-endian number, as PNG stores them: 00 00 01 00 gives 256. The casts come before the
// shifts because a byte would otherwise be promoted to a signed int.
uint32_t be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

std::optional<Image> decodePng(std::span<const uint8_t> bytes) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return std::nullopt;
    if (!withinLimits(png.width, png.height)) {
        png_image_free(&png);
        return std::nullopt;
    }
    // To be set between begin, which reads the header, and finish, which converts to this format.
    // The buffer's four bytes per pixel depend on it, whatever layout the file has.
    png.format = PNG_FORMAT_RGBA;
    Image img;
    img.width = static_cast<int>(png.width);
    img.height = static_cast<int>(png.height);
    img.rgba.resize(static_cast<size_t>(png.width) * png.height * 4);
    // A row stride of 0 means packed rows, top row first. No background is needed as alpha is
    // kept, and no colour map as the output has none.
    const bool ok = png_image_finish_read(&png, nullptr, img.rgba.data(), 0, nullptr) != 0;
    png_image_free(&png);
    if (!ok) return std::nullopt;
    return img;
}

// libjpeg reports a fatal error by calling error_exit, which must not return.
struct JpegError {
    // Must stay the first member: libjpeg only knows the address of `mgr`, and jpegFail casts it
    // back to the whole JpegError.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Jumps back into runJpeg, so it may only be reached while that call is still running.
void jpegFail(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// Replaces libjpeg's default, which prints its messages to stderr.
void jpegQuiet(j_common_ptr) {}

// Everything the decoder touches lives in `job`, set up before the jump point, so a fatal error
// anywhere inside libjpeg leaves nothing behind but what jpeg_destroy_decompress frees.
struct JpegJob {
    jpeg_decompress_struct cinfo;
    JpegError err;
    Image* out;
    bool ok = false;
};

void runJpeg(JpegJob& job, std::span<const uint8_t> bytes) {
    job.cinfo.err = jpeg_std_error(&job.err.mgr);
    job.err.mgr.error_exit = jpegFail;
    job.err.mgr.output_message = jpegQuiet;
    jpeg_create_decompress(&job.cinfo);
    // Returns 0 when first passed and 1 when jpegFail jumps back here. The branch uses only `job`,
    // which belongs to the caller, and no local changed since.
    if (setjmp(job.err.jump)) {
        jpeg_destroy_decompress(&job.cinfo);
        job.ok = false;
        return;
    }
    // libjpeg reads straight from this memory, so `bytes` must stay valid until decoding ends.
    jpeg_mem_src(&job.cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&job.cinfo, TRUE) != JPEG_HEADER_OK ||
        !withinLimits(job.cinfo.image_width, job.cinfo.image_height)) {
        jpeg_destroy_decompress(&job.cinfo);
        return;
    }
    // Must come after jpeg_read_header, which picks a default, and before jpeg_start_decompress,
    // which fixes the output. This libjpeg-turbo colour space writes four bytes per pixel with
    // opaque alpha.
    job.cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&job.cinfo);
    // The limits were checked on the image size, while the buffer is sized from the output size.
    // The two must agree, with four bytes per pixel, before any row is written.
    if (job.cinfo.output_width != job.cinfo.image_width ||
        job.cinfo.output_height != job.cinfo.image_height || job.cinfo.output_components != 4) {
        jpeg_destroy_decompress(&job.cinfo);
        return;
    }
    Image& img = *job.out;
    img.width = static_cast<int>(job.cinfo.output_width);
    img.height = static_cast<int>(job.cinfo.output_height);
    img.rgba.resize(static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4);
    // jpeg_read_scanlines advances output_scanline, which thus also serves as row index: in a
    // picture 100 wide, row 3 starts at byte 1200.
    while (job.cinfo.output_scanline < job.cinfo.output_height) {
        JSAMPROW row = img.rgba.data() + static_cast<size_t>(job.cinfo.output_scanline) * img.width * 4;
        if (jpeg_read_scanlines(&job.cinfo, &row, 1) != 1) break;
    }
    // Stays false when the loop stopped early. A fatal error while finishing still goes through
    // the jump point, which sets it to false again.
    job.ok = job.cinfo.output_scanline == job.cinfo.output_height;
    jpeg_finish_decompress(&job.cinfo);
    jpeg_destroy_decompress(&job.cinfo);
}

// The picture and the job live in this frame, not in runJpeg's, so they outlast the jump and are
// destroyed normally.
std::optional<Image> decodeJpeg(std::span<const uint8_t> bytes) {
    Image img;
    JpegJob job{};
    job.out = &img;
    runJpeg(job, bytes);
    if (!job.ok) return std::nullopt;
    return img;
}
}  // namespace

PictureFormat sniff(std::span<const uint8_t> bytes) {
    // The length is tested first so that the comparison stays inside the span; empty input ends as
    // None.
    if (bytes.size() >= 8 && std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin()))
        return PictureFormat::Png;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return PictureFormat::Jpeg;
    return PictureFormat::None;
}

// Gives the size as the header claims it, zero included; holding it against the limits is left to
// decode().
std::optional<std::pair<int, int>> headerSize(std::span<const uint8_t> bytes) {
    switch (sniff(bytes)) {
        case PictureFormat::Png:
            // The signature, then the IHDR chunk: length, "IHDR", width, height.
            if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return std::nullopt;
            // The fields are unsigned 32-bit numbers, and one above INT_MAX would not fit the int
            // returned.
            if (be32(bytes.data() + 16) > INT_MAX || be32(bytes.data() + 20) > INT_MAX) return std::nullopt;
            return std::pair{static_cast<int>(be32(bytes.data() + 16)),
                             static_cast<int>(be32(bytes.data() + 20))};
        case PictureFormat::Jpeg: {
            // The first start-of-frame marker holds the size.
            size_t i = 2;
            // `i` stands on a segment's 0xFF, and the bound covers the marker and its length. A
            // segment at 2 with length 16 puts the next one at 2 + 2 + 16 = 20.
            while (i + 4 <= bytes.size()) {
                if (bytes[i] != 0xFF) return std::nullopt;
                const uint8_t marker = bytes[i + 1];
                // A marker may be preceded by extra 0xFF fill bytes; moving one byte on lets the
                // last of them start the marker.
                if (marker == 0xFF) {
                    ++i;
                    continue;
                }
                const size_t len = static_cast<size_t>(bytes[i + 2]) << 8 | bytes[i + 3];
                // C4, C8 and CC lie in the same range but start no frame: they are Huffman tables,
                // a reserved code and arithmetic coding conditions.
                const bool sof =
                    marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
                if (sof) {
                    // Marker, length, precision, height and width take 2 + 2 + 1 + 2 + 2 = 9
                    // bytes. Height is stored before width, the reverse of the returned pair.
                    if (i + 9 > bytes.size()) return std::nullopt;
                    const int h = bytes[i + 5] << 8 | bytes[i + 6];
                    const int w = bytes[i + 7] << 8 | bytes[i + 8];
                    return std::pair{w, h};
                }
                // The length counts its own two bytes, so a smaller one is malformed.
                if (len < 2) return std::nullopt;
                i += 2 + len;
            }
            return std::nullopt;
        }
        case PictureFormat::None:
            break;
    }
    return std::nullopt;
}

std::optional<Image> decode(std::span<const uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > kMaxPictureFileBytes) return std::nullopt;
    const PictureFormat f = sniff(bytes);
    if (f == PictureFormat::None) return std::nullopt;
    // Refused before the decoder allocates anything for it.
    const auto size = headerSize(bytes);
    if (!size || !withinLimits(static_cast<uint64_t>(std::max(size->first, 0)),
                               static_cast<uint64_t>(std::max(size->second, 0))))
        return std::nullopt;
    // The decoders check the limits again because they parse the header themselves and size their
    // buffers from what they find.
    return f == PictureFormat::Png ? decodePng(bytes) : decodeJpeg(bytes);
}

// `why` is written only when no picture comes back.
std::optional<Image> readFile(const std::string& path, std::string* why) {
    std::string error;
    auto bytes = localfiles::readLimited(path, kMaxPictureFileBytes, error);
    if (!bytes) {
        if (why) *why = error;
        return std::nullopt;
    }
    auto img = decode(*bytes);
    if (!img && why)
        *why = "it is no PNG or JPEG of at most " + std::to_string(kMaxPictureSide) + " pixels a side";
    return img;
}

MapTexture loadFile(const std::string& path, std::string* why) {
    auto img = readFile(path, why);
    if (!img) return nullptr;
    // Moves the pixels into the shared object instead of copying up to 16 MiB.
    return std::make_shared<const Image>(std::move(*img));
}

}  // namespace imagefiles
