#pragma once
#include <cstdint>

#include "kinds/ItemType.h"

// One counted stack of one kind (the inventory's and a chest's).
struct InventorySlot {
    ItemType type = ItemType::None;
    int32_t count = 0;
};
