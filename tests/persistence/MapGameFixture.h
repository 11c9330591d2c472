/*
 * Gives tests a running game plus ways to look at what it left on disk. Files are read as raw
 * bytes and handed to the map decoder, so a test can compare the saved state with the live one.
 * The other direction builds a small map whose bytes can be written under a save name, ready for
 * the game to load.
 */
#pragma once
// The whole game with helpers for map files: reading and writing files of the data directory,
// decoding them, the notification line and the log.
#include <algorithm>
#include <string>
#include <vector>

#include "core/DataSystem.h"
#include "engine/Paths.h"
#include "formats/map/MapCodec.h"
#include "persistence/MapSystem.h"
#include "screens/UIGamePlayMain.h"
#include "support/GameFixture.h"

class MapGameFixture : public GameFixture {
protected:
    DataSystem& ds() { return *DataSystem::Singleton; }
    MapSystem& ms() { return *MapSystem::Singleton; }
    std::string path(const std::string& name) { return data_->file(name); }
    // An absent file gives the same empty vector as an empty one; check for existence separately
    // where the difference matters.
    std::vector<uint8_t> fileBytes(const std::string& name) {
        auto t = files::readAll(path(name));
        return t ? std::vector<uint8_t>(t->begin(), t->end()) : std::vector<uint8_t>{};
    }
    // A failed write ends only this helper, since ASSERT returns from the function it stands in;
    // the calling test goes on.
    void writeBytes(const std::string& name, const std::vector<uint8_t>& b) {
        ASSERT_TRUE(files::writeAtomic(path(name), {reinterpret_cast<const char*>(b.data()), b.size()}));
    }
    MapReadResult decodeFile(const std::string& name) {
        const auto b = fileBytes(name);
        return decodeMap(b);
    }
    // The result is also empty when neither screen pointer is set.
    std::string notification() {
        UIGamePlayMain* ui = UIGamePlayMain::Singleton ? UIGamePlayMain::Singleton : UIGamePlayMain::Instance;
        return ui ? ui->NotificationText.text : "";
    }
    // Compares whole lines, so a fragment of a message is not found.
    bool logHas(const std::string& line) {
        const auto& r = eng().log.recent();
        return std::find(r.begin(), r.end(), line) != r.end();
    }
    int logCount(const std::string& line) {
        const auto& r = eng().log.recent();
        return static_cast<int>(std::count(r.begin(), r.end(), line));
    }
    // A map as a file would hold it, with the given inventory and raft.
    static MapData smallMap() {
        MapData m;
        m.playerPos = {1, 2, 1};
        m.health = {100, 80};
        m.food = {100, 60};
        m.drink = {100, 40};
        m.inventory = {{ItemType::Hook, 1}, {ItemType::Plank, 7}};
        m.activeItem = ItemType::Hook;
        m.quickBar = std::vector<ItemType>(6, ItemType::None);
        m.raft = {{BuildableType::Floor, 0, 0, 0, 0}, {BuildableType::Floor, 1, 0, 0, 0}};
        return m;
    }
};
