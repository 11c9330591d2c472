/*
 * Keeps the elements built on the raft's grid, spawns and deletes them, and decides where a new
 * one may stand. build_ holds them in spawn order and index_ mirrors it for slot lookups, so a
 * mutation has to change both; the placement rules read index_. Init must run before anything is
 * spawned by kind, because it fills the menu list in which templates are found. For the preview,
 * canPlace applies the rules and may turn the chosen rotation to one that fits, while spawnOnGrid
 * makes its own smaller set of checks and returns true when it refuses.
 */
#include "building/BuildSystem.h"

#include <algorithm>

#include "core/ports/Raft.h"
#include "core/ports/SharedGame.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Physics.h"
#include "engine/Transform.h"

namespace {

int32_t mod4(int32_t r) {
    // A C++ remainder keeps the sign of its left side, so 4 is added and the remainder taken
    // again: -1 becomes -1 + 4 = 3, and 5 becomes 1 + 4 = 5, then 1.
    return ((r % 4) + 4) % 4;
}
}  // namespace

BuildSystem::~BuildSystem() = default;

void BuildSystem::OnDestroy() {
    // Elements torn down with the scene after us must not reach a half-gone system.
    if (Singleton == this) Singleton = nullptr;
    // Drops the records without calling Destroy on any element.
    build_.clear();
    index_.clear();
}

namespace {
// The building's side of the raft port, for whichever build system is in the scene.
struct Raft : IRaft {
    // With no build system in the scene the caller gets a default RaftBounds.
    RaftBounds bounds() const override {
        RaftBounds b;
        if (const BuildSystem* bs = BuildSystem::Singleton) {
            b.minX = bs->minX;
            b.maxX = bs->maxX;
            b.minZ = bs->minZ;
            b.maxZ = bs->maxZ;
            b.elements = static_cast<int>(bs->build().size());
        }
        return b;
    }
    void recolourBuildPreview() override {
        if (BuildSystem::Singleton) BuildSystem::Singleton->updatePlacingObjectColor();
    }
} gRaft;
}  // namespace

void BuildSystem::Init() {
    // Set before the port is installed, because the port reaches the building through Singleton on
    // each call.
    Singleton = this;
    ports::installRaft(&gRaft);
    IsLoaded = true;
    // The menu list first: spawning by kind looks the templates up in it.
    buildables = {
        prefab_floor,   prefab_stairs, prefab_wall,   prefab_wall_window,       prefab_wall_balustrade,
        prefab_catcher, prefab_door,   prefab_pillar, prefab_pillar_horizontal, prefab_ladder};
    layDisplayRaft();
    setupBuildable(0);
}

void BuildSystem::layDisplayRaft() {
    // The result is ignored on purpose of layout: a tile that is refused, being outside the grid
    // or already there, is skipped and the rest are still laid.
    for (const RaftTile& t : displayRaft)
        spawnOnGrid(t.type, t.x, t.y, t.z, t.rotIndex, false);
}

void BuildSystem::createStartRaft() {
    for (const RaftTile& t : startRaft)
        spawnOnGrid(t.type, t.x, t.y, t.z, t.rotIndex, false);
}

// ---------------------------------------------------------------------------------------------
// Mutations

bool BuildSystem::spawnOnGrid(GameObject* tmpl, int32_t x, int32_t y, int32_t z, int32_t rotIndex,
                              bool bSpawnedByLocalPlayer) {
    // True means that nothing was spawned, false that the element now stands. Support and fit are
    // not examined here; those rules are in canPlaceKind.
    const Buildable* def = tmpl ? tmpl->getComponent<Buildable>() : nullptr;
    if (!def) return true;
    const BuildableType t = def->type;
    if (!isWithinGrid(x, y, z)) {
        debugLog().debug("spawnOnGrid: " + std::string(buildableTypeName(t)) + " at " + std::to_string(x) +
                         " " + std::to_string(y) + " " + std::to_string(z) + " lies outside the grid");
        return true;
    }
    // The same kind may stand in a slot more than once as long as the rotations differ, as walls
    // do.
    if (isTypeAtSlot(x, y, z, t, rotIndex)) return true;
    if (t == BuildableType::Floor || t == BuildableType::Floor_Catcher) {
        // A slot holds one floor or catcher, whatever its rotation.
        if (isBuildableOfTypeAt_anyrot(BuildableType::Floor, x, y, z) ||
            isBuildableOfTypeAt_anyrot(BuildableType::Floor_Catcher, x, y, z))
            return true;
    }

    // Keeps the template's tilt about x and z and replaces its turn about y: rotIndex 3 gives 270
    // degrees.
    Vec3 e = math::eulerAngles(tmpl->transform().localRotation());
    e.y = static_cast<float>(rotIndex) * 90.f;
    // Doors swing, so they stay out of the combined static geometry.
    Transform* parent =
        (t != BuildableType::Door && staticWorldParent) ? &staticWorldParent->transform() : nullptr;
    GameObject* o = Instantiate(*tmpl, slotToWorld(x, y, z), math::euler(e), parent);
    for (Collider* c : o->getComponentsInChildren<Collider>(true))
        c->setEnabled(true);
    Buildable* b = o->getComponent<Buildable>();
    // Slot, rotation and spawn number must be filled in before index_.add, which files the element
    // by them.
    b->gridX = x;
    b->gridY = y;
    b->gridZ = z;
    b->rotIndex = rotIndex;
    // Numbers rise with each spawn. The index counts on that to keep its lists in spawn order and
    // to break ties in favour of the earliest element.
    b->buildSeq = nextSeq_++;
    b->bOnGrid = true;
    build_.emplace_back(b);
    index_.add(b);
    widenBounds(x, z);
    // Reported last, when the list, the index and the bounds already include the element.
    if (bSpawnedByLocalPlayer) ports::sharedGame().onLocalPlayerBuild(t, x, y, z, rotIndex);
    return false;
}

// Looks the template up in the menu list. A kind that has none there is refused, with the same
// true result as any other refusal.
bool BuildSystem::spawnOnGrid(BuildableType typeCode, int32_t x, int32_t y, int32_t z, int32_t rotIndex,
                              bool bSpawnedByLocalPlayer) {
    GameObject* tmpl = findBuildableForType(typeCode);
    if (!tmpl) return true;
    return spawnOnGrid(tmpl, x, y, z, rotIndex, bSpawnedByLocalPlayer);
}

bool BuildSystem::eraseEntry(Buildable* b) {
    // bOnGrid makes a second call for the same element harmless: once it has been taken off, the
    // call ends here without a search.
    if (!b || !b->bOnGrid) return false;
    // Recent elements are the ones most often taken away; look from the newest end.
    for (size_t i = build_.size(); i-- > 0;) {
        // Compares the stored pointer itself, so that an element already on its way out can still
        // be matched.
        if (build_[i].rawUnchecked() == b) {
            // Erasing in place keeps the others in spawn order, which swapping in the last entry
            // would break. The index entry goes while the element still has the slot and kind it
            // was filed under.
            build_.erase(build_.begin() + static_cast<std::ptrdiff_t>(i));
            index_.remove(b);
            b->bOnGrid = false;
            return true;
        }
    }
    return false;
}

void BuildSystem::deleteOnGrid(BuildableType typeCode, int32_t gridX, int32_t gridY, int32_t gridZ,
                               int32_t rotIndex) {
    std::vector<Buildable*> doomed;
    // Kind and rotation must both match, so of several walls in a slot the one facing rotIndex
    // goes and the others stay. The bounds do not shrink here; recalcBounds does that.
    for (Buildable* b : index_.at(gridX, gridY, gridZ))
        if (b->type == typeCode && b->rotIndex == rotIndex) doomed.push_back(b);
    for (Buildable* b : doomed) {
        // Taken off the list and the index first, so a later onBuildableDestroyed for it finds
        // bOnGrid false and returns.
        eraseEntry(b);
        Destroy(b->gameObject());
    }
}

void BuildSystem::deleteAllBuildings() {
    std::vector<Ref<Buildable>> all;
    // The list is moved aside and the index emptied before the first Destroy. A call back into
    // eraseEntry therefore cannot change the list being walked.
    all.swap(build_);
    index_.clear();
    for (auto& r : all) {
        if (Buildable* b = r.get()) {
            b->bOnGrid = false;
            Destroy(b->gameObject());
        }
    }
}

// Removes the records of the element but leaves its object alive, unlike deleteOnGrid.
void BuildSystem::removeBuildable(Buildable* b) {
    eraseEntry(b);
}

void BuildSystem::onBuildableDestroyed(Buildable* b) {
    eraseEntry(b);
}

void BuildSystem::checkForFriedBuildables() {
    // Entries leave the list when their element is destroyed, so normally nothing is left here;
    // this catches an element whose component went while its object stayed.
    std::vector<Ref<Buildable>> kept;
    kept.reserve(build_.size());
    for (auto& r : build_) {
        if (r) {
            kept.push_back(r);
            continue;
        }
    }
    // Equal sizes mean that no entry was dead, and the index can stay as it is.
    if (kept.size() == build_.size()) return;
    build_.swap(kept);
    // A dead element can no longer be asked for its slot, so the index is built anew from the
    // survivors. Going in list order adds them with rising spawn numbers.
    index_.clear();
    for (auto& r : build_)
        index_.add(r.get());
}

// Only ever widens the bounds; after elements are removed they stay as wide as before until
// recalcBounds.
void BuildSystem::widenBounds(int32_t x, int32_t z) {
    minX = std::min(minX, static_cast<int>(x));
    maxX = std::max(maxX, static_cast<int>(x));
    minZ = std::min(minZ, static_cast<int>(z));
    maxZ = std::max(maxZ, static_cast<int>(z));
}

void BuildSystem::recalcBounds() {
    // Starting from zero keeps slot 0 inside the bounds: elements at x 3 to 5 give minX 0 and maxX
    // 5.
    minX = maxX = minZ = maxZ = 0;
    for (auto& r : build_)
        if (Buildable* b = r.get()) widenBounds(b->gridX, b->gridZ);
}

void BuildSystem::rebatchWorld() {
    engine().render.rebatchWorld();
}

// ---------------------------------------------------------------------------------------------
// Queries

template <class Pred>
bool BuildSystem::anyAt(int32_t x, int32_t y, int32_t z, Pred pred) const {
    return index_.any(x, y, z, pred);
}

bool BuildSystem::isTileAtSlot(int32_t x, int32_t y, int32_t z) const {
    return isBuildableOfTypeAt_anyrot(BuildableType::Floor, x, y, z);
}

// Rotations are compared as stored, without wrapping, so 4 does not match 0. Callers that add
// quarter turns pass the sum through mod4 first.
bool BuildSystem::isTypeAtSlot(int32_t x, int32_t y, int32_t z, BuildableType type, int32_t rot) const {
    return index_.anyOfKind(type, x, y, z, [&](const SlotItem& b) { return b.rot == rot; });
}

bool BuildSystem::isBuildableOfTypeAt_anyrot(BuildableType type, int32_t x, int32_t y, int32_t z) const {
    return index_.anyOfKind(type, x, y, z, [](const SlotItem&) { return true; });
}

bool BuildSystem::isWallAtSlot(int32_t x, int32_t y, int32_t z) const {
    return anyAt(x, y, z, [](const SlotItem& b) { return isWallLike(b.type); });
}

bool BuildSystem::isWallAtSlot(int32_t x, int32_t y, int32_t z, int32_t ri) const {
    return anyAt(x, y, z, [&](const SlotItem& b) { return isWallLike(b.type) && b.rot == ri; });
}

bool BuildSystem::isLadderAtSlot(int32_t x, int32_t y, int32_t z) const {
    return isBuildableOfTypeAt_anyrot(BuildableType::Ladder, x, y, z);
}

bool BuildSystem::isPillarAtSlot(int32_t x, int32_t y, int32_t z) const {
    return isBuildableOfTypeAt_anyrot(BuildableType::Pillar, x, y, z);
}

// At level 0 and below the answer is no, whatever is recorded underneath.
bool BuildSystem::isWallUnder(int32_t x, int32_t y, int32_t z) const {
    return y > 0 && isWallAtSlot(x, y - 1, z);
}

bool BuildSystem::isLadderUnder(int32_t x, int32_t y, int32_t z) const {
    return y > 0 && isLadderAtSlot(x, y - 1, z);
}

bool BuildSystem::isSlotFree(int32_t x, int32_t y, int32_t z) const {
    return index_.emptyAt(x, y, z);
}

bool BuildSystem::isSlotFree_ignoreWalls(int32_t x, int32_t y, int32_t z) const {
    return !anyAt(x, y, z, [](const SlotItem& b) { return !isWallLike(b.type); });
}

// The slot is free when no element in it is of a kind that blocks a floor, which includes a slot
// with nothing in it.
bool BuildSystem::isSlotFree_ignoreWallsAndPillars(int32_t x, int32_t y, int32_t z) const {
    return !anyAt(x, y, z, [](const SlotItem& b) { return !isSeeThroughForFloor(b.type); });
}

// Where a stair in (sx, sy, sz) with rotation r puts its top landing, relative to the stair.
static void stairTopOffset(int32_t r, int32_t& dx, int32_t& dz) {
    static const int32_t kDx[4] = {0, -3, 0, 3};
    static const int32_t kDz[4] = {-3, 0, 3, 0};
    // r indexes the tables directly and must be 0 to 3.
    dx = kDx[r];
    dz = kDz[r];
}

// Works backwards from the landing: for each rotation it subtracts the offset and looks for a
// stair there. Slot (5, 1, 5) is the top of a stair with rotation 0 at (5, 0, 8). A rotFilter of
// -1 accepts all four rotations.
bool BuildSystem::isAtStairsTop(int32_t x, int32_t y, int32_t z, int32_t rotFilter) const {
    if (!isWithinGrid(x, y, z)) return false;
    for (int32_t r = 0; r < 4; ++r) {
        if (rotFilter != -1 && rotFilter != r) continue;
        int32_t dx = 0, dz = 0;
        stairTopOffset(r, dx, dz);
        if (isTypeAtSlot(x - dx, y - 1, z - dz, BuildableType::Stairs, r)) return true;
    }
    return false;
}

bool BuildSystem::isTileOrStairsTopAt(int32_t x, int32_t y, int32_t z) const {
    return isTileAtSlot(x, y, z) || isAtStairsTop(x, y, z, -1);
}

bool BuildSystem::canBuildOnSlot(int32_t x, int32_t y, int32_t z) {
    if (!isWithinGrid(x, y, z)) return false;
    if (anyAt(x, y, z, [](const SlotItem& b) { return isGroundKind(b.type); })) return false;
    // A stair in (sx, sy, sz) with rotation r fills three cells along its run on its own level and
    // the one above, and blocks the cell behind its foot one level up. Look for every stair that
    // could cover this slot.
    struct Run {
        int32_t ax, az;  // direction the run extends from the stair's slot
        int32_t bx, bz;  // the blocked cell behind, one level up
    };
    // One row for each rotation. A stair at (5, 0, 5) with rotation 0 fills z 5, 4 and 3 on levels
    // 0 and 1, and blocks (5, 1, 6). The loop below subtracts these steps from the slot asked
    // about to find where such a stair would stand.
    static const Run kRuns[4] = {{0, -1, 0, 1}, {-1, 0, 1, 0}, {0, 1, 0, -1}, {1, 0, -1, 0}};
    for (int32_t r = 0; r < 4; ++r) {
        const Run& run = kRuns[r];
        // Six cells here and one behind the foot make at most 28 lookups over the four rotations.
        for (int32_t sy : {y, y - 1})
            for (int32_t k = 0; k <= 2; ++k)
                if (isTypeAtSlot(x - run.ax * k, sy, z - run.az * k, BuildableType::Stairs, r)) return false;
        if (isTypeAtSlot(x - run.bx, y - 1, z - run.bz, BuildableType::Stairs, r)) return false;
    }
    return true;
}

int BuildSystem::countBuildablesForType(BuildableType t) const {
    return index_.count(t);
}

Buildable* BuildSystem::getFirstBuildable(BuildableType t) const {
    return index_.first(t);
}

Buildable* BuildSystem::getNearestBuildable(const Vec3& p, BuildableType t) const {
    return index_.nearest(p, t, nullptr);
}

// Unlike getNearestBuildable, which passes no level and searches them all, this looks on level lvl
// alone.
Buildable* BuildSystem::getNearestBuildableOnLevel(const Vec3& p, BuildableType t, int32_t lvl) const {
    return index_.nearest(p, t, &lvl);
}

// The first menu entry of the kind wins; empty entries and those without a Buildable are passed
// over.
GameObject* BuildSystem::findBuildableForType(BuildableType t) const {
    for (const auto& tmpl : buildables)
        if (tmpl)
            if (const Buildable* b = tmpl->getComponent<Buildable>(); b && b->type == t) return tmpl.get();
    return nullptr;
}

Buildable* BuildSystem::findBuildableDefForType(BuildableType t) const {
    GameObject* o = findBuildableForType(t);
    return o ? o->getComponent<Buildable>() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Placement rules

bool BuildSystem::stairsFit(int32_t x, int32_t y, int32_t z, int32_t r) const {
    if (isTypeAtSlot(x, y, z, BuildableType::Stairs, r)) return false;
    static const int32_t kAx[4] = {0, -1, 0, 1};
    static const int32_t kAz[4] = {-1, 0, 1, 0};
    // The whole run needs floor under it: with rotation 1 these are the cells x, x - 1 and x - 2
    // at the same z.
    for (int32_t k = 0; k <= 2; ++k)
        if (!isTileAtSlot(x + kAx[r] * k, y, z + kAz[r] * k)) return false;
    return true;
}

bool BuildSystem::wallFits(BuildableType kind, int32_t x, int32_t y, int32_t z, int32_t r) const {
    // Both tests look at one rotation, so walls facing different ways can share a slot while two
    // of them facing the same way cannot.
    if (isTypeAtSlot(x, y, z, kind, r) || isWallAtSlot(x, y, z, r)) return false;
    if (isTileAtSlot(x, y, z)) return true;
    // Without a floor a wall stands only on top of another wall facing the same way.
    return isWallAtSlot(x, y - 1, z, r);
}

bool BuildSystem::floorSupported(int32_t x, int32_t y, int32_t z) const {
    // On an upper level a floor can rest on a wall or ladder directly below, or on a ladder below
    // one of the four cells beside it.
    if (y > 0) {
        if (isWallAtSlot(x, y - 1, z) || isLadderAtSlot(x, y - 1, z)) return true;
        if (isLadderAtSlot(x - 1, y - 1, z) || isLadderAtSlot(x, y - 1, z - 1) ||
            isLadderAtSlot(x, y - 1, z + 1) || isLadderAtSlot(x + 1, y - 1, z))
            return true;
    }
    if (isPillarAtSlot(x, y - 1, z)) return true;
    // Otherwise it may join on to a neighbour on its own level, but not to one holding only kinds
    // that isSeeThroughForFloor passes over.
    if (!isSlotFree_ignoreWallsAndPillars(x - 1, y, z) || !isSlotFree_ignoreWallsAndPillars(x + 1, y, z) ||
        !isSlotFree_ignoreWallsAndPillars(x, y, z - 1) || !isSlotFree_ignoreWallsAndPillars(x, y, z + 1))
        return true;
    return isAtStairsTop(x, y, z, -1);
}

bool BuildSystem::horizontalPillarFits(int32_t x, int32_t y, int32_t z, int32_t r) const {
    const BuildableType hp = BuildableType::PillarHorizontal, wall = BuildableType::Wall;
    // Opposite rotations count as the same beam, so either one blocks the other: for r = 3 the
    // second test asks about mod4(5) = 1.
    if (isTypeAtSlot(x, y, z, hp, r) || isTypeAtSlot(x, y, z, hp, mod4(r + 2))) return false;
    if (isPillarAtSlot(x, y, z)) return true;
    // Rotations 0 and 2 look for a hold along z, 1 and 3 along x. A wall in the next slot counts
    // in one rotation only, 0 at z + 1 and 2 at z - 1, and it must be of the plain Wall kind.
    if (r == 0 || r == 2) {
        return isTypeAtSlot(x, y, z, wall, 0) || isTypeAtSlot(x, y, z, wall, 2) ||
               isTypeAtSlot(x, y, z + 1, wall, 0) || isTypeAtSlot(x, y, z - 1, wall, 2) ||
               isTypeAtSlot(x, y, z + 1, hp, 0) || isTypeAtSlot(x, y, z + 1, hp, 2) ||
               isTypeAtSlot(x, y, z - 1, hp, 0) || isTypeAtSlot(x, y, z - 1, hp, 2);
    }
    return isTypeAtSlot(x, y, z, wall, 1) || isTypeAtSlot(x, y, z, wall, 3) ||
           isTypeAtSlot(x + 1, y, z, wall, 1) || isTypeAtSlot(x - 1, y, z, wall, 3) ||
           isTypeAtSlot(x + 1, y, z, hp, 1) || isTypeAtSlot(x + 1, y, z, hp, 3) ||
           isTypeAtSlot(x - 1, y, z, hp, 1) || isTypeAtSlot(x - 1, y, z, hp, 3);
}

// rot goes in as the rotation in hand. It is written back only when a stair, wall or door fits,
// and is left as it was on failure and for the other kinds.
bool BuildSystem::canPlaceKind(BuildableType kind, int32_t x, int32_t y, int32_t z, int32_t& rot) {
    if (!isWithinGrid(x, y, z)) return false;
    if (kind == BuildableType::Floor_Catcher && y != 0) return false;
    switch (kind) {
        case BuildableType::Floor:
            return canBuildOnSlot(x, y, z) && floorSupported(x, y, z);
        case BuildableType::Floor_Catcher:
        case BuildableType::Bad: {
            if (!canBuildOnSlot(x, y, z)) return false;
            // Any element in one of the four neighbouring slots will do here, even a lone wall,
            // which is looser than the rule for floors.
            return !isSlotFree(x - 1, y, z) || !isSlotFree(x + 1, y, z) || !isSlotFree(x, y, z - 1) ||
                   !isSlotFree(x, y, z + 1) || isAtStairsTop(x, y, z, -1);
        }
        case BuildableType::Stairs:
        case BuildableType::Wall:
        case BuildableType::WallBalustrade:
        case BuildableType::WallWithWindow:
        case BuildableType::Door: {
            // Try the rotation in hand, then each next one; four misses bring it back round.
            int32_t r = mod4(rot);
            for (int tries = 0; tries < 4; ++tries) {
                const bool ok =
                    kind == BuildableType::Stairs ? stairsFit(x, y, z, r) : wallFits(kind, x, y, z, r);
                if (ok) {
                    // Hands back the rotation that fitted: with 3 in hand and both 3 and 0
                    // blocked, the caller gets 1.
                    rot = r;
                    return true;
                }
                r = mod4(r + 1);
            }
            return false;
        }
        case BuildableType::Pillar:
            if (isPillarAtSlot(x, y, z)) return false;
            return isTileAtSlot(x, y, z) || isPillarAtSlot(x, y - 1, z);
        case BuildableType::PillarHorizontal:
            // Tests the rotation in hand and nothing else; the player has to turn the beam to try
            // another.
            return horizontalPillarFits(x, y, z, mod4(rot));
        case BuildableType::Ladder:
            if (isLadderAtSlot(x, y, z)) return false;
            // Needs a floor in its slot, or a ladder below to continue with the same or the
            // opposite rotation: for 3 that is 3 or mod4(5) = 1.
            return isTileAtSlot(x, y, z) || isTypeAtSlot(x, y - 1, z, BuildableType::Ladder, mod4(rot)) ||
                   isTypeAtSlot(x, y - 1, z, BuildableType::Ladder, mod4(rot + 2));
    }
    return false;
}

// Checks the selected kind at a slot, and may turn the preview as a side effect, so asking can
// change chosenRotIndex.
bool BuildSystem::canPlace(int32_t x, int32_t y, int32_t z) {
    Buildable* b = getActiveBuildable();
    if (!b) return false;
    int32_t r = chosenRotIndex;
    const bool ok = canPlaceKind(b->type, x, y, z, r);
    // Keeps the preview in step with the rotation that was found, since placing uses
    // chosenRotIndex.
    if (r != chosenRotIndex) {
        chosenRotIndex = r;
        updateRotIndex();
    }
    return ok;
}
