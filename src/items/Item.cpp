#include "items/Item.h"

#include <glm/geometric.hpp>

#include "core/ports/SharedGame.h"
#include "engine/Engine.h"
#include "engine/StaticReset.h"
#include "items/CatcherNet.h"
#include "items/InventorySystem.h"
#include "items/ItemLinks.h"
#include "items/ItemSystem.h"

float Item::autoPickDistance = 0.5f;

namespace {
const StaticReset kResetRegistered([] { Item::autoPickDistance = 0.5f; });
}  // namespace

void Item::Start() {
    if (!ownerNet) takeCollider();
}

void Item::takeCollider() {
    Collider* c = gameObject()->getComponent<Collider>();
    if (!c) c = gameObject()->getComponentInChildren<Collider>(true);
    col.reset(c);
}

void Item::removeCollider() {
    if (Collider* c = col.get()) Destroy(c);
    col.reset();
}

void Item::onCaughtInNet(CatcherNet* n) {
    // A net may catch an item in the frame it appears, before it has started.
    if (!col) takeCollider();
    if (Collider* c = col.get()) c->setEnabled(false);
    removeCollider();
    ownerNet.reset(n);
}

void Item::Update() {
    // Paused over a running map: debris waits where it is.
    if (itemlinks::fixedTimeScale() == 0.f) return;
    ItemSystem* sys = ItemSystem::Singleton;
    Transform& t = *transform();

    if (!ownerNet) {
        const itemlinks::RaftBounds b = itemlinks::raftBounds();
        const float sinkZ = static_cast<float>(b.maxZ) + (sys ? sys->sinkDistance : 10.f);
        const float goneZ = static_cast<float>(b.maxZ) + (sys ? sys->despawnDistance : 20.f);
        const Vec3 p = t.position();
        if (p.z > sinkZ && col) {
            // Under water now: out of reach of the hook and the nets.
            removeCollider();
            return;
        }
        if (p.z > goneZ) {
            Destroy(gameObject());
            return;
        }
        if (!attachedToHook) {
            if (ItemSystem::isMultiplayerGameActive()) {
                // Shared games move debris by the shared clock, which the shared game owns.
            } else if (sys) {
                t.setPosition(p + sys->cd);
            }
        }
    }

    GameObject* player = sys ? sys->playerBody.get() : nullptr;
    if (!player || player->isPendingDestroy()) return;
    Vec3 d = player->transform().position() - t.position();
    d.y *= 0.25f;  // reaching down to the water counts less than reaching across
    lastDistanceToPlayer = glm::length(d);
    if (lastDistanceToPlayer < autoPickDistance && InventorySystem::Singleton) {
        ports::sharedGame().onLocalPlayerPickedUpItem(*this);
        InventorySystem::Singleton->pickupItem(this);
    }
}
