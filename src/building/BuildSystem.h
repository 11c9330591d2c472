#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "building/BuildGridIndex.h"
#include "building/Buildable.h"
#include "core/ISystem.h"
#include "core/SceneSingleton.h"
#include "engine/Math.h"
#include "engine/Physics.h"
#include "engine/Ref.h"
#include "kinds/BuildableType.h"
#include "rules/RaftRules.h"
#include "rules/WorldRules.h"

class GameObject;
class MeshRenderer;
struct Material;

// The build grid: the placed raft elements, the queries and placement rules on them, the raft's
// bounds, the start raft, and the hammer's build preview.
class BuildSystem : public ComponentT<BuildSystem, ISystem>, public SceneSingleton<BuildSystem> {
public:
    // Horizontal cell size and level height of the grid.
    static constexpr float GRIDSIZE = 1.0f;
    static constexpr float GRID_Y = 2.0f;
    static constexpr float build_cooldown = 0.5f;
    // Layers the preview aims through and the elements stand on.
    static constexpr int kAimLayer = 8;
    static constexpr int kRaftLayer = 11;

    // How far from the raft's origin a slot may lie (the raft's rules, rules/RaftRules.h).
    static constexpr int32_t kGridLimit = rules::kGridLimit;
    static bool isWithinGrid(int32_t x, int32_t y, int32_t z) { return rules::isWithinGrid(x, y, z); }

    static Vec3 slotToWorld(int32_t x, int32_t y, int32_t z) {
        return {static_cast<float>(x) * GRIDSIZE, static_cast<float>(y) * GRID_Y,
                static_cast<float>(z) * GRIDSIZE};
    }

    ~BuildSystem() override;
    void Init() override;
    void Update() override;
    void OnDestroy() override;

    // ---- scene data (set by content) ----
    Ref<GameObject> prefab_floor, prefab_stairs, prefab_wall, prefab_catcher, prefab_wall_window,
        prefab_wall_balustrade, prefab_door, prefab_pillar, prefab_pillar_horizontal, prefab_ladder;
    Ref<GameObject> staticWorldParent;
    Ref<GameObject> placingPlane, placingPlaneTop;
    // Templates in build-menu order, filled by Init.
    std::vector<Ref<GameObject>> buildables;
    // The raft shown behind the main menu before any map exists, and the raft of a new map.
    struct RaftTile {
        BuildableType type = BuildableType::Floor;
        int32_t x = 0, y = 0, z = 0, rotIndex = 0;
    };
    std::vector<RaftTile> displayRaft;
    std::vector<RaftTile> startRaft;

    // ---- grid ----
    int minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    // The same bounds with the levels, as the rules of a shared world measure reach by them.
    const rules::RaftBox& box() const { return box_; }

    // Placed elements in spawn order (the order a map file lists them).
    const std::vector<Ref<Buildable>>& build() const { return build_; }

    // True when nothing was added because the slot already holds it.
    bool spawnOnGrid(GameObject* tmpl, int32_t x, int32_t y, int32_t z, int32_t rotIndex,
                     bool bSpawnedByLocalPlayer);
    bool spawnOnGrid(BuildableType typeCode, int32_t x, int32_t y, int32_t z, int32_t rotIndex,
                     bool bSpawnedByLocalPlayer);
    // The same, said the other way round: true when an element was added.
    bool placeOnGrid(BuildableType typeCode, int32_t x, int32_t y, int32_t z, int32_t rotIndex,
                     bool bSpawnedByLocalPlayer) {
        return !spawnOnGrid(typeCode, x, y, z, rotIndex, bSpawnedByLocalPlayer);
    }
    void deleteOnGrid(BuildableType typeCode, int32_t gridX, int32_t gridY, int32_t gridZ, int32_t rotIndex);
    void deleteAllBuildings();
    void createStartRaft();
    // Takes b off the grid; the object itself is left alone.
    void removeBuildable(Buildable* b);
    void onBuildableDestroyed(Buildable* b);
    void checkForFriedBuildables();
    void recalcBounds();
    void rebatchWorld();

    bool isTileAtSlot(int32_t x, int32_t y, int32_t z) const;
    bool isTypeAtSlot(int32_t x, int32_t y, int32_t z, BuildableType type, int32_t rot) const;
    bool isBuildableOfTypeAt(BuildableType type, int32_t x, int32_t y, int32_t z, int32_t rotIndex) const {
        return isTypeAtSlot(x, y, z, type, rotIndex);
    }
    bool isBuildableOfTypeAt_anyrot(BuildableType type, int32_t x, int32_t y, int32_t z) const;
    bool isWallAtSlot(int32_t x, int32_t y, int32_t z) const;
    bool isWallAtSlot(int32_t x, int32_t y, int32_t z, int32_t ri) const;
    bool isLadderAtSlot(int32_t x, int32_t y, int32_t z) const;
    bool isPillarAtSlot(int32_t x, int32_t y, int32_t z) const;
    bool isWallUnder(int32_t x, int32_t y, int32_t z) const;
    bool isLadderUnder(int32_t x, int32_t y, int32_t z) const;
    bool isSlotFree(int32_t x, int32_t y, int32_t z) const;
    bool isSlotFree_ignoreWalls(int32_t x, int32_t y, int32_t z) const;
    bool isSlotFree_ignoreWallsAndPillars(int32_t x, int32_t y, int32_t z) const;
    bool isAtStairsTop(int32_t x, int32_t y, int32_t z, int32_t rotFilter) const;
    bool isTileOrStairsTopAt(int32_t x, int32_t y, int32_t z) const;
    // The ground of the slot is free: no floor-like element and no stair's space there.
    bool canBuildOnSlot(int32_t x, int32_t y, int32_t z);
    // Placement rules for the preview's element; may turn the preview (chosenRotIndex).
    bool canPlace(int32_t x, int32_t y, int32_t z);
    // The same rules for any kind; rot is the rotation to start from and ends as the one that fits
    // (or unchanged when none does).
    bool canPlaceKind(BuildableType kind, int32_t x, int32_t y, int32_t z, int32_t& rot);

    int countBuildablesForType(BuildableType t) const;
    Buildable* getFirstBuildable(BuildableType t) const;
    Buildable* getNearestBuildable(const Vec3& p, BuildableType t) const;
    Buildable* getNearestBuildableOnLevel(const Vec3& p, BuildableType t, int32_t lvl) const;
    GameObject* findBuildableForType(BuildableType t) const;
    Buildable* findBuildableDefForType(BuildableType t) const;

    // ---- build preview ----
    Ref<GameObject> tempObject;
    Ref<GameObject> tempObjectPfb;
    float cooldownLeft = 0.f;
    int curBi = 0;
    int32_t lX = 0, lY = 0, lZ = 0;
    int32_t pX = 0, pY = 0, pZ = 0;
    int preferredRotIndex = 0;
    int chosenRotIndex = 0;

    // What the player's side tells the preview every frame: the hammer is in hand, and the body's
    // height (the level is derived from it).
    bool bBuildingMode = false;
    float playerHeight = 1.f;

    void setupBuildable(int bi);
    void selectedNextBuildable();
    void selectedPrevBuildable();
    void selectedNextRotation();
    int getAvailableBuildables() const { return static_cast<int>(buildables.size()); }
    int getCurrentBuildableIndex() const { return curBi; }
    BuildableType getCurrentBuildableType() const;
    Buildable* getActiveBuildable() const;
    BuildableType getActiveBuildableType() const;
    bool isBuilding() const { return static_cast<bool>(tempObject); }
    bool canPlaceCurrentBuildable();
    bool canAffordCurrentBuildable() const;
    void placeCurrentBuildable();
    void updatePlacingObjectColor();
    void updateRotIndex();
    void setupPlacingObject(GameObject* tmpl);
    // One preview step for the given aim ray (steps after the level is known); false when the ray
    // found no slot.
    bool updatePreviewWithRay(const Ray& aim);
    // The slot-choosing part of the preview step for an already chosen target slot: rotation
    // reset, rules, showing the preview there. Returns whether the slot was accepted.
    bool previewAtSlot(int32_t x, int32_t y, int32_t z);
    // The whole per-frame preview step (centre-of-screen ray from the main camera).
    void updatePreview();
    // The level the player stands on, from the body's height.
    static int32_t levelForHeight(float h);

    // Materials and tints.
    static std::shared_ptr<Material> convertMaterialToSelected(const std::shared_ptr<Material>& m);
    static void convertMaterialsToSelected(MeshRenderer* r);
    static void setMaterialColors(GameObject* obj, const Vec4& color);
    void setObjectColor(GameObject* obj, const Vec4& color);
    void restoreObjectColor(GameObject* obj);
    GameObject* findPrefabFor(GameObject* obj) const;
    MeshRenderer* getPrefabMeshRendererForObject(GameObject* obj) const;

    // The grid as the raft's rules read it.
    struct GridView {
        const BuildGridIndex* index;
        template <class F>
        bool any(int32_t x, int32_t y, int32_t z, F f) const {
            return index->any(x, y, z, [&](const SlotItem& s) { return f(s.type, s.rot); });
        }
        template <class F>
        bool anyOf(BuildableType t, int32_t x, int32_t y, int32_t z, F f) const {
            return index->anyOfKind(t, x, y, z, [&](const SlotItem& s) { return f(s.rot); });
        }
    };
    rules::RaftRules<GridView> rules() const { return rules::RaftRules<GridView>(GridView{&index_}); }

private:
    // Removes the entry of b (searching from the newest end) from the list and the index.
    bool eraseEntry(Buildable* b);
    void widenBounds(int32_t x, int32_t y, int32_t z);
    void layDisplayRaft();

    std::vector<Ref<Buildable>> build_;
    BuildGridIndex index_;
    uint64_t nextSeq_ = 1;
    rules::RaftBox box_;
};
