/*
 * Lets users of the hand port reach the player. One stateless object looks up
 * PlayerSystem::Singleton on each call, so it holds no pointer that could go stale; with no
 * player, queries give None or null and commands do nothing.
 */
#include "player/PlayerHand.h"

#include "player/PlayerSystem.h"

namespace {
PlayerHand gHand;

PlayerSystem* player() {
    return PlayerSystem::Singleton;
}
}  // namespace

void PlayerHand::install() {
    ports::installPlayerHand(&gHand);
}

ItemType PlayerHand::activeItem() const {
    return player() ? player()->getActiveItem() : ItemType::None;
}

bool PlayerHand::setActiveItem(ItemType t, bool showNotif) {
    // True means the call was passed on, not that the item ended up in the hand.
    if (!player()) return false;
    player()->setActiveItem(t, showNotif);
    return true;
}

void PlayerHand::dropItemIfGone() {
    if (player()) player()->removeItemFromHandIfNotPresentInInventory();
}

void PlayerHand::registerPlacedObject(GameObject* obj) {
    if (player()) player()->createdObjects.emplace_back(obj);
}

void PlayerHand::onObjectDestroyed(GameObject* obj) {
    if (player()) player()->onObjectDestroyed(obj);
}

GameObject* PlayerHand::placeTemplateFor(ItemType t) const {
    return player() ? player()->placeTemplateFor(t) : nullptr;
}

GameObject* PlayerHand::foodModel(ItemType t, bool cooked) const {
    PlayerSystem* ps = player();
    if (!ps) return nullptr;
    // Takes the raw kinds, with the flag choosing the look; a cooked item type such as
    // CookedCodFish gives null.
    switch (t) {
        case ItemType::CodFish:
            return (cooked ? ps->cam_fish_cooked : ps->cam_fish).get();
        case ItemType::Potato:
            return (cooked ? ps->cam_potato_cooked : ps->cam_potato).get();
        case ItemType::TenchFish:
            return (cooked ? ps->cam_fish2_cooked : ps->cam_fish2).get();
        default:
            return nullptr;
    }
}
