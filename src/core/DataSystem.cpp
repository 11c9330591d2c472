/*
 * Serves preferences and map files through one system. The preference accessors read and write the
 * engine's store by key, while the map calls forward to the map files port. Calls that save or
 * read a whole map hand this object over, as its fields hold the notice texts and the outcome of
 * the last read. Init publishes the instance and ties failed preference writes to player notices
 * and a repeating retry.
 */
#include "core/DataSystem.h"

#include "core/ports/MapFiles.h"
#include "core/ports/Notices.h"
#include "engine/Engine.h"
#include "engine/StaticReset.h"
#include "engine/Tr.h"
#include "formats/map/MapFormat.h"

int32_t DataSystem::RAFT_MAP_VERSION = kMapVersionCurrent;
bool DataSystem::bIsBusyWriting = false;

namespace {
const char* kGoldNotSaved = N_("金币未能保存，游戏会自动重试。");
const char* kGoldSavedAgain = N_("金币已保存。");
// How often preference writes that could not be stored are tried again.
constexpr float kPrefsRetrySeconds = 2.f;

// Puts both statics back to their starting values on a reset, so a busy flag left set does not
// carry over.
const StaticReset kRegistered([] {
    DataSystem::RAFT_MAP_VERSION = kMapVersionCurrent;
    DataSystem::bIsBusyWriting = false;
});
}  // namespace

DataSystem::~DataSystem() = default;

void DataSystem::Init() {
    (void)kRegistered;
    Singleton = this;
    IsLoaded = true;
    // The purse must never change unseen: a purchase whose gold is not on the disk is told.
    Prefs& prefs = engine().prefs;
    // The handler is called with the key of the failed write, and only the purse earns a notice.
    // It captures nothing, so it does not depend on this component staying alive.
    prefs.setWriteFailureHandler([](const std::string& key) {
        if (key == "gold_amount") ports::notices().showNotification(tr(kGoldNotSaved));
    });
    engine().timers.invokeRepeating(
        kPrefsRetrySeconds, kPrefsRetrySeconds,
        [] {
            Prefs& p = engine().prefs;
            // Asked before the retry, because once the retry has stored the gold the answer would
            // be false and the good news would be lost.
            const bool goldWaiting = p.isUnsaved("gold_amount");
            // The retry stands first in the condition so that it runs on every tick; placed after
            // goldWaiting, other preferences would be retried only while gold was waiting too.
            if (p.retryUnsavedWrites() && goldWaiting) ports::notices().showNotification(tr(kGoldSavedAgain));
        },
        this);
}

// ---- Preference accessors ----

int DataSystem::API_GetGold() {
    return engine().prefs.getInt("gold_amount");
}

void DataSystem::API_SetGold(int newAmount) {
    // A write that fails here reaches the handler set in Init, and the timer started there tries
    // it again.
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

bool DataSystem::save(const std::string& saveName) {
    return ports::mapFiles().save(*this, saveName);
}

bool DataSystem::saveToBytes(const std::string& saveName, std::vector<uint8_t>& out) {
    return ports::mapFiles().saveToBytes(*this, saveName, out);
}

bool DataSystem::read(const std::string& saveName) {
    return ports::mapFiles().read(*this, saveName);
}

bool DataSystem::readStream(std::span<const uint8_t> stream) {
    return ports::mapFiles().readStream(*this, stream);
}

bool DataSystem::readBytes(std::span<const uint8_t> bytes) {
    return ports::mapFiles().readBytes(*this, bytes);
}

bool DataSystem::exists(const std::string& saveName) const {
    return ports::mapFiles().exists(saveName);
}

std::vector<std::string> DataSystem::getSavesList() const {
    return ports::mapFiles().getSavesList();
}

void DataSystem::clearAll() {
    ports::mapFiles().clearAll();
}

void DataSystem::saveObjectState(MapObject& rec, ItemType t, GameObject* go) {
    ports::mapFiles().saveObjectState(rec, t, go);
}

void DataSystem::loadObjectState(const MapObject& rec, ItemType t, GameObject* go) {
    ports::mapFiles().loadObjectState(rec, t, go);
}

void DataSystem::removeStaleTemporaries() {
    ports::mapFiles().removeStaleTemporaries();
}
