#pragma once
#include <cstdint>
#include <vector>

// The game's icon, drawn at any size: a raft of planks on the sea under the sun, with a shark's
// fin. RGBA, 8 bits a channel, rows from the top. The build writes it out in the sizes a desktop
// wants; the window draws its own icon from it.
std::vector<uint8_t> drawGameIcon(int size);
