/*
 * Checks the nine-byte XOR applied to map bytes, that a second pass undoes it, and the text form
 * of its key.
 */
#include <gtest/gtest.h>

#include "formats/MapSamples.h"
#include "formats/map/MapCodec.h"
#include "formats/map/Scramble.h"

TEST(Scramble, EveryByteIsXoredWithTheKeyByteOfItsPositionModuloNine) {
    const MapAssetKey key = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0xff};
    const std::vector<uint8_t> plain(20, 0x00);
    const auto out = scrambled(plain, key);
    // Zero bytes XORed with the key show the key itself: 20 bytes are two full turns of nine, then
    // key bytes 0 and 1.
    EXPECT_EQ(out, hexBytes("01020408102040 80ff 01020408102040 80ff 0102"));
    EXPECT_EQ(scrambled(out, key), plain);
}

TEST(Scramble, AScrambledMapReadsBackWithTheSameKeyOnly) {
    const auto bytes = encodeMap(fullWorld());
    const MapAssetKey key = {0x5a, 0xc3, 0x17, 0x8e, 0x61, 0xf4, 0x2b, 0x9d, 0x06};
    auto s = scrambled(bytes, key);
    EXPECT_NE(s, bytes);
    EXPECT_TRUE(decodeMap(s).stoppedEarly);
    scrambleInPlace(s, key);
    EXPECT_EQ(s, bytes);
}

TEST(Scramble, KeysAreEighteenHexDigits) {
    const auto k = parseMapAssetKey("5AC3178e61f42b9d06");
    ASSERT_TRUE(k.has_value());
    EXPECT_EQ((*k)[0], 0x5a);
    EXPECT_EQ((*k)[8], 0x06);
    EXPECT_EQ(formatMapAssetKey(*k), "5ac3178e61f42b9d06");
    // The last entry has the right length, 18 characters, and fails only because x is no hex
    // digit.
    for (const char* bad :
         {"", "5ac3178e61f42b9d0", "5ac3178e61f42b9d0600", "5ac3178e61f42b9d0g", "0x5ac3178e61f42b9d"})
        EXPECT_FALSE(parseMapAssetKey(bad).has_value()) << bad;
}
