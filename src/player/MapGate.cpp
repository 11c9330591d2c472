/*
 * Tells whether a map is being played and brings the player back after a death. With the map
 * system's header present at build time the calls go to MapSystem; without it the stats and
 * inventory are restored here.
 */
#include "player/MapGate.h"

#include "items/InventorySystem.h"
#include "player/PlayerLifeFunctionsSystem.h"

#if __has_include("persistence/MapSystem.h")
#include "persistence/MapSystem.h"
#define DW_PLAYER_HAS_MAPSYSTEM 1
#endif

namespace playermap {

#ifdef DW_PLAYER_HAS_MAPSYSTEM

bool isMapReady() {
    // False until the system exists, so callers may ask early.
    return MapSystem::Singleton && MapSystem::Singleton->bMapReady;
}
void restorePlayerAfterDeath() {
    if (MapSystem::Singleton) MapSystem::Singleton->restorePlayerAfterDeath();
}
void restorePlayerNiceAfterDeath() {
    if (MapSystem::Singleton) MapSystem::Singleton->restorePlayerNiceAfterDeath();
}

#else

bool isMapReady() {
    return true;
}

// The stat and inventory part of the map system's restore (there is no position or shark to move
// without it).
void restorePlayerAfterDeath() {
    if (InventorySystem* inv = InventorySystem::Singleton) inv->deleteAllItems();
    if (PlayerLifeFunctionsSystem* life = PlayerLifeFunctionsSystem::Singleton) {
        life->setHealth(50.f);
        life->setDrinkIfLower(40.f);
        life->setFoodIfLower(30.f);
    }
    // Comes after the wipe so that a newly added hook is not deleted with the rest.
    if (InventorySystem* inv = InventorySystem::Singleton) {
        const InventorySlot* hook = inv->findSlot(ItemType::Hook);
        if (!hook || hook->count == 0) inv->addItem(ItemType::Hook, 1, false);
    }
}
// Leaves the inventory alone and passes a lower drink level than the other restore, 25 against 40.
void restorePlayerNiceAfterDeath() {
    if (PlayerLifeFunctionsSystem* life = PlayerLifeFunctionsSystem::Singleton) {
        life->setHealth(50.f);
        life->setDrinkIfLower(25.f);
        life->setFoodIfLower(30.f);
    }
}

#endif

}  // namespace playermap
