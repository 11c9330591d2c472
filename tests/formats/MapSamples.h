#pragma once
// Sample maps and byte helpers shared by the map file tests.
#include <cstdint>
#include <string_view>
#include <vector>

#include "formats/map/MapData.h"

// Bytes from hexadecimal text; blanks, newlines and "|" separate nothing and are skipped.
std::vector<uint8_t> hexBytes(std::string_view text);

// A lived-in world: inventory, hand, quick bar, a raft of every element kind, one object of every
// placeable kind with its device state, and a chest with stacks.
MapData fullWorld();
