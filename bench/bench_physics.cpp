// Ray casts and the character mover on a raft of 10,000 static boxes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/Engine.h"

namespace {

constexpr int kSide = 100;  // 100 x 100 tiles

// A big raft: floor tiles one unit wide, a low wall every tenth row and column with a gap to
// walk through, so rays and the mover meet the kinds of boxes the game has.
struct Raft {
    std::unique_ptr<Engine> eng = std::make_unique<Engine>(Engine::Options{});
    GameObject* player = nullptr;
    CharacterController* cc = nullptr;

    Raft() {
        GameObject* root = eng->scene.createObject("raft");
        int n = 0;
        for (int x = 0; x < kSide; ++x)
            for (int z = 0; z < kSide; ++z) {
                const bool wall = (x % 10 == 9 || z % 10 == 9) && (x % 10 != 4 && z % 10 != 4);
                GameObject* t = eng->scene.createObject("tile", &root->transform());
                t->transform().setLocalPosition({float(x), wall ? 0.9f : -0.1f, float(z)});
                t->addComponent<BoxCollider>()->size = wall ? Vec3(1, 2, 1) : Vec3(1, 0.2f, 1);
                ++n;
            }
        player = eng->scene.createObject("player");
        player->transform().setPosition({45.5f, 0.02f, 45.5f});
        cc = player->addComponent<CharacterController>();
        cc->center = {0, 0.9f, 0};
        eng->time.deltaTime = 1.f / 60.f;
        for (int i = 0; i < 5; ++i)
            eng->step(1.f / 60.f);
        if (eng->physics.colliderCount() != size_t(n) + 1) std::abort();  // tiles and the player
    }
};

Raft& raft() {
    static Raft r;
    return r;
}

// Rays from eye height above the raft, looking ahead and down as a player aiming at it would.
std::vector<Ray> makeRays(int count) {
    std::vector<Ray> rays;
    uint32_t s = 12345;
    auto rnd = [&s] {
        s = s * 1664525u + 1013904223u;
        return float(s >> 8) / float(1u << 24);
    };
    for (int i = 0; i < count; ++i) {
        Ray r;
        r.origin = {2 + rnd() * (kSide - 4), 1.6f, 2 + rnd() * (kSide - 4)};
        const float yaw = rnd() * 2 * math::kPi, pitch = 0.1f + rnd() * 1.2f;
        r.direction = {std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
        rays.push_back(r);
    }
    return rays;
}

void BM_RaycastAmong10kBoxes(benchmark::State& state) {
    Physics& ph = raft().eng->physics;
    const std::vector<Ray> rays = makeRays(4096);
    const float maxDistance = float(state.range(0));
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        RaycastHit h;
        hits += ph.raycast(rays[i++ & 4095], h, maxDistance);
        benchmark::DoNotOptimize(h);
    }
    state.counters["hitRate"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_RaycastAmong10kBoxes)->Arg(10)->Arg(1000)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CharacterMoveAmong10kBoxes(benchmark::State& state) {
    Raft& r = raft();
    r.player->transform().setPosition({45.5f, 0.02f, 45.5f});
    float angle = 0.f;
    for (auto _ : state) {
        // Walk in a wide circle at running speed with gravity, across tiles, walls and gaps.
        angle += 0.01f;
        const Vec3 step(std::cos(angle) * 0.1f, -0.15f, std::sin(angle) * 0.1f);
        benchmark::DoNotOptimize(r.cc->move(step));
    }
    state.counters["grounded"] = r.cc->isGrounded() ? 1 : 0;
    state.counters["height"] = r.player->transform().position().y;
}
BENCHMARK(BM_CharacterMoveAmong10kBoxes)->Repetitions(5)->ReportAggregatesOnly(true);

// One physics frame with the raft standing still and the player moving: what it costs does not
// grow with the raft.
void BM_PhysicsFrameWithStaticRaft(benchmark::State& state) {
    Raft& r = raft();
    r.player->transform().setPosition({45.5f, 0.02f, 45.5f});
    float angle = 0.f;
    for (auto _ : state) {
        angle += 0.01f;
        r.cc->move({std::cos(angle) * 0.1f, -0.15f, std::sin(angle) * 0.1f});
        r.eng->physics.step(r.eng->scene, 1.f / 60.f);
    }
}
BENCHMARK(BM_PhysicsFrameWithStaticRaft)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
