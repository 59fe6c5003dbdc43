// The far-object pass on the generated island's trees: 128 palms, broad-leaf trees and conifers
// 150 to 300 units ahead, drawn as sprites (what the program does beyond the near distance)
// against the same instances drawn as meshes and against an empty frame, at 1024 x 768 in an
// offscreen framebuffer.
// Needs scripts/make-island (the island beside the binaries, or AMBER_ISLAND_DIR).
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "camera/Camera.h"
#include "foundation/RunValues.h"
#include "platform/gl/Gl.h"
#include "render/Caps.h"
#include "render/OffscreenTarget.h"
#include "render/Pipeline.h"
#include "render/RenderState.h"
#include "support/GlFixture.h"
#include "world/FarSprites.h"
#include "world/StaticObjects.h"
#include "world/StaticTypeDraw.h"

namespace {
namespace fs = std::filesystem;
constexpr int kWidth = 1024, kHeight = 768;
// LoadScene picks from this list with i % 7, so the 7 there must stay equal to the number of
// entries here.
const int kTreeSlots[] = {1, 2, 3, 5, 9, 11, 13};

// AMBER_ISLAND_DIR wins if set; otherwise the folder is found from the running binary:
// /b/bench/prog leads to /b/island.
std::string IslandDir() {
    if (const char* dir = std::getenv("AMBER_ISLAND_DIR")) return dir;
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "island").string();
}

struct Scene {
    bool ready = false;
    list<CStaticObject> objects;
};

// Builds the scene once and hands the same one to each benchmark. ready is set only at the end, so
// after a failed attempt Run skips its benchmark and the next call tries again.
Scene& LoadScene() {
    static Scene scene;
    if (scene.ready) return scene;
    const std::string island = IslandDir();
    // chdir acts on the whole process: relative paths used from here on resolve inside the island.
    if (!GlFixture::EnsureContext() || chdir(island.c_str()) != 0) return scene;
    EditRunSettings().veget = 1;
    EditRunSettings().funcObj = 0;
    EditRunSettings().shadows = 0;
    g_switches.bShadows = 0;
    g_switches.bDetailTex = 0;
    g_switches.bGLFog = 0;
    g_windowWidth = kWidth, g_windowHeight = kHeight;
    GLCaps.vertexArrayRange = true;
    GLCaps.textureCompression = true;
    CreateVertexPipeline();
    InstallStaticObjectDrawing();
    for (int slot : kTreeSlots) LoadStaticObjectType(slot);
    // Rows of 32 across a fan from -0.6 to 0.6 radians, each row 40 units beyond the last. Object
    // 0 has a = -0.6 and d = 150, which the casts cut to x 415, y 423; object 32 starts the next
    // row at d = 190.
    for (int i = 0; i < kMaxFarObjects; ++i) {
        const float a = -0.6f + 1.2f * float(i % 32) / 31.0f, d = 150.0f + 40.0f * float(i / 32);
        CStaticObject o{};
        o.x = uint16_t(500 + d * std::sin(a)), o.y = uint16_t(300 + d * std::cos(a));
        o.type = uint8_t(kTreeSlots[i % 7]);
        o.lit = 1, o.notHidden = 1;
        // An object whose type is not there is left out, so the list can be shorter than
        // kMaxFarObjects.
        if (GetStaticObjectType(o)) scene.objects.Add(o);
    }
    scene.ready = scene.objects.Count() > 0;
    return scene;
}

// The eye stands at the point the fan spreads from, and the 95 degrees are scaled to 95 * 768 /
// 1024 = 71.25 for the view.
void Frame(list<CStaticObject>& objects) {
    glViewport(0, 0, kWidth, kHeight);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Looking north (+y) from (500, 300, 12).
    const View view = MakePerspectiveView(500, 300, 12, 0, 0, 0, 95.0 * kHeight / kWidth,
                                          double(kWidth) / kHeight, 0.2, 512, kWidth, kHeight);
    LoadView(view);
    glEnable(GL_DEPTH_TEST);
    EnableLights();
    DrawStaticObjects(view, &objects, &objects, 100.0f, 1);
    LightsOff();
    ResetRenderState();
    // Waits until GL has carried out the frame; without it an iteration could end with drawing
    // still queued.
    glFinish();
}

enum Form { kSprites, kMeshes, kNothing };

void Run(benchmark::State& state, Form form) {
    const bool meshes = form == kMeshes;
    Scene& scene = LoadScene();
    if (!scene.ready) {
        state.SkipWithError("needs the generated island (scripts/make-island)");
        return;
    }
    OffscreenTarget target(kWidth, kHeight);
    float saved[kStaticTypeSlots] = {};
    // Meshes are forced by raising each type's near distance to 1e6, far beyond the fan; the other
    // forms write the old value back unchanged. The comma makes the save happen before the write.
    for (int slot : kTreeSlots)
        if (StaticObjectType* t = GetStaticObjectType(slot))
            saved[slot] = t->nearDistance, t->nearDistance = meshes ? 1e6f : saved[slot];
    double triangles = 0, calls = 0, objects = 0;
    list<CStaticObject> none;
    for (auto _ : state) {
        // Cleared before each frame, so the sums below add that frame's counts alone.
        StaticDrawCount() = StaticDrawCounters{};
        Frame(form == kNothing ? none : scene.objects);
        triangles += StaticDrawCount().triangles;
        calls += StaticDrawCount().drawCalls;
        objects += StaticDrawCount().objects;
    }
    // The types outlive this run and the next benchmark draws with them, so their own distances
    // must be put back.
    for (int slot : kTreeSlots)
        if (StaticObjectType* t = GetStaticObjectType(slot)) t->nearDistance = saved[slot];
    const double n = double(state.iterations());
    state.counters["objects"] = objects / n;
    state.counters["triangles"] = triangles / n;
    state.counters["draw_calls"] = calls / n;
}

void FarObjectsAsSprites(benchmark::State& state) {
    Run(state, kSprites);
}
void FarObjectsAsMeshes(benchmark::State& state) {
    Run(state, kMeshes);
}
// The frame around them (clear, set-up, finish): what both forms cost without any object.
void FarObjectsNone(benchmark::State& state) {
    Run(state, kNothing);
}
BENCHMARK(FarObjectsAsSprites)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(FarObjectsAsMeshes)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(FarObjectsNone)->Unit(benchmark::kMillisecond)->Iterations(100);
} // namespace
