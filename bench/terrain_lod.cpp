// The terrain's level-of-detail refinement alone (no GL): the mesh of a 1024 x 1024 height field
// built for the main view and the water reflection's view along a loop around the island, at
// the program's thresholds and budgets. Reports triangles per view. BM_TerrainLodRefineIsland
// does the same on a generated island's heights (AMBER_ISLAND names the island folder, default
// island beside the working directory): how much the landform itself asks of the refinement.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/HillyIsland.h"
#include "external/terrain/TerrainFiles.h"
#include "external/terrain/TerrainLod.h"
#include "render/View.h"

namespace {

constexpr int kSize = 1024;

// A loop around the island, low and then high, looking inwards and slightly down.
TerrainLodView LoopView(int frame, float threshold, bool mirrored) {
    const float a = float(frame) * 0.02f;
    const float ex = 512 + 330 * std::cos(a), ey = 512 + 330 * std::sin(a);
    const float ez = 20 + 40 * (0.5f + 0.5f * std::sin(a * 3));
    float projection[16], modelview[16];
    MatrixPerspective(projection, 95.0 / (4.0 / 3.0), 4.0 / 3.0, 0.2, 512);
    MatrixIdentity(modelview);
    const float dx = 512 - ex, dy = 512 - ey;
    MatrixLookAt(modelview, ex, ey, ez, ex + dx, ey + dy, ez - 0.2 * std::sqrt(dx * dx + dy * dy), 0, 0, 1);
    TerrainLodView v;
    v.eye[0] = ex, v.eye[1] = ey, v.eye[2] = mirrored ? -ez : ez;
    FrustumPlanesFromMatrices(projection, modelview, v.planes);
    v.pixelsPerUnit = std::fabs(projection[5]) * 768 * 0.5f;
    v.threshold = threshold;
    return v;
}

void RefineAlongTheLoop(benchmark::State& state, const std::vector<float>& heights) {
    TerrainLodGrid grid;
    BuildLodGrid(heights.data(), kSize, &grid);
    TerrainLodMesh mesh;
    int frame = 0;
    double triangles = 0, views = 0;
    for (auto _ : state) {
        // The main view and the reflection's (the program's thresholds and budgets).
        BuildLodMesh(&grid, LoopView(frame, 1.25f, false), 40000, &mesh);
        triangles += mesh.triangles;
        BuildLodMesh(&grid, LoopView(frame, 1.25f * 2.5f, true), 20000, &mesh);
        triangles += mesh.triangles;
        views += 2;
        ++frame;
    }
    state.counters["triangles/view"] = triangles / std::max(views, 1.0);
}

void BM_TerrainLodRefine(benchmark::State& state) {
    static const std::vector<float> heights = HillyIslandHeights(kSize);
    RefineAlongTheLoop(state, heights);
}

void BM_TerrainLodRefineIsland(benchmark::State& state) {
    const char* dir = std::getenv("AMBER_ISLAND");
    const std::string path = std::string(dir ? dir : "island") + "/data/terrain.hgt";
    HeightGrid grid;
    if (!ReadHeightFile(path.c_str(), &grid) || grid.size != kSize) {
        state.SkipWithError(("no island heights at " + path).c_str());
        return;
    }
    // As the terrain library scales them at start-up.
    std::vector<float> heights(grid.raw.size());
    for (size_t i = 0; i < heights.size(); ++i) heights[i] = float(grid.raw[i]) / kHeightSteps * 0.6666f;
    RefineAlongTheLoop(state, heights);
}

} // namespace

BENCHMARK(BM_TerrainLodRefine)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK(BM_TerrainLodRefineIsland)->Unit(benchmark::kMicrosecond)->Iterations(600);
