#pragma once
#include "kinds/ItemType.h"

class GameObject;

// What the items, the building and the devices ask of the player, who lies above them: the item
// in hand, the models the hand shows, the registry of objects the player placed. The player's
// system answers while it is in the scene; without it the hand is empty and nothing is kept.
class IPlayerHand {
public:
    virtual ~IPlayerHand() = default;
    virtual ItemType activeItem() const { return ItemType::None; }
    // Returns false when there is no player to take it.
    virtual bool setActiveItem(ItemType /*t*/, bool /*showNotif*/) { return false; }
    // Lets go of a kind that ran out in the inventory.
    virtual void dropItemIfGone() {}
    virtual void registerPlacedObject(GameObject* /*obj*/) {}
    virtual void onObjectDestroyed(GameObject* /*obj*/) {}
    virtual GameObject* placeTemplateFor(ItemType /*t*/) const { return nullptr; }
    // The hand's model of a food kind, raw or cooked (the grill shows the same ones).
    virtual GameObject* foodModel(ItemType /*t*/, bool /*cooked*/) const { return nullptr; }
};

namespace ports {
IPlayerHand& playerHand();
void installPlayerHand(IPlayerHand* h);
}  // namespace ports
