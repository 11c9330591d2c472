#pragma once
#include <string>

#include "kinds/BuildableType.h"
#include "kinds/ItemType.h"

// The Chinese names of item and element kinds, as the game's messages and menus show them.
namespace kindnames {
// Name of an item kind inside messages; "" for None and for values outside the enumeration.
std::string itemMessageName(ItemType it);
// Name of a raft element kind in the build menu; "" outside Floor..Ladder.
std::string buildableMenuName(BuildableType bt);
}  // namespace kindnames
