/*
 * Holds one shared map in step with relayed changes and runs what moves by itself: device timers,
 * chest moves and drifting debris. apply writes a relayed record into map_, while chestRequest,
 * takeItem and advance decide an outcome here and hand it back to the caller. Records carry no
 * device id, so a device is found by its kind and position. Live debris stays in floating_, apart
 * from map_, until mapFileNow joins the two. A successful load replaces the map and drops the
 * debris, so it belongs before the other calls.
 */
#include "lobby/RoomWorld.h"

#include <algorithm>
#include <cmath>

namespace lobby {
namespace {

using wire::UpdateRecord;
using wire::UpdateType;

// Together these give an empty chest room for 8 x 100 = 800 items of one kind.
constexpr int kChestMaxStacks = 8;
constexpr int kChestStackLimit = 100;
// Debris drifts 0.1 unit per second of the room's clock, as every device computes it.
constexpr float kDriftPerMs = 1e-4f;

MapVec3 toMap(const wire::WVec3& v) {
    return {v.x, v.y, v.z};
}

// Takes the raw number from the record, so the range is checked before the cast to ItemType; both
// end values are excluded.
bool validItemKind(int t) {
    return t > static_cast<int>(ItemType::None) && t < static_cast<int>(ItemType::TotalItemsCount);
}

int totalOf(const std::vector<MapStack>& chest, ItemType t) {
    int n = 0;
    for (const MapStack& s : chest)
        if (s.type == t) n += s.count;
    return n;
}

// Free slots count 100 each, and stacks of the same kind add what they lack. With seven stacks,
// one of them 60 of this kind, the room is 100 + 40 = 140.
int placeFor(const std::vector<MapStack>& chest, ItemType t) {
    int n = kChestStackLimit * (kChestMaxStacks - static_cast<int>(chest.size()));
    for (const MapStack& s : chest)
        if (s.type == t) n += kChestStackLimit - s.count;
    return n;
}

// Carries the full contents in stack order, not the difference; an emptied chest gives an empty
// list.
UpdateRecord chestStateOf(const MapObject& o) {
    UpdateRecord r;
    r.ut = UpdateType::ChestState;
    r.pos = {o.pos.x, o.pos.y, o.pos.z};
    for (const MapStack& s : o.chest)
        r.chest.push_back({static_cast<uint8_t>(s.type), static_cast<uint16_t>(s.count)});
    return r;
}

UpdateRecord atDevice(UpdateType t, const MapObject& o) {
    UpdateRecord r;
    r.ut = t;
    r.pos = {o.pos.x, o.pos.y, o.pos.z};
    return r;
}

}  // namespace

// Decodes into a local first, so a refused file leaves the current map and debris untouched.
bool RoomWorld::load(std::span<const uint8_t> mapFile) {
    MapReadResult r = decodeMap(mapFile);
    if (r.stoppedEarly) return false;
    map_ = std::move(r.map);
    // The debris of a shared game is the server's: what the file brought is not carried over.
    map_.floating.reset();
    map_.trailing.clear();
    floating_.clear();
    return true;
}

// The pointer leads into map_.objects and holds only until that list changes; null means no match.
MapObject* RoomWorld::findObject(const wire::WVec3& pos, ItemType kind) {
    // As the game finds a device: the first of its kind within a squared distance of 0.1.
    for (MapObject& o : map_.objects) {
        if (o.kind != kind) continue;
        const float dx = o.pos.x - pos.x, dy = o.pos.y - pos.y, dz = o.pos.z - pos.z;
        // The limit applies to the square, so the reach is about 0.316 units: 0.3 off on one axis
        // gives 0.09 and matches, 0.32 gives 0.1024 and does not.
        if (dx * dx + dy * dy + dz * dz < 0.1f) return &o;
    }
    return nullptr;
}

// Kinds without a case change nothing. That includes PurifierDone, CookerDone and PalmReady, so
// the timers in advance decide when a device finishes.
void RoomWorld::apply(const UpdateRecord& r) {
    switch (r.ut) {
        case UpdateType::BuildNew: {
            const MapElement e{static_cast<BuildableType>(r.buildType), r.x, r.y, r.z, r.rotIndex};
            // Like spawnOnGrid: an element already standing there is not added twice.
            const bool present = std::any_of(map_.raft.begin(), map_.raft.end(), [&](const MapElement& m) {
                // Rotation is not compared: building the same type in the same cell again keeps
                // the first rotation.
                return m.type == e.type && m.x == e.x && m.y == e.y && m.z == e.z;
            });
            if (!present) map_.raft.push_back(e);
            break;
        }
        case UpdateType::BuildRem: {
            const auto t = static_cast<BuildableType>(r.buildType);
            std::erase_if(map_.raft, [&](const MapElement& m) {
                return m.type == t && m.x == r.x && m.y == r.y && m.z == r.z;
            });
            break;
        }
        case UpdateType::ObjectNew: {
            const auto kind = static_cast<ItemType>(r.itemType);
            // A second object of the same kind within findObject's reach is dropped, but another
            // kind at that spot is still added.
            if (!isPlaceableItemType(kind) || findObject(r.pos, kind)) break;
            MapObject o;
            o.kind = kind;
            o.pos = toMap(r.pos);
            o.rot = {r.rot.x, r.rot.y, r.rot.z, r.rot.w};
            map_.objects.push_back(o);
            break;
        }
        case UpdateType::ObjectRem: {
            // Like destroyObjectOfTypeAt: every object of the kind within 0.01 on each axis.
            const auto kind = static_cast<ItemType>(r.itemType);
            // This is tighter than findObject: an object 0.05 away can be started or emptied by a
            // record, yet is not removed by one.
            std::erase_if(map_.objects, [&](const MapObject& o) {
                return o.kind == kind && std::fabs(o.pos.x - r.pos.x) < 0.01f &&
                       std::fabs(o.pos.y - r.pos.y) < 0.01f && std::fabs(o.pos.z - r.pos.z) < 0.01f;
            });
            break;
        }
        case UpdateType::PurifierStart:
            // States run 0 idle, 1 running, 2 done. A repeated start in state 1 or 2 must not wind
            // the timer back.
            if (MapObject* o = findObject(r.pos, ItemType::WaterPurifier); o && o->purifier.state == 0)
                o->purifier = {1, kDeviceCycleSeconds};
            break;
        case UpdateType::WaterTakenFromPuri:
            if (MapObject* o = findObject(r.pos, ItemType::WaterPurifier)) o->purifier = {0, 0};
            break;
        case UpdateType::CookerStart:
            // The game restarts a cooker whatever it was doing.
            if (MapObject* o = findObject(r.pos, ItemType::Cooker))
                o->cooker = {1, static_cast<ItemType>(r.itemType), kDeviceCycleSeconds};
            break;
        case UpdateType::FoodTakenFromCooker:
            if (MapObject* o = findObject(r.pos, ItemType::Cooker))
                o->cooker.state = 0, o->cooker.timeLeft = 0;
            break;
        case UpdateType::PalmStart:
            // A palm counts up from 0 to its total, where purifiers and cookers count down. One
            // already growing or grown is not restarted.
            if (MapObject* o = findObject(r.pos, ItemType::PalmBox); o && o->palmBox.state == 0)
                o->palmBox = {1, 5, kPalmGrowSeconds, 0};
            break;
        case UpdateType::PalmKilled:
            if (MapObject* o = findObject(r.pos, ItemType::PalmBox))
                o->palmBox.state = 0, o->palmBox.axeHitsLeftToDestroyTree = 5, o->palmBox.nowGrowTime = 0;
            break;
        case UpdateType::SeedAdded:
            if (MapObject* o = findObject(r.pos, ItemType::SeedPot)) {
                // One record plants one seed, in the first empty slot; the inner break leaves only
                // this loop. A full pot stays as it is.
                for (SeedBoxSlotBlock& s : o->seedBox.slots) {
                    if (s.type != ItemType::None) continue;
                    s = {ItemType::Potato, kSeedGrowSeconds, kSeedGrowSeconds};
                    break;
                }
            }
            break;
        case UpdateType::PlantsTakenFromSeedBox:
            if (MapObject* o = findObject(r.pos, ItemType::SeedPot)) {
                // Bit i stands for slot i, so flags of 3 clear slots 0 and 1, which later seeds
                // then fill first.
                for (int i = 0; i < mapfile::kSeedBoxSlotCount; ++i)
                    if (r.flags & (1 << i)) o->seedBox.slots[i] = {};
            }
            break;
        default:
            break;
    }
}

// A move happens whole or not at all: each refusal returns before the chest is touched, with
// accepted still false.
ChestAnswer RoomWorld::chestRequest(const UpdateRecord& r) {
    ChestAnswer a;
    MapObject* chest = findObject(r.pos, ItemType::Chest);
    // A negative count has to stop here, since it would pass the room and stock comparisons below.
    if (!chest || !validItemKind(r.itemType) || r.count <= 0) return a;
    const auto t = static_cast<ItemType>(r.itemType);
    std::vector<MapStack>& items = chest->chest;
    if (r.ut == UpdateType::TryToAddItems) {
        // With room for the whole count proven first, the loop can open new stacks without
        // checking the slot limit again.
        if (placeFor(items, t) < r.count) return a;
        int left = r.count;
        while (left > 0) {
            // The first stack of the kind with room, else a new stack at the end.
            auto it = std::find_if(items.begin(), items.end(), [&](const MapStack& s) {
                return s.type == t && s.count < kChestStackLimit;
            });
            if (it == items.end()) it = items.insert(items.end(), MapStack{t, 0});
            // Adding 150 to a chest with one stack of 60 puts 40 there, then 100 and 10 into two
            // new stacks.
            const int n = std::min(left, kChestStackLimit - it->count);
            it->count += n;
            left -= n;
        }
        // The answer is named from the sender's side: items put into the chest are taken from the
        // sender.
        a.forSender.ut = UpdateType::TakeItem;
    } else if (r.ut == UpdateType::TryToTakeItems) {
        if (totalOf(items, t) < r.count) return a;
        // The last stack is emptied first.
        int left = r.count;
        // Taking 50 from stacks of 100 and 30 empties the 30, then leaves 80 in the first.
        for (auto it = items.rbegin(); it != items.rend() && left > 0; ++it) {
            if (it->type != t) continue;
            const int n = std::min(left, it->count);
            it->count -= n;
            left -= n;
        }
        // Emptied stacks go only after the loop, because erasing inside it would invalidate its
        // iterators. Left in place, they would still use up slots in placeFor.
        std::erase_if(items, [](const MapStack& s) { return s.type == ItemType::None || s.count == 0; });
        a.forSender.ut = UpdateType::GiveItem;
    } else {
        return a;
    }
    a.accepted = true;
    a.forSender.itemType = r.itemType;
    a.forSender.count = r.count;
    // Built after the move, so that everyone receives the new contents.
    a.forAll = chestStateOf(*chest);
    return a;
}

// The erase settles a race: a second call with the same id finds nothing and returns false. This
// relies on the unique ids from spawnItem.
bool RoomWorld::takeItem(int32_t spawnId) {
    const auto it = std::find_if(floating_.begin(), floating_.end(),
                                 [&](const MapFloatingItem& f) { return f.id == spawnId; });
    if (it == floating_.end()) return false;
    floating_.erase(it);
    return true;
}

// dt is in seconds, nowMs in milliseconds. Sunken debris is removed before a new wave, which frees
// places under the item cap.
void RoomWorld::advance(float dt, int32_t nowMs, WorldEvents& out) {
    for (MapObject& o : map_.objects) {
        switch (o.kind) {
            case ItemType::WaterPurifier:
                // The state is tested first, so idle timers do not run. Exactly 0 is not yet done:
                // with steps of 10 s, a 30 s cycle ends on the fourth call.
                if (o.purifier.state == 1 && (o.purifier.timeLeft -= dt) < 0) {
                    o.purifier = {2, 0};
                    out.push_back(atDevice(UpdateType::PurifierDone, o));
                }
                break;
            case ItemType::Cooker:
                if (o.cooker.state == 1 && (o.cooker.timeLeft -= dt) < 0) {
                    // Set field by field, because cookingType must survive for the record below.
                    o.cooker.state = 2;
                    o.cooker.timeLeft = 0;
                    UpdateRecord r = atDevice(UpdateType::CookerDone, o);
                    r.itemType = static_cast<uint8_t>(o.cooker.cookingType);
                    out.push_back(r);
                }
                break;
            case ItemType::PalmBox:
                if (o.palmBox.state == 1 && (o.palmBox.nowGrowTime += dt) >= o.palmBox.totalGrowTime) {
                    // As a device that hears PalmReady stores it.
                    o.palmBox.state = 2;
                    o.palmBox.totalGrowTime = o.palmBox.nowGrowTime = kPalmGrowSeconds;
                    out.push_back(atDevice(UpdateType::PalmReady, o));
                }
                break;
            case ItemType::SeedPot:
                // Every device grows its seeds by itself; the server keeps time only for the file.
                for (SeedBoxSlotBlock& s : o.seedBox.slots)
                    if (s.type != ItemType::None && s.timeLeft > 0)
                        s.timeLeft = std::max(0.f, s.timeLeft - dt);
                break;
            default:
                break;
        }
    }

    float minX, maxX, minZ, maxZ;
    raftBounds(minX, maxX, minZ, maxZ);
    // Items past the raft's far side sink on every device; forget them too.
    std::erase_if(floating_, [&](const MapFloatingItem& f) {
        // pos stays the spawn position and the id doubles as the spawn time, so drift is worked
        // out from age. With maxZ at 5, an item spawned at z -10 goes after 35 units, about 350
        // seconds.
        return f.pos.z + static_cast<float>(nowMs - f.id) * kDriftPerMs > maxZ + 20;
    });
    timeUntilNextWave_ -= dt;
    // At most one wave comes per call, however large dt is.
    if (timeUntilNextWave_ < 0) {
        spawnWave(nowMs, out);
        // A bigger raft catches more, so its debris comes less often.
        timeUntilNextWave_ = map_.raft.size() > 30 ? uniform(10, 30) : uniform(5, 30);
    }
}

void RoomWorld::raftBounds(float& minX, float& maxX, float& minZ, float& maxZ) const {
    // An empty raft counts as a point at the origin; otherwise the reversed start values below
    // would come out as its bounds.
    if (map_.raft.empty()) {
        minX = maxX = minZ = maxZ = 0;
        return;
    }
    minX = minZ = 1e9f;
    maxX = maxZ = -1e9f;
    for (const MapElement& e : map_.raft) {
        minX = std::min(minX, static_cast<float>(e.x));
        maxX = std::max(maxX, static_cast<float>(e.x));
        minZ = std::min(minZ, static_cast<float>(e.z));
        maxZ = std::max(maxZ, static_cast<float>(e.z));
    }
}

void RoomWorld::spawnItem(float ofsAlong, float ofsCross, int32_t nowMs, WorldEvents& out) {
    // At the cap nothing is spawned or reported and no id is used, so a wave may come out smaller.
    if (floating_.size() >= kMaxFloatingItems) return;
    float minX, maxX, minZ, maxZ;
    raftBounds(minX, maxX, minZ, maxZ);
    // With the current along +z: upstream of the raft, somewhere across its width.
    const float range = uniform(minX - 3, maxX + 3);
    MapFloatingItem f;
    // The spawn id is the clock, kept unique so that a taker takes exactly one item.
    f.id = std::max(nowMs, lastSpawnId_ + 1);
    // Three items spawned at clock 5000 get ids 5000, 5001 and 5002.
    lastSpawnId_ = f.id;
    f.pos = {range + ofsCross, 0, minZ - 10 + ofsAlong};
    floating_.push_back(f);
    UpdateRecord r;
    r.ut = UpdateType::ItemSpawn;
    r.pos = {f.pos.x, f.pos.y, f.pos.z};
    r.spawnId = f.id;
    out.push_back(r);
}

void RoomWorld::spawnWave(int32_t nowMs, WorldEvents& out) {
    const int w = std::uniform_int_distribution<int>(0, 4)(rng_);
    auto r = [&](float a, float b) { return uniform(a, b); };
    switch (w) {
        case 0:
            spawnItem(r(0.5f, 1), r(0.5f, 1), nowMs, out);
            spawnItem(0, 0, nowMs, out);
            break;
        case 4:
            spawnItem(0, 0, nowMs, out);
            break;
        // Here w is 1, 2 or 3, for three, four or five items.
        default:
            spawnItem(r(0.2f, 1), r(0.2f, 1), nowMs, out);
            spawnItem(-r(0.2f, 1), -r(0.2f, 1), nowMs, out);
            spawnItem(0, 0, nowMs, out);
            if (w >= 2) spawnItem(r(0.2f, 1), -r(0.2f, 1), nowMs, out);
            if (w >= 3) spawnItem(-r(0.5f, 1), r(0.2f, 1), nowMs, out);
            break;
    }
}

// With minZ at 0 the items land between z -60 and 20, since spawnItem starts 10 units upstream.
void RoomWorld::spawnFirstItems(int32_t nowMs, WorldEvents& out) {
    // Spread along the current as the game spreads its first debris, but none so far downstream
    // that it would sink before anyone saw it.
    for (int i = 0; i < 15; ++i)
        spawnItem(uniform(-50, 30), 0, nowMs, out);
    // Without this the timer would still be at 0 and the next advance would add a wave at once.
    timeUntilNextWave_ = uniform(5, 30);
}

// Works on a copy, so map_ keeps no debris of its own. Items are written with their spawn position
// and id, without drift added.
std::vector<uint8_t> RoomWorld::mapFileNow() const {
    MapData m = map_;
    m.floating = floating_;
    return encodeMap(m);
}

}  // namespace lobby
