/*
 * Turns a contact during the pull into an item hanging on the hook: the contact is filtered first,
 * then the item's back reference, its parent transform and pickedUp change together.
 */
#include "player/HookLogic.h"

#include <algorithm>

#include "core/ports/SharedGame.h"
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
    if (!ownerPlayer) ports::sharedGame().onItemAttachedToHook(*this, *it);
    it->attachedToHook.reset(this);
    it->transform()->setParent(transform(), true);
    pickedUp.emplace_back(it);
}

void HookLogic::onItemRemoved(Item* it) {
    // Empty references are swept out in the same pass; the item's own attachedToHook and parent
    // stay as they are.
    std::erase_if(pickedUp, [it](const Ref<Item>& r) { return r.get() == it || !r; });
}
