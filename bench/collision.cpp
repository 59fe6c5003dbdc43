// Camera collision over rough terrain: one frame's sweep, walking and flying.
#include <benchmark/benchmark.h>

#include <cmath>

#include "camera/Collision.h"
#include "foundation/RunValues.h"

namespace {

// The product of sine and cosine lies within -1 and 1, so heights stay between 14 and 26.
float Rough(int x, int y) {
    return 20 + 6 * std::sin(x * 0.37f) * std::cos(y * 0.29f);
}
int Solid(int, int) {
    return 1;
}
// Cuts both coordinates to whole numbers, so the ground is stepped: 500.9 reads the same height as
// 500.
float RoughApr(float x, float y) {
    return Rough(int(x), int(y));
}

void CameraStep(benchmark::State& state) {
    // Arg(0) runs the walking case, Arg(1) the flying one.
    g_switches.flyMode = state.range(0) != 0;
    SetCollisionTerrain({Rough, Solid, RoughApr});
    ResetCollision();
    float x = 500.5f, y = 500.5f, z = Rough(500, 500) + 1.7f;
    float heading = 0;
    for (auto _ : state) {
        // Walk in a wide circle, pressed down as gravity would.
        heading += 0.01f;
        // A 0.3 step with a 0.01 radian turn gives a circle of radius 30, about 628 iterations a
        // round when nothing blocks.
        CameraCollide(x, y, z, 0.3f * std::cos(heading), 0.3f * std::sin(heading), -0.05f);
        benchmark::DoNotOptimize(z);
    }
    UseTerrainLibraryForCollision();
}
BENCHMARK(CameraStep)->Arg(0)->Arg(1);

void TerrainPatch(benchmark::State& state) {
    SetCollisionTerrain({Rough, Solid, RoughApr});
    for (auto _ : state) benchmark::DoNotOptimize(BuildTerrainTriangles(500, 500, 3).count);
    UseTerrainLibraryForCollision();
}
BENCHMARK(TerrainPatch);

} // namespace
