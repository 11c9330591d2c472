#pragma once
#include "engine/Component.h"
#include "engine/Ref.h"
#include "kinds/ItemType.h"

class CatcherNet;
class Collider;

// A piece of floating debris: drifts with the current, sinks downstream, and is taken aboard
// when the player comes close.
class Item : public ComponentT<Item> {
public:
    static float autoPickDistance;

    ItemType type = ItemType::None;
    Ref<Component> attachedToHook;  // the hook that holds it (set by the hook)
    Ref<CatcherNet> ownerNet;
    float lastDistanceToPlayer = 0.f;
    int spawnTime = 0;  // network identity and spawn clock (multiplayer)
    float startZ = 0.f;
    Ref<Collider> col;

    void Start() override;
    void Update() override;
    void onCaughtInNet(CatcherNet* n);
    bool isInNet() const { return static_cast<bool>(ownerNet); }
    bool isOnHook() const { return static_cast<bool>(attachedToHook); }

private:
    void takeCollider();
    void removeCollider();
};
