#pragma once
#include <string>

#include "items/ItemType.h"

// The short Chinese name of a kind used inside crafting, building and placing messages; "" for
// None and for values outside the enumeration.
std::string itemMessageName(ItemType t);
