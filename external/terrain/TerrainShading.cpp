// Sunlight on the terrain grid.
#include "external/terrain/TerrainShading.h"

#include <algorithm>
#include <cmath>

std::vector<uint8_t> ComputeSunVisibility(const std::vector<float>& height, int size) {
    std::vector<uint8_t> visible(size_t(size) * size, 1);
    // The sun has no x component, so light runs along +y: sweep each column, carrying the
    // height of the shadow cast from the points already passed.
    const float drop = kSunZ / std::fabs(kSunY);
    for (int x = 0; x < size; x++) {
        float shadow = -1e9f;
        for (int y = 0; y < size; y++) {
            float h = height[size_t(y) * size + x];
            if (shadow > h + 0.05f) visible[size_t(y) * size + x] = 0;
            shadow = std::max(shadow, h) - drop;
        }
    }
    return visible;
}

uint8_t ShadeGroundPoint(const std::vector<float>& height, int size, const std::vector<uint8_t>& sunVisible,
                         int x, int y) {
    auto at = [&](int i, int j) {
        i = std::clamp(i, 0, size - 1);
        j = std::clamp(j, 0, size - 1);
        return height[size_t(j) * size + i];
    };
    float nx = (at(x - 1, y) - at(x + 1, y)) * 0.5f;
    float ny = (at(x, y - 1) - at(x, y + 1)) * 0.5f;
    float len = std::sqrt(nx * nx + ny * ny + 1);
    float sunLen = std::sqrt(kSunX * kSunX + kSunY * kSunY + kSunZ * kSunZ);
    float diffuse = std::max(0.0f, (nx * kSunX + ny * kSunY + kSunZ) / (len * sunLen));
    if (!sunVisible[size_t(y) * size + x]) diffuse *= 0.25f;
    // Flat open ground (diffuse 0.396) comes out at about 200.
    float light = 0.45f + 0.9f * diffuse;
    return uint8_t(std::clamp(light * 250.0f, 0.0f, 255.0f));
}
