#pragma once

class Engine;
class Transform;

// The shared-game manager, beside the systems. It takes itself out of the scene when shared
// games are off.
void addNetworkManager(Engine& engine, Transform* systemsContainer);
