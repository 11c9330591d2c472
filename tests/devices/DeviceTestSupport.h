#pragma once
#include <string>

#include "devices/DeviceFixture.h"

// The palm box, chest, bed and furniture tests: one device placed on the start raft's deck just
// ahead of the player, who keeps looking at it.
class DeviceGameFixture : public DeviceFixture {
protected:
    // A new map with `kind` placed ahead of the player; returns the placed object.
    GameObject* placeOnDeck(const std::string& mapName, const std::string& kind) {
        newMap(mapName);
        run("give " + kind + " 1\nhold " + kind +
            "\nteleport 0.2 1 0\naim 0 -50\nframes 60\nuse-down\nframes 1\nuse-up\nframes 1\n");
        return ps().createdObjects.empty() ? nullptr : ps().createdObjects.back().get();
    }
};
