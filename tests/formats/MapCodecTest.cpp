/*
 * Checks the binary map format in both directions: worlds built in memory are encoded, decoded and
 * compared as values and as bytes, and hand-written hex pins the layout itself. Damaged input is
 * made by cutting, patching or extending encoded bytes at offsets that countOffsets works out from
 * the same world. The codec tests expect decodeMap to keep whatever it read before the damage and
 * to report where it stopped. The MapFile tests add the layer above it, where encodeMapFile
 * appends a checksum and checkMapFile judges a file by that sum and by the plausibility of its
 * values.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "formats/MapSamples.h"
#include "formats/map/MapCodec.h"

namespace {

// The file of a brand-new map: the player at (0, 2, 0), a camera rotation and look angles, three
// full bars, one hook in the inventory and in hand, an empty quick bar of six slots, the four
// start floors and no objects.
const char* kNewMapHex =
    "02000000"                                               // version 2
    "00000000 00000040 00000000"                             // player (0, 2, 0)
    "0000803e 0000003f 000000bf 0000203f"                    // camera rotation (0.25, 0.5, -0.5, 0.625)
    "00002041 0000b442"                                      // look angles 10, 90
    "0000c842 0000c842 0000c842 0000c842 0000c842 0000c842"  // health, food, drink: 100 of 100
    "01000000 06000000 01000000"                             // one slot: Hook x 1
    "06000000"                                               // Hook in hand
    "06000000 00000000 00000000 00000000 00000000 00000000 00000000"  // six empty quick-bar slots
    "04000000"                                                        // four floors
    "01000000 00000000 00000000 00000000 00000000"
    "01000000 01000000 00000000 00000000 00000000"
    "01000000 01000000 00000000 01000000 00000000"
    "01000000 00000000 00000000 01000000 00000000"
    "00000000";  // no objects

// The same map that kNewMapHex spells out byte by byte, so the two must be changed together. Other
// tests use it as the smallest base: it has no objects, so its encoding ends with the object
// count.
MapData newMap() {
    MapData m;
    m.version = kMapVersion2;
    m.playerPos = {0, 2, 0};
    m.cameraRot = {0.25f, 0.5f, -0.5f, 0.625f};
    m.rotX = 10;
    m.rotY = 90;
    m.health = m.food = m.drink = {100, 100};
    m.inventory = {{ItemType::Hook, 1}};
    m.activeItem = ItemType::Hook;
    m.quickBar.assign(6, ItemType::None);
    m.raft = {{BuildableType::Floor, 0, 0, 0, 0},
              {BuildableType::Floor, 1, 0, 0, 0},
              {BuildableType::Floor, 1, 0, 1, 0},
              {BuildableType::Floor, 0, 0, 1, 0}};
    return m;
}

// The size test must come first, because std::equal reads part.size() elements from whole and
// would run past its end if part were longer. An empty part counts as a prefix of anything.
template <class T>
bool isPrefix(const std::vector<T>& part, const std::vector<T>& whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// Overwrites four bytes in place, lowest byte first, as the file stores integers: 2 becomes 02 00
// 00 00 and -1 becomes ff ff ff ff. The shifts work on the unsigned value, and at() throws instead
// of writing past the end when an offset is wrong.
void putI32(std::vector<uint8_t>& b, size_t at, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        b.at(at + i) = static_cast<uint8_t>(u >> (8 * i));
}

// The inverse of putI32. It gathers the bytes in an unsigned value, because a top byte of 0x80 or
// more shifted by 24 would not fit in a signed int. Floats are read through it too, by bit-casting
// the result.
int32_t getI32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<uint32_t>(b.at(at + i)) << (8 * i);
    return static_cast<int32_t>(u);
}

// Offsets of the count fields in the bytes of fullWorld().
struct CountOffsets {
    // Byte positions from the start of the file. The chest field stays 0 when the world has no
    // chest, and holds the last chest's position when there are several.
    size_t inventory, quick, raft, objects, chest;
};

// Recomputes the layout from the sizes of the lists, so it is right only for bytes encoded from
// this very map. In kNewMapHex the four counts before any chest sit at bytes 64 (inventory), 80
// (quick bar), 108 (raft) and 192 (objects).
CountOffsets countOffsets(const MapData& m) {
    CountOffsets o{};
    o.inventory = mapfile::kHeaderSize;
    // The first 4 is the inventory's own count, the last 4 is the item in hand, which lies between
    // the stacks and the quick bar.
    o.quick = o.inventory + 4 + mapfile::kStackSize * m.inventory.size() + 4;
    o.raft = o.quick + 4 + 4 * m.quickBar.size();
    o.objects = o.raft + 4 + mapfile::kElementSize * m.raft.size();
    size_t at = o.objects + 4;
    for (const auto& ob : m.objects) {
        // The chest's count follows its kind and pose directly, so it has to be noted before the
        // position moves on to the next record.
        if (ob.kind == ItemType::Chest) o.chest = at + mapfile::kObjectHeadSize;
        // The block size depends on the version as well as the kind, since version 1 stores no
        // device state. A chest then adds its count and its stacks in either version.
        at += mapfile::kObjectHeadSize + mapfile::deviceBlockSize(ob.kind, m.version);
        if (ob.kind == ItemType::Chest) at += 4 + mapfile::kStackSize * ob.chest.size();
    }
    return o;
}

}  // namespace

// The literal is compared with both the writer and the reader, so a mistake made the same way in
// both cannot cancel out as it could in a round trip. The 196 bytes are 64 up to the look angles
// and bars, 12 for the inventory, 4 for the hand, 28 for the quick bar, 84 for the raft and 4 for
// the object count.
TEST(MapCodec, BrandNewMapHasExactlyTheDocumentedBytes) {
    const auto expected = hexBytes(kNewMapHex);
    ASSERT_EQ(expected.size(), 196u);
    EXPECT_EQ(encodeMap(newMap()), expected);

    const auto r = decodeMap(expected);
    EXPECT_FALSE(r.stoppedEarly) << r.error;
    EXPECT_EQ(r.bytesRead, expected.size());
    EXPECT_EQ(r.map, newMap());
    EXPECT_FALSE(r.map.floating.has_value());
}

// Equal values alone would not show a field that both sides forget, so the bytes are compared
// again and a few fields are also looked up at computed positions.
TEST(MapCodec, FullWorldReadsBackEqualAndWritesTheSameBytes) {
    const MapData world = fullWorld();
    const auto bytes = encodeMap(world);
    const auto r = decodeMap(bytes);
    ASSERT_FALSE(r.stoppedEarly) << r.error;
    EXPECT_TRUE(r.unplaceableObjects.empty());
    EXPECT_EQ(r.map, world);
    EXPECT_EQ(encodeMap(r.map), bytes);

    // Device blocks sit right after their object's pose: purifier 8 bytes, cooker 12, seed box 36,
    // palm box 16; then the chest's pose and its stacks.
    const size_t objects = countOffsets(world).objects;
    // Skips the object count (4) and the first object's kind, position and rotation (4 + 12 + 16 =
    // 32), so the purifier has to be the first object of fullWorld().
    const size_t purifierBlock = objects + 4 + 32;
    EXPECT_EQ(getI32(bytes, purifierBlock), 1);
    EXPECT_EQ(std::bit_cast<float>(static_cast<uint32_t>(getI32(bytes, purifierBlock + 4))), 12.75f);
    // Five heads of 32 bytes are the four devices' and the chest's own, and the four device blocks
    // add 72. The chest's count therefore lies 4 + 160 + 72 = 236 bytes after the object count's
    // position, and its kind 32 bytes before that.
    const size_t chestBlock = objects + 4 + 5 * 32 + 8 + 12 + 36 + 16;
    EXPECT_EQ(getI32(bytes, chestBlock - 32), static_cast<int32_t>(ItemType::Chest));
    EXPECT_EQ(getI32(bytes, chestBlock), 3);
    EXPECT_EQ(getI32(bytes, chestBlock + 4), static_cast<int32_t>(ItemType::Plank));
    EXPECT_EQ(getI32(bytes, chestBlock + 8), 100);
}

// Compares bytes and not maps, because a NaN is unequal to itself and -0 equals 0: a value
// comparison would reject a good copy of the first and miss a lost sign on the second.
TEST(MapCodec, FloatBitsSurviveARoundTripExactly) {
    MapData m = newMap();
    m.rotX = std::bit_cast<float>(0x7fc01234u);  // a NaN with a payload
    m.rotY = -0.f;
    m.health.cur = std::bit_cast<float>(0x00000001u);  // the smallest subnormal
    const auto bytes = encodeMap(m);
    EXPECT_EQ(encodeMap(decodeMap(bytes).map), bytes);
}

// A device without its block must come back with default state, while a chest's stacks are part of
// the record in both versions. Writing the map again keeps version 1 and so gives the same bytes.
TEST(MapCodec, VersionOneFileHasNoDeviceBlocksButKeepsTheChest) {
    const auto bytes = hexBytes(
        "01000000"
        "00000000 00000000 00000000  00000000 00000000 00000000 0000803f  00000000 00000000"
        "0000c842 0000c842 0000c842 0000c842 0000c842 0000c842"
        "00000000 00000000 00000000 00000000"  // no slots, empty hand, no quick bar, no raft
        "02000000"
        "21000000 0000803f 0000003f 00000000  00000000 00000000 00000000 0000803f"  // Chest
        "01000000 01000000 14000000"                                                // Plank x 20
        "0b000000 00000040 0000003f 00000000  00000000 00000000 00000000 0000803f"  // WaterPurifier
    );
    const auto r = decodeMap(bytes);
    ASSERT_FALSE(r.stoppedEarly) << r.error;
    EXPECT_EQ(r.map.version, kMapVersion1);
    ASSERT_EQ(r.map.objects.size(), 2u);
    EXPECT_EQ(r.map.objects[0].chest, (std::vector<MapStack>{{ItemType::Plank, 20}}));
    EXPECT_EQ(r.map.objects[1].kind, ItemType::WaterPurifier);
    EXPECT_EQ(r.map.objects[1].purifier, PurifierBlock{});
    EXPECT_EQ(r.map.objects[1].pos, (MapVec3{2, 0.5f, 0}));
    EXPECT_EQ(encodeMap(r.map), bytes);

    // The same records under version 2 lack the purifier's block: the read stops at that record.
    auto v2 = bytes;
    // Only the version field changes. The purifier is the last record, so the block that version 2
    // expects after it would lie beyond the end of the file.
    putI32(v2, 0, kMapVersion2);
    const auto r2 = decodeMap(v2);
    EXPECT_TRUE(r2.stoppedEarly);
    EXPECT_EQ(r2.stoppedIn, MapSection::Objects);
    EXPECT_EQ(r2.map.objects.size(), 1u);
    // A record counts as read only when it is complete. The purifier's head was there in full, yet
    // bytesRead goes back to where that record began, at 128 of the 160 bytes.
    EXPECT_EQ(r2.bytesRead, bytes.size() - mapfile::kObjectHeadSize);
}

// Encoding a world with device state as version 1 drops that state without an error; the objects
// themselves and the chest contents remain.
TEST(MapCodec, VersionOneWorldWritesNoDeviceBlocks) {
    MapData m = fullWorld();
    m.version = kMapVersion1;
    const auto r = decodeMap(encodeMap(m));
    ASSERT_FALSE(r.stoppedEarly) << r.error;
    ASSERT_EQ(r.map.objects.size(), m.objects.size());
    for (size_t i = 0; i < m.objects.size(); ++i) {
        EXPECT_EQ(r.map.objects[i].chest, m.objects[i].chest);
        EXPECT_EQ(r.map.objects[i].purifier, PurifierBlock{});
        EXPECT_EQ(r.map.objects[i].cooker, CookerBlock{});
        EXPECT_EQ(r.map.objects[i].seedBox, SeedBoxBlock{});
        EXPECT_EQ(r.map.objects[i].palmBox, PalmBoxBlock{});
    }
}

// Up to four bytes after the objects are kept as trailing bytes; from the fifth on they are read
// as a count and 16-byte items. That is why 02000000 alone is not a count of 2, while 00000000 00
// is an empty block with one byte left over.
TEST(MapCodec, FloatingBlockIsReadWhenMoreThanFourBytesFollow) {
    const auto base = encodeMap(newMap());
    struct Case {
        const char* name;
        const char* tail;
        bool floating;
        std::vector<MapFloatingItem> items;
        bool damaged;
        size_t trailing;
    };
    // A damaged block still yields the items that were whole: the count 0x7fffffff with one item
    // behind it gives that one item. A negative count gives a block that is present but has no
    // items.
    const Case cases[] = {
        {"nothing", "", false, {}, false, 0},
        {"four stray bytes", "02000000", false, {}, false, 4},
        {"two items",
         "02000000 d5020000 0000803f 00000000 00002041  07000000 000000c0 00000000 0000a040",
         true,
         {{725, {1, 0, 10}}, {7, {-2, 0, 5}}},
         false,
         0},
        {"empty block", "00000000 00", true, {}, false, 1},
        {"cut inside the second item",
         "02000000 d5020000 0000803f 00000000 00002041  07000000 0000",
         true,
         {{725, {1, 0, 10}}},
         true,
         0},
        {"negative count", "ffffffff 00", true, {}, true, 0},
        {"huge count", "ffffff7f 01000000 00000000 00000000 00000000", true, {{1, {0, 0, 0}}}, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = base;
        const auto tail = hexBytes(c.tail);
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        const auto r = decodeMap(bytes);
        // Damage in the floating block is reported only through floatingDamaged, so the map proper
        // before it stays usable.
        EXPECT_FALSE(r.stoppedEarly) << r.error;
        EXPECT_EQ(r.floatingDamaged, c.damaged);
        ASSERT_EQ(r.map.floating.has_value(), c.floating);
        if (c.floating) {
            EXPECT_EQ(*r.map.floating, c.items);
        }
        EXPECT_EQ(r.map.trailing.size(), c.trailing);
        EXPECT_EQ(r.map.raft, newMap().raft);
        // The bytes of a half-read item are not kept, not even as trailing bytes, so a damaged
        // block cannot be written back unchanged.
        if (!c.damaged) {
            EXPECT_EQ(encodeMap(r.map), bytes);
        }
    }
}

// Tries each length below the full one, so every field gets cut at each of its bytes. The full
// length is left out because it would not stop early.
TEST(MapCodec, EveryTruncationGivesAPrefixOfTheWorldAndNeverMore) {
    const MapData world = fullWorld();
    const auto bytes = encodeMap(world);
    size_t lastObjects = 0;
    for (size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        const auto r = decodeMap(cut);
        ASSERT_TRUE(r.stoppedEarly);
        EXPECT_FALSE(r.error.empty());
        EXPECT_LE(r.bytesRead, n);
        const MapData& m = r.map;
        EXPECT_TRUE(isPrefix(m.inventory, world.inventory));
        EXPECT_TRUE(isPrefix(m.quickBar, world.quickBar));
        EXPECT_TRUE(isPrefix(m.raft, world.raft));
        EXPECT_TRUE(isPrefix(m.objects, world.objects));
        // A later section is only reached once the earlier ones are whole.
        if (!m.quickBar.empty()) {
            EXPECT_EQ(m.inventory, world.inventory);
        }
        if (!m.raft.empty()) {
            EXPECT_EQ(m.quickBar, world.quickBar);
        }
        if (!m.objects.empty()) {
            EXPECT_EQ(m.raft, world.raft);
        }
        if (r.stoppedIn == MapSection::Objects) {
            EXPECT_EQ(m.activeItem, world.activeItem);
        }
        // One more byte can complete an object but never lose one, so the number of objects may
        // not fall as the cut moves on.
        EXPECT_GE(m.objects.size(), lastObjects);
        lastObjects = m.objects.size();
        // The objects taken re-encode to exactly the bytes they were read from (but for their count).
        if (r.stoppedIn == MapSection::Objects && r.bytesRead >= countOffsets(world).objects + 4) {
            // With two objects read, encoding m writes a count of 2 where the cut file has the
            // world's full count. Putting that count back makes the bytes comparable. The
            // condition above excludes cuts inside the count itself, where encodeMap would write
            // four bytes that were not read.
            auto again = encodeMap(m);
            ASSERT_EQ(again.size(), r.bytesRead);
            putI32(again, countOffsets(world).objects, static_cast<int32_t>(world.objects.size()));
            EXPECT_TRUE(std::equal(again.begin(), again.end(), bytes.begin()));
        }
    }
    // The last cut lacks a single byte, which costs exactly the last object.
    EXPECT_EQ(lastObjects, world.objects.size() - 1);
}

TEST(MapCodec, CorruptCountsAreRefusedWithoutBigAllocations) {
    const MapData world = fullWorld();
    const auto bytes = encodeMap(world);
    const auto off = countOffsets(world);
    struct Case {
        const char* name;
        size_t at;
        MapSection section;
    };
    const Case cases[] = {
        {"inventory", off.inventory, MapSection::Inventory},
        {"quick bar", off.quick, MapSection::QuickBar},
        {"raft", off.raft, MapSection::Raft},
        {"objects", off.objects, MapSection::Objects},
        {"chest", off.chest, MapSection::Objects},
    };
    for (const auto& c : cases) {
        // Two of these are chosen to wrap in 32-bit arithmetic: 0x40000000 stacks of 8 bytes come
        // to 0, and 0x10000001 objects of 32 bytes come to 32. A size check done in 32 bits would
        // let both through.
        for (int32_t bad : {INT32_MAX, 0x40000000, 0x10000001, -1, INT32_MIN}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(bad));
            auto b = bytes;
            putI32(b, c.at, bad);
            const auto r = decodeMap(b);
            EXPECT_TRUE(r.stoppedEarly);
            EXPECT_EQ(r.stoppedIn, c.section);
            EXPECT_LE(r.bytesRead, b.size());
            // Nothing is reserved beyond what the file could hold.
            const MapData& m = r.map;
            // Looks at capacity because a reserve for a false count leaves no trace in size().
            EXPECT_LE(m.inventory.capacity() * mapfile::kStackSize, b.size());
            EXPECT_LE(m.quickBar.capacity() * 4, b.size());
            EXPECT_LE(m.raft.capacity() * mapfile::kElementSize, b.size());
            EXPECT_LE(m.objects.capacity() * mapfile::kObjectHeadSize, b.size());
            for (const auto& o : m.objects)
                EXPECT_LE(o.chest.capacity() * mapfile::kStackSize, b.size());
            // Everything before the damaged count is intact.
            if (c.section > MapSection::Inventory) {
                // Comparing sections with > relies on MapSection listing them in file order.
                EXPECT_EQ(m.inventory, world.inventory);
            }
            if (c.section > MapSection::Raft) {
                EXPECT_EQ(m.raft, world.raft);
            }
            // A negative count is no list at all; the records after it are not taken for entries.
            if (bad < 0) {
                // Runs parallel to cases, so the index of c picks the list whose count was
                // damaged. For the chest that list is the objects: the four devices before it are
                // kept and the chest itself is dropped.
                const size_t taken[] = {m.inventory.size(), m.quickBar.size(), m.raft.size(),
                                        m.objects.size(), m.objects.size()};
                EXPECT_EQ(taken[&c - cases], &c == &cases[4] ? 4u : 0u);
            }
        }
    }
}

// The skipped indexes refer to the list in memory, not to the file. The written count must leave
// those objects out as well, or the reader would look for three records and stop early.
TEST(MapCodec, ObjectsOfNoPlaceableKindAreLeftOutWhenWriting) {
    MapData m = newMap();
    MapObject none;  // kind None: a scene object the game could not recognise
    MapObject plank;
    plank.kind = ItemType::Plank;
    MapObject bed;
    bed.kind = ItemType::Bed;
    bed.pos = {1, 2, 3};
    m.objects = {none, bed, plank};

    std::vector<size_t> skipped;
    const auto r = decodeMap(encodeMap(m, &skipped));
    EXPECT_EQ(skipped, (std::vector<size_t>{0, 2}));
    ASSERT_FALSE(r.stoppedEarly) << r.error;
    ASSERT_EQ(r.map.objects.size(), 1u);
    EXPECT_EQ(r.map.objects[0], bed);
}

TEST(MapCodec, ReaderReportsObjectsOfNoPlaceableKindAndReadsOn) {
    // Older writers stored unrecognised objects with kind None; the records are still whole.
    auto bytes = encodeMap(newMap());
    // The map has no objects, so its last four bytes are the object count. It is raised to 2 to
    // match the two records appended next, one of kind None and one Bed.
    putI32(bytes, bytes.size() - 4, 2);
    const auto tail = hexBytes(
        "00000000 00000000 00000000 00000000 00000000 00000000 00000000 0000803f"
        "22000000 00000000 00000000 00000000 00000000 00000000 00000000 0000803f");
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    const auto r = decodeMap(bytes);
    ASSERT_FALSE(r.stoppedEarly) << r.error;
    // Unlike the writer, the reader keeps such an object in the list and only notes its index, so
    // the Bed stays at index 1.
    EXPECT_EQ(r.unplaceableObjects, (std::vector<size_t>{0}));
    ASSERT_EQ(r.map.objects.size(), 2u);
    EXPECT_EQ(r.map.objects[1].kind, ItemType::Bed);
}

// The codec passes unknown numbers through instead of turning them into None. Refusing them is
// left to checkMapFile, which rejects item kind 99 in a later test.
TEST(MapCodec, KindsOutsideTheEnumerationKeepTheirNumbers) {
    MapData m = newMap();
    m.inventory.push_back({static_cast<ItemType>(999), 5});
    m.activeItem = static_cast<ItemType>(-3);
    m.raft.push_back({static_cast<BuildableType>(77), 0, 5, 0, 9});
    const auto bytes = encodeMap(m);
    const auto r = decodeMap(bytes);
    ASSERT_FALSE(r.stoppedEarly) << r.error;
    EXPECT_EQ(r.map, m);
}

TEST(MapCodec, FloatingItemsReplaceWhatFollowedTheObjectsAndKeepTheMapProper) {
    const auto proper = encodeMap(fullWorld());
    auto stray = proper;
    stray.insert(stray.end(), {1, 2, 3, 4});
    const std::vector<MapFloatingItem> items = {{725, {1, 0, 10}}, {7, {-2, 0, 5}}};
    // Both inputs must give the same size: the four stray bytes are replaced by the block, not
    // kept in front of it, where they would be read as its count.
    for (const auto& in : {proper, stray}) {
        const auto out = withFloatingItems(in, items);
        ASSERT_TRUE(out.has_value());
        ASSERT_EQ(out->size(), proper.size() + 4 + 2 * mapfile::kFloatingItemSize);
        EXPECT_TRUE(std::equal(proper.begin(), proper.end(), out->begin()));
        const auto r = decodeMap(*out);
        EXPECT_FALSE(r.stoppedEarly);
        EXPECT_EQ(r.objectsEnd, proper.size());
        ASSERT_TRUE(r.map.floating.has_value());
        EXPECT_EQ(*r.map.floating, items);
        // Once more replaces the block instead of adding a second one.
        EXPECT_EQ(withFloatingItems(*out, items), out);
    }
    // With one byte missing the object list is incomplete and its end unknown, so there is no
    // place to put the block and no result is returned.
    EXPECT_FALSE(withFloatingItems(std::span(proper).first(proper.size() - 1), items).has_value());
}

// ---- Local map files: checksum trailer and damage ----

TEST(MapFile, TheTrailerIsTheChecksumOfTheMapAndAnyReaderStillReadsIt) {
    const MapData w = fullWorld();
    const std::vector<uint8_t> plain = encodeMap(w);
    const std::vector<uint8_t> file = encodeMapFile(w);
    ASSERT_EQ(file.size(), plain.size() + 4);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), file.begin()));
    const uint32_t crc = mapChecksum(plain);
    // The trailer is stored lowest byte first. Only the top byte needs the cast, since the others
    // fit in an int after their shift.
    EXPECT_EQ(file[file.size() - 4] | file[file.size() - 3] << 8 | file[file.size() - 2] << 16 |
                  static_cast<uint32_t>(file[file.size() - 1]) << 24,
              crc);
    // The well-known check value of CRC-32.
    const std::string nine = "123456789";
    EXPECT_EQ(mapChecksum({reinterpret_cast<const uint8_t*>(nine.data()), nine.size()}), 0xCBF43926u);

    // The plain reader takes the trailer for the 4 ignored bytes; the map is the same.
    const MapReadResult r = decodeMap(file);
    ASSERT_FALSE(r.stoppedEarly);
    // The checksum ends up in trailing, the one difference from w, so it is cleared before
    // comparing.
    MapData back = r.map;
    back.trailing.clear();
    EXPECT_EQ(back, w);
    // Saving what was read gives the same file again, whatever it carried before.
    EXPECT_EQ(encodeMapFile(r.map), file);

    const MapFileCheck withSum = checkMapFile(file);
    EXPECT_FALSE(withSum.damaged()) << withSum.damage;
    EXPECT_TRUE(withSum.hasChecksum);
    // An older save without the trailer is still good, only unchecked.
    const MapFileCheck old = checkMapFile(plain);
    EXPECT_FALSE(old.damaged()) << old.damage;
    EXPECT_FALSE(old.hasChecksum);
}

TEST(MapFile, EveryTruncationZeroRunAndBitFlipOfASavedFileIsDamage) {
    MapData w = fullWorld();
    // Sixty floors of 20 bytes add 1200 bytes, which also means that the cut at 99% removes more
    // than the 4 trailer bytes and never lands on the one length that reads as an older save.
    for (int i = 0; i < 60; ++i)
        w.raft.push_back({BuildableType::Floor, i % 10 + 5, 0, i / 10, 0});
    const std::vector<uint8_t> file = encodeMapFile(w);
    int cases = 0;
    for (int pct = 0; pct < 100; ++pct) {
        std::vector<uint8_t> cut(file.begin(),
                                 file.begin() + static_cast<std::ptrdiff_t>(file.size() * pct / 100));
        EXPECT_TRUE(checkMapFile(cut).damaged()) << "cut at " << pct << "%";
        ++cases;
    }
    // (Cut by exactly its 4 trailer bytes, a file reads as an older save without one: the map
    // proper is whole then.)
    for (size_t cut = file.size() - 3; cut < file.size(); ++cut)
        EXPECT_TRUE(checkMapFile(std::span(file).first(cut)).damaged()) << "cut to " << cut;
    // The 64-byte runs start every 37 bytes and so overlap, leaving no byte of the file untouched.
    for (size_t start = 0; start < file.size(); start += 37) {
        std::vector<uint8_t> z = file;
        std::fill(z.begin() + static_cast<std::ptrdiff_t>(start),
                  z.begin() + static_cast<std::ptrdiff_t>(std::min(file.size(), start + 64)), 0);
        // A run over bytes that are already zero changes nothing, and the file is then rightly
        // undamaged.
        if (z == file) continue;
        EXPECT_TRUE(checkMapFile(z).damaged()) << "zeros from " << start;
        ++cases;
    }
    // A step of 7 bits reaches all eight positions within a byte in turn: bit 0 and bit 7 of byte
    // 0, then bit 6 of byte 1, bit 5 of byte 2. Flips in the trailer itself are included.
    for (size_t bit = 0; bit < file.size() * 8; bit += 7) {
        std::vector<uint8_t> f = file;
        f[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
        EXPECT_TRUE(checkMapFile(f).damaged()) << "bit " << bit;
        ++cases;
    }
    EXPECT_GT(cases, 500);
}

// Files without a trailer (older saves, foreign writers) are judged by what they hold.
TEST(MapFile, ValuesTheGameCannotProduceAreDamageEvenWithoutAChecksum) {
    // 3e38 is still a finite float, so a test for infinity and NaN alone would accept it.
    const float huge = 3e38f, nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        // A plain function pointer takes only lambdas without captures, so the two special values
        // are handed in as arguments.
        void (*change)(MapData&, float, float);
    };
    const Case cases[] = {
        {"the player at 3e38", [](MapData& m, float h, float) { m.playerPos.x = h; }},
        {"the player at NaN", [](MapData& m, float, float n) { m.playerPos.y = n; }},
        {"a zero camera rotation",
         [](MapData& m, float, float) {
             m.cameraRot = {0, 0, 0, 0};
         }},
        {"a look angle of infinity", [](MapData& m, float, float) { m.rotY = INFINITY; }},
        {"negative health", [](MapData& m, float, float) { m.health.cur = -5; }},
        {"a health maximum of 0",
         [](MapData& m, float, float) {
             m.health = {0, 0};
         }},
        {"food above its maximum",
         [](MapData& m, float, float) {
             m.food = {100, 250};
         }},
        {"a negative stack count", [](MapData& m, float, float) { m.inventory[0].count = -3; }},
        {"an empty inventory slot",
         [](MapData& m, float, float) {
             m.inventory[0] = {ItemType::None, 0};
         }},
        {"an item kind beyond the list",
         [](MapData& m, float, float) { m.activeItem = static_cast<ItemType>(99); }},
        {"a quick-bar kind below 0",
         [](MapData& m, float, float) { m.quickBar[1] = static_cast<ItemType>(-1); }},
        {"a raft element of kind Bad", [](MapData& m, float, float) { m.raft[0].type = BuildableType::Bad; }},
        {"a raft element turned 4 times", [](MapData& m, float, float) { m.raft[0].rot = 4; }},
        {"a raft element far away", [](MapData& m, float, float) { m.raft[0].x = 2000000000; }},
        {"an object at 3e38", [](MapData& m, float h, float) { m.objects[0].pos.z = h; }},
        {"an object with a NaN rotation", [](MapData& m, float, float n) { m.objects[0].rot.x = n; }},
        {"a negative chest count",
         [](MapData& m, float, float) {
             for (MapObject& o : m.objects)
                 if (o.kind == ItemType::Chest) o.chest[0].count = -1;
         }},
        {"a purifier state of 7",
         [](MapData& m, float, float) {
             for (MapObject& o : m.objects)
                 if (o.kind == ItemType::WaterPurifier) o.purifier.state = 7;
         }},
        {"floating debris at 3e38",
         [](MapData& m, float h, float) {
             m.floating = std::vector<MapFloatingItem>{{1, {h, 0, 0}}};
         }},
    };
    for (const Case& c : cases) {
        MapData m = fullWorld();
        c.change(m, huge, nan);
        // encodeMap writes no trailer, so nothing but the value itself can give the map away.
        const MapFileCheck check = checkMapFile(encodeMap(m));
        EXPECT_TRUE(check.damaged()) << c.what;
        // Requires the reason too, so a case cannot pass because the file was refused for
        // something else, such as its length.
        EXPECT_NE(check.damage.find("implausible"), std::string::npos) << c.what << ": " << check.damage;
        // Bounded, the same map is one the game can take.
        EXPECT_TRUE(boundMapValues(m)) << c.what;
        EXPECT_EQ(findImplausibleValue(m), "") << c.what;
    }
    MapData good = fullWorld();
    EXPECT_FALSE(boundMapValues(good)) << "a good map is left as it is";

    // An all-zero file and stray bytes after the objects.
    EXPECT_TRUE(checkMapFile(std::vector<uint8_t>(8192, 0)).damaged());
    // One to three bytes are too few for a checksum and too few for a floating block, so they have
    // no valid meaning.
    for (size_t stray : {1u, 2u, 3u}) {
        std::vector<uint8_t> f = encodeMap(fullWorld());
        f.insert(f.end(), stray, 0x5A);
        EXPECT_TRUE(checkMapFile(f).damaged()) << stray << " stray bytes";
    }
    // Exactly four extra bytes are taken for a checksum, so this must be reported as a mismatch
    // and not as stray bytes.
    std::vector<uint8_t> wrongSum = encodeMap(fullWorld());
    wrongSum.insert(wrongSum.end(), {1, 2, 3, 4});
    EXPECT_EQ(checkMapFile(wrongSum).damage, "the checksum does not match");
}
