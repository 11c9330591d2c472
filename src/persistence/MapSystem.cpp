#include "persistence/MapSystem.h"

#include "building/BuildSystem.h"
#include "core/CoreGameplay.h"
#include "core/DataSystem.h"
#include "core/ports/GameScreens.h"
#include "core/ports/MapState.h"
#include "core/ports/Notices.h"
#include "engine/Engine.h"
#include "engine/Paths.h"
#include "engine/Tr.h"
#include "items/InventorySystem.h"
#include "items/ItemSystem.h"
#include "persistence/InGameScreenshoot.h"
#include "persistence/MapFiles.h"
#include "persistence/MapWorld.h"
#include "player/PlayerLifeFunctionsSystem.h"
#include "score/ScoreSystem.h"

std::optional<std::string> MapSystem::curMapID;
bool& MapSystem::bMapReady = ports::mapReady();
Vec3 MapSystem::lastSavedPlayerPos{0.f};

namespace {
const StaticReset kRegistered([] {
    MapSystem::curMapID.reset();
    MapSystem::bMapReady = false;
    MapSystem::lastSavedPlayerPos = Vec3(0.f);
});

const Vec3 kNewMapPlayerPos{0, 2, 0};
constexpr float kRestoredHealth = 50.f;
constexpr float kRestoredDrink = 40.f;
constexpr float kRevivedDrink = 25.f;
constexpr float kRestoredFood = 30.f;
}  // namespace

namespace {
// The map system's side of the map-keeper port, for whichever map system is in the scene.
struct Keeper : IMapKeeper {
    void restorePlayerAfterDeath() override {
        if (MapSystem::Singleton) MapSystem::Singleton->restorePlayerAfterDeath();
    }
} gKeeper;
}  // namespace

MapSystem::~MapSystem() = default;

void MapSystem::Init() {
    (void)kRegistered;
    Singleton = this;
    ports::installMapKeeper(&gKeeper);
    MapFiles::install();
    IsLoaded = true;
    DataSystem::removeStaleTemporaries();
    autoSaveTimer = engine().timers.invokeRepeating(
        autoSaveInterval, autoSaveInterval, [this] { autoSaveGame(); }, this);
}

std::string MapSystem::currentMapFileName() {
    return curMapID.value_or("") + ".sav";
}

bool MapSystem::isValidMapName(const std::string& id) {
    // The empty name stays allowed: it is the received map's file ".sav".
    if (id.empty()) return true;
    // The longest file a map owns (a numbered damaged copy, written through a hidden temporary)
    // must still fit a file name, or the map could be played but never saved.
    return id.size() <= kMaxMapNameBytes && files::isPlainFileName(id);
}

bool MapSystem::API_CreateMap(const std::string& id) {
    if (!isValidMapName(id)) {
        debugLog().debug("API_CreateMap: refused the map name " + id);
        if (!invalidMapNameNotification.empty())
            ports::notices().showNotification(tr(invalidMapNameNotification.c_str()));
        return false;
    }
    bMapReady = false;
    curMapID = id;

    if (DataSystem* ds = DataSystem::Singleton) ds->clearAll();
    mapworld::resetQuickBar();
    if (BuildSystem* bs = BuildSystem::Singleton) bs->createStartRaft();
    mapworld::enablePlayer();
    mapworld::moveSharkSomewhereElse();
    mapworld::setPlayerPosition(kNewMapPlayerPos);
    if (InventorySystem* inv = InventorySystem::Singleton) inv->addItem(ItemType::Hook, 1, false);
    mapworld::setActiveItem(ItemType::Hook, true);
    if (PlayerLifeFunctionsSystem* life = PlayerLifeFunctionsSystem::Singleton) life->onMapCreated();
    if (ItemSystem* items = ItemSystem::Singleton) items->resetFloatingItems();
    if (DataSystem* ds = DataSystem::Singleton) ds->save(id + ".sav");
    if (CoreGameplay* director = CoreGameplay::Singleton) director->SendToAll_OnMapLoaded();

    bMapReady = true;
    ScoreSystem::ReportFinishedAchievment(GameAchievment::FirstMap);
    return true;
}

void MapSystem::API_LoadMap(const std::string& id) {
    if (!isValidMapName(id)) {
        debugLog().debug("API_LoadMap: refused the map name " + id);
        if (!invalidMapNameNotification.empty())
            ports::notices().showNotification(tr(invalidMapNameNotification.c_str()));
        return;
    }
    DataSystem* ds = DataSystem::Singleton;
    if (!ds || !ds->exists(id + ".sav")) {
        // Switching to a name without a file would let the next automatic save write the world
        // now in play under that name.
        debugLog().debug("API_LoadMap: there is no map " + id);
        if (bMapReady && curMapID == id) {
            // The map just made, whose first save could not be written: it plays on unsaved, and
            // the player has been told why; "no such file" would only mislead.
            onMapLoaded();
            return;
        }
        noMapToLoad();
        return;
    }
    const bool wasReady = bMapReady;
    bMapReady = false;
    const std::optional<std::string> previous = curMapID;
    curMapID = id;
    ds->read(id + ".sav");
    if (!ds->lastReadLoaded) {
        // Nothing was read (a damaged file without a good backup, or a save under way): the world
        // is still the previous one, and must not be saved under this map's name.
        curMapID = previous;
        if (wasReady) {
            onMapLoaded();
            return;
        }
        backToMapList();
        return;
    }
    mapworld::enablePlayer();
    onMapLoaded();
}

void MapSystem::API_LoadMap(std::span<const uint8_t> stream) {
    curMapID.reset();
    mapworld::enablePlayer();
    if (DataSystem* ds = DataSystem::Singleton) ds->readStream(stream);
    onMapLoaded();
}

void MapSystem::noMapToLoad() {
    // The screens put up the loading screen before asking; it must not stay up for good.
    if (!missingMapNotification.empty())
        ports::notices().showNotification(tr(missingMapNotification.c_str()));
    if (bMapReady) {
        // A map is in play (one just created whose first save failed, say): it goes on.
        onMapLoaded();
        return;
    }
    backToMapList();
}

void MapSystem::backToMapList() {
    ports::screens().showMapList();
}

void MapSystem::onMapLoaded() {
    if (BuildSystem* bs = BuildSystem::Singleton) bs->recalcBounds();
    if (CoreGameplay* director = CoreGameplay::Singleton) director->SendToAll_OnMapLoaded();
    bMapReady = true;
    giveHookIfMissing();
}

void MapSystem::giveHookIfMissing() {
    InventorySystem* inv = InventorySystem::Singleton;
    if (!inv) return;
    const InventorySlot* hook = inv->findSlot(ItemType::Hook);
    if (!hook || hook->count == 0) inv->addItem(ItemType::Hook, 1, false);
}

void MapSystem::API_SaveCurrentMapProgress() {
    // A room's map is its owner's: a guest (or one whose room has closed) never keeps a copy,
    // whichever timer, pause, menu or quit asks.
    if (!mapworld::isAutoSaveEnabled() || !curMapID) {
        debugLog().debug("NOT SAVING BECAUSE THE MAP IS THE ROOM'S");
        return;
    }
    if (DataSystem* ds = DataSystem::Singleton) ds->save(currentMapFileName());
}

void MapSystem::autoSaveGame() {
    if (mapworld::playerMovementMissing()) return;
    if (!bMapReady) {
        debugLog().debug("NOT SAVING BECAUSE MAP IS CHANGING");
        return;
    }
    lastSavedPlayerPos = mapworld::bodyPosition();
    API_SaveCurrentMapProgress();
}

void MapSystem::restorePlayerAfterDeath() {
    mapworld::setPlayerPosition(mapworld::lastDryPosition());
    if (InventorySystem* inv = InventorySystem::Singleton) inv->deleteAllItems();
    mapworld::moveSharkSomewhereElse();
    if (PlayerLifeFunctionsSystem* life = PlayerLifeFunctionsSystem::Singleton) {
        life->setHealth(kRestoredHealth);
        life->setDrinkIfLower(kRestoredDrink);
        life->setFoodIfLower(kRestoredFood);
    }
    giveHookIfMissing();
}

void MapSystem::restorePlayerNiceAfterDeath() {
    mapworld::setPlayerPosition(mapworld::lastDryPosition());
    mapworld::moveSharkSomewhereElse();
    if (PlayerLifeFunctionsSystem* life = PlayerLifeFunctionsSystem::Singleton) {
        life->setHealth(kRestoredHealth);
        life->setDrinkIfLower(kRevivedDrink);
        life->setFoodIfLower(kRestoredFood);
    }
}

void MapSystem::OnApplicationPause(bool paused) {
    if (!paused) return;
    autoSaveGame();
    if (InGameScreenshoot* shots = InGameScreenshoot::Singleton)
        if (mapworld::isAutoSaveEnabled()) shots->TakeMapScreenshoot(curMapID);
}

void MapSystem::OnApplicationQuit() {
    autoSaveGame();
}
