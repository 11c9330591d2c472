/*
 * Rolls the contents of one container from the shared random source: one draw picks the kind of
 * find, and the draws after it fill in the amounts.
 */
#include "items/ContainerLoot.h"

#include "engine/Random.h"

// Random::range leaves out its upper end for ints, hence hi + 1: draw(1, 2) gives 1 or 2.
ContainerLoot rollContainerLoot(Random& rnd) {
    // Integer draws below include both ends given.
    auto draw = [&rnd](int lo, int hi) { return rnd.range(lo, hi + 1); };
    ContainerLoot l;
    l.roll = draw(0, 6);
    l.planks = draw(1, 2);
    switch (l.roll) {
        // All four may come out 0, which leaves just the planks.
        case 0:
            l.scrap = draw(0, 2);
            l.leaves = draw(0, 2);
            l.potatoes = draw(0, 2);
            l.ropes = draw(0, 2);
            break;
        case 1:
            l.scrap = draw(1, 3);
            break;
        case 2:
            l.potatoes = draw(1, 2);
            break;
        case 3:
            l.leaves = draw(1, 3);
            break;
        case 4:
            l.ropes = draw(1, 2);
            break;
        case 5:
            l.seeds = draw(1, 2);
            break;
        // Reached by roll 6.
        default:
            l.scrap = draw(0, 1);
            l.leaves = draw(0, 1);
            l.potatoes = draw(0, 1);
            l.ropes = draw(0, 1);
            l.seeds = draw(0, 1);
            break;
    }
    if (draw(0, 999) <= 5) l.gold = 2;
    return l;
}
