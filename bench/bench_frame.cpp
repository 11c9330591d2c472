// The whole headless game beside rafts of 1,000, 10,000 and 100,000 elements: a frame's cost,
// with and without a field of floating debris and the shark, spawning elements in one go, loading
// a map, and the memory each element takes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "building/BuildSystem.h"
#include "core/DataSystem.h"
#include "engine/LaunchOptions.h"
#include "items/ItemSystem.h"
#include "persistence/MapSystem.h"
#include "session/GameSession.h"
#include "shark/SharkAI.h"

namespace {

constexpr float kDt = 1.f / 60.f;

// Heap in use now, in bytes (the peak is no use when several sizes run in one process): the
// allocator's arena and the large blocks it maps on their own (a big table gets one).
double heapBytes() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

// A square raft of n elements in a new map: four in five are floors, the rest walls.
struct World {
    std::string dir;
    std::unique_ptr<GameSession> session;
    int side = 0;

    explicit World(int n, const std::string& tag) {
        dir =
            (std::filesystem::temp_directory_path() / ("dw_bench_frame_" + tag + std::to_string(n))).string();
        std::filesystem::remove_all(dir);
        LaunchOptions o;
        o.headless = true;
        o.dataDir = dir;
        session = std::make_unique<GameSession>(o);
        session->frame(kDt);
        MapSystem::Singleton->API_CreateMap("bench");
        session->frame(kDt);
        build(n);
        for (int i = 0; i < 3; ++i)
            session->frame(kDt);
    }
    ~World() {
        session.reset();
        std::filesystem::remove_all(dir);
    }
    static BuildSystem& bs() { return *BuildSystem::Singleton; }
    // In one go, as a map load builds.
    void build(int n) {
        Physics::BulkStatics bulk(session->engine().physics);
        const int floors = n * 4 / 5;
        side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(floors))));
        for (int i = 0; static_cast<int>(bs().build().size()) < floors; ++i)
            bs().spawnOnGrid(BuildableType::Floor, i / side, 0, i % side, 0, false);
        for (int i = 0; static_cast<int>(bs().build().size()) < n; ++i)
            if ((i * 7) % 5 == 0) bs().spawnOnGrid(BuildableType::Wall, i / side, 0, i % side, i % 4, false);
    }
    // Debris among the raft, as the current would bring it.
    void debris(int count) {
        ItemSystem& is = *ItemSystem::Singleton;
        int have = static_cast<int>(is.floatingItems().size());
        for (int i = 0; have < count; ++i, ++have)
            is.spawnNextFloatingItem(12.f + static_cast<float>((i * 37) % std::max(side, 1)), 0.f);
    }
};

void frameBench(benchmark::State& state, int debris) {
    World w(static_cast<int>(state.range(0)), debris ? "debris" : "plain");
    if (debris) {
        w.debris(debris);
        // The shark circles the raft's near side.
        if (SharkAI* s = w.session->engine().scene.findObjectOfType<SharkAI>())
            s->transform()->setPosition({-3.f, s->cruiseDepth, static_cast<float>(w.side) * 0.5f});
    }
    for (int i = 0; i < 30; ++i)
        w.session->frame(kDt);
    std::vector<double> times;
    int frames = 0;
    for (auto _ : state) {
        if (debris && ++frames % 120 == 0) {
            // Keep the field full: the current carries debris off the raft's far side.
            state.PauseTiming();
            w.debris(debris);
            state.ResumeTiming();
        }
        const auto t0 = std::chrono::steady_clock::now();
        w.session->frame(kDt);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["p50_ms"] = times[times.size() / 2];
        state.counters["p99_ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    }
    state.counters["elements"] = static_cast<double>(World::bs().build().size());
    state.counters["debris"] = static_cast<double>(ItemSystem::Singleton->floatingItems().size());
}

void BM_Frame(benchmark::State& s) {
    frameBench(s, 0);
}
void BM_FrameDebrisShark(benchmark::State& s) {
    frameBench(s, 200);
}

// Building a whole raft in one go, from an empty map, and the memory it then takes.
void BM_BuildInOneGo(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    double perElement = 0, bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        World w(0, "build");
        const double before = heapBytes();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        w.build(n);
        w.session->frame(kDt);
        perElement =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / n;
        state.PauseTiming();
        bytes = (heapBytes() - before) / n;
        state.ResumeTiming();
    }
    state.counters["perElement_us"] = perElement;
    state.counters["bytesPerElement"] = bytes;
}

// Loading a saved map of n elements over an empty raft, and the slowest of the frames after it.
// On a shared machine any frame can lose tens of microseconds to another process, so besides the
// slowest frame of the last run there is the slowest of the per-frame medians over the runs: the
// cost that comes with the load, without the strays.
void BM_LoadMap(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    World w(n, "load");
    // Saved standing on the deck, as a player saves: a map saved while the player still drops
    // from where a new map puts them would have every load followed by that fall.
    for (int i = 0; i < 90; ++i)
        w.session->frame(kDt);
    std::vector<uint8_t> bytes;
    DataSystem::Singleton->saveToBytes("bench.sav", bytes);
    constexpr int kAfter = 60;
    double slowest = 0, steady = 0, slowestAt = 0;
    std::vector<std::vector<double>> runs;
    for (auto _ : state) {
        state.PauseTiming();
        World::bs().deleteAllBuildings();
        w.session->frame(kDt);
        state.ResumeTiming();
        DataSystem::Singleton->readBytes(bytes);
        w.session->frame(kDt);
        state.PauseTiming();
        std::vector<double> after;
        for (int i = 0; i < kAfter; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            w.session->frame(kDt);
            after.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        slowest = *std::max_element(after.begin(), after.end());
        slowestAt = static_cast<double>(std::max_element(after.begin(), after.end()) - after.begin());
        if (std::getenv("DW_BENCH_VERBOSE")) {
            for (double t : after)
                std::fprintf(stderr, "%.1f ", t * 1000);
            std::fprintf(stderr, "(us, the frames after a load of %d)\n", n);
        }
        runs.push_back(after);
        std::sort(after.begin(), after.end());
        steady = after[after.size() / 2];
        state.ResumeTiming();
    }
    if (static_cast<int>(World::bs().build().size()) != n) std::abort();
    double slowestMedian = 0, slowestMedianAt = 0;
    for (int i = 0; i < kAfter; ++i) {
        std::vector<double> at;
        for (const auto& r : runs)
            at.push_back(r[static_cast<size_t>(i)]);
        std::sort(at.begin(), at.end());
        if (at[at.size() / 2] > slowestMedian) {
            slowestMedian = at[at.size() / 2];
            slowestMedianAt = i;
        }
    }
    state.counters["slowestAfter_us"] = slowest * 1000;
    state.counters["slowestFrame"] = slowestAt;
    state.counters["slowestMedian_us"] = slowestMedian * 1000;
    state.counters["slowestMedianFrame"] = slowestMedianAt;
    state.counters["steady_us"] = steady * 1000;
}

}  // namespace

BENCHMARK(BM_Frame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameDebrisShark)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildInOneGo)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoadMap)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
