// Painting the land cover: material by height above the sea and slope, then sunlight.
#include "tools/islandgen/TerrainCover.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "external/terrain/TerrainShading.h"
#include "textures/Jpeg.h"

namespace {

struct Rgb {
    float r, g, b;
};

// Callers keep t within 0 to 1, since nothing here limits it.
Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Smoothstep from 0 at lo to 1 at hi; the two must differ, as their distance is the divisor.
// Step(-0.3, 0.4, 0.05) has t = 0.5 and returns 0.5.
float Step(float lo, float hi, float v) {
    float t = std::clamp((v - lo) / (hi - lo), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Small per-texel variation so large areas do not look flat-filled.
float Grain(int x, int y, uint32_t seed) {
    // Unsigned arithmetic lets the products wrap, so the same texel and seed give the same grain,
    // from -0.5 to 0.5.
    uint32_t h = uint32_t(x) * 0x9e3779b1u ^ uint32_t(y) * 0x85ebca77u ^ seed * 0xc2b2ae3du;
    h ^= h >> 15;
    h *= 0x27d4eb2fu;
    h ^= h >> 13;
    return float(h & 0xffff) / 65535.0f - 0.5f;
}

float Blotch(int x, int y, uint32_t seed) {
    // Coarse patches: dry and lush grass, lighter and darker rock.
    float v = 0;
    // Weights 1, 0.5 and 0.25 sum to 1.75, so the halved result stays within about 0.875 either
    // side of zero.
    for (int k = 0; k < 3; k++) {
        float f = 0.02f * float(1 << k);
        v += std::sin(x * f + seed % 97 + k * 1.7f) * std::cos(y * f * 1.13f + seed % 89 - k) / float(1 << k);
    }
    return v * 0.5f;
}

Rgb GroundColour(const IslandShape& s, int x, int y, uint32_t seed) {
    // Neighbours outside the grid repeat the border point, so border texels can be sloped too.
    auto at = [&](int i, int j) { return s.At(std::clamp(i, 0, s.size - 1), std::clamp(j, 0, s.size - 1)); };
    float e = s.At(x, y) - kIslandWaterLevel;
    // Central differences give the rise per grid step, so the slope limits below depend on the
    // grid spacing.
    float gx = (at(x + 1, y) - at(x - 1, y)) * 0.5f, gy = (at(x, y + 1) - at(x, y - 1)) * 0.5f;
    float slope = std::sqrt(gx * gx + gy * gy);
    float grain = Grain(x, y, seed), blotch = Blotch(x, y, seed);

    const Rgb seabed{0.62f, 0.60f, 0.46f}, wetSand{0.76f, 0.68f, 0.50f}, sand{0.92f, 0.84f, 0.62f};
    const Rgb lush{0.26f, 0.46f, 0.15f}, dry{0.50f, 0.55f, 0.26f}, rock{0.47f, 0.43f, 0.39f};
    const Rgb lava{0.30f, 0.26f, 0.25f};

    // Each later layer paints over the earlier ones, so the order matters.
    Rgb c = Mix(seabed, wetSand, Step(-4.0f, -0.3f, e));
    c = Mix(c, sand, Step(-0.3f, 0.4f, e));
    Rgb grass = Mix(lush, dry, std::clamp(0.5f + blotch + Step(20, 50, e) * 0.3f, 0.0f, 1.0f));
    // The blotch moves the grass line: at 0.5, grass starts 2.1 above the sea and is full at 3.7.
    c = Mix(c, grass, Step(1.6f + blotch, 3.2f + blotch, e));
    Rgb stone = Mix(rock, lava, Step(45, 75, e));
    float rocky = std::max(Step(0.55f, 0.95f, slope + blotch * 0.2f), Step(62, 80, e + blotch * 8));
    // Rock fades out towards the shore, so steep ground under water keeps its sand.
    c = Mix(c, stone, rocky * Step(0.5f, 2.0f, e));
    float v = 1 + grain * 0.12f;
    return {c.r * v, c.g * v, c.b * v};
}

} // namespace

CoverImage MakeCoverImage(const IslandShape& shape, uint32_t seed) {
    CoverImage image;
    image.side = shape.size;
    image.rgb.resize(size_t(shape.size) * shape.size * 3);
    // Computed once for the whole grid, because the shading of each texel takes it as input.
    std::vector<uint8_t> sun = ComputeSunVisibility(shape.height, shape.size);
    for (int y = 0; y < shape.size; y++) {
        for (int x = 0; x < shape.size; x++) {
            Rgb c = GroundColour(shape, x, y, seed);
            float light = ShadeGroundPoint(shape.height, shape.size, sun, x, y) / 200.0f;
            uint8_t* p = &image.rgb[(size_t(y) * shape.size + x) * 3];
            // Light above 200 gives a factor over 1, so clamping must come before the narrowing
            // cast.
            p[0] = uint8_t(std::clamp(c.r * light * 255.0f, 0.0f, 255.0f));
            p[1] = uint8_t(std::clamp(c.g * light * 255.0f, 0.0f, 255.0f));
            p[2] = uint8_t(std::clamp(c.b * light * 255.0f, 0.0f, 255.0f));
        }
    }
    return image;
}

bool WriteMapPreview(const char* path, const IslandShape& shape, uint32_t seed) {
    const int n = 512;
    // Whole division: 1024 points give step 2 and samples 1, 3 ... 1023. A size below 512 would
    // give step 0.
    const int step = shape.size / n;
    CoverImage cover = MakeCoverImage(shape, seed);
    const int rowBytes = (n * 3 + 3) & ~3;
    std::vector<uint8_t> bgr(size_t(rowBytes) * n, 0);
    const Rgb shallow{0.25f, 0.70f, 0.72f}, deep{0.08f, 0.30f, 0.52f};
    for (int r = 0; r < n; r++) {
        for (int c = 0; c < n; c++) {
            // File row r is world x, column c world y (the loader turns it into place).
            int x = r * step + step / 2, y = c * step + step / 2;
            const uint8_t* p = &cover.rgb[(size_t(y) * shape.size + x) * 3];
            Rgb ground{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
            float depth = kIslandWaterLevel - shape.At(x, y);
            if (depth > 0) {
                Rgb sea = Mix(shallow, deep, Step(0.5f, 8.0f, depth));
                // Sea tint starts at 45 percent at the waterline and hides the ground fully from
                // depth 2.5.
                ground = Mix(ground, sea, 0.45f + 0.55f * Step(0.0f, 2.5f, depth));
            }
            uint8_t* out = &bgr[size_t(r) * rowBytes + size_t(c) * 3];
            // Blue goes first, the reverse of the cover's byte order.
            out[0] = uint8_t(std::clamp(ground.b * 255.0f, 0.0f, 255.0f));
            out[1] = uint8_t(std::clamp(ground.g * 255.0f, 0.0f, 255.0f));
            out[2] = uint8_t(std::clamp(ground.r * 255.0f, 0.0f, 255.0f));
        }
    }
    return SaveJPG(n, n, bgr.data(), path);
}
