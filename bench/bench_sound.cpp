// Making every sound at start-up: the whole set must come in well under a third of a second in a
// release build, since the player waits for it before the menu shows.
#include <benchmark/benchmark.h>

#include "content/SoundContent.h"

namespace {

void BM_SynthesizeAllClips(benchmark::State& state) {
    size_t samples = 0;
    for (auto _ : state) {
        SoundClips c = synthesizeSoundClips();
        samples = 0;
        for (const auto& clip : c.all())
            samples += clip->samples.size();
        benchmark::DoNotOptimize(samples);
    }
    state.counters["samples"] = static_cast<double>(samples);
}
BENCHMARK(BM_SynthesizeAllClips)->Unit(benchmark::kMillisecond);

}  // namespace
