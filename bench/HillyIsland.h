#pragma once
// A synthetic height field for the terrain benchmarks: hills of several sizes on an island that
// falls into the sea towards its edges, `size` x `size` points, row by row.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

inline std::vector<float> HillyIslandHeights(int size) {
    std::vector<float> h(size_t(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = float(x) / size - 0.5f, v = float(y) / size - 0.5f;
            float z = 80.0f * std::max(0.0f, 1.0f - 4.0f * (u * u + v * v)) - 10.0f;
            float amplitude = 12.0f, frequency = 0.01f;
            for (int octave = 0; octave < 6; ++octave) {
                z += amplitude * std::sin(float(x) * frequency + float(octave)) *
                     std::cos(float(y) * frequency * 1.3f - float(octave));
                amplitude *= 0.5f;
                frequency *= 2.1f;
            }
            h[size_t(y) * size + x] = z;
        }
    return h;
}
