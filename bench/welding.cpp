// Vertex welding of a 50 000-corner triangle list: the indexed form and the full search.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "render/Welding.h"

namespace {

// A wavy grid drawn as separate triangles (six corners per cell, as CreateBufferForPip makes
// them): interior corners repeat up to six times, and a crease splits some by their normals.
std::vector<PipelineVertex> GridCorners(int corners) {
    std::vector<PipelineVertex> out;
    const int side = int(std::sqrt(corners / 6.0)) + 1;
    auto vertex = [side](int i, int j) {
        const float z = std::sin(i * 0.3f) * std::cos(j * 0.2f);
        const float nz = i < side / 2 ? 1.0f : 0.0f; // two halves whose normals never weld
        return PipelineVertex{float(i), float(j), z, 0, 1 - nz, nz, i / 8.0f, j / 8.0f, 0, 0, 1, 1, 1};
    };
    for (int i = 0; i < side && int(out.size()) < corners; ++i)
        for (int j = 0; j < side && int(out.size()) < corners; ++j) {
            const PipelineVertex a = vertex(i, j), b = vertex(i + 1, j), c = vertex(i, j + 1),
                                 d = vertex(i + 1, j + 1);
            for (const PipelineVertex& v : {a, b, c, c, b, d}) out.push_back(v);
        }
    out.resize(size_t(corners), out.back());
    return out;
}

void Weld(benchmark::State& state, bool quadratic) {
    const std::vector<PipelineVertex> in = GridCorners(50000);
    std::vector<PipelineVertex> unique;
    std::vector<int> indices;
    for (auto _ : state) {
        if (quadratic)
            WeldVerticesQuadratic(in.data(), int(in.size()), unique, indices);
        else
            WeldVertices(in.data(), int(in.size()), unique, indices);
        benchmark::DoNotOptimize(indices.data());
    }
    state.counters["unique"] = double(unique.size());
}
void WeldIndexed(benchmark::State& state) {
    Weld(state, false);
}
void WeldFullSearch(benchmark::State& state) {
    Weld(state, true);
}
BENCHMARK(WeldIndexed)->Unit(benchmark::kMillisecond);
BENCHMARK(WeldFullSearch)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
