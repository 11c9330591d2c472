#pragma once
#include <vector>

#include "kinds/InventorySlot.h"
#include "kinds/ItemType.h"

// What the moving-items window needs of the store shown on its right side: a chest on the raft.
// The chest does the moving itself, with its own limits and messages; the window only shows the
// stacks and asks. A store that is also a scene component is noticed when it is destroyed.
class IChestStore {
public:
    virtual const std::vector<InventorySlot>& getItems() const = 0;
    // Moves from the inventory into the store; true when something changed here and now.
    virtual bool tryAddItem(ItemType t, int ccount) = 0;
    // Moves from the store into the inventory; true when something changed here and now.
    virtual bool takeItem(ItemType t, int ccount) = 0;

protected:
    virtual ~IChestStore() = default;
};
