#pragma once
// Everything a map file holds, as plain values (layout in MapFormat.h). The game fills it from the
// scene before saving and rebuilds the scene from it after reading; the lobby server and
// driftwood-mapkit use it as is. Kinds keep whatever number the file had, even one outside the
// enumeration, so that reading and writing again gives the same bytes.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "formats/map/MapFormat.h"
#include "kinds/BuildableType.h"
#include "kinds/ItemType.h"

struct MapVec3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const MapVec3&) const = default;
};

struct MapQuat {
    float x = 0, y = 0, z = 0, w = 1;
    bool operator==(const MapQuat&) const = default;
};

// One vital stat as the file stores it: maximum first, then current.
struct MapBar {
    float max = 100, cur = 100;
    bool operator==(const MapBar&) const = default;
};

// One counted stack of the inventory or of a chest.
struct MapStack {
    ItemType type = ItemType::None;
    int32_t count = 0;
    bool operator==(const MapStack&) const = default;
};

// One raft element on the grid.
struct MapElement {
    BuildableType type = BuildableType::Bad;
    int32_t x = 0, y = 0, z = 0;
    int32_t rot = 0;  // 0..3, yaw = rot x 90 degrees
    bool operator==(const MapElement&) const = default;
};

// Device blocks: the saved state of each device, field for field as its writeTo/readFrom
// stores it. States are the devices' own enumerations as numbers (0 Empty, 1 working, 2 Ready).
struct PurifierBlock {
    int32_t state = 0;  // WaterPurifierState
    float timeLeft = 0;
    bool operator==(const PurifierBlock&) const = default;
};

struct CookerBlock {
    int32_t state = 0;  // CookerState
    ItemType cookingType = ItemType::None;
    float timeLeft = 0;
    bool operator==(const CookerBlock&) const = default;
};

struct SeedBoxSlotBlock {
    ItemType type = ItemType::None;  // None = free slot
    float timeLeft = 0;
    float totalTime = 0;
    bool operator==(const SeedBoxSlotBlock&) const = default;
};

struct SeedBoxBlock {
    std::array<SeedBoxSlotBlock, mapfile::kSeedBoxSlotCount> slots{};
    bool operator==(const SeedBoxBlock&) const = default;
};

struct PalmBoxBlock {
    int32_t state = 0;  // PalmBoxState
    int32_t axeHitsLeftToDestroyTree = 0;
    float totalGrowTime = 0;
    float nowGrowTime = 0;
    bool operator==(const PalmBoxBlock&) const = default;
};

// One placed device or piece of furniture. Only the block that belongs to `kind` is written and
// read (chest for Chest, purifier for WaterPurifier, cooker for Cooker, seedBox for SeedPot,
// palmBox for PalmBox); the others keep their defaults.
struct MapObject {
    ItemType kind = ItemType::None;
    MapVec3 pos;
    MapQuat rot;
    std::vector<MapStack> chest;
    PurifierBlock purifier;
    CookerBlock cooker;
    SeedBoxBlock seedBox;
    PalmBoxBlock palmBox;
    bool operator==(const MapObject&) const = default;
};

// One entry of the optional floating-item block.
struct MapFloatingItem {
    int32_t id = 0;  // network identity and spawn clock value
    MapVec3 pos;
    bool operator==(const MapFloatingItem&) const = default;
};

struct MapData {
    int32_t version = kMapVersionCurrent;
    MapVec3 playerPos;
    MapQuat cameraRot;
    float rotX = 0, rotY = 0;
    MapBar health, food, drink;
    std::vector<MapStack> inventory;
    ItemType activeItem = ItemType::None;
    std::vector<ItemType> quickBar;
    std::vector<MapElement> raft;
    std::vector<MapObject> objects;
    // Present only when the file carries the floating-item block.
    std::optional<std::vector<MapFloatingItem>> floating;
    // Bytes after everything understood (at most 4 in a file without floating block); kept so
    // that a file read and written again stays the same.
    std::vector<uint8_t> trailing;
    bool operator==(const MapData&) const = default;
};
