#pragma once
// The island's landform in world units, shared by the terrain writers of the generator.
#include <cstdint>
#include <cstddef>
#include <vector>

// What the program uses: raw heights times 0.6666 are world heights; the sea lies at raw 16.
constexpr float kIslandHeightScale = 0.6666f;
constexpr float kIslandWaterLevel = 16.0f * 0.6666f;

struct IslandShape {
    int size = 0;                // grid points per side
    std::vector<float> height;   // world z, row = y, column = x
    float At(int x, int y) const { return height[size_t(y) * size + x]; }
};

// The volcanic island: sea around the edge, beaches at the water level, grassland, rocky
// slopes, a crater below the summit and a lagoon behind a sand bar.
IslandShape MakeIslandShape(uint32_t seed, int size);

// The unit direction towards the sun (fixed bearing and elevation of the sky).
void SunDirection(float* x, float* y, float* z);
