#include "player/HookLogic.h"

#include <algorithm>

#include "engine/Engine.h"
#include "items/Item.h"
#include "player/PlayerSystem.h"

void HookLogic::OnContactBegin(const ContactInfo& contact) {
    Collider* other = contact.otherCollider;
    GameObject* o = other ? other->gameObject() : nullptr;
    if (!o || o->isPendingDestroy() || o->tag != "Items") return;
    const PlayerSystem* ps = PlayerSystem::Singleton;
    if (!ps || !ps->isHookInLootingMode()) return;
    Item* it = o->getComponent<Item>();
    if (!it || it->ownerNet) return;
    attach(it);
}

void HookLogic::attach(Item* it) {
    if (!it || it->isOnHook()) return;
    // A shared game would report the attachment here (NetworkManager.onItemAttachedToHook) when
    // this is the local player's hook; the multiplayer manager is not part of this build.
    it->attachedToHook.reset(this);
    it->transform()->setParent(transform(), true);
    pickedUp.emplace_back(it);
}

void HookLogic::onItemRemoved(Item* it) {
    std::erase_if(pickedUp, [it](const Ref<Item>& r) { return r.get() == it || !r; });
}
