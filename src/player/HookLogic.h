#pragma once
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"

class Item;

// On a thrown hook: while it is being pulled in, floating debris it touches hangs on and travels
// with it.
class HookLogic : public ComponentT<HookLogic> {
public:
    // Attached items in attach order.
    std::vector<Ref<Item>> pickedUp;
    // The remote player owning this hook; none for the local player's own.
    Ref<Component> ownerPlayer;

    void OnContactBegin(const ContactInfo& contact) override;
    // An item another player took: it must not be picked up a second time.
    void onItemRemoved(Item* it);
    // Attaches an item as a touch during the pull would.
    void attach(Item* it);
};
