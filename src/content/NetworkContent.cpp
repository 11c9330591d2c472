/*
 * Puts a NetworkManager object into the engine's scene and hands it the freshly built player
 * template.
 */
#include "content/NetworkContent.h"

#include "content/NetPlayerContent.h"
#include "engine/Engine.h"
#include "network/NetworkManager.h"

void addNetworkManager(Engine& engine) {
    GameObject* o = engine.scene.createObject("NetworkManager");
    auto* m = o->addComponent<NetworkManager>();
    m->pfb_netPlayer.reset(buildNetPlayerTemplate(engine));
}
