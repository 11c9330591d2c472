#pragma once

// The raft's bounds on the grid and its number of elements; all 0 without a build system.
struct RaftBounds {
    int minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    int elements = 0;
};

// What the items ask of the raft, which the building above them keeps.
class IRaft {
public:
    virtual ~IRaft() = default;
    virtual RaftBounds bounds() const { return {}; }
    // The build preview's colour follows what the inventory can afford.
    virtual void recolourBuildPreview() {}
};

namespace ports {
IRaft& raft();
void installRaft(IRaft* r);
}  // namespace ports
