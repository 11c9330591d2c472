// Grid queries and spawning on rafts of 100 and 10,000 elements: the index beside the build list
// must keep both flat as the raft grows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "building/BuildSystem.h"
#include "content/BuildContent.h"
#include "content/CoreContent.h"
#include "engine/Engine.h"

namespace {

// A square raft of n elements: four in five are floors, the rest walls on a fixed pattern, so
// that a small window of the raft looks the same whatever its size.
struct Raft {
    std::unique_ptr<Engine> eng = std::make_unique<Engine>(Engine::Options{});
    BuildSystem* bs = nullptr;
    int side = 0;

    explicit Raft(int n) {
        addBuildSystem(*eng, createSystemsContainer(*eng));
        bs = eng->scene.findObjectOfType<BuildSystem>();
        bs->Init();
        bs->deleteAllBuildings();
        eng->scene.flushDestroys();
        const int floors = n * 4 / 5;
        side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(floors))));
        // In one go, as a map load builds.
        Physics::BulkStatics bulk(eng->physics);
        std::vector<std::array<int, 2>> cells;
        for (int x = 0; x < side; ++x)
            for (int z = 0; z < side && static_cast<int>(cells.size()) < floors; ++z) {
                bs->spawnOnGrid(BuildableType::Floor, x, 0, z, 0, false);
                cells.push_back({x, z});
            }
        for (int pass = 0; pass < 4 && static_cast<int>(bs->build().size()) < n; ++pass)
            for (const auto& c : cells) {
                if (static_cast<int>(bs->build().size()) >= n) break;
                if ((c[0] * 7 + c[1] * 3 + pass) % 4 == 0)
                    bs->spawnOnGrid(BuildableType::Wall, c[0], 0, c[1], (c[0] + c[1] + pass) % 4, false);
            }
        for (int i = 0; i < 3; ++i)
            eng->step(1.f / 60.f);
        if (static_cast<int>(bs->build().size()) != n) std::abort();
    }
    // The same 64 slots of the raft's corner and rim for every raft size.
    static std::vector<std::array<int, 3>> probes() {
        std::vector<std::array<int, 3>> out;
        for (int i = 0; i < 64; ++i)
            out.push_back({i % 8 - 1, (i / 8) % 3 == 0 ? 1 : 0, i / 8 - 1});
        return out;
    }
};

void canPlaceBench(benchmark::State& state, int menuIndex) {
    Raft raft(static_cast<int>(state.range(0)));
    BuildSystem* bs = raft.bs;
    bs->setupBuildable(menuIndex);
    const auto probes = Raft::probes();
    size_t i = 0, allowed = 0;
    for (auto _ : state) {
        const auto& p = probes[i++ % probes.size()];
        allowed += bs->canPlace(p[0], p[1], p[2]);
    }
    benchmark::DoNotOptimize(allowed);
    state.counters["elements"] = static_cast<double>(bs->build().size());
}

void BM_CanPlace_Floor(benchmark::State& s) {
    canPlaceBench(s, 0);
}
void BM_CanPlace_Wall(benchmark::State& s) {
    canPlaceBench(s, 2);
}
void BM_CanPlace_Stairs(benchmark::State& s) {
    canPlaceBench(s, 1);
}

// New elements along the rim of the raft, a row at a time, taken away again outside the timing.
// Rows keep the untimed clean-up (which sweeps the whole scene) from setting the pace.
void BM_SpawnOnGrid_New(benchmark::State& state) {
    Raft raft(static_cast<int>(state.range(0)));
    BuildSystem* bs = raft.bs;
    constexpr int kRow = 64;
    for (auto _ : state) {
        for (int z = 0; z < kRow; ++z)
            benchmark::DoNotOptimize(bs->spawnOnGrid(BuildableType::Floor, raft.side, 0, z, 0, false));
        state.PauseTiming();
        for (int z = 0; z < kRow; ++z)
            bs->deleteOnGrid(BuildableType::Floor, raft.side, 0, z, 0);
        raft.eng->scene.flushDestroys();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRow);
    state.counters["perSpawn_ns"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kRow),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["elements"] = static_cast<double>(bs->build().size());
}

// The refusal of an element that is already there (loading a map over a raft, a peer's repeat).
void BM_SpawnOnGrid_Existing(benchmark::State& state) {
    Raft raft(static_cast<int>(state.range(0)));
    BuildSystem* bs = raft.bs;
    std::vector<std::array<int, 2>> floors;
    for (const auto& b : bs->build())
        if (b->type == BuildableType::Floor) floors.push_back({b->gridX, b->gridZ});
    size_t k = 0;
    for (auto _ : state) {
        const auto& c = floors[k++ % floors.size()];
        benchmark::DoNotOptimize(bs->spawnOnGrid(BuildableType::Floor, c[0], 0, c[1], 0, false));
    }
    state.counters["elements"] = static_cast<double>(bs->build().size());
}

// The shark's target choice: nearest floor of the base level from a point off the raft.
void BM_NearestFloorOnLevel(benchmark::State& state) {
    Raft raft(static_cast<int>(state.range(0)));
    BuildSystem* bs = raft.bs;
    int k = 0;
    for (auto _ : state) {
        const float a = static_cast<float>(k++) * 0.7f;
        const Vec3 p{std::cos(a) * 30.f + raft.side * 0.5f, 0.f, std::sin(a) * 30.f + raft.side * 0.5f};
        benchmark::DoNotOptimize(bs->getNearestBuildableOnLevel(p, BuildableType::Floor, 0));
    }
}

}  // namespace

BENCHMARK(BM_CanPlace_Floor)->Arg(100)->Arg(10000);
BENCHMARK(BM_CanPlace_Wall)->Arg(100)->Arg(10000);
BENCHMARK(BM_CanPlace_Stairs)->Arg(100)->Arg(10000);
BENCHMARK(BM_SpawnOnGrid_New)->Arg(100)->Arg(10000);
BENCHMARK(BM_SpawnOnGrid_Existing)->Arg(100)->Arg(10000);
BENCHMARK(BM_NearestFloorOnLevel)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000);
