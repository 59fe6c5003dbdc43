// llvmpipe's fill rate in the states our passes use, for window-sized quads at the benchmark's
// resolutions: with a frame's depth complexity (scripts/bench --passes) it gives the time the
// frame's pixels alone take.
#include <benchmark/benchmark.h>

#include "render/FillRate.h"
#include "support/GlFixture.h"

namespace {

void BM_FillRate(benchmark::State& state) {
    const char* why = nullptr;
    if (!GlFixture::EnsureContext(&why)) {
        state.SkipWithError(why ? why : "no GL context");
        return;
    }
    const auto fill = FillState(state.range(0));
    const int width = int(state.range(1)), height = width * 3 / 4;
    double rate = 0;
    for (auto _ : state) rate = MeasureFillRate(width, height, fill, 8);
    state.counters["Mpixels_per_s"] = rate / 1e6;
    state.counters["ms_per_screen"] = rate > 0 ? 1000.0 * width * height / rate : 0;
    state.SetLabel(FillStateName(fill));
}

} // namespace

BENCHMARK(BM_FillRate)
    ->ArgsProduct({{int(FillState::Flat), int(FillState::Textured), int(FillState::Blended),
                    int(FillState::AlphaTested), int(FillState::TwoTextures)},
                   {320, 640, 1024}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);
