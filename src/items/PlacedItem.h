#pragma once
#include "engine/Component.h"
#include "kinds/ItemType.h"

// Remembers which item a placed device or piece of furniture was made from, for objects whose
// kind no device component tells.
class PlacedItem : public ComponentT<PlacedItem> {
public:
    ItemType type = ItemType::None;
};
