#pragma once
// A room's world as the lobby keeps it: the uploaded map, decoded with the game's own codec, kept
// up to date with every change the room relays, and the parts of the world that the server owns
// (chest contents, device timers, the debris in the sea). Pure: no sockets, no clock of its own.
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "formats/map/MapCodec.h"
#include "formats/wire/Datagrams.h"

namespace lobby {

// Seconds a purifier or a cooker takes; the game's own devices take as long.
constexpr float kDeviceCycleSeconds = 30;
// Growing time of a palm in a shared game (the game plants with this time in a shared game).
constexpr float kPalmGrowSeconds = 240;
// A seed box planting in a shared game.
constexpr float kSeedGrowSeconds = 210;
// Debris never piles up past this many items in one room's sea.
constexpr size_t kMaxFloatingItems = 96;

// A change the world made by itself, for the room's sequence: a device finished, a wave came.
using WorldEvents = std::vector<wire::UpdateRecord>;

// The answer to a chest request: the record for the device that asked (TakeItem or GiveItem) and
// the chest's new contents for everyone; nothing when the move was refused.
struct ChestAnswer {
    bool accepted = false;
    wire::UpdateRecord forSender;
    wire::UpdateRecord forAll;
};

class RoomWorld {
public:
    explicit RoomWorld(uint32_t seed = 1) : rng_(seed) {}

    // Takes the uploaded map file; false when it does not read whole.
    bool load(std::span<const uint8_t> mapFile);
    const MapData& map() const { return map_; }

    // Applies one relayed change (types 0-5, 8, 10-14). Changes that find nothing to change
    // (a removal of what is not there, a device record where no such device stands) leave the
    // world as it is.
    void apply(const wire::UpdateRecord& r);

    // A chest request (TryToAddItems / TryToTakeItems), with the game's stack rules.
    ChestAnswer chestRequest(const wire::UpdateRecord& r);

    // The first device taker of an item wins: true when the item was still in the sea.
    bool takeItem(int32_t spawnId);

    // Lets `dt` seconds of the room's clock pass at time `nowMs`: devices count down and debris
    // drifts away or arrives. The changes the world made are appended to `out`.
    void advance(float dt, int32_t nowMs, WorldEvents& out);

    // The first debris of a fresh room, spread along the current.
    void spawnFirstItems(int32_t nowMs, WorldEvents& out);

    // The map file as a guest downloads it: today's raft, devices and chests, with the items now in
    // the sea as its floating block.
    std::vector<uint8_t> mapFileNow() const;

    const std::vector<MapFloatingItem>& floating() const { return floating_; }

private:
    MapObject* findObject(const wire::WVec3& pos, ItemType kind);
    void raftBounds(float& minX, float& maxX, float& minZ, float& maxZ) const;
    void spawnItem(float ofsAlong, float ofsCross, int32_t nowMs, WorldEvents& out);
    void spawnWave(int32_t nowMs, WorldEvents& out);
    float uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng_); }

    MapData map_;
    std::vector<MapFloatingItem> floating_;
    float timeUntilNextWave_ = 0;
    int32_t lastSpawnId_ = 0;
    std::mt19937 rng_;
};

}  // namespace lobby
