#pragma once
#include "kinds/ItemType.h"

class Cooker;
class PlayerSystem;

// The use button on food and water: filling and drinking the mug, eating, cooking, planting, and
// the dispatch by the item in hand. It keeps no state of its own: everything it reads and changes
// is the player's system's.
class PlayerUseActions {
public:
    static void dispatchUse(PlayerSystem& ps, bool press);

private:
    static void useEmptyMug(PlayerSystem& ps, bool press);
    static void useSaltWaterMug(PlayerSystem& ps, bool press);
    static void useDrinkableWater(PlayerSystem& ps, bool press);
    static void useRawFish(PlayerSystem& ps, bool press);
    static void useCookedFood(PlayerSystem& ps, bool press);
    static void usePotato(PlayerSystem& ps, bool press);
    // Raw food on a cooker: the busy and finished refusals, else one taken and cooking started.
    static bool useOnCooker(Cooker* cooker, ItemType food);
    static void useSeeds(PlayerSystem& ps, bool press);
};
