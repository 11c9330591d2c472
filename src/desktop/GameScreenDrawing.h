#pragma once
// Shared between the files that draw the game screen (GameUI.cpp, HudView.cpp, MenuView.cpp,
// WindowsView.cpp) and the inventory screens drawn between its layers.
#include <imgui.h>

#include <string>

#include "desktop/Theme.h"
#include "screens/UIGamePlayMain.h"

class Engine;

namespace gameui {

void drawHud(Engine& e, UIGamePlayMain& ui);
// The floating labels of the devices (LabelsView.cpp); they take their own taps.
void drawLabels(Engine& e);
void drawMenus(Engine& e, UIGamePlayMain& ui);
// The controls window over the options (ControlsView.cpp).
void drawControlsWindow(UIGamePlayMain& ui);
void drawGameWindows(Engine& e, UIGamePlayMain& ui);
// The shared-game windows over the menus (MultiplayerView.cpp).
void drawMultiplayerWindows(Engine& e, UIGamePlayMain& ui);
void drawLoadingScreen(Engine& e, UIGamePlayMain& ui);
// The damage flash (behind every window) and the messages (in front of all of them).
void drawDamageFlash(Engine& e, UIGamePlayMain& ui);
void drawMessages(Engine& e, UIGamePlayMain& ui);

// An ImGui texture for a picture (uploaded once, freed when no screen shows it for a while).
ImTextureID textureFor(const UIRawImage& img);
void collectTextures();
void freeTextures();

// Clicks a menu button of the given kind, as the scene's buttons do.
void pressMenu(ButtonType t, const std::string& data = "");
// A text that came from outside (map names): its glyphs join the atlas.
const char* outsideText(const std::string& s);

// A full-screen, input-catching layer (behind a modal window); alpha darkens the game.
void dimScreen(const char* id, float alpha);

}  // namespace gameui
