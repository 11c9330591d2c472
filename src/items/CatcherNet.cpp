/*
 * Hands a collider's object tagged Items to its Item, which then gives up drifting with the
 * current.
 */
#include "items/CatcherNet.h"

#include "engine/GameObject.h"
#include "engine/Physics.h"
#include "items/Item.h"

void CatcherNet::OnTriggerEnter(Collider* other) {
    if (!other) return;
    GameObject* go = other->gameObject();
    if (!go || go->tag != "Items") return;
    if (Item* it = go->getComponent<Item>()) it->onCaughtInNet(this);
}
