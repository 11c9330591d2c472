#pragma once
// The rules of a world that a room shares: how far from the raft a change may lie, how much a
// shared world may hold, what each device takes in each of its states, the chest's stacks. The
// room applies every change through them and the games apply what the room sends through them,
// so a device that sends what no honest game would cannot plant it anywhere.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/map/MapData.h"
#include "kinds/BuildableType.h"
#include "kinds/ItemType.h"

namespace rules {

// ---- Limits of a shared world ----
// Chosen from what real rafts need: the largest built-in map has 142 elements and 13 objects, a
// raft a group builds over weeks some thousands. Far below what costs a device real memory (an
// element takes about 1.5 KB in a game).
constexpr size_t kMaxSharedElements = 20000;
constexpr size_t kMaxSharedObjects = 2000;
constexpr size_t kMaxSharedChests = 200;
// A change may lie at most this many cells outside the box of the raft (every honest build
// touches an element already there).
constexpr int32_t kReachCells = 8;
// Devices and furniture stand on the raft's decks: at most this far (in world units) outside it.
constexpr float kObjectReach = 4.f;
// Debris comes at most 60 units upstream of the raft and drifts 20 past it.
constexpr float kFloatingReach = 100.f;
constexpr size_t kMaxFloatingItems = 96;
// An inventory stack no game reaches; beyond it counts overflow when added to.
constexpr int32_t kMaxStackCount = 1000000;

// The chest: 8 stacks of at most 100.
constexpr int kChestMaxStacks = 8;
constexpr int kChestStackLimit = 100;
// The most one chest move can carry: a whole chest.
constexpr int32_t kMaxChestMove = kChestMaxStacks * kChestStackLimit;

// Device timers of a shared game (the game plants and starts with the same times there).
constexpr float kDeviceCycleSeconds = 30;
constexpr float kPalmGrowSeconds = 240;
constexpr float kSeedGrowSeconds = 210;
// Each game grows seeds and palms by its own clock, started when it heard of the planting: it may
// be this far ahead of the room's.
constexpr float kGrowSlackSeconds = 30;
// Device timers in a map: a finished one may lie a little below zero.
constexpr float kMinTimer = -60;
constexpr float kMaxTimer = 3600;
// As a game finds the device a change is for: the first of its kind within this squared distance.
constexpr float kDeviceRangeSq = 0.1f;
// As a game takes an object away: every one of its kind within this on each axis.
constexpr float kObjectRemoveReach = 0.01f;

// Grid and world units.
constexpr float kCellSize = 1.f;
constexpr float kLevelHeight = 2.f;

// ---- Why a change was refused ----
enum class Refusal : uint8_t {
    None = 0,
    BadValue,     // a kind, count, rotation or number no game sends
    OutOfReach,   // too far from the raft, or off the grid
    Occupied,     // the slot or spot already holds it (or what keeps it out)
    Unsupported,  // nothing there to stand on, or nothing to remove
    Limit,        // the shared world is full
    NoDevice,     // no device of that kind where the change says
    DeviceState,  // the device cannot take it in its state now
    NotAccepted,  // the device does not take that item (a chest as cooker food)
    Chest,        // a chest move the chest's stacks do not allow
    ItemGone,     // the floating item is not in the sea (taken already)
    LastFloor,    // the raft's last floor stays
    Flood,        // too many corrections waiting for one device
};
constexpr int kRefusalCount = 13;
const char* refusalName(Refusal r);
// The same as one word for counters ("out_of_reach").
const char* refusalKey(Refusal r);

// ---- Where things may be ----
// The raft's box in cells. Like the game's raft bounds it holds the origin and never shrinks
// when an element goes.
struct RaftBox {
    int32_t minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
    void widen(int32_t x, int32_t y, int32_t z);
};
bool cellInReach(const RaftBox& b, int32_t x, int32_t y, int32_t z);
// A point in world units at most `margin` outside the raft's box.
bool pointInReach(const RaftBox& b, float x, float y, float z, float margin);
// Finite and inside the world a map may hold.
bool pointInWorld(float x, float y, float z);
// Finite and of unit length, as every rotation the game writes.
bool wholeRotation(float x, float y, float z, float w);

// ---- Items ----
// A kind an item in an inventory or a chest can be of.
bool isRealItem(int32_t t);
// What a cooker cooks.
bool isRawFood(ItemType t);

// ---- Devices: what each takes in its state; each changes the block only when it takes it ----
Refusal startPurifier(PurifierBlock& p);
Refusal takeWater(PurifierBlock& p);
Refusal startCooker(CookerBlock& c, ItemType food);
Refusal takeFood(CookerBlock& c);
Refusal startPalm(PalmBoxBlock& p);
Refusal killPalm(PalmBoxBlock& p);
Refusal addSeed(SeedBoxBlock& s);
Refusal takePlants(SeedBoxBlock& s, uint8_t mask);

// ---- Chests ----
int chestTotal(const std::vector<MapStack>& chest, ItemType t);
int chestRoomFor(const std::vector<MapStack>& chest, ItemType t);
// A move of `count` of `t` into or out of the chest, with the game's stack rules (the first stack
// of the kind with room first; taking empties the last stack first).
Refusal chestAdd(std::vector<MapStack>& chest, ItemType t, int32_t count);
Refusal chestTake(std::vector<MapStack>& chest, ItemType t, int32_t count);
// At most 8 stacks, each a real item, 1 to 100 of it.
bool chestContentsValid(const std::vector<MapStack>& chest);

// ---- Whole maps ----
// The first thing of `m` beyond what a shared world may hold (empty when there is none): element,
// object and chest counts, chest stacks, inventory counts, device timers. The damage check of the
// map file (checkMapFile) comes first; this only adds the limits of a shared world.
std::string sharedMapProblem(const MapData& m);

}  // namespace rules
