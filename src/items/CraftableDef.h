#pragma once
#include <vector>

#include "kinds/ItemType.h"

// One recipe: one createdType out of the requirements, pairwise in order.
struct CraftableDef {
    ItemType createdType = ItemType::None;
    std::vector<ItemType> reqTypes;
    std::vector<int> reqCnts;
};
