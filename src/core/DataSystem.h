#pragma once
#include <string>

#include "core/ISystem.h"

// Keeps what outlives a run: the preference accessors here, and the map file's writing and
// reading (the section below).
class DataSystem : public ComponentT<DataSystem, ISystem> {
public:
    static DataSystem* Singleton;

    ~DataSystem() override;
    void Init() override;

    // ---- Preference accessors (the store persists every write at once) ----
    static int API_GetGold();
    // Writes the purse directly; gameplay gives and takes gold through Main::GiveGold/TryTakeGold.
    static void API_SetGold(int newAmount);
    static float GetPlayerSensivity();
    static void SetPlayerSensivity(float val);
    static float GetPlayerGUIScale();
    static void SetPlayerGUISCale(float val);
    static std::string Multiplayer_GetName();
    static void Multiplayer_SetName(const std::string& newName);

    // ---- Map file: save / read ----
};
