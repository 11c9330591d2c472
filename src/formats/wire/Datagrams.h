#pragma once
// The game update datagrams between a device and its room's relay, and the world-change records
// they carry. Shared by the game and driftwood-lobby. Pure: bytes in, values out; no sockets.
//
// All values little-endian; floats IEEE 754 single precision. pos = 3 x f32.
//
// Device to relay:
//   i32  549653 (15 63 08 00)
//   i32  total datagram length
//   pos  player position
//   u8   active ItemType
//   tool block, by the active item:
//          Hook       pos hook position, f32 hook yaw (degrees)                         16 bytes
//          Hammer     u8 BuildableType, i32 grid x, y, z, u8 rotation index            14 bytes
//          placeable  pos held object, 3 x f32 Euler angles (degrees)                  24 bytes
//          other      nothing
//   i32  highest relay change applied (acknowledges every change up to it)
//   i32  sequence of the first record below
//   i32  record count N, then N records
//
// Relay to device:
//   i32  the relay's word (kRelayWord; devices do not examine it)
//   i32  datagram length (devices only log it)
//   i32  server clock, ms
//   u8   the device's slot 0-7
//   i32  highest sequence received from this device
//   u8   mask of the other present slots (bit i = slot i)
//   per set bit, slot 0 to 7: pos, u8 active ItemType, tool block as above
//   i32  base update id: changes up to it count as applied
//   u8   record count N; 0 ends the datagram
//   i32  sequence of the first record (record j is that + j), then N records
//
// Record: u8 UpdateType, then by type (grid x, y, z are int16 here):
//   BuildNew, BuildRem      u8 BuildableType, 3 x i16 grid x y z, u8 rotIndex             8
//   ObjectNew, ObjectRem    u8 ItemType, pos, 4 x f32 rotation x y z w (zero for Rem)     29
//   PurifierStart, PurifierDone, PalmStart, PalmReady, PalmKilled, FoodTakenFromCooker,
//   WaterTakenFromPuri, SeedAdded                         pos                             12
//   CookerStart, CookerDone u8 food ItemType, pos                                         13
//   PlantsTakenFromSeedBox  u8 slot mask, pos                                             13
//   SpecialSkipMarker       nothing (relay to device only)                                0
//   TryToAddItems, TryToTakeItems   u8 ItemType, i32 count, chest pos (device only)      17
//   GiveItem, TakeItem      u8 ItemType, i32 count (relay only)                           5
//   ChestState              chest pos, u8 slot count S (at most 128), S x (u8 ItemType,
//                           u16 count) (relay only)                                  13 + 3S
//   ItemSpawn               pos, i32 spawn id (relay only)                               16
//   ItemTaken               i32 spawn id                                                  4
//   ItemAttachedToHook      i32 spawn id (device only; the relay takes it and sends it on
//                           to nobody)                                                    4
//
// Goodbye (device to relay, on leaving): 16 bytes, the word 0xFF594247 four times.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/wire/WireBytes.h"
#include "kinds/ItemType.h"

namespace wire {

constexpr int32_t kDeviceWord = 549653;
constexpr int32_t kRelayWord = 549654;
constexpr uint32_t kGoodbyeWord = 0xFF594247;
constexpr size_t kGoodbyeSize = 16;
// No datagram larger than this is ever sent: it stays below any path's MTU.
constexpr size_t kMaxDatagramSize = 1200;
constexpr int kMaxSlots = 8;
constexpr size_t kMaxChestStateSlots = 128;

enum class UpdateType : uint8_t {
    BuildNew = 0,
    BuildRem,
    ObjectNew,
    ObjectRem,
    PurifierStart,
    CookerStart,
    PurifierDone,
    CookerDone,
    PalmStart,
    PalmReady,
    PalmKilled,
    FoodTakenFromCooker,
    WaterTakenFromPuri,
    SeedAdded,
    PlantsTakenFromSeedBox,
    SpecialSkipMarker,
    TryToAddItems,
    TryToTakeItems,
    GiveItem,
    ChestState,
    TakeItem,
    ItemSpawn,
    ItemTaken,
    ItemAttachedToHook,
};
constexpr int kUpdateTypeCount = 24;

enum class Direction { ToRelay, ToDevice };

// The type's name ("BuildNew"), or its number for a value beyond the last.
std::string updateTypeName(UpdateType t);

// Whether a record of this type may travel this way.
bool recordAllowed(UpdateType t, Direction d);

struct WVec3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const WVec3&) const = default;
};
struct WQuat {
    float x = 0, y = 0, z = 0, w = 0;
    bool operator==(const WQuat&) const = default;
};

struct ChestSlot {
    uint8_t type = 0;  // ItemType
    uint16_t count = 0;
    bool operator==(const ChestSlot&) const = default;
};

// One world change. Only the fields of its type travel; the others stay zero.
struct UpdateRecord {
    UpdateType ut = UpdateType::SpecialSkipMarker;
    uint8_t buildType = 0;  // BuildableType: BuildNew, BuildRem
    int16_t x = 0, y = 0, z = 0;
    uint8_t rotIndex = 0;
    uint8_t itemType = 0;  // ItemType: objects, cooker food, chest moves, Give/TakeItem
    WVec3 pos;
    WQuat rot;
    uint8_t flags = 0;             // PlantsTakenFromSeedBox: bit i = slot i taken
    int32_t count = 0;             // chest moves, Give/TakeItem
    int32_t spawnId = 0;           // ItemSpawn, ItemTaken, ItemAttachedToHook
    std::vector<ChestSlot> chest;  // ChestState
    bool operator==(const UpdateRecord&) const = default;
};

// The bytes a record takes, its type byte included.
size_t recordSize(const UpdateRecord& r);

// What the tool block holds, by the active item.
enum class ToolBlock { None, Hook, Hammer, Placeable };
ToolBlock toolBlockFor(uint8_t activeItem);
size_t toolBlockSize(ToolBlock b);

// A player's pose and tool: what a device sends of itself and the relay sends of the others.
struct PlayerPose {
    WVec3 pos;
    uint8_t activeItem = 0;  // ItemType
    WVec3 toolPos;           // Hook: hook position; Placeable: held object position
    float hookYaw = 0;       // Hook
    WVec3 euler;             // Placeable
    uint8_t buildType = 0;   // Hammer: preview element
    int32_t gridX = 0, gridY = 0, gridZ = 0;
    uint8_t rotIndex = 0;
    bool operator==(const PlayerPose&) const = default;
};
size_t poseSize(const PlayerPose& p);

struct DeviceDatagram {
    PlayerPose pose;
    int32_t ack = 0;       // highest relay change the device applied
    int32_t firstSeq = 0;  // sequence of records[0]
    std::vector<UpdateRecord> records;
    bool operator==(const DeviceDatagram&) const = default;
};

struct RelayDatagram {
    int32_t word = kRelayWord;
    int32_t length = 0;  // filled by the encoder
    int32_t serverTime = 0;
    uint8_t slot = 0;
    int32_t ack = 0;  // highest sequence received from this device
    uint8_t mask = 0;
    std::array<PlayerPose, kMaxSlots> poses{};  // only the slots of `mask` travel
    int32_t baseUpdateId = 0;
    int32_t firstSeq = 0;
    std::vector<UpdateRecord> records;  // at most 255
    bool operator==(const RelayDatagram&) const = default;
};

// Fixed parts of each datagram: everything but the pose's tool block and the records.
constexpr size_t kDeviceDatagramFixedSize = 33;
// Relay: word, length, time, slot, ack, mask, base id, count; the first sequence (4 more bytes)
// travels only with records.
constexpr size_t kRelayDatagramFixedSize = 23;

// A relay datagram as a device reads it: everything before the first thing that cannot be read,
// so that a datagram cut short, or holding a record whose size the device cannot know, keeps
// what came before it. Its parts in datagram order, each true once read whole.
struct RelayRead {
    RelayDatagram value;  // the fields read; records: those read whole
    bool head = false;    // word, length, server time, slot
    bool ack = false;
    bool mask = false;
    int slotsRead = 0;  // slots 0 .. slotsRead-1 handled: absent from the mask, or their pose read whole
    bool base = false;
    bool count = false;    // the record count, and the first sequence when there are records
    bool records = false;  // every record, read whole
    // The type byte of a record that may not travel to a device: the read stopped before it.
    std::optional<uint8_t> unsizedType;
    // What stopped the read (empty when nothing did), and where.
    std::string error;
    size_t errorAt = 0;
    // Read to its end with nothing left over, and its length field is its size.
    bool whole = false;
};
RelayRead readRelayDatagram(std::span<const uint8_t> bytes);

std::vector<uint8_t> encodeDeviceDatagram(const DeviceDatagram& d);
std::vector<uint8_t> encodeRelayDatagram(const RelayDatagram& d);
// Bounds-checked. A datagram is refused whole when it ends early, has bytes left over, its length
// field differs from its size, or it holds a record that may not travel its way (a relay
// datagram is read by readRelayDatagram, and refused unless that read it whole).
Decoded<DeviceDatagram> decodeDeviceDatagram(std::span<const uint8_t> bytes);
Decoded<RelayDatagram> decodeRelayDatagram(std::span<const uint8_t> bytes);

std::vector<uint8_t> encodeGoodbye();
bool isGoodbye(std::span<const uint8_t> bytes);

void writeRecord(ByteWriter& w, const UpdateRecord& r);
bool readRecord(ByteReader& rd, UpdateRecord& r, Direction d);

}  // namespace wire
