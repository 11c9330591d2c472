#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/ISystem.h"
#include "core/SceneSingleton.h"
#include "kinds/ItemType.h"

class GameObject;
struct MapObject;

// Keeps what outlives a run: the preference accessors here, and the map file's writing and
// reading (the section below).
class DataSystem : public ComponentT<DataSystem, ISystem>, public SceneSingleton<DataSystem> {
public:
    ~DataSystem() override;
    void Init() override;

    // ---- Preference accessors (the store persists every write at once) ----
    static int API_GetGold();
    // Writes the purse directly; gameplay gives and takes gold through Main::GiveGold/TryTakeGold.
    static void API_SetGold(int newAmount);
    static float GetPlayerSensivity();
    static void SetPlayerSensivity(float val);
    // The controls the player chose in the options.
    static int GetControllingMode();
    static float GetPlayerGUIScale();
    static void SetPlayerGUISCale(float val);
    static std::string Multiplayer_GetName();
    static void Multiplayer_SetName(const std::string& newName);

    // ---- Map file: save / read (src/persistence/DataSystemSave.cpp) ----
    // The version every file is written with.
    static int32_t RAFT_MAP_VERSION;
    // Set while a save is being written.
    static bool bIsBusyWriting;

    // Scene data: what the player is told when a map file could be read only in part, and when
    // a save could not be written (a full disk, say) so that play does not go on unsaved unseen.
    std::string damagedMapNotification;
    std::string saveFailedNotification;

    // Writes the current world to the file saveName in the data directory (atomically; the
    // previous file is kept beside it as saveName + ".bak"). True when the file was written.
    bool save(const std::string& saveName);
    // The current world as map file bytes; false (with the log line) when a system is missing.
    bool saveToBytes(const std::string& saveName, std::vector<uint8_t>& out);
    // Reads the file saveName; true when reading stopped early. A file that stops early is kept
    // as saveName + ".damaged" before anything can overwrite it.
    bool read(const std::string& saveName);
    // A map received from the lobby: the reply's 8-byte header, then the map file.
    bool readStream(std::span<const uint8_t> stream);
    // Rebuilds the world from map file bytes; true when reading stopped early.
    bool readBytes(std::span<const uint8_t> bytes);
    bool exists(const std::string& saveName) const;
    bool isMapExisting(const std::string& saveName) const { return exists(saveName); }
    // Names of every map in the data directory (files ending in ".sav", without it).
    std::vector<std::string> getSavesList() const;
    // Raft elements, placed objects and the inventory, in that order.
    void clearAll();
    // The device block of one placed object, through the device's own writeTo / readFrom.
    static void saveObjectState(MapObject& rec, ItemType t, GameObject* go);
    static void loadObjectState(const MapObject& rec, ItemType t, GameObject* go);
    // Where the backup of a damaged file went on the last read (empty when none was made).
    std::string lastDamagedBackup;
};
