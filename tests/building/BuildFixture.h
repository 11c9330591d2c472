/*
 * Brings up a bare engine with the build system, then hands each test an empty raft and short ways
 * to lay elements and choose a preview. SetUp has to run first, because the helpers all work
 * through bs.
 */
#pragma once
#include <vector>

#include "building/BuildSystem.h"
#include "content/BuildContent.h"
#include "content/CoreContent.h"
#include "support/GameFixture.h"

// A bare engine holding just the build system with the game's element templates; the raft starts
// empty.
class BuildFixture : public EngineFixture {
public:
    struct Tile {
        BuildableType type;
        int x, y, z, rot;
    };

protected:
    void SetUp() override {
        EngineFixture::SetUp();
        addBuildSystem(eng(), createSystemsContainer(eng()));
        bs = BuildSystem::Singleton ? BuildSystem::Singleton : eng().scene.findObjectOfType<BuildSystem>();
        bs->Init();
        // Init lays a display raft of its own, which is taken off again here.
        clearRaft();
    }
    void clearRaft() {
        bs->deleteAllBuildings();
        bs->recalcBounds();
        frames(1);
    }
    // Refusals are not reported, so a refused tile shifts the build() index of those after it.
    void lay(const std::vector<Tile>& tiles) {
        for (const Tile& t : tiles)
            bs->spawnOnGrid(t.type, t.x, t.y, t.z, t.rot, false);
    }
    // Menu index of a kind.
    int menuIndex(BuildableType t) const {
        for (int i = 0; i < bs->getAvailableBuildables(); ++i)
            if (bs->buildables[static_cast<size_t>(i)]->getComponent<Buildable>()->type == t) return i;
        return -1;
    }
    void select(BuildableType t, int rot) {
        bs->preferredRotIndex = bs->chosenRotIndex = rot;
        bs->setupBuildable(menuIndex(t));
    }
    BuildSystem* bs = nullptr;
};
