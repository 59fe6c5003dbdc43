// The sphere tests run for every object candidate of a frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "foundation/RunValues.h"
#include "render/Frustum.h"
#include "support/GlFixture.h"

namespace {

// One view shared by Scene, which fills it, and the test lambdas, which read it; it is not set up
// until Scene has succeeded.
View& TheView() {
    static View view;
    return view;
}

struct Sphere {
    float x, y, z, r;
};

// A view like the program's (95 degrees over 4:3, far 512) over the island, and a spread of
// spheres around the eye: about a third visible, the rest culled by different planes.
const std::vector<Sphere>& Scene() {
    static std::vector<Sphere> spheres;
    if (!spheres.empty()) return spheres;
    const char* why = nullptr;
    // The empty list makes RunSpheres skip, and lets the next benchmark try again.
    if (!GlFixture::EnsureContext(&why)) return spheres;
    g_windowWidth = 1024;
    g_windowHeight = 768;
    View& v = TheView();
    MatrixPerspective(v.projection, 95.0 / (1024.0 / 768.0), 1024.0 / 768.0, 0.5, 512);
    MatrixIdentity(v.modelview);
    MatrixLookAt(v.modelview, 512, 512, 40, 513, 512.3, 39.9, 0, 0, 1);
    v.viewport[2] = 1024, v.viewport[3] = 768;
    // Comes after the matrices are set, since the frustum's planes follow from them.
    BuildFrustum(v, 1024, 768);
    // The fixed seed repeats the same spheres on each run with the same C library. Centres fall on
    // whole units, x and y from 0 to 1023 and z from 0 to 79, with radii from 1 to 16.
    std::srand(7);
    for (int i = 0; i < 4096; i++) {
        const float x = float(std::rand() % 1024), y = float(std::rand() % 1024), z = float(std::rand() % 80);
        spheres.push_back({x, y, z, 1.0f + float(std::rand() % 16)});
    }
    return spheres;
}

template <typename Test> void RunSpheres(benchmark::State& state, Test test) {
    // Fetched before the timed loop, so building the spheres is not measured.
    const std::vector<Sphere>& spheres = Scene();
    if (spheres.empty()) {
        state.SkipWithError("no GL context");
        return;
    }
    int visible = 0;
    for (auto _ : state) {
        for (const Sphere& s : spheres) visible += test(s);
        benchmark::DoNotOptimize(visible);
    }
    // Counts spheres, not passes: 10 iterations over 4096 spheres make 40960 items, so the rate
    // reads as spheres per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(spheres.size()));
}

void BM_SphereInFrustum(benchmark::State& state) {
    RunSpheres(state, [](const Sphere& s) { return SphereInFrustum(TheView(), s.x, s.y, s.z, s.r); });
}
void BM_SphereInFrustumFlagged(benchmark::State& state) {
    RunSpheres(state, [](const Sphere& s) {
        // Starts from zero for each sphere; DoNotOptimize keeps the compiler from dropping the
        // flags as unused.
        unsigned char flags = 0;
        const int in = SphereInFrustumFlagged(TheView(), s.x, s.y, s.z, s.r, &flags);
        benchmark::DoNotOptimize(flags);
        return in;
    });
}
void BM_SphereInFrustumNoFar(benchmark::State& state) {
    RunSpheres(state, [](const Sphere& s) { return SphereInFrustumNoFar(TheView(), s.x, s.y, s.z, s.r); });
}

BENCHMARK(BM_SphereInFrustum);
BENCHMARK(BM_SphereInFrustumFlagged);
BENCHMARK(BM_SphereInFrustumNoFar);

} // namespace
