#pragma once
#include <string>

#include "kinds/BuildableType.h"
#include "kinds/ItemType.h"

// The names of item and element kinds, as the game's messages and menus show them, in the
// language shown (Chinese: the originals).
namespace kindnames {
// Name of an item kind inside messages; "" for None and for values outside the enumeration.
std::string itemMessageName(ItemType it);
// The same name after a count of n ("3 planks" in English; Chinese has one form).
std::string countedItemName(ItemType it, long long n);
// Name of a raft element kind in the build menu; "" outside Floor..Ladder.
std::string buildableMenuName(BuildableType bt);
}  // namespace kindnames
