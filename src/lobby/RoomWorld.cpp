#include "lobby/RoomWorld.h"

#include <algorithm>
#include <cmath>

#include "rules/RaftRules.h"

namespace lobby {
namespace {

using rules::Refusal;
using wire::UpdateRecord;
using wire::UpdateType;

// Debris drifts 0.1 unit per second of the room's clock, as every device computes it.
constexpr float kDriftPerMs = 1e-4f;

MapVec3 toMap(const wire::WVec3& v) {
    return {v.x, v.y, v.z};
}

wire::WVec3 toWire(const MapVec3& v) {
    return {v.x, v.y, v.z};
}

UpdateRecord chestStateOf(const MapObject& o) {
    UpdateRecord r;
    r.ut = UpdateType::ChestState;
    r.pos = toWire(o.pos);
    for (const MapStack& s : o.chest)
        r.chest.push_back({static_cast<uint8_t>(s.type), static_cast<uint16_t>(s.count)});
    return r;
}

UpdateRecord atDevice(UpdateType t, const MapObject& o, ItemType item = ItemType::None) {
    UpdateRecord r;
    r.ut = t;
    r.pos = toWire(o.pos);
    r.itemType = static_cast<uint8_t>(item);
    return r;
}

UpdateRecord element(UpdateType t, const MapElement& e) {
    UpdateRecord r;
    r.ut = t;
    r.buildType = static_cast<uint8_t>(e.type);
    r.x = static_cast<int16_t>(e.x);
    r.y = static_cast<int16_t>(e.y);
    r.z = static_cast<int16_t>(e.z);
    r.rotIndex = static_cast<uint8_t>(e.rot);
    return r;
}

// The kind of device a device record is for.
ItemType deviceKind(UpdateType t) {
    switch (t) {
        case UpdateType::PurifierStart:
        case UpdateType::WaterTakenFromPuri:
            return ItemType::WaterPurifier;
        case UpdateType::CookerStart:
        case UpdateType::FoodTakenFromCooker:
            return ItemType::Cooker;
        case UpdateType::PalmStart:
        case UpdateType::PalmKilled:
            return ItemType::PalmBox;
        case UpdateType::SeedAdded:
        case UpdateType::PlantsTakenFromSeedBox:
            return ItemType::SeedPot;
        default:
            return ItemType::None;
    }
}

}  // namespace

bool RoomWorld::load(std::span<const uint8_t> mapFile, std::string* why) {
    const MapFileCheck check = checkMapFile(mapFile);
    std::string problem = check.damage;
    if (problem.empty()) problem = rules::sharedMapProblem(check.read.map);
    if (!problem.empty()) {
        if (why) *why = problem;
        return false;
    }
    map_ = check.read.map;
    raft_.assign(map_.raft);
    map_.raft.clear();
    chests_ =
        static_cast<size_t>(std::count_if(map_.objects.begin(), map_.objects.end(),
                                          [](const MapObject& o) { return o.kind == ItemType::Chest; }));
    // The debris of a shared game is the server's: what the file brought is not carried over, nor
    // the checksum of the owner's own file.
    map_.floating.reset();
    map_.trailing.clear();
    floating_.clear();
    return true;
}

MapObject* RoomWorld::findObject(const wire::WVec3& pos, ItemType kind) {
    // As the game finds a device: the first of its kind close enough.
    for (MapObject& o : map_.objects) {
        if (o.kind != kind) continue;
        const float dx = o.pos.x - pos.x, dy = o.pos.y - pos.y, dz = o.pos.z - pos.z;
        if (dx * dx + dy * dy + dz * dz < rules::kDeviceRangeSq) return &o;
    }
    return nullptr;
}

Refusal RoomWorld::apply(const UpdateRecord& r, WorldEvents& fix) {
    switch (r.ut) {
        case UpdateType::BuildNew:
            return build(r, fix);
        case UpdateType::BuildRem:
            return unbuild(r, fix);
        case UpdateType::ObjectNew:
        case UpdateType::ObjectRem:
            return place(r, fix);
        case UpdateType::PurifierStart:
        case UpdateType::WaterTakenFromPuri:
        case UpdateType::CookerStart:
        case UpdateType::FoodTakenFromCooker:
        case UpdateType::PalmStart:
        case UpdateType::PalmKilled:
        case UpdateType::SeedAdded:
        case UpdateType::PlantsTakenFromSeedBox:
            return device(r, fix);
        default:
            // What only the server sends, and what no device sends at all.
            return Refusal::BadValue;
    }
}

Refusal RoomWorld::build(const UpdateRecord& r, WorldEvents& fix) {
    const MapElement e{static_cast<BuildableType>(r.buildType), r.x, r.y, r.z, r.rotIndex};
    // Whatever the sender built here that the room does not keep, it takes away again; what the
    // room has there instead, it gets.
    auto undo = [&](Refusal why) {
        fix.push_back(element(UpdateType::BuildRem, e));
        for (const MapElement& b : raft_.at(e.x, e.y, e.z))
            if (rules::keepsOut(e.type, e.rot, b.type, b.rot) && !(b.type == e.type && b.rot == e.rot))
                fix.push_back(element(UpdateType::BuildNew, b));
        return why;
    };
    // A catcher turns only with the preview, which keeps it at rotation 0.
    if (!rules::isElementKind(e.type) || e.rot > 3 || (e.type == BuildableType::Floor_Catcher && e.rot != 0))
        return undo(Refusal::BadValue);
    if (!rules::cellInReach(raft_.box(), e.x, e.y, e.z)) return undo(Refusal::OutOfReach);
    const auto grid = rules::raftRules(raft_);
    // Built already (by another player at the same moment): both worlds hold it.
    if (grid.typeAt(e.x, e.y, e.z, e.type, e.rot)) return Refusal::Occupied;
    if (raft_.size() >= rules::kMaxSharedElements) return undo(Refusal::Limit);
    if (grid.holds(e.type, e.x, e.y, e.z, e.rot)) return undo(Refusal::Occupied);
    if (!grid.fits(e.type, e.x, e.y, e.z, e.rot)) {
        bool blocked = false;
        for (const MapElement& b : raft_.at(e.x, e.y, e.z))
            blocked = blocked || rules::keepsOut(e.type, e.rot, b.type, b.rot);
        return undo(blocked ? Refusal::Occupied : Refusal::Unsupported);
    }
    raft_.add(e);
    return Refusal::None;
}

Refusal RoomWorld::unbuild(const UpdateRecord& r, WorldEvents& fix) {
    const auto kind = static_cast<BuildableType>(r.buildType);
    if (!rules::isElementKind(kind) || r.rotIndex > 3) return Refusal::BadValue;
    const auto grid = rules::raftRules(raft_);
    // Gone already: both worlds are without it.
    if (!grid.typeAt(r.x, r.y, r.z, kind, r.rotIndex)) return Refusal::Unsupported;
    // The game never lets the last floor go (it cannot be damaged); it comes back to the sender.
    if (kind == BuildableType::Floor && raft_.count(BuildableType::Floor) <= 1) {
        fix.push_back(element(UpdateType::BuildNew, {kind, r.x, r.y, r.z, r.rotIndex}));
        return Refusal::LastFloor;
    }
    raft_.remove(kind, r.x, r.y, r.z, r.rotIndex);
    return Refusal::None;
}

Refusal RoomWorld::place(const UpdateRecord& r, WorldEvents& fix) {
    const auto kind = static_cast<ItemType>(r.itemType);
    if (!isPlaceableItemType(kind)) return Refusal::BadValue;
    if (r.ut == UpdateType::ObjectRem) {
        // As the game takes one away: every object of the kind close enough on each axis.
        constexpr float d = rules::kObjectRemoveReach;
        const size_t n = std::erase_if(map_.objects, [&](const MapObject& o) {
            const bool hit = o.kind == kind && std::fabs(o.pos.x - r.pos.x) < d &&
                             std::fabs(o.pos.y - r.pos.y) < d && std::fabs(o.pos.z - r.pos.z) < d;
            if (hit && kind == ItemType::Chest) --chests_;
            return hit;
        });
        return n ? Refusal::None : Refusal::Unsupported;
    }
    // The sender takes back what it put down; where the room has one of its own, it gets that one.
    auto undo = [&](Refusal why, const MapObject* instead = nullptr) {
        UpdateRecord rem = r;
        rem.ut = UpdateType::ObjectRem;
        rem.rot = {};
        fix.push_back(rem);
        if (instead) {
            UpdateRecord add = atDevice(UpdateType::ObjectNew, *instead, instead->kind);
            add.rot = {instead->rot.x, instead->rot.y, instead->rot.z, instead->rot.w};
            fix.push_back(add);
            for (const UpdateRecord& s : stateRecords(*instead))
                fix.push_back(s);
        }
        return why;
    };
    if (!rules::pointInReach(raft_.box(), r.pos.x, r.pos.y, r.pos.z, rules::kObjectReach))
        return undo(Refusal::OutOfReach);
    if (!rules::wholeRotation(r.rot.x, r.rot.y, r.rot.z, r.rot.w)) return undo(Refusal::BadValue);
    if (const MapObject* there = findObject(r.pos, kind)) return undo(Refusal::Occupied, there);
    if (map_.objects.size() >= rules::kMaxSharedObjects ||
        (kind == ItemType::Chest && chests_ >= rules::kMaxSharedChests))
        return undo(Refusal::Limit);
    MapObject o;
    o.kind = kind;
    o.pos = toMap(r.pos);
    o.rot = {r.rot.x, r.rot.y, r.rot.z, r.rot.w};
    map_.objects.push_back(o);
    if (kind == ItemType::Chest) ++chests_;
    return Refusal::None;
}

Refusal RoomWorld::device(const UpdateRecord& r, WorldEvents& fix) {
    if (!rules::pointInWorld(r.pos.x, r.pos.y, r.pos.z)) return Refusal::BadValue;
    MapObject* o = findObject(r.pos, deviceKind(r.ut));
    if (!o) return Refusal::NoDevice;
    Refusal why = Refusal::BadValue;
    switch (r.ut) {
        case UpdateType::PurifierStart:
            why = rules::startPurifier(o->purifier);
            break;
        case UpdateType::WaterTakenFromPuri:
            why = rules::takeWater(o->purifier);
            break;
        case UpdateType::CookerStart:
            why = rules::startCooker(o->cooker, static_cast<ItemType>(r.itemType));
            break;
        case UpdateType::FoodTakenFromCooker:
            why = rules::takeFood(o->cooker);
            break;
        case UpdateType::PalmStart:
            why = rules::startPalm(o->palmBox);
            break;
        case UpdateType::PalmKilled:
            why = rules::killPalm(o->palmBox);
            break;
        case UpdateType::SeedAdded:
            why = rules::addSeed(o->seedBox);
            break;
        case UpdateType::PlantsTakenFromSeedBox:
            why = rules::takePlants(o->seedBox, r.flags);
            break;
        default:
            break;
    }
    // The sender's device goes back to the room's.
    if (why != Refusal::None) fix = stateRecords(*o);
    return why;
}

WorldEvents RoomWorld::stateRecords(const MapObject& o) {
    WorldEvents out;
    switch (o.kind) {
        case ItemType::WaterPurifier:
            if (o.purifier.state == 2) {
                out.push_back(atDevice(UpdateType::PurifierDone, o));
                break;
            }
            out.push_back(atDevice(UpdateType::WaterTakenFromPuri, o));
            if (o.purifier.state == 1) out.push_back(atDevice(UpdateType::PurifierStart, o));
            break;
        case ItemType::Cooker:
            if (o.cooker.state == 0)
                out.push_back(atDevice(UpdateType::FoodTakenFromCooker, o));
            else
                out.push_back(atDevice(o.cooker.state == 1 ? UpdateType::CookerStart : UpdateType::CookerDone,
                                       o, o.cooker.cookingType));
            break;
        case ItemType::PalmBox:
            if (o.palmBox.state == 2) {
                out.push_back(atDevice(UpdateType::PalmReady, o));
                break;
            }
            out.push_back(atDevice(UpdateType::PalmKilled, o));
            if (o.palmBox.state == 1) out.push_back(atDevice(UpdateType::PalmStart, o));
            break;
        case ItemType::SeedPot: {
            // Planting fills the first free slot: all three are cleared and planted, then the ones
            // the room has free are taken again.
            UpdateRecord clear = atDevice(UpdateType::PlantsTakenFromSeedBox, o);
            clear.flags = 0b111;
            out.push_back(clear);
            uint8_t free = 0;
            for (int i = 0; i < mapfile::kSeedBoxSlotCount; ++i)
                if (o.seedBox.slots[static_cast<size_t>(i)].type == ItemType::None)
                    free = static_cast<uint8_t>(free | (1 << i));
            if (free == 0b111) break;
            for (int i = 0; i < mapfile::kSeedBoxSlotCount; ++i)
                out.push_back(atDevice(UpdateType::SeedAdded, o));
            if (free) {
                clear.flags = free;
                out.push_back(clear);
            }
            break;
        }
        case ItemType::Chest:
            out.push_back(chestStateOf(o));
            break;
        default:
            break;
    }
    return out;
}

ChestAnswer RoomWorld::chestRequest(const UpdateRecord& r) {
    ChestAnswer a;
    MapObject* chest = findObject(r.pos, ItemType::Chest);
    if (!chest) {
        a.refusal = Refusal::NoDevice;
        return a;
    }
    const auto t = static_cast<ItemType>(r.itemType);
    if (r.ut == UpdateType::TryToAddItems) {
        a.refusal = rules::chestAdd(chest->chest, t, r.count);
        a.forSender.ut = UpdateType::TakeItem;
    } else if (r.ut == UpdateType::TryToTakeItems) {
        a.refusal = rules::chestTake(chest->chest, t, r.count);
        a.forSender.ut = UpdateType::GiveItem;
    } else {
        a.refusal = Refusal::BadValue;
    }
    if (a.refusal != Refusal::None) return a;
    a.accepted = true;
    a.forSender.itemType = r.itemType;
    a.forSender.count = r.count;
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

void RoomWorld::advance(float dt, int32_t nowMs, WorldEvents& out) {
    for (MapObject& o : map_.objects) {
        switch (o.kind) {
            case ItemType::WaterPurifier:
                if (o.purifier.state == 1 && (o.purifier.timeLeft -= dt) < 0) {
                    o.purifier = {2, 0};
                    out.push_back(atDevice(UpdateType::PurifierDone, o));
                }
                break;
            case ItemType::Cooker:
                if (o.cooker.state == 1 && (o.cooker.timeLeft -= dt) < 0) {
                    o.cooker.state = 2;
                    o.cooker.timeLeft = 0;
                    out.push_back(atDevice(UpdateType::CookerDone, o, o.cooker.cookingType));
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
                // Every device grows its seeds by itself; the server keeps time for the file and
                // for telling a harvest of ripe plants from one of green ones.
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
        return f.pos.z + static_cast<float>(nowMs - f.id) * kDriftPerMs > maxZ + 20;
    });
    timeUntilNextWave_ -= dt;
    if (timeUntilNextWave_ < 0) {
        spawnWave(nowMs, out);
        // A bigger raft catches more, so its debris comes less often.
        timeUntilNextWave_ = raft_.size() > 30 ? uniform(10, 30) : uniform(5, 30);
    }
}

void RoomWorld::raftBounds(float& minX, float& maxX, float& minZ, float& maxZ) const {
    // As the game's bounds: they hold the origin and every element.
    const rules::RaftBox& b = raft_.box();
    minX = static_cast<float>(b.minX);
    maxX = static_cast<float>(b.maxX);
    minZ = static_cast<float>(b.minZ);
    maxZ = static_cast<float>(b.maxZ);
}

void RoomWorld::spawnItem(float ofsAlong, float ofsCross, int32_t nowMs, WorldEvents& out) {
    if (floating_.size() >= kMaxFloatingItems) return;
    float minX, maxX, minZ, maxZ;
    raftBounds(minX, maxX, minZ, maxZ);
    // With the current along +z: upstream of the raft, somewhere across its width.
    const float range = uniform(minX - 3, maxX + 3);
    MapFloatingItem f;
    // The spawn id is the clock, kept unique so that a taker takes exactly one item.
    f.id = std::max(nowMs, lastSpawnId_ + 1);
    lastSpawnId_ = f.id;
    f.pos = {range + ofsCross, 0, minZ - 10 + ofsAlong};
    floating_.push_back(f);
    UpdateRecord r;
    r.ut = UpdateType::ItemSpawn;
    r.pos = toWire(f.pos);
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

MapData RoomWorld::map() const {
    MapData m = map_;
    m.raft = raft_.elements();
    return m;
}

std::vector<uint8_t> RoomWorld::mapFileNow() const {
    MapData m = map();
    // An empty block would be four bytes after the objects, which a reader takes for a checksum.
    if (!floating_.empty()) m.floating = floating_;
    return encodeMap(m);
}

}  // namespace lobby
