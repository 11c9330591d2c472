#include "core/DataSystem.h"

#include "core/ports/Notices.h"
#include "engine/Engine.h"

namespace {
const char* kGoldNotSaved = "金币未能保存，游戏会自动重试。";
const char* kGoldSavedAgain = "金币已保存。";
// How often preference writes that could not be stored are tried again.
constexpr float kPrefsRetrySeconds = 2.f;
}  // namespace

DataSystem::~DataSystem() = default;

void DataSystem::Init() {
    Singleton = this;
    IsLoaded = true;
    // The purse must never change unseen: a purchase whose gold is not on the disk is told.
    Prefs& prefs = engine().prefs;
    prefs.setWriteFailureHandler([](const std::string& key) {
        if (key == "gold_amount") ports::notices().showNotification(kGoldNotSaved);
    });
    engine().timers.invokeRepeating(
        kPrefsRetrySeconds, kPrefsRetrySeconds,
        [] {
            Prefs& p = engine().prefs;
            const bool goldWaiting = p.isUnsaved("gold_amount");
            if (p.retryUnsavedWrites() && goldWaiting) ports::notices().showNotification(kGoldSavedAgain);
        },
        this);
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
