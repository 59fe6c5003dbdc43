// CPU skinning speed: skinned vertices per second on one thread, four bones per vertex.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "external/anim/Skinning.h"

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

} // namespace
