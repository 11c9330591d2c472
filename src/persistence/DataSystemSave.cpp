// DataSystem's map file side: writing the world into a map file and rebuilding it from one.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "building/BuildSystem.h"
#include "core/CoreGameplay.h"
#include "core/DataSystem.h"
#include "core/MainSystem.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "environment/SoundSystem.h"
#include "items/InventorySystem.h"
#include "items/ItemSystem.h"
#include "persistence/MapWorld.h"
#include "persistence/codec/MapCodec.h"
#include "player/PlayerLifeFunctionsSystem.h"
#include "ui/UIGamePlayMain.h"

int32_t DataSystem::RAFT_MAP_VERSION = kMapVersionCurrent;
bool DataSystem::bIsBusyWriting = false;

namespace {

const bool kRegistered = [] {
    Engine::registerStaticReset([] {
        DataSystem::RAFT_MAP_VERSION = kMapVersionCurrent;
        DataSystem::bIsBusyWriting = false;
    });
    return true;
}();

// Where a new map puts the player; also where a file's unusable position puts them.
const MapVec3 kNewMapPlayerPos{0, 2, 0};

// How many damaged copies of one map are kept before the oldest is reused.
constexpr int kMaxDamagedCopies = 20;

std::string kindName(ItemType t) {
    const std::string_view n = itemTypeName(t);
    return n.empty() ? std::to_string(static_cast<int>(t)) : std::string(n);
}

Quat toQuat(const MapQuat& m) {
    Quat q;
    q.x = m.x;
    q.y = m.y;
    q.z = m.z;
    q.w = m.w;
    return q;
}

std::string_view asText(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Keeps what is at `path` as `path` + ".bak" before a new version replaces it. A hard link costs
// no copy; the rename makes the backup itself appear whole or not at all.
void keepPreviousVersion(const std::string& path) {
    if (!files::exists(path)) return;
    const std::string bak = path + ".bak";
    const std::string tmp = path + ".bak.tmp";
    ::unlink(tmp.c_str());
    if (::link(path.c_str(), tmp.c_str()) == 0) {
        if (::rename(tmp.c_str(), bak.c_str()) != 0) ::unlink(tmp.c_str());
        return;
    }
    if (auto old = files::readAll(path)) files::writeAtomic(bak, *old);
}

// A copy of a file that could not be read whole, under a name the map list does not show and no
// save ever writes to.
std::string keepDamagedCopy(const std::string& path) {
    auto bytes = files::readAll(path);
    if (!bytes) return "";
    std::string target = path + ".damaged";
    for (int i = 1; files::exists(target) && i < kMaxDamagedCopies; ++i)
        target = path + ".damaged." + std::to_string(i);
    return files::writeAtomic(target, *bytes) ? target : "";
}

// Files the game writes never hold a value that is not a number; a damaged or foreign one may,
// and a player put at NaN would stay lost in every later save. Such values get the ones a new
// map starts with. Returns whether anything was replaced.
bool replaceNonNumbers(MapData& m) {
    bool replaced = false;
    auto finite = [](std::initializer_list<float> v) {
        return std::all_of(v.begin(), v.end(), [](float f) { return std::isfinite(f); });
    };
    auto fixVec = [&](MapVec3& v, const MapVec3& fallback) {
        if (finite({v.x, v.y, v.z})) return;
        v = fallback;
        replaced = true;
    };
    auto fixQuat = [&](MapQuat& q) {
        if (finite({q.x, q.y, q.z, q.w}) && q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w > 1e-6f) return;
        q = MapQuat{};
        replaced = true;
    };
    auto fixFloat = [&](float& f, float fallback) {
        if (std::isfinite(f)) return;
        f = fallback;
        replaced = true;
    };
    fixVec(m.playerPos, kNewMapPlayerPos);
    fixQuat(m.cameraRot);
    fixFloat(m.rotX, 0.f);
    fixFloat(m.rotY, 0.f);
    for (MapBar* bar : {&m.health, &m.food, &m.drink}) {
        fixFloat(bar->max, MapBar{}.max);
        fixFloat(bar->cur, bar->max);
    }
    for (MapObject& o : m.objects) {
        // On the raft's first floor, where the player can reach it (and whatever a chest holds).
        fixVec(o.pos, MapVec3{});
        fixQuat(o.rot);
    }
    // Debris somewhere that is no place is simply not there.
    if (m.floating && std::erase_if(*m.floating, [&](const MapFloatingItem& f) {
                          return !finite({f.pos.x, f.pos.y, f.pos.z});
                      }) > 0)
        replaced = true;
    return replaced;
}

}  // namespace

// ---- Saving ----

bool DataSystem::saveToBytes(const std::string& saveName, std::vector<uint8_t>& out) {
    (void)kRegistered;
    const char* missing = nullptr;
    if (mapworld::playerMovementMissing())
        missing = " because PM is null";
    else if (!PlayerLifeFunctionsSystem::Singleton)
        missing = " because PlayerLifeFunctionsSystem is null";
    else if (!InventorySystem::Singleton)
        missing = " because InventorySystem is null";
    else if (mapworld::quickBarMissing())
        missing = " because UIInventory is null";
    else if (!BuildSystem::Singleton)
        missing = " because BuildSystem is null";
    else if (mapworld::playerSystemMissing())
        missing = " because PlayerSystem is null";
    else if (!MainSystem::Singleton)
        missing = " because MainSystem is null";
    else if (!UIGamePlayMain::Singleton && !UIGamePlayMain::Instance)
        missing = " because UIGamePlayMain is null";
    else if (!DataSystem::Singleton)
        missing = " because DataSystem is null";
    else if (!CoreGameplay::Singleton)
        missing = " because CoreGameplay is null";
    else if (!SoundSystem::Singleton)
        missing = " because SoundSystem is null";
    if (missing) {
        debugLog().debug("save: not saving " + saveName + missing);
        return false;
    }

    BuildSystem& bs = *BuildSystem::Singleton;
    bs.checkForFriedBuildables();

    MapData m;
    m.version = RAFT_MAP_VERSION;
    const Vec3 p = mapworld::lastDryPosition();
    m.playerPos = {p.x, p.y, p.z};
    if (Camera* cam = engine().mainCamera.get()) {
        const Quat q = cam->transform()->rotation();
        m.cameraRot = {q.x, q.y, q.z, q.w};
    }
    m.rotX = mapworld::rotX();
    m.rotY = mapworld::rotY();
    const PlayerLifeFunctionsSystem& life = *PlayerLifeFunctionsSystem::Singleton;
    m.health = {life.health.max, life.health.cur};
    m.food = {life.food.max, life.food.cur};
    m.drink = {life.drink.max, life.drink.cur};
    for (const InventorySlot& s : InventorySystem::Singleton->slots)
        m.inventory.push_back({s.type, s.count});
    m.activeItem = mapworld::activeItem();
    m.quickBar = mapworld::quickBar();
    for (const Ref<Buildable>& r : bs.build())
        if (const Buildable* b = r.get())
            m.raft.push_back({b->type, b->gridX, b->gridY, b->gridZ, b->rotIndex});
    for (GameObject* go : mapworld::placedObjects()) {
        MapObject o;
        o.kind = ItemSystem::findItemTypeForObject(go);
        const Vec3 op = go->transform().position();
        const Quat oq = go->transform().rotation();
        o.pos = {op.x, op.y, op.z};
        o.rot = {oq.x, oq.y, oq.z, oq.w};
        saveObjectState(o, o.kind, go);
        m.objects.push_back(std::move(o));
    }

    std::vector<size_t> skipped;
    out = encodeMap(m, &skipped);
    // A record of a kind nobody can rebuild would end every later read at that record, losing
    // everything after it; such an object is left out of the file instead.
    for (size_t i : skipped)
        debugLog().debug("save: " + saveName + ": left out placed object " + std::to_string(i) + " of kind " +
                         kindName(m.objects[i].kind));
    return true;
}

bool DataSystem::save(const std::string& saveName) {
    if (bIsBusyWriting) {
        debugLog().debug("Save: " + saveName + " not saving because I am already saving");
        return false;
    }
    bIsBusyWriting = true;
    if (!files::isPlainFileName(saveName)) {
        debugLog().debug("save: not saving " + saveName + " because it is not a plain file name");
        bIsBusyWriting = false;
        return false;
    }
    bool written = false;
    std::string error;
    try {
        std::vector<uint8_t> bytes;
        if (!saveToBytes(saveName, bytes)) {
            bIsBusyWriting = false;
            return false;
        }
        const std::string path = engine().paths.data(saveName);
        keepPreviousVersion(path);
        written = files::writeAtomic(path, asText(bytes), &error);
    } catch (const std::exception& e) {
        // Out of memory while serialising, say: the old file is untouched, and the flag must not
        // stay set, or no save would ever run again.
        error = e.what();
    }
    bIsBusyWriting = false;
    if (!written) {
        debugLog().error("save: could not write " + saveName + ": " + error);
        if (!saveFailedNotification.empty()) UIGamePlayMain::API_ShowNotification(saveFailedNotification);
    }
    return written;
}

void DataSystem::saveObjectState(MapObject& rec, ItemType t, GameObject* go) {
    if (go) mapworld::writeDeviceState(go, t, rec);
}

void DataSystem::loadObjectState(const MapObject& rec, ItemType t, GameObject* go) {
    if (go) mapworld::readDeviceState(go, t, rec);
}

// ---- Reading ----

bool DataSystem::read(const std::string& saveName) {
    lastDamagedBackup.clear();
    if (bIsBusyWriting) {
        debugLog().debug("Read: " + saveName + " not reading because i am writing");
        return true;
    }
    if (!files::isPlainFileName(saveName)) {
        debugLog().debug("Read: " + saveName + " is not a plain file name");
        return true;
    }
    const std::string path = engine().paths.data(saveName);
    auto text = files::readAll(path);
    if (!text) {
        debugLog().debug("Read: cannot open " + saveName);
        return true;
    }
    const std::vector<uint8_t> bytes(text->begin(), text->end());
    const bool stoppedEarly = readBytes(bytes);
    if (stoppedEarly) {
        // What was read is now the world, and the next save would write it over the file;
        // the original is kept beside it so that nothing the player had is gone for good.
        lastDamagedBackup = keepDamagedCopy(path);
        if (!lastDamagedBackup.empty())
            debugLog().debug("Read: " + saveName + " read only in part; the original is kept as " +
                             std::filesystem::path(lastDamagedBackup).filename().string());
        if (!damagedMapNotification.empty()) UIGamePlayMain::API_ShowNotification(damagedMapNotification);
    }
    return stoppedEarly;
}

bool DataSystem::readStream(std::span<const uint8_t> stream) {
    lastDamagedBackup.clear();
    // The lobby reply's header comes first.
    constexpr size_t kReplyHeader = 8;
    if (stream.size() < kReplyHeader) {
        debugLog().debug("Read: the received map is shorter than its header");
        return true;
    }
    return readBytes(stream.subspan(kReplyHeader));
}

bool DataSystem::readBytes(std::span<const uint8_t> bytes) {
    MapReadResult r = decodeMap(bytes);
    if (r.stoppedIn == MapSection::Header) {
        // Nothing of the world was read: keep the one there is.
        debugLog().debug("READ: " + r.error);
        return true;
    }
    if (replaceNonNumbers(r.map))
        debugLog().debug("READ: values that are not numbers were replaced by defaults");
    const MapData& m = r.map;
    clearAll();

    mapworld::setPlayerPosition({m.playerPos.x, m.playerPos.y, m.playerPos.z});
    if (Camera* cam = engine().mainCamera.get()) cam->transform()->setRotation(toQuat(m.cameraRot));
    mapworld::setRotX(m.rotX);
    mapworld::setRotY(m.rotY);
    if (PlayerLifeFunctionsSystem* life = PlayerLifeFunctionsSystem::Singleton) {
        life->health.max = m.health.max;
        life->health.cur = m.health.cur;
        life->food.max = m.food.max;
        life->food.cur = m.food.cur;
        life->drink.max = m.drink.max;
        life->drink.cur = m.drink.cur;
    }

    if (InventorySystem* inv = InventorySystem::Singleton)
        for (const MapStack& s : m.inventory)
            inv->addItem(s.type, s.count, true);
    if (r.stoppedIn > MapSection::ActiveItem) mapworld::setActiveItem(m.activeItem, true);
    if (r.stoppedIn >= MapSection::QuickBar) mapworld::setQuickBar(m.quickBar);

    if (BuildSystem* bs = BuildSystem::Singleton) {
        Physics::BulkStatics bulk(engine().physics);
        for (const MapElement& e : m.raft)
            bs->spawnOnGrid(e.type, e.x, e.y, e.z, e.rot, false);
    }

    ItemSystem* items = ItemSystem::Singleton;
    for (const MapObject& o : m.objects) {
        GameObject* go = items ? items->createItemOfType(o.kind) : nullptr;
        if (!go) {
            debugLog().debug("READ: Failed to create object for " + kindName(o.kind));
            return true;
        }
        go->transform().setPositionAndRotation({o.pos.x, o.pos.y, o.pos.z}, toQuat(o.rot));
        go->setActive(true);
        if (o.kind == ItemType::Chest) mapworld::readChestState(go, o);
        if (mapfile::hasDeviceBlocks(m.version)) loadObjectState(o, o.kind, go);
    }
    if (r.stoppedEarly) {
        debugLog().debug("READ: " + r.error);
        return true;
    }

    if (m.floating && items)
        for (const MapFloatingItem& f : *m.floating)
            items->netSpawnItem(f.pos.x, f.pos.y, f.pos.z, f.id);

    if (BuildSystem* bs = BuildSystem::Singleton) bs->rebatchWorld();
    return false;
}

// ---- Files and the world ----

bool DataSystem::exists(const std::string& saveName) const {
    return files::isPlainFileName(saveName) && files::exists(engine().paths.data(saveName));
}

std::vector<std::string> DataSystem::getSavesList() const {
    std::vector<std::string> names;
    const std::string& dir = engine().paths.dataDir;
    if (dir.empty()) return names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // The whole name counts: the map received from a room is saved as just ".sav".
        const std::string f = it->path().filename().string();
        constexpr std::string_view kExt = ".sav";
        if (f.size() >= kExt.size() && f.compare(f.size() - kExt.size(), kExt.size(), kExt) == 0)
            names.push_back(f.substr(0, f.size() - kExt.size()));
    }
    return names;
}

void DataSystem::clearAll() {
    if (BuildSystem* bs = BuildSystem::Singleton) bs->deleteAllBuildings();
    mapworld::deletePlacedObjects();
    if (InventorySystem* inv = InventorySystem::Singleton) inv->deleteAllItems();
}
