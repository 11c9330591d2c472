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

// Keeps what outlives a run: the preferences (the purse among them) and the map files. The map
// file half is persistence's MapFiles, reached through the map files port; what it tells the
// player and the outcome of the last read are kept here.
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

    // ---- Map file: save / read (through ports::mapFiles()) ----
    // The version every file is written with.
    static int32_t RAFT_MAP_VERSION;
    // Set while a save is being written.
    static bool bIsBusyWriting;

    // Scene data: what the player is told when a map received from a room could be read only in
    // part, and when a save could not be written (a full disk, say) so that play does not go on
    // unsaved unseen.
    std::string damagedMapNotification;
    std::string saveFailedNotification;
    // When a map file is damaged and a backup was loaded instead ("{n}": 1 for the newest backup;
    // "{time}": when it was saved), and when no good copy of it was left.
    std::string backupLoadedNotification;
    std::string noGoodCopyNotification;

    // Writes the current world to the file saveName in the data directory, with the checksum
    // trailer. The new file is on the disk before anything moves; then the file it replaces, if
    // it reads back whole, becomes the newest of three backups (saveName + ".bak", ".bak2",
    // ".bak3"). True when the file was written.
    bool save(const std::string& saveName);
    // The current world as map file bytes; false (with the log line) when a system is missing.
    bool saveToBytes(const std::string& saveName, std::vector<uint8_t>& out);
    // Reads the file saveName; true when reading stopped early or nothing was read. A damaged
    // file (cut short, a wrong checksum, values the game cannot produce) is never loaded: it is
    // kept as saveName + ".damaged" and the newest good backup is loaded instead, with a notice;
    // without one the world stays as it was (lastReadLoaded false).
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
    // Removes the temporary files that saves killed half-way left in the data directory.
    static void removeStaleTemporaries();
    // Where the copy of a damaged file went on the last read (empty when none was made).
    std::string lastDamagedBackup;
    // The backup the last read loaded in place of a damaged file ("x.sav.bak2"), or empty.
    std::string lastLoadedBackup;
    // Whether the last read by name put a map into the world.
    bool lastReadLoaded = false;
};
