// The math on every object's path: normalising, matrix products, quaternion to matrix, slerp.
#include <benchmark/benchmark.h>

#include "foundation/Math.h"

namespace {

// Times the basic vector, matrix and quaternion operations, one per benchmark. Products and
// normalising feed each result into the next call, so the calls form a chain and cannot overlap
// freely.
void BM_Normalized(benchmark::State& state) {
    Vector3 v{0.3f, -2.0f, 7.5f};
    for (auto _ : state) {
        // Scaling to length 3 keeps the next input from already being a unit vector.
        v = Normalized(v) * 3.0f;
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_Normalized);

void BM_MatrixProduct(benchmark::State& state) {
    Matrix44 a = QuaternionToMatrix(QuaternionFromEuler(0.3f, 0.2f, 0.1f));
    SetTranslation(a, {1, 2, 3});
    Matrix44 m = Matrix44Identity();
    for (auto _ : state) {
        m = m * a;
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_MatrixProduct);

void BM_QuaternionToMatrix(benchmark::State& state) {
    Quaternion q = QuaternionFromEuler(0.3f, 0.2f, 0.1f);
    for (auto _ : state) {
        Matrix44 m = QuaternionToMatrix(q);
        benchmark::DoNotOptimize(m);
        // Makes the compiler treat the matrix as written to memory in each iteration.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_QuaternionToMatrix);

void BM_Slerp(benchmark::State& state) {
    Quaternion a = QuaternionFromEuler(0, 0, 0), b = QuaternionFromEuler(1.5f, 0.4f, 0.2f);
    float t = 0;
    for (auto _ : state) {
        Quaternion q = Slerp(a, b, t);
        benchmark::DoNotOptimize(q);
        // Sweeps t from 0 to about 1 in some thousand steps, then restarts.
        t = t < 1 ? t + 0.001f : 0;
    }
}
BENCHMARK(BM_Slerp);

} // namespace
