#pragma once

class Random;

// What one barrel or floating box holds, rolled when it is opened.
struct ContainerLoot {
    int roll = 0;  // 0..6: which kind of find it is
    int scrap = 0, planks = 0, leaves = 0, potatoes = 0, ropes = 0, seeds = 0;
    int gold = 0;
};

// Draws in a fixed order: the roll, the planks, the amounts of the roll in the order scrap,
// leaves, potatoes, ropes, seeds, then the gold chance (6 in 1000 for 2 gold).
ContainerLoot rollContainerLoot(Random& rnd);
