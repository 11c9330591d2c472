#pragma once
// The inventory screens (the quick bar, the inventory pages, crafting, the build-requirements
// panel, the item shop, the chest's moving-items window and the new-item column) are drawn by
// drawInventoryScreens, declared with the rest of the game's screens.
#include "desktop/GameUI.h"
