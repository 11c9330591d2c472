#pragma once

namespace ports {
// True while a map is loaded and playable; time-driven play waits for it. The map system, which
// lies above the player and the shark, keeps it (as MapSystem::bMapReady).
bool& mapReady();
}  // namespace ports
