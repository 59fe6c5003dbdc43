// The per-frame octree queries: the triangles near the camera sphere and the first occluder of
// a segment, on a type of the size of a lightmapped building (about 6000 triangles).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "world/StaticCatalogue.h"
#include "world/StaticQueries.h"

namespace {

// Walls, floors and clutter in a 60 x 60 x 20 box, like a building with rooms.
StaticObjectType& Building() {
    static StaticObjectType type;
    if (type.octree) return type;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(-30, 30), h(0, 20), size(0.5f, 3);
    for (int i = 0; i < 6000; ++i) {
        const Vector3 a{pos(rng), pos(rng), h(rng)};
        const float s = size(rng);
        const Vector3 b = a + Vector3{s, 0, 0}, c = a + (i % 2 ? Vector3{0, s, 0} : Vector3{0, 0, s});
        type.triangleList.triangles.Add(MakeStaticTriangle(a, b, c));
    }
    type.octree = BuildOctree(type.triangleList.triangles, kOctreeNormalMode);
    return type;
}

void NearTriangles(benchmark::State& state) {
    StaticObjectType& type = Building();
    list<TriangleRun> runs;
    float t = 0;
    int triangles = 0;
    for (auto _ : state) {
        t += 0.01f;
        GetNearTriangles(type, {20 * std::cos(t), 20 * std::sin(t), 2}, 0.7f + 2, runs);
        for (int i = 0; i < runs.Count(); ++i) triangles += runs[i].count;
        benchmark::DoNotOptimize(triangles);
    }
    state.counters["triangles"] = double(triangles) / double(state.iterations());
}
BENCHMARK(NearTriangles);

void SegmentOccluder(benchmark::State& state) {
    StaticObjectType& type = Building();
    float t = 0;
    int hits = 0;
    for (auto _ : state) {
        t += 0.01f;
        // From a point inside towards a light 25 units away, as the lightmaps and glows ask.
        const Segment s =
            MakeSegment({0, 0, 10}, {25 * std::cos(t), 25 * std::sin(t), 10 + 8 * std::sin(3 * t)});
        hits += type.octree->root->FindOccluder(s, nullptr) != nullptr;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hit_share"] = double(hits) / double(state.iterations());
}
BENCHMARK(SegmentOccluder);

} // namespace
