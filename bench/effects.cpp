// The butterfly swarm's per-frame work on one thread: the flight update with and without a
// figure, and building the one vertex array the swarm is drawn from.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "effects/ButterflyFlight.h"

namespace {

ButterflyFlock MakeSwarm() {
    ButterflyFlock f;
    CreateFlock(f, kSwarmButterflies, 500, 500, 7);
    std::fill(f.ground.begin(), f.ground.end(), 20.0f);
    for (int i = 0; i < f.count; ++i)
        f.tx[i] = 500, f.ty[i] = 494 + (i % 128) * 0.09f, f.tz[i] = 30 + (i / 128) * 0.5f;
    return f;
}

void BM_SwarmCloudUpdate(benchmark::State& state) {
    ButterflyFlock f = MakeSwarm();
    for (auto _ : state) {
        StepSwarmCloud(f, 500, 500, 36, 1.0f, 10.0f);
        benchmark::DoNotOptimize(f.x.data());
    }
}
BENCHMARK(BM_SwarmCloudUpdate)->Unit(benchmark::kMicrosecond);

void BM_SwarmFigureUpdate(benchmark::State& state) {
    ButterflyFlock f = MakeSwarm();
    for (auto _ : state) {
        StepSwarmFigure(f, 1.0f);
        benchmark::DoNotOptimize(f.x.data());
    }
}
BENCHMARK(BM_SwarmFigureUpdate)->Unit(benchmark::kMicrosecond);

void BM_SwarmVertexArray(benchmark::State& state) {
    ButterflyFlock f = MakeSwarm();
    std::vector<ButterflyVertex> v(size_t(f.count) * kButterflyVertices);
    for (auto _ : state) {
        for (int i = 0; i < f.count; ++i) ButterflyGeometry(f, i, 0.8f, &v[size_t(i) * kButterflyVertices]);
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_SwarmVertexArray)->Unit(benchmark::kMicrosecond);

} // namespace
