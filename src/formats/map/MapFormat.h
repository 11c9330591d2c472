#pragma once
// The map file: one raft world as a flat little-endian byte sequence. The same bytes are saved to
// "<map name>.sav", uploaded to the lobby by a room owner and downloaded by guests, so the layout
// below never changes for a version that has been released.
//
// Encoding: no gaps, no alignment, no strings, no overall length or checksum.
//   int32   32-bit signed, little-endian, two's complement
//   float32 IEEE-754 single precision, little-endian
// Item kinds are ItemType values, element kinds BuildableType values (both int32).
//
// File, in order:
//   int32   version                      kMapVersionCurrent when the game writes it
//   float32 posX, posY, posZ             player position (last position out of the water)
//   float32 camRotX, camRotY, camRotZ, camRotW   main camera rotation quaternion
//   float32 rotX, rotY                   player look angles
//   float32 healthMax, healthCur, foodMax, foodCur, drinkMax, drinkCur
//   int32   slotCount N, then N x Stack  the inventory in slot order
//   int32   activeItem                   item kind in hand (None = empty hand)
//   int32   quickCount Q, then Q x int32 quick-bar item kinds in slot order (None = empty)
//   int32   buildCount B, then B x Element   raft elements in build-list order
//   int32   objectCount C, then C x Object   placed devices and furniture in placing order
//   optional FloatingBlock               only when more than 4 bytes follow the objects
//
// Stack (8 bytes):    int32 type, int32 count
// Element (20 bytes): int32 type, int32 gridX, int32 gridY, int32 gridZ, int32 rotIndex (0..3)
// Object:
//   int32   kind                         ItemType of the placed object
//   float32 posX, posY, posZ             world position
//   float32 rotX, rotY, rotZ, rotW       world rotation quaternion
//   ChestBlock                           only when kind is Chest (every version)
//   DeviceBlock                          by kind, only in version 2 and later
// ChestBlock:   int32 itemCount, then itemCount x Stack
// DeviceBlock by kind:
//   WaterPurifier (8 bytes):  int32 state (0 Empty, 1 Purifying, 2 Ready), float32 timeLeft
//   Cooker (12 bytes):        int32 state (0 Empty, 1 Cooking, 2 Ready), int32 cookingType (ItemType),
//                             float32 timeLeft
//   SeedPot (36 bytes):       3 x (int32 type (ItemType), float32 timeLeft, float32 totalTime)
//   PalmBox (16 bytes):       int32 state (0 Empty, 1 Growing, 2 Ready), int32 axeHitsLeftToDestroyTree,
//                             float32 totalGrowTime, float32 nowGrowTime
//   every other kind:         nothing
// FloatingBlock: int32 count F, then F x (int32 id, float32 x, float32 y, float32 z)
//   Never written by the game itself; a server may append it to a map it hands out, and the
//   reader spawns those items. A damaged floating block is ignored, never an error.
#include <cstddef>
#include <cstdint>

#include "kinds/ItemType.h"

// Version 1: no device blocks after the objects (a chest's contents are there all the same).
constexpr int32_t kMapVersion1 = 1;
// Version 2: every object record carries its device block.
constexpr int32_t kMapVersion2 = 2;
// What the game writes.
constexpr int32_t kMapVersionCurrent = kMapVersion2;
// Files of this version or later carry device blocks; older ones are still read.
constexpr int32_t kMapFirstVersionWithDeviceBlocks = kMapVersion2;

namespace mapfile {
constexpr size_t kHeaderSize = 64;  // version through drinkCur
constexpr size_t kStackSize = 8;
constexpr size_t kElementSize = 20;
constexpr size_t kObjectHeadSize = 32;  // kind + position + rotation
constexpr size_t kPurifierBlockSize = 8;
constexpr size_t kCookerBlockSize = 12;
constexpr int kSeedBoxSlotCount = 3;
constexpr size_t kSeedBoxBlockSize = 36;
constexpr size_t kPalmBoxBlockSize = 16;
constexpr size_t kFloatingItemSize = 16;
// The floating block is read only when more than this many bytes follow the objects.
constexpr size_t kFloatingBlockThreshold = 4;

// Whether a version carries device blocks.
constexpr bool hasDeviceBlocks(int32_t version) {
    return version >= kMapFirstVersionWithDeviceBlocks;
}

// Kinds the game can place and recreate from a file. Any other kind in an object record makes the
// game stop loading there, which is why the writer never emits one.
constexpr bool isPlaceableKind(ItemType t) {
    return isPlaceableItemType(t);
}

// Size of the device block that follows an object of this kind in a file of this version.
constexpr size_t deviceBlockSize(ItemType kind, int32_t version) {
    if (!hasDeviceBlocks(version)) return 0;
    switch (kind) {
        case ItemType::WaterPurifier:
            return kPurifierBlockSize;
        case ItemType::Cooker:
            return kCookerBlockSize;
        case ItemType::SeedPot:
            return kSeedBoxBlockSize;
        case ItemType::PalmBox:
            return kPalmBoxBlockSize;
        default:
            return 0;
    }
}
}  // namespace mapfile

// ---- Local map files ----
// A map file the game saves locally ends with a 4-byte trailer: the CRC-32 (IEEE 802.3,
// little-endian) of every byte before it. It sits exactly where a reader already ignores 4 bytes
// after the objects, so any reader of the format still reads these files; files without it (older
// saves, maps from a room) still load, only without the check.
namespace mapfile {
constexpr size_t kChecksumSize = 4;

// What the game can produce. A value beyond these in a file is damage (or a forged file), and is
// never handed to physics or the scene.
// Positions: the raft and its surroundings lie well inside this on every axis; far beyond it a
// float has no precision left for physics.
constexpr float kMaxWorldCoordinate = 100000.f;
// Grid cells are 1 unit wide and a level 2 units high; the same range in cells.
constexpr int32_t kMaxGridCoordinate = 100000;
// Look angles are degrees; the yaw may wind up over a long game but never this far.
constexpr float kMaxLookAngle = 1.0e6f;
// A vital stat's maximum.
constexpr float kMaxBarValue = 1.0e6f;
// Counts of records: far above any raft a player builds, far below what exhausts memory.
constexpr int32_t kMaxInventorySlots = 4096;
constexpr int32_t kMaxQuickBarSlots = 256;
constexpr int32_t kMaxRaftElements = 1000000;
constexpr int32_t kMaxObjects = 100000;
constexpr int32_t kMaxChestStacks = 4096;
// Device states are 0 Empty, 1 working, 2 Ready.
constexpr int32_t kMaxDeviceState = 2;
// The largest map file read from the disk; a bigger one is damage, not a raft.
constexpr size_t kMaxMapFileBytes = 64u * 1024u * 1024u;
}  // namespace mapfile
