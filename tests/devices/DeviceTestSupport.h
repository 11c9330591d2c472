#pragma once
#include <string>

#include "items/InventorySystem.h"
#include "player/PlayerSystem.h"
#include "support/GameFixture.h"
#include "ui/UIGamePlayMain.h"

// Whole-game helpers shared by the device tests: a new map with the player on the start raft
// and one device placed on the deck in front of them, as a player would place it.
class DeviceGameFixture : public GameFixture {
protected:
    // Places `kind` on the start raft ahead of the player and returns the placed object.
    GameObject* placeOnDeck(const std::string& mapName, const std::string& kind) {
        run("new-map " + mapName + "\nframes 30\ngive " + kind + " 1\nhold " + kind +
            "\nteleport 0.2 1 0\naim 0 -60\nframes 60\nuse-down\nframes 1\nuse-up\nframes 1\n");
        PlayerSystem& ps = *PlayerSystem::Singleton;
        return ps.createdObjects.empty() ? nullptr : ps.createdObjects.back().get();
    }
    // A tap on the use button.
    void useTap() { run("use-down\nframes 1\nuse-up\nframes 1\n"); }
    std::string notification() { return UIGamePlayMain::Singleton->NotificationText.text; }
    int count(ItemType t) { return InventorySystem::Singleton->getItemCount(t); }
};
