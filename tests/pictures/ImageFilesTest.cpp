// Picture files from outside: which ones decode, and the limits that keep a hostile one small.
#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "pictures/ImageFiles.h"

TEST(ImageFilesTest, OnlyPngAndJpegByTheirSignatureAndWithinTheLimitsDecode) {
    Image img;
    img.width = 5;
    img.height = 4;
    img.rgba.assign(5 * 4 * 4, 180);
    const std::vector<uint8_t> png = imagefiles::encodePng(img);
    const std::vector<uint8_t> jpg = imagefiles::encodeJpeg(img);
    auto bytes = [](std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    // A PNG whose header asks for 30000 x 30000 pixels (3.6 GB): refused before decoding.
    std::vector<uint8_t> hugePng = png;
    // A PNG holds its width at byte 16 and its height at byte 20, after the 8-byte signature and
    // the length and type of the first chunk. Both are big-endian: 0x00007530 is 30000, and 30000
    // x 30000 x 4 bytes is 3.6 GB.
    for (int at : {16, 20}) {
        hugePng[at] = 0;
        hugePng[at + 1] = 0;
        hugePng[at + 2] = 0x75;
        hugePng[at + 3] = 0x30;
    }
    std::vector<uint8_t> cutJpg(jpg.begin(), jpg.begin() + static_cast<std::ptrdiff_t>(jpg.size() / 2));
    std::vector<uint8_t> noisyJpg = jpg;
    // The first 20 bytes stay as they are, so the data still carries the JPEG signature and gets
    // as far as the decoder.
    for (size_t i = 20; i < noisyJpg.size(); i += 7)
        noisyJpg[i] ^= 0x5A;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool decodes;
    };
    const Case cases[] = {
        {"a PNG", png, true},
        {"a JPEG", jpg, true},
        {"a BMP", bytes("BM\x3a\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0"), false},
        {"a 16-bit PPM", bytes("P6\n1 1\n65535\n\xff\xff\xff\xff\xff\xff"), false},
        {"an HDR", bytes("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n\x02\x02\x00\x01"), false},
        {"a GIF", bytes("GIF89a\x01\0\x01\0\0\0\0;"), false},
        {"a PNG asking for 3.6 GB", hugePng, false},
        {"nothing", {}, false},
    };
    for (const Case& c : cases) {
        const auto d = imagefiles::decode(c.bytes);
        EXPECT_EQ(d.has_value(), c.decodes) << c.what;
        if (d) {
            // Four bytes per pixel, 80 for the 5 x 4 picture. Code that walks the pixels by width
            // and height relies on this.
            EXPECT_EQ(d->rgba.size(), static_cast<size_t>(d->width) * static_cast<size_t>(d->height) * 4)
                << c.what;
        }
    }
    // Noise inside a JPEG, or half of one, decodes to something or to nothing, never out of
    // bounds (the sanitizers watch).
    (void)imagefiles::decode(noisyJpg);
    (void)imagefiles::decode(cutJpg);
    const auto size = imagefiles::headerSize(jpg);
    ASSERT_TRUE(size);
    // Width comes first; the unequal sides would show a swap.
    EXPECT_EQ(*size, std::pair(5, 4));
}

TEST(ImageFilesTest, PicturesWiderOrTallerThanTheLimitAreNoPicture) {
    struct Case {
        int w, h;
        bool decodes;
    };
    // The limit itself is still allowed and one more is not, on either side. The other side stays
    // at 1 to keep the buffers small.
    for (const Case& c :
         {Case{imagefiles::kMaxPictureSide, 1, true}, Case{imagefiles::kMaxPictureSide + 1, 1, false},
          Case{1, imagefiles::kMaxPictureSide + 1, false}}) {
        Image img;
        img.width = c.w;
        img.height = c.h;
        img.rgba.assign(static_cast<size_t>(c.w) * static_cast<size_t>(c.h) * 4, 200);
        const std::vector<uint8_t> png = imagefiles::encodePng(img);
        // Empty input does not decode either, so a failed encoding would make the refusals below
        // pass for the wrong reason.
        ASSERT_FALSE(png.empty());
        EXPECT_EQ(imagefiles::decode(png).has_value(), c.decodes) << c.w << "x" << c.h;
    }
}
