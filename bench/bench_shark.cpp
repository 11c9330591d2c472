// The shark's frame step and its choice of a floor tile to bite, beside rafts of 100 and 10,000
// elements: the nearest-tile query goes through the grid index and must not grow with the raft.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "building/BuildSystem.h"
#include "content/BuildContent.h"
#include "content/CoreContent.h"
#include "content/SharkContent.h"
#include "engine/Engine.h"
#include "shark/SharkAI.h"

namespace {

// A square raft of n floor tiles and the shark cruising along its edge.
struct SharkBySea {
    std::unique_ptr<Engine> eng;
    BuildSystem* bs = nullptr;
    SharkAI* shark = nullptr;
    int side = 0;

    explicit SharkBySea(int n) {
        Engine::resetStatics();
        eng = std::make_unique<Engine>(Engine::Options{});
        addBuildSystem(*eng, createSystemsContainer(*eng));
        bs = eng->scene.findObjectOfType<BuildSystem>();
        bs->Init();
        bs->deleteAllBuildings();
        eng->scene.flushDestroys();
        side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
        int made = 0;
        for (int x = 0; x < side && made < n; ++x)
            for (int z = 0; z < side && made < n; ++z, ++made)
                bs->spawnOnGrid(BuildableType::Floor, x, 0, z, 0, false);
        shark = buildShark(*eng);
        for (int i = 0; i < 3; ++i)
            eng->step(1.f / 60.f);
        if (static_cast<int>(bs->build().size()) != n || !shark) std::abort();
    }
    // Off the raft's middle side, swimming along it with the rim inside its look-ahead rays.
    void placeShark() {
        shark->transform()->setPositionAndRotation(
            {static_cast<float>(side) + 1.5f, shark->cruiseDepth, static_cast<float>(side) * 0.5f},
            math::euler(0.f, 200.f, 0.f));
    }
};

void BM_SharkFrameStep(benchmark::State& state) {
    SharkBySea sea(static_cast<int>(state.range(0)));
    int i = 0;
    sea.placeShark();
    for (auto _ : state) {
        // Back to the start now and then, so every size measures the same stretch of rim.
        if (++i % 120 == 0) sea.placeShark();
        sea.shark->Update();
    }
    benchmark::DoNotOptimize(sea.shark->d_forward);
    state.counters["elements"] = static_cast<double>(sea.bs->build().size());
}
BENCHMARK(BM_SharkFrameStep)->Arg(100)->Arg(10000);

void BM_SharkChoosesATileToBite(benchmark::State& state) {
    SharkBySea sea(static_cast<int>(state.range(0)));
    sea.shark->transform()->setPosition({-20.f, sea.shark->cruiseDepth, static_cast<float>(sea.side) * 0.5f});
    for (auto _ : state) {
        // No player aboard: the choice runs its queries and stops before queuing the attack.
        sea.shark->startAttackingRaft();
        benchmark::ClobberMemory();
    }
    if (sea.shark->hasTaskOfType(SharkTaskType::AttackRaft)) std::abort();
    state.counters["elements"] = static_cast<double>(sea.bs->build().size());
}
BENCHMARK(BM_SharkChoosesATileToBite)->Arg(100)->Arg(10000);

}  // namespace
