#include "core/DataSystem.h"

#include "engine/Engine.h"

DataSystem::~DataSystem() = default;

void DataSystem::Init() {
    Singleton = this;
    IsLoaded = true;
}

// ---- Preference accessors ----

int DataSystem::API_GetGold() {
    return engine().prefs.getInt("gold_amount");
}

void DataSystem::API_SetGold(int newAmount) {
    engine().prefs.setInt("gold_amount", newAmount);
}

float DataSystem::GetPlayerSensivity() {
    return engine().prefs.getFloat("sensivity");
}

void DataSystem::SetPlayerSensivity(float val) {
    engine().prefs.setFloat("sensivity", val);
}

int DataSystem::GetControllingMode() {
    return engine().prefs.getInt("controlling_mode", 0);
}

float DataSystem::GetPlayerGUIScale() {
    return engine().prefs.getFloat("gui_scale");
}

void DataSystem::SetPlayerGUISCale(float val) {
    engine().prefs.setFloat("gui_scale", val);
}

std::string DataSystem::Multiplayer_GetName() {
    return engine().prefs.getString("multiplayer_name");
}

void DataSystem::Multiplayer_SetName(const std::string& newName) {
    engine().prefs.setString("multiplayer_name", newName);
}

// ---- Map file: save / read ----
