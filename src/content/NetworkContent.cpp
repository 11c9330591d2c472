#include "content/NetworkContent.h"

#include "content/NetPlayerContent.h"
#include "engine/Engine.h"
#include "network/NetworkManager.h"

void addNetworkManager(Engine& engine, Transform* systemsContainer) {
    GameObject* o = engine.scene.createObject("NetworkManager", systemsContainer);
    NetworkManager* m = o->addComponent<NetworkManager>();
    m->pfb_netPlayer = Ref<GameObject>(buildNetPlayerTemplate(engine));
}
