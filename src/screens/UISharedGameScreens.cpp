#include "screens/UISharedGameScreens.h"

#include "engine/Engine.h"
#include "screens/UIGamePlayMain.h"
#include "screens/UIMultiplayer.h"

namespace {
// Lives as long as the program, so the pointer given to NetworkManager outlasts any single game
// screen.
UISharedGameScreens gSharedScreens;
}  // namespace

void UISharedGameScreens::install() {
    NetworkManager::installScreens(&gSharedScreens);
}

void UISharedGameScreens::uninstall() {
    NetworkManager::installScreens(nullptr);
}

void UISharedGameScreens::loadMapNice(const std::string& mapName) {
    if (UIGamePlayMain* ui = UIGamePlayMain::Singleton)
        ui->menus.API_LoadMapNice(mapName);
    else
        debugLog().error("loadMapNice: there is no game screen to load " + mapName);
}

void UISharedGameScreens::loadMapNice(std::span<const uint8_t> mapStream) {
    if (UIGamePlayMain* ui = UIGamePlayMain::Singleton)
        ui->menus.API_LoadMapNice(mapStream);
    else
        debugLog().error("loadMapNice: there is no game screen to load the room's map");
}

void UISharedGameScreens::sharedGameFailed() {
    // Without a multiplayer screen there is no waiting to end, so the failure passes silently.
    if (UIMultiplayer* mp = UIMultiplayer::Singleton) mp->OnSharedGameFailed();
}

void UISharedGameScreens::sharedGameLost(bool backToMenu) {
    UIGamePlayMain* ui = UIGamePlayMain::Singleton;
    if (!backToMenu || !ui) return;
    // The main menu, as before any map: the room's map stands still behind it and cannot be
    // resumed; a map of the player's own, a new one or another room take its place.
    ui->menus.API_SwitchMenuMode(false);
    ui->menus.gameStared = false;
    ui->menus.ResumeBtn.active = false;
}
