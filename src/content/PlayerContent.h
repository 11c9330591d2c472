#pragma once

class Engine;
class Transform;

// The player's part of the scene: the desktop host bridge, the in-hand models under the main
// camera, and the vital-stats and player systems with their tuning.

// Installs the desktop host (adverts granted at once, GameExit) unless the engine already has one.
void installHostBridge(Engine& engine);
// "PlayerLifeFunctionsSystem" and "PlayerSystem" children of the systems container, with the
// in-hand models made under the main camera and the placing templates looked up by name.
void addPlayerSystems(Engine& engine, Transform* systemsContainer);
