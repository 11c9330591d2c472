#include "content/NetworkContent.h"

#include "engine/Engine.h"
#include "network/NetworkManager.h"

void addNetworkManager(Engine& engine, Transform* systemsContainer) {
    GameObject* o = engine.scene.createObject("NetworkManager", systemsContainer);
    o->addComponent<NetworkManager>();
}
