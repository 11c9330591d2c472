#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/ISystem.h"
#include "core/SceneSingleton.h"
#include "engine/Math.h"
#include "engine/Timers.h"

// Which map is being played: creating one, loading one from its file or from a room, the automatic
// saves, and putting the player back after a death.
class MapSystem : public ComponentT<MapSystem, ISystem>, public SceneSingleton<MapSystem> {
public:
    // The current map's name (its file without ".sav"); absent before the first map and for a map
    // received from a room, whose saves then go to the file named just ".sav".
    static std::optional<std::string> curMapID;
    // True while a map is loaded and playable; time-driven play waits for it.
    static bool& bMapReady;
    static Vec3 lastSavedPlayerPos;

    // Scene data.
    float autoSaveInterval = 60.f;
    // Shown when a typed map name cannot be a file name in the data directory.
    std::string invalidMapNameNotification;
    // Shown when the map to load has no file (any more).
    std::string missingMapNotification;

    TimerId autoSaveTimer = 0;

    ~MapSystem() override;
    void Init() override;

    // Creates and saves a new map; false (with a notification) only for a name that cannot be a
    // file of its own in the data directory.
    bool API_CreateMap(const std::string& id);
    // Loads id + ".sav".
    void API_LoadMap(const std::string& id);
    // Loads a map received from a room (the lobby reply's 8-byte header, then the map).
    void API_LoadMap(std::span<const uint8_t> stream);
    void onMapLoaded();
    void API_SaveCurrentMapProgress();
    void autoSaveGame();
    // Back on the raft after a declined revival (the inventory is lost) or a watched advert.
    void restorePlayerAfterDeath();
    void restorePlayerNiceAfterDeath();

    // The platform: the app went to the background (true) or came back; the app is quitting.
    void OnApplicationPause(bool paused);
    void OnApplicationQuit();

    // curMapID + ".sav", an absent name counting as the empty text.
    static std::string currentMapFileName();
    // A name the player may give a map: its file stays a plain file of the data directory, and
    // every file made from it (backups, temporaries) stays within a file name's 255 bytes.
    static bool isValidMapName(const std::string& id);
    static constexpr size_t kMaxMapNameBytes = 200;

private:
    void giveHookIfMissing();
    // The map asked for has no file: back to the world in play, or to the map list.
    void noMapToLoad();
    // No map could be loaded and none is in play: the map list instead of a loading screen.
    void backToMapList();
};
