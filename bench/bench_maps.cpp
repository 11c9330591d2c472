// Map save and load: the whole game serialising a raft of 100 and 2,000 elements into map bytes,
// and rebuilding the world from them, beside the pure codec on the same map.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "building/BuildSystem.h"
#include "core/DataSystem.h"
#include "engine/LaunchOptions.h"
#include "formats/map/MapCodec.h"
#include "persistence/MapSystem.h"
#include "session/GameSession.h"

namespace {

// One headless game in its own temporary directory, holding a new map grown to n elements and the
// bytes that map saves to. The benchmarks reach the game through the systems' singletons, so each
// keeps its World alive for its whole run.
struct World {
    std::string dir;
    std::unique_ptr<GameSession> session;
    std::vector<uint8_t> bytes;

    explicit World(int n) {
        dir = (std::filesystem::temp_directory_path() / ("dw_bench_maps_" + std::to_string(n))).string();
        // Clears what an interrupted run may have left, before the session opens the directory.
        std::filesystem::remove_all(dir);
        LaunchOptions o;
        o.headless = true;
        o.dataDir = dir;
        session = std::make_unique<GameSession>(o);
        session->frame(1.f / 60.f);
        MapSystem::Singleton->API_CreateMap("bench");
        // The raft is 50 columns wide at any size, so i = 51 lands on x = 1, z = 1. The loop
        // watches the build list instead of i because every third floor also brings a wall: from
        // an empty list, 100 elements take 75 floors and 25 walls.
        const int side = 50;
        for (int i = 0; static_cast<int>(BuildSystem::Singleton->build().size()) < n; ++i) {
            const int x = i % side, z = i / side;
            BuildSystem::Singleton->spawnOnGrid(BuildableType::Floor, x, 0, z, 0, false);
            // The floor just laid may have been the n-th element, so the size is checked again
            // before a wall is added.
            if (i % 3 == 0 && static_cast<int>(BuildSystem::Singleton->build().size()) < n)
                BuildSystem::Singleton->spawnOnGrid(BuildableType::Wall, x, 0, z, i % 4, false);
        }
        session->frame(1.f / 60.f);
        DataSystem::Singleton->saveToBytes("bench.sav", bytes);
    }
    ~World() {
        // Members are destroyed only after this body, so without the reset the session would
        // outlive its directory.
        session.reset();
        std::filesystem::remove_all(dir);
    }
};

void BM_GameSaveToBytes(benchmark::State& st) {
    World w(static_cast<int>(st.range(0)));
    std::vector<uint8_t> out;
    for (auto _ : st) {
        DataSystem::Singleton->saveToBytes("bench.sav", out);
        benchmark::DoNotOptimize(out.data());
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(out.size()));
}
BENCHMARK(BM_GameSaveToBytes)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_GameSaveFile(benchmark::State& st) {
    World w(static_cast<int>(st.range(0)));
    for (auto _ : st)
        DataSystem::Singleton->save("bench.sav");
}
BENCHMARK(BM_GameSaveFile)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_GameReadBytes(benchmark::State& st) {
    World w(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        // From the second iteration on, the load replaces the raft that the previous iteration
        // loaded.
        DataSystem::Singleton->readBytes(w.bytes);
        // Destroyed elements go at the end of a frame, as they would in play.
        w.session->engine().scene.flushDestroys();
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(w.bytes.size()));
}
BENCHMARK(BM_GameReadBytes)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The game serves only to produce the bytes; the timed part is a decode and an encode that leave
// the world alone.
void BM_CodecRoundTrip(benchmark::State& st) {
    World w(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        MapReadResult r = decodeMap(w.bytes);
        std::vector<uint8_t> again = encodeMap(r.map);
        benchmark::DoNotOptimize(again.data());
    }
}
BENCHMARK(BM_CodecRoundTrip)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
