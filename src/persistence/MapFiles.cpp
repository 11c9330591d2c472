#include "persistence/MapFiles.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "building/BuildSystem.h"
#include "core/CoreGameplay.h"
#include "core/DataSystem.h"
#include "core/MainSystem.h"
#include "core/ports/GameScreens.h"
#include "core/ports/Notices.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/LocalFiles.h"
#include "engine/StaticReset.h"
#include "engine/Tr.h"
#include "formats/map/MapCodec.h"
#include "items/InventorySystem.h"
#include "items/ItemSystem.h"
#include "persistence/MapWorld.h"
#include "player/PlayerLifeFunctionsSystem.h"
#include "sound/SoundSystem.h"

namespace {

MapFiles gMapFiles;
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

std::string_view asText(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The good saves kept behind the file itself: ".bak" is the newest, then ".bak2", ".bak3".
constexpr int kBackupGenerations = 3;

std::string backupPath(const std::string& path, int generation) {
    return path + (generation == 1 ? std::string(".bak") : ".bak" + std::to_string(generation));
}

std::string fileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// The file at `path` read and checked; `why` says what is wrong when it is not a good map.
std::optional<std::vector<uint8_t>> readGoodMap(const std::string& path, std::string& why) {
    auto bytes = localfiles::readLimited(path, mapfile::kMaxMapFileBytes, why);
    if (!bytes) return std::nullopt;
    const MapFileCheck check = checkMapFile(*bytes);
    if (check.damaged()) {
        why = check.damage;
        return std::nullopt;
    }
    return bytes;
}

// Moves the good saves one generation back and makes the file now at `path` the newest backup,
// once the save that replaces it is safely on the disk. A file that does not read back whole is
// never made a backup: it would push a good one out. Each step is one rename, so a kill at any
// moment leaves every file whole (at worst one generation twice).
void rotateBackups(const std::string& path, const std::string& saveName) {
    if (!files::exists(path)) return;
    std::string why;
    if (!readGoodMap(path, why)) {
        debugLog().debug("save: " + saveName + " on the disk is damaged (" + why +
                         "); it is not kept as a backup");
        return;
    }
    for (int g = kBackupGenerations - 1; g >= 1; --g) {
        const std::string from = backupPath(path, g);
        if (files::exists(from)) ::rename(from.c_str(), backupPath(path, g + 1).c_str());
    }
    // A hard link costs no copy; the rename makes the backup appear whole or not at all.
    const std::string bak = backupPath(path, 1);
    const std::string tmp = bak + ".tmp";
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
    std::string why;
    auto bytes = localfiles::readLimited(path, mapfile::kMaxMapFileBytes, why);
    if (!bytes) return "";
    std::string target = path + ".damaged";
    for (int i = 1; files::exists(target) && i < kMaxDamagedCopies; ++i)
        target = path + ".damaged." + std::to_string(i);
    return files::writeAtomic(target, asText(*bytes)) ? target : "";
}

// A folder the game may not write to (its rights, a read-only disk, a full one) loses every save
// from now on, not just this one: the player is told which folder and why.
const char* kFolderNotWritable = N_("游戏进度没有保存！\n存档文件夹不能写入（{why}）：\n{folder}");
const char* kSavingAgain = N_("游戏进度又能保存了。");

const char* folderProblem(int err) {
    switch (err) {
        case EACCES:
        case EPERM:
            return N_("没有写入权限");
        case EROFS:
            return N_("它是只读的");
        case ENOSPC:
        case EDQUOT:
            return N_("磁盘已满");
        default:
            return nullptr;
    }
}

// Whether the player has been told that saves fail; once is enough until one succeeds again.
bool gSaveFailureTold = false;
const StaticReset kRegistered([] { gSaveFailureTold = false; });

void tellSaveFailed(const DataSystem& ds, int err) {
    if (gSaveFailureTold) return;
    gSaveFailureTold = true;
    if (const char* why = folderProblem(err)) {
        std::error_code ec;
        const std::filesystem::path dir = std::filesystem::absolute(engine().paths.dataDir, ec);
        const std::string folder =
            (ec ? std::filesystem::path(engine().paths.dataDir) : dir).lexically_normal().string();
        ports::notices().showNotification(tr(kFolderNotWritable, {{"why", tr(why)}, {"folder", folder}}));
    } else if (!ds.saveFailedNotification.empty()) {
        ports::notices().showNotification(tr(ds.saveFailedNotification.c_str()));
    }
}

void tellSavedAgain() {
    if (!gSaveFailureTold) return;
    gSaveFailureTold = false;
    ports::notices().showNotification(tr(kSavingAgain));
}

}  // namespace

// ---- Saving ----

bool MapFiles::saveToBytes(DataSystem&, const std::string& saveName, std::vector<uint8_t>& out) {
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
    else if (!ports::screens().hasGameScreen())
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
    m.version = DataSystem::RAFT_MAP_VERSION;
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
    out = encodeMapFile(m, &skipped);
    // A record of a kind nobody can rebuild would end every later read at that record, losing
    // everything after it; such an object is left out of the file instead.
    for (size_t i : skipped)
        debugLog().debug("save: " + saveName + ": left out placed object " + std::to_string(i) + " of kind " +
                         kindName(m.objects[i].kind));
    return true;
}

bool MapFiles::save(DataSystem& ds, const std::string& saveName) {
    if (DataSystem::bIsBusyWriting) {
        debugLog().debug("Save: " + saveName + " not saving because I am already saving");
        return false;
    }
    DataSystem::bIsBusyWriting = true;
    if (!files::isPlainFileName(saveName)) {
        debugLog().debug("save: not saving " + saveName + " because it is not a plain file name");
        DataSystem::bIsBusyWriting = false;
        return false;
    }
    bool written = false;
    std::string error;
    int err = 0;
    try {
        std::vector<uint8_t> bytes;
        if (!saveToBytes(ds, saveName, bytes)) {
            DataSystem::bIsBusyWriting = false;
            return false;
        }
        const std::string path = engine().paths.data(saveName);
        // The new save is on the disk before any older file moves: a full disk or a kill here
        // leaves the file and every backup as they were.
        if (localfiles::writeTemporary(path, bytes, error, &err)) {
            rotateBackups(path, saveName);
            written = localfiles::commitTemporary(path, error, &err);
        }
    } catch (const std::exception& e) {
        // Out of memory while serialising, say: the old file is untouched, and the flag must not
        // stay set, or no save would ever run again.
        error = e.what();
    }
    DataSystem::bIsBusyWriting = false;
    if (!written) {
        debugLog().error("save: could not write " + saveName + ": " + error);
        tellSaveFailed(ds, err);
    } else {
        tellSavedAgain();
    }
    return written;
}

void MapFiles::removeStaleTemporaries() {
    const std::string& dir = engine().paths.dataDir;
    if (dir.empty()) return;
    if (const int n = localfiles::removeStaleTemporaries(dir); n > 0)
        debugLog().debug("removed " + std::to_string(n) + " temporary files left by an interrupted save");
}

void MapFiles::saveObjectState(MapObject& rec, ItemType t, GameObject* go) {
    if (go) mapworld::writeDeviceState(go, t, rec);
}

void MapFiles::loadObjectState(const MapObject& rec, ItemType t, GameObject* go) {
    if (go) mapworld::readDeviceState(go, t, rec);
}

// ---- Reading ----

bool MapFiles::read(DataSystem& ds, const std::string& saveName) {
    ds.lastDamagedBackup.clear();
    ds.lastLoadedBackup.clear();
    ds.lastReadLoaded = false;
    if (DataSystem::bIsBusyWriting) {
        debugLog().debug("Read: " + saveName + " not reading because i am writing");
        return true;
    }
    if (!files::isPlainFileName(saveName)) {
        debugLog().debug("Read: " + saveName + " is not a plain file name");
        return true;
    }
    const std::string path = engine().paths.data(saveName);
    std::string why;
    if (auto bytes = readGoodMap(path, why)) {
        ds.lastReadLoaded = true;
        return readBytes(ds, *bytes);
    }
    debugLog().debug("Read: " + saveName + " is damaged: " + why);
    // Nothing of a damaged file becomes the world: a part of a raft played on and saved would
    // replace the whole one. The original is kept beside it whatever happens next.
    ds.lastDamagedBackup = keepDamagedCopy(path);
    if (!ds.lastDamagedBackup.empty())
        debugLog().debug("Read: the damaged " + saveName + " is kept as " + fileName(ds.lastDamagedBackup));
    for (int g = 1; g <= kBackupGenerations; ++g) {
        const std::string bak = backupPath(path, g);
        if (!files::exists(bak)) continue;
        auto bytes = readGoodMap(bak, why);
        if (!bytes) {
            debugLog().debug("Read: the backup " + fileName(bak) + " is damaged too: " + why);
            continue;
        }
        const std::string when = localfiles::modificationTime(bak);
        // A file too big to copy (or unreadable) is moved aside whole before a save can replace it.
        if (ds.lastDamagedBackup.empty() && files::exists(path)) {
            std::string target = path + ".damaged";
            for (int i = 1; files::exists(target) && i < kMaxDamagedCopies; ++i)
                target = path + ".damaged." + std::to_string(i);
            if (!files::exists(target) && ::rename(path.c_str(), target.c_str()) == 0)
                ds.lastDamagedBackup = target;
        }
        debugLog().debug("Read: " + saveName + " is damaged; loaded the backup " + fileName(bak) + " of " +
                         when);
        ds.lastReadLoaded = true;
        ds.lastLoadedBackup = fileName(bak);
        const bool stopped = readBytes(ds, *bytes);
        if (!ds.backupLoadedNotification.empty())
            ports::notices().showNotification(
                tr(ds.backupLoadedNotification.c_str(), {{"n", g}, {"time", when}}));
        return stopped;
    }
    debugLog().debug("Read: " + saveName + " is damaged and has no good backup; it was not loaded");
    if (!ds.noGoodCopyNotification.empty())
        ports::notices().showNotification(tr(ds.noGoodCopyNotification.c_str()));
    return true;
}

bool MapFiles::readStream(DataSystem& ds, std::span<const uint8_t> stream) {
    ds.lastDamagedBackup.clear();
    ds.lastLoadedBackup.clear();
    // The lobby reply's header comes first.
    constexpr size_t kReplyHeader = 8;
    if (stream.size() < kReplyHeader) {
        debugLog().debug("Read: the received map is shorter than its header");
        return true;
    }
    const bool stopped = readBytes(ds, stream.subspan(kReplyHeader));
    if (stopped && !ds.damagedMapNotification.empty())
        ports::notices().showNotification(tr(ds.damagedMapNotification.c_str()));
    return stopped;
}

bool MapFiles::readBytes(DataSystem&, std::span<const uint8_t> bytes) {
    MapReadResult r = decodeMap(bytes);
    if (r.stoppedIn == MapSection::Header) {
        // Nothing of the world was read: keep the one there is.
        debugLog().debug("READ: " + r.error);
        return true;
    }
    // A file that passed its check changes nothing here; a map from a room may hold anything,
    // and nothing beyond the world's range may reach physics or the scene.
    if (boundMapValues(r.map)) debugLog().debug("READ: values the game cannot use were replaced or bounded");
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

bool MapFiles::exists(const std::string& saveName) const {
    return files::isPlainFileName(saveName) && files::exists(engine().paths.data(saveName));
}

std::vector<std::string> MapFiles::getSavesList() const {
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

void MapFiles::clearAll() {
    if (BuildSystem* bs = BuildSystem::Singleton) bs->deleteAllBuildings();
    mapworld::deletePlacedObjects();
    if (InventorySystem* inv = InventorySystem::Singleton) inv->deleteAllItems();
}

void MapFiles::install() {
    ports::installMapFiles(&gMapFiles);
}
