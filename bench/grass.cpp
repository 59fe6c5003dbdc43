// Regenerating the detail-grass field (what a move of more than 6 cells costs): every cell of
// the 18-unit disc in the height band, two tufts each, of tuft models the size of the island's.
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "world/GrassField.h"

namespace {
int NoObject(int, int) {
    return 0;
}
float Height(int x, int y) {
    return 14.0f + 0.5f * std::sin(float(x) * 0.1f) + 0.5f * std::cos(float(y) * 0.1f);
}
float Surface(float x, float y) {
    return 14.0f + 0.5f * std::sin(x * 0.1f) + 0.5f * std::cos(y * 0.1f);
}
float Light(float, float) {
    return 0.5f;
}

// Crossed cards: 4 to 8 quads, 16 to 32 vertices, like the generated g1 .. g4.
GrassModel Tuft(int cards) {
    GrassModel m;
    for (int c = 0; c < cards; ++c) {
        const float a = float(c) * 3.14159f / float(cards), dx = 0.4f * std::cos(a), dy = 0.4f * std::sin(a);
        const int base = int(m.vertices.size());
        m.vertices.push_back({-dx, -dy, -0.3f, 0, 0, 1, 1, 1});
        m.vertices.push_back({dx, dy, -0.3f, 1, 0, 1, 1, 1});
        m.vertices.push_back({dx, dy, 0.3f, 1, 1, 1, 1, 1});
        m.vertices.push_back({-dx, -dy, 0.3f, 0, 1, 1, 1, 1});
        for (int i : {0, 1, 2, 0, 2, 3}) m.indices.push_back(base + i);
    }
    return m;
}

void GrassFieldRegeneration(benchmark::State& state) {
    const std::vector<GrassModel> models{Tuft(4), Tuft(6), Tuft(6), Tuft(8)};
    const GrassTerrain terrain{NoObject, Height, Surface, Light, nullptr};
    std::vector<GrassVertex> vertices(64000);
    GrassField field;
    int x = 300;
    for (auto _ : state) {
        field.centreX = x += 7; // a fresh centre each time, as after a move
        field.centreY = 400;
        CreateSectorGrass(field, models, {2, 10.0f, 20.0f}, terrain, vertices.data(), int(vertices.size()),
                          18, 1);
        benchmark::DoNotOptimize(field.vertexCount);
    }
    state.counters["vertices"] = field.vertexCount;
    state.counters["triangles"] = field.indices.Count() / 3;
}
BENCHMARK(GrassFieldRegeneration)->Unit(benchmark::kMicrosecond);
} // namespace
