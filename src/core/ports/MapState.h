#pragma once

// What the player asks of the map system, which lies above it.
class IMapKeeper {
public:
    virtual ~IMapKeeper() = default;
    // After a death: the player back on the raft as the map last saved it.
    virtual void restorePlayerAfterDeath() {}
};

namespace ports {
IMapKeeper& mapKeeper();
void installMapKeeper(IMapKeeper* k);
// True while a map is loaded and playable; time-driven play waits for it. The map system, which
// lies above the player and the shark, keeps it (as MapSystem::bMapReady).
bool& mapReady();
}  // namespace ports
