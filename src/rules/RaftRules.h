#pragma once
// The rules of the raft's grid, the same for every copy of a world: what a slot already holds,
// where each kind of element may stand, what a removal takes. The game's build grid and a room's
// world ask them over their own storage, so that the game, the room and a late joiner always come
// to the same raft.
//
// A grid G that the rules read answers two questions about one slot:
//   bool any(int32_t x, int32_t y, int32_t z, F f) const
//       f(BuildableType kind, int32_t rot) for each element in the slot; true once f says true
//   bool anyOf(BuildableType t, int32_t x, int32_t y, int32_t z, F f) const
//       the same over the slot's elements of kind t only; f(int32_t rot)
#include <cstdint>

#include "kinds/BuildableType.h"

namespace rules {

// How far from the raft's origin a slot may lie, each way: far beyond any raft a player can build,
// and far enough inside the 32-bit range that the rules can look at neighbours. A slot beyond it
// is never placed or built on.
constexpr int32_t kGridLimit = 1 << 20;

constexpr bool isWithinGrid(int32_t x, int32_t y, int32_t z) {
    auto in = [](int32_t v) { return v >= -kGridLimit && v <= kGridLimit; };
    return in(x) && in(y) && in(z);
}

// A kind an element can be of (Bad is the kind of no element).
constexpr bool isElementKind(BuildableType t) {
    return static_cast<int32_t>(t) > static_cast<int32_t>(BuildableType::Bad) &&
           static_cast<int32_t>(t) < kBuildableTypeCount;
}

// Kind groups.
constexpr bool isWallLike(BuildableType t) {
    return t == BuildableType::Wall || t == BuildableType::WallWithWindow || t == BuildableType::Door;
}
// Kinds that fill the ground of their slot.
constexpr bool isGroundKind(BuildableType t) {
    return t == BuildableType::Floor || t == BuildableType::Stairs || t == BuildableType::Floor_Catcher ||
           t == BuildableType::Bad;
}
// Kinds that do not hold up a floor beside them.
constexpr bool isSeeThroughForFloor(BuildableType t) {
    return isWallLike(t) || t == BuildableType::Pillar || t == BuildableType::PillarHorizontal;
}
// Kinds that try the other rotations when the one in hand does not fit.
constexpr bool triesRotations(BuildableType t) {
    return t == BuildableType::Stairs || t == BuildableType::Wall || t == BuildableType::WallBalustrade ||
           t == BuildableType::WallWithWindow || t == BuildableType::Door;
}

constexpr int32_t mod4(int32_t r) {
    return ((r % 4) + 4) % 4;
}

// A removal takes every element of its kind with its rotation in the slot, and nothing else.
constexpr bool removes(BuildableType kind, int32_t rot, BuildableType k, int32_t r) {
    return k == kind && r == rot;
}

// Whether an element (k, r) already in a slot keeps an element (kind, rot) out of it: the same
// element, one floor-like over another, a second ground in one slot, a wall-like one facing the
// same way, a second pillar or ladder, a horizontal pillar along the same line.
constexpr bool keepsOut(BuildableType kind, int32_t rot, BuildableType k, int32_t r) {
    if (k == kind && r == rot) return true;
    switch (kind) {
        case BuildableType::Floor:
        case BuildableType::Floor_Catcher:
        case BuildableType::Bad:
            return isGroundKind(k);
        case BuildableType::Stairs:
            return k == BuildableType::Stairs && r == rot;
        case BuildableType::Wall:
        case BuildableType::WallBalustrade:
        case BuildableType::WallWithWindow:
        case BuildableType::Door:
            return isWallLike(k) && r == rot;
        case BuildableType::Pillar:
        case BuildableType::Ladder:
            return k == kind;
        case BuildableType::PillarHorizontal:
            return k == kind && (r == rot || r == mod4(rot + 2));
    }
    return false;
}

// G is the grid itself or a small view of it, held as given (a reference type holds a reference).
template <class G>
class RaftRules {
public:
    explicit RaftRules(G g) : g_(g) {}

    bool typeAt(int32_t x, int32_t y, int32_t z, BuildableType t, int32_t rot) const {
        return g_.anyOf(t, x, y, z, [&](int32_t r) { return r == rot; });
    }
    bool anyRotAt(BuildableType t, int32_t x, int32_t y, int32_t z) const {
        return g_.anyOf(t, x, y, z, [](int32_t) { return true; });
    }
    bool tileAt(int32_t x, int32_t y, int32_t z) const { return anyRotAt(BuildableType::Floor, x, y, z); }
    bool wallAt(int32_t x, int32_t y, int32_t z) const {
        return g_.any(x, y, z, [](BuildableType k, int32_t) { return isWallLike(k); });
    }
    bool wallAt(int32_t x, int32_t y, int32_t z, int32_t ri) const {
        return g_.any(x, y, z, [&](BuildableType k, int32_t r) { return isWallLike(k) && r == ri; });
    }
    bool ladderAt(int32_t x, int32_t y, int32_t z) const { return anyRotAt(BuildableType::Ladder, x, y, z); }
    bool pillarAt(int32_t x, int32_t y, int32_t z) const { return anyRotAt(BuildableType::Pillar, x, y, z); }
    bool slotFree(int32_t x, int32_t y, int32_t z) const {
        return !g_.any(x, y, z, [](BuildableType, int32_t) { return true; });
    }
    bool slotFreeIgnoringWalls(int32_t x, int32_t y, int32_t z) const {
        return !g_.any(x, y, z, [](BuildableType k, int32_t) { return !isWallLike(k); });
    }
    bool slotFreeIgnoringWallsAndPillars(int32_t x, int32_t y, int32_t z) const {
        return !g_.any(x, y, z, [](BuildableType k, int32_t) { return !isSeeThroughForFloor(k); });
    }

    // The top landing of a stair (of rotation rotFilter, or any with -1).
    bool atStairsTop(int32_t x, int32_t y, int32_t z, int32_t rotFilter) const {
        if (!isWithinGrid(x, y, z)) return false;
        static constexpr int32_t kDx[4] = {0, -3, 0, 3};
        static constexpr int32_t kDz[4] = {-3, 0, 3, 0};
        for (int32_t r = 0; r < 4; ++r) {
            if (rotFilter != -1 && rotFilter != r) continue;
            if (typeAt(x - kDx[r], y - 1, z - kDz[r], BuildableType::Stairs, r)) return true;
        }
        return false;
    }
    bool tileOrStairsTopAt(int32_t x, int32_t y, int32_t z) const {
        return tileAt(x, y, z) || atStairsTop(x, y, z, -1);
    }

    // The ground of the slot is free: no floor-like element and no stair's space there.
    bool groundFree(int32_t x, int32_t y, int32_t z) const {
        if (!isWithinGrid(x, y, z)) return false;
        if (g_.any(x, y, z, [](BuildableType k, int32_t) { return isGroundKind(k); })) return false;
        // A stair in (sx, sy, sz) with rotation r fills three cells along its run on its own level
        // and the one above, and blocks the cell behind its foot one level up.
        struct Run {
            int32_t ax, az;  // direction the run extends from the stair's slot
            int32_t bx, bz;  // the blocked cell behind, one level up
        };
        static constexpr Run kRuns[4] = {{0, -1, 0, 1}, {-1, 0, 1, 0}, {0, 1, 0, -1}, {1, 0, -1, 0}};
        for (int32_t r = 0; r < 4; ++r) {
            const Run& run = kRuns[r];
            for (int32_t sy : {y, y - 1})
                for (int32_t k = 0; k <= 2; ++k)
                    if (typeAt(x - run.ax * k, sy, z - run.az * k, BuildableType::Stairs, r)) return false;
            if (typeAt(x - run.bx, y - 1, z - run.bz, BuildableType::Stairs, r)) return false;
        }
        return true;
    }

    // Whether (kind, rot) may be placed in the slot. Stairs and the wall kinds try the rotation in
    // hand and then each next one: `rot` ends as the rotation that fits (unchanged when none does).
    bool canPlace(BuildableType kind, int32_t x, int32_t y, int32_t z, int32_t& rot) const {
        if (!isWithinGrid(x, y, z)) return false;
        if (kind == BuildableType::Floor_Catcher && y != 0) return false;
        switch (kind) {
            case BuildableType::Floor:
                return groundFree(x, y, z) && floorSupported(x, y, z);
            case BuildableType::Floor_Catcher:
            case BuildableType::Bad: {
                if (!groundFree(x, y, z)) return false;
                return !slotFree(x - 1, y, z) || !slotFree(x + 1, y, z) || !slotFree(x, y, z - 1) ||
                       !slotFree(x, y, z + 1) || atStairsTop(x, y, z, -1);
            }
            case BuildableType::Stairs:
            case BuildableType::Wall:
            case BuildableType::WallBalustrade:
            case BuildableType::WallWithWindow:
            case BuildableType::Door: {
                // Four misses bring it back round.
                int32_t r = mod4(rot);
                for (int tries = 0; tries < 4; ++tries) {
                    const bool ok =
                        kind == BuildableType::Stairs ? stairsFit(x, y, z, r) : wallFits(kind, x, y, z, r);
                    if (ok) {
                        rot = r;
                        return true;
                    }
                    r = mod4(r + 1);
                }
                return false;
            }
            case BuildableType::Pillar:
                if (pillarAt(x, y, z)) return false;
                return tileAt(x, y, z) || pillarAt(x, y - 1, z);
            case BuildableType::PillarHorizontal:
                return horizontalPillarFits(x, y, z, mod4(rot));
            case BuildableType::Ladder:
                if (ladderAt(x, y, z)) return false;
                return tileAt(x, y, z) || typeAt(x, y - 1, z, BuildableType::Ladder, mod4(rot)) ||
                       typeAt(x, y - 1, z, BuildableType::Ladder, mod4(rot + 2));
        }
        return false;
    }

    // Whether (kind, rot) may be placed with exactly that rotation.
    bool fits(BuildableType kind, int32_t x, int32_t y, int32_t z, int32_t rot) const {
        int32_t r = rot;
        return rot >= 0 && rot <= 3 && canPlace(kind, x, y, z, r) && r == rot;
    }

    // Spawning: the slot already holds this element (or a floor-like one where a floor or catcher
    // is to go), or it lies off the grid; either way nothing is added.
    bool holds(BuildableType kind, int32_t x, int32_t y, int32_t z, int32_t rot) const {
        if (!isWithinGrid(x, y, z)) return true;
        if (typeAt(x, y, z, kind, rot)) return true;
        if (kind == BuildableType::Floor || kind == BuildableType::Floor_Catcher)
            return anyRotAt(BuildableType::Floor, x, y, z) || anyRotAt(BuildableType::Floor_Catcher, x, y, z);
        return false;
    }

private:
    bool stairsFit(int32_t x, int32_t y, int32_t z, int32_t r) const {
        if (typeAt(x, y, z, BuildableType::Stairs, r)) return false;
        static constexpr int32_t kAx[4] = {0, -1, 0, 1};
        static constexpr int32_t kAz[4] = {-1, 0, 1, 0};
        for (int32_t k = 0; k <= 2; ++k)
            if (!tileAt(x + kAx[r] * k, y, z + kAz[r] * k)) return false;
        return true;
    }
    bool wallFits(BuildableType kind, int32_t x, int32_t y, int32_t z, int32_t r) const {
        if (typeAt(x, y, z, kind, r) || wallAt(x, y, z, r)) return false;
        if (tileAt(x, y, z)) return true;
        // Without a floor a wall stands only on top of another wall facing the same way.
        return wallAt(x, y - 1, z, r);
    }
    bool floorSupported(int32_t x, int32_t y, int32_t z) const {
        if (y > 0) {
            if (wallAt(x, y - 1, z) || ladderAt(x, y - 1, z)) return true;
            if (ladderAt(x - 1, y - 1, z) || ladderAt(x, y - 1, z - 1) || ladderAt(x, y - 1, z + 1) ||
                ladderAt(x + 1, y - 1, z))
                return true;
        }
        if (pillarAt(x, y - 1, z)) return true;
        if (!slotFreeIgnoringWallsAndPillars(x - 1, y, z) || !slotFreeIgnoringWallsAndPillars(x + 1, y, z) ||
            !slotFreeIgnoringWallsAndPillars(x, y, z - 1) || !slotFreeIgnoringWallsAndPillars(x, y, z + 1))
            return true;
        return atStairsTop(x, y, z, -1);
    }
    bool horizontalPillarFits(int32_t x, int32_t y, int32_t z, int32_t r) const {
        const BuildableType hp = BuildableType::PillarHorizontal, wall = BuildableType::Wall;
        if (typeAt(x, y, z, hp, r) || typeAt(x, y, z, hp, mod4(r + 2))) return false;
        if (pillarAt(x, y, z)) return true;
        // Only a plain wall holds one up, not a window or a door.
        if (r == 0 || r == 2) {
            return typeAt(x, y, z, wall, 0) || typeAt(x, y, z, wall, 2) || typeAt(x, y, z + 1, wall, 0) ||
                   typeAt(x, y, z - 1, wall, 2) || typeAt(x, y, z + 1, hp, 0) || typeAt(x, y, z + 1, hp, 2) ||
                   typeAt(x, y, z - 1, hp, 0) || typeAt(x, y, z - 1, hp, 2);
        }
        return typeAt(x, y, z, wall, 1) || typeAt(x, y, z, wall, 3) || typeAt(x + 1, y, z, wall, 1) ||
               typeAt(x - 1, y, z, wall, 3) || typeAt(x + 1, y, z, hp, 1) || typeAt(x + 1, y, z, hp, 3) ||
               typeAt(x - 1, y, z, hp, 1) || typeAt(x - 1, y, z, hp, 3);
    }

    G g_;
};

template <class G>
RaftRules<const G&> raftRules(const G& g) {
    return RaftRules<const G&>(g);
}

}  // namespace rules
