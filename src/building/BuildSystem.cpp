/*
 * Keeps the placed raft elements in two structures that must agree: build_, a list in spawn order,
 * and index_, which answers questions about cells and kinds. An element enters both in spawnOnGrid
 * and leaves both through eraseEntry, or in bulk when the grid is emptied or swept. Cell and
 * placement questions go mostly to the raft rules, which read index_ through a light view. Init
 * has to run before spawning by kind, since it fills the template list. Bounds grow with each
 * spawn and shrink only in recalcBounds.
 */
#include "building/BuildSystem.h"

#include <algorithm>

#include "core/ports/Raft.h"
#include "core/ports/SharedGame.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Physics.h"
#include "engine/Transform.h"

BuildSystem::~BuildSystem() = default;

void BuildSystem::OnDestroy() {
    // Elements torn down with the scene after us must not reach a half-gone system.
    if (Singleton == this) Singleton = nullptr;
    // With both emptied, eraseEntry finds nothing to take out if it is still called on this
    // system.
    build_.clear();
    index_.clear();
}

namespace {
// The building's side of the raft port, for whichever build system is in the scene.
struct Raft : IRaft {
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
    for (const RaftTile& t : displayRaft)
        spawnOnGrid(t.type, t.x, t.y, t.z, t.rotIndex, false);
}

// Adds to whatever is on the grid already; tiles that are already held are skipped. The false flag
// keeps these spawns from being reported to the shared game as the player's own building.
void BuildSystem::createStartRaft() {
    for (const RaftTile& t : startRaft)
        spawnOnGrid(t.type, t.x, t.y, t.z, t.rotIndex, false);
}

// ---------------------------------------------------------------------------------------------
// Mutations

bool BuildSystem::spawnOnGrid(GameObject* tmpl, int32_t x, int32_t y, int32_t z, int32_t rotIndex,
                              bool bSpawnedByLocalPlayer) {
    // The result reads backwards: true means nothing was added, which covers a missing template
    // and a slot outside the grid as well as an occupied one. placeOnGrid gives the opposite
    // sense.
    const Buildable* def = tmpl ? tmpl->getComponent<Buildable>() : nullptr;
    if (!def) return true;
    const BuildableType t = def->type;
    if (!isWithinGrid(x, y, z)) {
        debugLog().debug("spawnOnGrid: " + std::string(buildableTypeName(t)) + " at " + std::to_string(x) +
                         " " + std::to_string(y) + " " + std::to_string(z) + " lies outside the grid");
        return true;
    }
    // The same element, or a floor or catcher over another of either: nothing is added.
    if (rules().holds(t, x, y, z, rotIndex)) return true;

    Vec3 e = math::eulerAngles(tmpl->transform().localRotation());
    // Only the turn about y is replaced, in quarter turns, so rotIndex 3 gives 270 degrees; the
    // template's own x and z angles are kept.
    e.y = static_cast<float>(rotIndex) * 90.f;
    // Doors swing, so they stay out of the combined static geometry.
    Transform* parent =
        (t != BuildableType::Door && staticWorldParent) ? &staticWorldParent->transform() : nullptr;
    GameObject* o = Instantiate(*tmpl, slotToWorld(x, y, z), math::euler(e), parent);
    // The copy takes over the template's colliders as they are, so each one, children included, is
    // switched on here.
    for (Collider* c : o->getComponentsInChildren<Collider>(true))
        c->setEnabled(true);
    Buildable* b = o->getComponent<Buildable>();
    b->gridX = x;
    b->gridY = y;
    b->gridZ = z;
    b->rotIndex = rotIndex;
    // Numbers only rise and are not reused after deletions, so a lower buildSeq means an earlier
    // place in build_.
    b->buildSeq = nextSeq_++;
    b->bOnGrid = true;
    build_.emplace_back(b);
    // The index receives only the pointer, so the cell and rotation must be filled in before this
    // call.
    index_.add(b);
    widenBounds(x, y, z);
    if (bSpawnedByLocalPlayer) ports::sharedGame().onLocalPlayerBuild(t, x, y, z, rotIndex);
    return false;
}

bool BuildSystem::spawnOnGrid(BuildableType typeCode, int32_t x, int32_t y, int32_t z, int32_t rotIndex,
                              bool bSpawnedByLocalPlayer) {
    GameObject* tmpl = findBuildableForType(typeCode);
    if (!tmpl) return true;
    return spawnOnGrid(tmpl, x, y, z, rotIndex, bSpawnedByLocalPlayer);
}

// Safe to call twice for one element: the first call clears bOnGrid and the second returns false.
// Damage relies on this, as it takes the element off the grid first and its OnDestroy then finds
// nothing left to do.
bool BuildSystem::eraseEntry(Buildable* b) {
    if (!b || !b->bOnGrid) return false;
    // Recent elements are the ones most often taken away; look from the newest end.
    for (size_t i = build_.size(); i-- > 0;) {
        if (build_[i].rawUnchecked() == b) {
            // Erasing in place, not swapping with the last entry, keeps the list in spawn order.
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
    // Matches are collected first because eraseEntry changes the index that this loop is reading.
    std::vector<Buildable*> doomed;
    for (Buildable* b : index_.at(gridX, gridY, gridZ))
        if (rules::removes(typeCode, rotIndex, b->type, b->rotIndex)) doomed.push_back(b);
    for (Buildable* b : doomed) {
        eraseEntry(b);
        Destroy(b->gameObject());
    }
}

void BuildSystem::deleteAllBuildings() {
    std::vector<Ref<Buildable>> all;
    // The list is moved aside and the index emptied before anything is destroyed, so callbacks
    // from dying elements cannot disturb this loop. The bounds keep their old extent until
    // recalcBounds.
    all.swap(build_);
    index_.clear();
    for (auto& r : all) {
        if (Buildable* b = r.get()) {
            b->bOnGrid = false;
            Destroy(b->gameObject());
        }
    }
}

// With bOnGrid cleared, the object's later destruction leaves the grid untouched.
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
    if (kept.size() == build_.size()) return;
    build_.swap(kept);
    // A dead entry has no pointer left to remove from the index by, so the index is rebuilt from
    // the survivors, which keep their order.
    index_.clear();
    for (auto& r : build_)
        index_.add(r.get());
}

void BuildSystem::widenBounds(int32_t x, int32_t y, int32_t z) {
    minX = std::min(minX, static_cast<int>(x));
    maxX = std::max(maxX, static_cast<int>(x));
    minZ = std::min(minZ, static_cast<int>(z));
    maxZ = std::max(maxZ, static_cast<int>(z));
    box_.widen(x, y, z);
}

void BuildSystem::recalcBounds() {
    // Starts from the origin, not from the first element, so the bounds always include 0: elements
    // at x 3 to 5 give minX 0 and maxX 5.
    minX = maxX = minZ = maxZ = 0;
    box_ = {};
    for (auto& r : build_)
        if (Buildable* b = r.get()) widenBounds(b->gridX, b->gridY, b->gridZ);
}

void BuildSystem::rebatchWorld() {
    engine().render.rebatchWorld();
}

// ---------------------------------------------------------------------------------------------
// Queries: the raft's rules over this grid

bool BuildSystem::isTileAtSlot(int32_t x, int32_t y, int32_t z) const {
    return rules().tileAt(x, y, z);
}

bool BuildSystem::isTypeAtSlot(int32_t x, int32_t y, int32_t z, BuildableType type, int32_t rot) const {
    return rules().typeAt(x, y, z, type, rot);
}

bool BuildSystem::isBuildableOfTypeAt_anyrot(BuildableType type, int32_t x, int32_t y, int32_t z) const {
    return rules().anyRotAt(type, x, y, z);
}

bool BuildSystem::isWallAtSlot(int32_t x, int32_t y, int32_t z) const {
    return rules().wallAt(x, y, z);
}

bool BuildSystem::isWallAtSlot(int32_t x, int32_t y, int32_t z, int32_t ri) const {
    return rules().wallAt(x, y, z, ri);
}

bool BuildSystem::isLadderAtSlot(int32_t x, int32_t y, int32_t z) const {
    return rules().ladderAt(x, y, z);
}

bool BuildSystem::isPillarAtSlot(int32_t x, int32_t y, int32_t z) const {
    return rules().pillarAt(x, y, z);
}

bool BuildSystem::isWallUnder(int32_t x, int32_t y, int32_t z) const {
    // Level 0 has nothing beneath it, so the guard answers false there; at y 1 the wall is looked
    // for on level 0.
    return y > 0 && isWallAtSlot(x, y - 1, z);
}

bool BuildSystem::isLadderUnder(int32_t x, int32_t y, int32_t z) const {
    return y > 0 && isLadderAtSlot(x, y - 1, z);
}

bool BuildSystem::isSlotFree(int32_t x, int32_t y, int32_t z) const {
    // Strictest of the free-slot tests: walls and pillars count as occupants too.
    return index_.emptyAt(x, y, z);
}

bool BuildSystem::isSlotFree_ignoreWalls(int32_t x, int32_t y, int32_t z) const {
    return rules().slotFreeIgnoringWalls(x, y, z);
}

bool BuildSystem::isSlotFree_ignoreWallsAndPillars(int32_t x, int32_t y, int32_t z) const {
    return rules().slotFreeIgnoringWallsAndPillars(x, y, z);
}

bool BuildSystem::isAtStairsTop(int32_t x, int32_t y, int32_t z, int32_t rotFilter) const {
    return rules().atStairsTop(x, y, z, rotFilter);
}

bool BuildSystem::isTileOrStairsTopAt(int32_t x, int32_t y, int32_t z) const {
    return rules().tileOrStairsTopAt(x, y, z);
}

bool BuildSystem::canBuildOnSlot(int32_t x, int32_t y, int32_t z) {
    return rules().groundFree(x, y, z);
}

int BuildSystem::countBuildablesForType(BuildableType t) const {
    return index_.count(t);
}

Buildable* BuildSystem::getFirstBuildable(BuildableType t) const {
    return index_.first(t);
}

Buildable* BuildSystem::getNearestBuildable(const Vec3& p, BuildableType t) const {
    // A null level searches every level; the variant below passes the address of its lvl to keep
    // to one.
    return index_.nearest(p, t, nullptr);
}

Buildable* BuildSystem::getNearestBuildableOnLevel(const Vec3& p, BuildableType t, int32_t lvl) const {
    return index_.nearest(p, t, &lvl);
}

// Returns the first match in menu order, or null when no template has that kind, as is the case
// before Init fills the list.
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

bool BuildSystem::canPlaceKind(BuildableType kind, int32_t x, int32_t y, int32_t z, int32_t& rot) {
    return rules().canPlace(kind, x, y, z, rot);
}

bool BuildSystem::canPlace(int32_t x, int32_t y, int32_t z) {
    Buildable* b = getActiveBuildable();
    if (!b) return false;
    // The rules work on a copy, and the preview is turned only if they chose another rotation:
    // starting from 0 with only 2 fitting, chosenRotIndex becomes 2 and updateRotIndex runs. An
    // unchanged rotation skips that update.
    int32_t r = chosenRotIndex;
    const bool ok = canPlaceKind(b->type, x, y, z, r);
    if (r != chosenRotIndex) {
        chosenRotIndex = r;
        updateRotIndex();
    }
    return ok;
}
