#pragma once
#include <cstdint>

// Kind of surface under the player's feet; picks the footstep and landing sounds.
enum class GroundType : int32_t {
    None = 0,
    WoodFurniture = 1,
    WoodRaft = 2,
    Plants = 3,
    Water = 4,
};
