// Baking the lightmaps of the generated island's lightmapped models (texel lighting, shadow rays,
// packing; no files) on 1, 2 and all threads. Needs scripts/make-island (the island beside the
// binaries, or AMBER_ISLAND_DIR).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "support/GlFixture.h"
#include "world/LightmapBaker.h"
#include "world/StaticCatalogue.h"
#include "world/StaticQueries.h"

namespace {
namespace fs = std::filesystem;

bool InIsland() {
    static bool done = false, ok = false;
    if (done) return ok;
    done = true;
    const char* env = std::getenv("AMBER_ISLAND_DIR");
    const std::string dir =
        env ? env : (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "island").string();
    // The type loader binds the model's textures: a context is needed.
    ok = GlFixture::EnsureContext() && chdir(dir.c_str()) == 0;
    return ok;
}

struct Model {
    std::unique_ptr<StaticObjectType> type;
    std::vector<LightmapFaceInput> faces;
    LightmapScene scene;
};

// The model loaded as a lightmapped type, its occluders in the lightmap-mode octree, its faces
// as the loader builds them (object standing clear of the terrain).
Model& Load(const char* name, float size) {
    static std::map<std::string, Model> models;
    Model& m = models[name];
    if (m.type) return m;
    m.type = LoadNewStaticType(name, size, true, false);
    StaticObjectType& t = *m.type;
    BuildTriangleList(t, {true, true});
    t.octree = BuildOctree(t.triangleList.triangles, kOctreeLightmapMode);
    for (int f = 0; f < t.faceCount; ++f) {
        Vector3 k[3];
        for (int c = 0; c < 3; ++c) {
            const MeshCorner mc = t.mesh.FaceCorner(f, c);
            k[c] = {mc.x, mc.y, mc.z + t.lift};
        }
        LightmapFaceInput in{MakeStaticTriangle(k[0], k[1], k[2]), false, false};
        in.triangle.lightmap = kNoLightmapYet;
        m.faces.push_back(in);
    }
    m.scene.root = t.octree ? t.octree->root.get() : nullptr;
    m.scene.lights = &t.mesh.lights;
    m.scene.lift = t.lift;
    return m;
}

void Bake(benchmark::State& state, const char* name, float size) {
    if (!InIsland() || !fs::exists(fs::path("data/models") / fs::path(name).filename())) {
        state.SkipWithError("needs the generated island (scripts/make-island)");
        return;
    }
    Model& m = Load((std::string("data\\models\\") + name).c_str(), size);
    const int threads = int(state.range(0));
    for (auto _ : state) {
        std::vector<LightmapFaceInput> faces = m.faces;
        LightmapAtlasSet atlases;
        benchmark::DoNotOptimize(BakeLightmaps(faces, m.scene, atlases, threads));
    }
    state.counters["faces"] = double(m.faces.size());
}

void Hut(benchmark::State& s) {
    Bake(s, "hut.qgf", 8.4f);
}
void Cave(benchmark::State& s) {
    Bake(s, "cave.qgf", 22.0f);
}
void Station(benchmark::State& s) {
    Bake(s, "station.qgf", 13.2f);
}
BENCHMARK(Hut)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Cave)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Station)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
