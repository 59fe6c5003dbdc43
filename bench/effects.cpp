// The butterfly swarm's per-frame work on one thread: the flight update with and without a
// figure, and building the one vertex array the swarm is drawn from; loading the placed effects.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "effects/ButterflyFlight.h"
#include "effects/PlacedEffects.h"
#include "foundation/ByteOrder.h"
#include "foundation/Log.h"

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

namespace {

// Loading "data\partsys.lst": the time per record stays flat from a small file to one with an
// effect on every fourth cell of the map (the load must not scan the list for every record).
void BM_PlacedEffectsLoad(benchmark::State& state) {
    const int records = int(state.range(0));
    std::vector<unsigned char> bytes(4 + size_t(records) * kPlacedEffectRecordBytes);
    PutLeI32(bytes.data(), kPlacedEffectRecordBytes);
    for (int i = 0; i < records; ++i) {
        unsigned char* p = bytes.data() + 4 + size_t(i) * kPlacedEffectRecordBytes;
        PutLeI32(p, (i * 2) % 1024);
        PutLeI32(p + 4, (i * 2 / 1024) * 2 % 1024);
        PutLeI32(p + 8, kPlacedEffectFire);
        PutLeF32(p + 20, 1.0f);
    }
    ForceConsoleWindow(false);
    for (auto _ : state) {
        RemoveAllPlacedEffects();
        benchmark::DoNotOptimize(AddPlacedEffectsFromBytes(bytes.data(), bytes.size(), "bench"));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(records));
    RemoveAllPlacedEffects();
}
BENCHMARK(BM_PlacedEffectsLoad)->Arg(16384)->Arg(262144)->Unit(benchmark::kMillisecond);

} // namespace
