#pragma once
// A room's world as the lobby keeps it: the uploaded map, decoded with the game's own codec, kept
// up to date with every change the room takes, and the parts of the world that the server owns
// (chest contents, device timers, the debris in the sea). Every change goes through the rules of
// a shared world (rules/): what they refuse leaves the world as it was and says what brings the
// sender's own world back in line. Pure: no sockets, no clock of its own.
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "formats/map/MapCodec.h"
#include "formats/wire/Datagrams.h"
#include "rules/RaftGrid.h"
#include "rules/WorldRules.h"

namespace lobby {

using rules::kDeviceCycleSeconds;
using rules::kMaxFloatingItems;
using rules::kPalmGrowSeconds;
using rules::kSeedGrowSeconds;

// Changes the world made by itself (a device finished, a wave came), or the records that bring a
// refused sender's world back in line.
using WorldEvents = std::vector<wire::UpdateRecord>;

// The answer to a chest request: the record for the device that asked (TakeItem or GiveItem) and
// the chest's new contents for everyone; nothing when the move was refused.
struct ChestAnswer {
    bool accepted = false;
    rules::Refusal refusal = rules::Refusal::None;
    wire::UpdateRecord forSender;
    wire::UpdateRecord forAll;
};

class RoomWorld {
public:
    explicit RoomWorld(uint32_t seed = 1) : rng_(seed) {}

    // Takes the uploaded map file when it passes the map file's damage check (the one the game
    // loads its own files with) and fits a shared world; otherwise `why` says what is wrong.
    bool load(std::span<const uint8_t> mapFile, std::string* why = nullptr);

    // Applies one relayed change (types 0-5, 8, 10-14) as the rules allow. A refused change leaves
    // the world as it was, and `fix` gets the records that bring the sender's world back to the
    // room's (the inverse of its change, the state of the device it was for); often none.
    rules::Refusal apply(const wire::UpdateRecord& r, WorldEvents& fix);

    // A chest request (TryToAddItems / TryToTakeItems), with the game's stack rules.
    ChestAnswer chestRequest(const wire::UpdateRecord& r);

    // The first device taker of an item wins: true when the item was still in the sea.
    bool takeItem(int32_t spawnId);

    // Lets `dt` seconds of the room's clock pass at time `nowMs`: devices count down and debris
    // drifts away or arrives. The changes the world made are appended to `out`.
    void advance(float dt, int32_t nowMs, WorldEvents& out);

    // The first debris of a fresh room, spread along the current.
    void spawnFirstItems(int32_t nowMs, WorldEvents& out);

    // The world as a map: the uploaded map with today's raft, devices and chests. `mapFileNow` is
    // its file as a guest downloads it, with the items now in the sea as its floating block.
    MapData map() const;
    std::vector<uint8_t> mapFileNow() const;

    const rules::RaftGrid& raft() const { return raft_; }
    const std::vector<MapObject>& objects() const { return map_.objects; }
    const std::vector<MapFloatingItem>& floating() const { return floating_; }

    // The records that put a device of any state into the state of `o` (its chest's contents).
    static WorldEvents stateRecords(const MapObject& o);

private:
    MapObject* findObject(const wire::WVec3& pos, ItemType kind);
    rules::Refusal build(const wire::UpdateRecord& r, WorldEvents& fix);
    rules::Refusal unbuild(const wire::UpdateRecord& r, WorldEvents& fix);
    rules::Refusal place(const wire::UpdateRecord& r, WorldEvents& fix);
    rules::Refusal device(const wire::UpdateRecord& r, WorldEvents& fix);
    void raftBounds(float& minX, float& maxX, float& minZ, float& maxZ) const;
    void spawnItem(float ofsAlong, float ofsCross, int32_t nowMs, WorldEvents& out);
    void spawnWave(int32_t nowMs, WorldEvents& out);
    float uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng_); }

    // The map as uploaded, but for its raft, which lives in raft_.
    MapData map_;
    rules::RaftGrid raft_;
    size_t chests_ = 0;
    std::vector<MapFloatingItem> floating_;
    float timeUntilNextWave_ = 0;
    int32_t lastSpawnId_ = 0;
    std::mt19937 rng_;
};

}  // namespace lobby
