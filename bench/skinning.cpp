// Skinning speed: skinned vertices per second of the CPU loop on one thread (four bones per
// vertex), and of whole skinned draws on llvmpipe through CPU skinning and through the vertex
// stage (hardware skinning).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "external/anim/OrbAnim.h"
#include "external/anim/Skinning.h"
#include "support/GlFixture.h"
#include "tests/anim/AnimTestFiles.h"

namespace {

struct SkinData {
    std::vector<float> pos, normal, tangent, weight;
    std::vector<uint8_t> bone;
    std::vector<BoneXform> skin;
    std::vector<SkinnedVertex> out;
    explicit SkinData(int count, int bones) {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(-1, 1);
        for (int i = 0; i < count * 3; ++i) {
            pos.push_back(u(rng));
            normal.push_back(u(rng));
            tangent.push_back(u(rng));
        }
        for (int i = 0; i < count; ++i) {
            float w[4] = {0.4f, 0.3f, 0.2f, 0.1f};
            for (int k = 0; k < 4; ++k) {
                bone.push_back(uint8_t(rng() % unsigned(bones)));
                weight.push_back(w[k]);
            }
        }
        for (int b = 0; b < bones; ++b) {
            LocalPose p{{0, 0, std::sin(0.1f * float(b)), std::cos(0.1f * float(b))},
                        {0.1f * float(b), 0, 0}};
            skin.push_back(XformFromPose(p));
        }
        out.resize(size_t(count));
    }
};

void BM_SkinVertices(benchmark::State& state) {
    int count = int(state.range(0));
    bool tangents = state.range(1) != 0;
    SkinData d(count, 40);
    SkinSource src{d.pos.data(), d.normal.data(), d.tangent.data(), d.bone.data(), d.weight.data(), count};
    for (auto _ : state) {
        SkinVertices(d.skin.data(), src, tangents, d.out.data());
        benchmark::DoNotOptimize(d.out.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
// A creature of about 2 500 drawn vertices; without and with tangents (the bump modes).
BENCHMARK(BM_SkinVertices)->Args({2500, 0})->Args({2500, 1})->Args({20000, 0});

// One skinned creature drawn small (the vertex stage, not the pixels, is measured), posed anew
// every draw so that the CPU path skins every time. Args: drawn vertices, hardware, render mode.
void BM_DrawSkinned(benchmark::State& state) {
    const char* why = nullptr;
    if (!GlFixture::EnsureContext(&why)) {
        state.SkipWithError(why ? why : "no GL context");
        return;
    }
    bool hw = state.range(1) != 0;
    int mode = int(state.range(2));
    InitOrbAnimationSubsystem(nullptr, hw, hw, nullptr, nullptr, nullptr);
    TestModel m = ChainModel(40, int(state.range(0)), 1.0f);
    WriteBytes("/tmp/amber-bench-skin.qgf", WriteTestQgf(m));
    WriteBytes("/tmp/amber-bench-skin.qaf", WriteTestQaf(m));
    OrbModel model;
    int bytes = model.LoadModel("/tmp/amber-bench-skin.qgf", "/tmp/amber-bench-skin.qaf");
    if (bytes <= 0) {
        state.SkipWithError("model did not load");
        return;
    }
    std::vector<unsigned char> memory(static_cast<size_t>(bytes));
    model.SetVARPointer(memory.data());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScalef(0.1f, 0.1f, 0.1f);
    const float cube[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    OrbAnimSetCubemapMatrix(cube);
    float ticks = 0;
    int vertices = bytes / int(sizeof(SkinnedVertex));
    for (auto _ : state) {
        ticks = ticks > 39 ? 0 : ticks + 0.37f;
        model.rootBone->PoseSimple(ticks);
        model.Calculate(0, nullptr, mode);
        model.Draw(mode, -1);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * vertices);
    state.counters["hw"] = OrbAnimHardwareSkinning() ? 1 : 0;
    InitOrbAnimationSubsystem(nullptr, false, false, nullptr, nullptr, nullptr);
}
// A creature of about 2 500 and one of 20 000 vertices, CPU (0) and vertex stage (1); the flat
// silhouette (10) and the HILO bump mode (9), which needs tangents.
BENCHMARK(BM_DrawSkinned)
    ->Args({2500, 0, 10})
    ->Args({2500, 1, 10})
    ->Args({20000, 0, 10})
    ->Args({20000, 1, 10})
    ->Args({2500, 0, 9})
    ->Args({2500, 1, 9})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
