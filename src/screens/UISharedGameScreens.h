#pragma once
#include "network/NetworkManager.h"

// The screens' side of the shared-game port: the network manager loads a room's map through the
// game screen's loading screen, and a shared game that could not start ends the waiting there.
class UISharedGameScreens : public ISharedGameScreens {
public:
    // The one object the game screen installs when it wakes (and takes back when it goes).
    static void install();
    static void uninstall();

    void loadMapNice(const std::string& mapName) override;
    void loadMapNice(std::span<const uint8_t> mapStream) override;
    void sharedGameFailed() override;
    void sharedGameLost(bool backToMenu) override;
};
