#pragma once
#include "core/ports/PlayerHand.h"

// The player's side of the hand port: forwards to the scene's PlayerSystem while there is one.
class PlayerHand : public IPlayerHand {
public:
    // The one object the player's system installs when it starts.
    static void install();

    ItemType activeItem() const override;
    bool setActiveItem(ItemType t, bool showNotif) override;
    void dropItemIfGone() override;
    void registerPlacedObject(GameObject* obj) override;
    void onObjectDestroyed(GameObject* obj) override;
    GameObject* placeTemplateFor(ItemType t) const override;
    GameObject* foodModel(ItemType t, bool cooked) const override;
};
