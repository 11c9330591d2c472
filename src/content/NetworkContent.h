#pragma once

class Engine;

// The shared-game manager, an object of its own beside the systems container (it is no system:
// the director neither initialises it nor hands it input). It takes itself out of the scene when
// shared games are off.
void addNetworkManager(Engine& engine);
