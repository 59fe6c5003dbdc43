// Painting the land cover: a material per point from height, slope, moisture, the old lava
// flows and what the static world marks (groves, paths), blended at the edges, then sunlit.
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

Rgb Mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
Rgb Scale(Rgb a, float k) {
    return {a.r * k, a.g * k, a.b * k};
}

// Smoothstep from 0 at lo to 1 at hi; the two must differ, as their distance is the divisor.
// Step(-0.3, 0.4, 0.05) has t = 0.5 and returns 0.5.
float Step(float lo, float hi, float v) {
    float t = std::clamp((v - lo) / (hi - lo), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

uint32_t Mash(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 0x9e3779b1u ^ uint32_t(y) * 0x85ebca77u ^ seed * 0xc2b2ae3du;
    h ^= h >> 15;
    h *= 0x27d4eb2fu;
    h ^= h >> 13;
    return h;
}

// Small per-texel variation so large areas do not look flat-filled, -0.5 ... 0.5.
float Grain(int x, int y, uint32_t seed) {
    return float(Mash(x, y, seed) & 0xffff) / 65535.0f - 0.5f;
}

// Coarse patches: dry and lush grass, lighter and darker rock, about -0.9 ... 0.9.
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

// What the painter knows about a grid point.
struct Site {
    int x, y;
    float e;      // height above the sea
    float slope;  // rise per unit
    float z;      // world height
    float flow;   // old lava flow, 0 ... 1
    float moist;  // 0 dry ... 1 beside the stream or the lagoon's water
    float summit; // distance from the summit
    float cliffs; // how cliffed the coast is along this bearing
    float forest; // under a grove's crowns, 0 ... 1
    float path;   // trodden, 0 ... 1
    float grain, blotch;
    float relief; // how far the ground stands above (> 0) or sinks below its surroundings
};

// One material's colour at a site, with its own small-scale pattern.
Rgb MaterialColour(CoverMaterial m, const Site& s, uint32_t seed) {
    const float g = s.grain, b = s.blotch;
    switch (m) {
    case CoverMaterial::Seabed: {
        Rgb sand{0.70f, 0.66f, 0.50f}, weed{0.36f, 0.42f, 0.30f};
        return Mix(sand, weed, std::clamp(Step(0.5f, 6.0f, -s.e) * 0.6f + b * 0.4f, 0.0f, 1.0f));
    }
    case CoverMaterial::WetSand:
        return Scale(Rgb{0.66f, 0.58f, 0.44f}, 1 + g * 0.08f);
    case CoverMaterial::DrySand: {
        // Wind ripples across the beach.
        float ripple = std::sin(float(s.x) * 0.9f + float(s.y) * 0.4f + b * 6) * 0.03f;
        return Scale(Rgb{0.91f, 0.83f, 0.63f}, 1 + g * 0.07f + ripple);
    }
    case CoverMaterial::BeachRock: {
        float crack = (Mash(s.x, s.y, seed + 3) & 7) == 0 ? 0.6f : 1.0f;
        return Scale(Mix(Rgb{0.42f, 0.40f, 0.37f}, Rgb{0.33f, 0.34f, 0.30f}, Clamp01(b + 0.5f)),
                     crack * (1 + g * 0.2f));
    }
    case CoverMaterial::Meadow: {
        Rgb lush{0.22f, 0.45f, 0.12f}, dry{0.55f, 0.56f, 0.25f};
        float dryness = std::clamp(0.45f + b * 0.8f + Step(15, 45, s.e) * 0.25f - s.moist * 0.7f, 0.0f, 1.0f);
        Rgb c = Scale(Mix(lush, dry, dryness), 1 + g * 0.14f);
        // Flowers: a faint yellow tinge scattered over the lusher patches.
        uint32_t h = Mash(s.x, s.y, seed + 9);
        if ((h & 127) == 0 && b > 0.1f) c = Mix(c, Rgb{0.80f, 0.75f, 0.25f}, 0.45f);
        return c;
    }
    case CoverMaterial::ForestFloor:
        return Scale(Mix(Rgb{0.25f, 0.23f, 0.12f}, Rgb{0.18f, 0.26f, 0.11f}, Clamp01(0.5f + b)),
                     1 + g * 0.3f);
    case CoverMaterial::DirtPath:
        return Scale(Rgb{0.55f, 0.43f, 0.29f}, 1 + g * 0.12f);
    case CoverMaterial::Scree: {
        float stone = (Mash(s.x, s.y, seed + 5) & 3) == 0 ? 0.7f : 1.0f;
        return Scale(Rgb{0.58f, 0.55f, 0.50f}, stone * (1 + g * 0.25f));
    }
    case CoverMaterial::CliffRock: {
        // Bands of the layered rock the cliffs cut through.
        float band = 0.08f * std::sin(s.z * 1.7f + b * 3) + 0.05f * std::sin(s.z * 4.1f);
        return Scale(Mix(Rgb{0.46f, 0.41f, 0.36f}, Rgb{0.36f, 0.33f, 0.31f}, Clamp01(0.5f + b)),
                     1 + band + g * 0.12f);
    }
    case CoverMaterial::Basalt:
        return Scale(Mix(Rgb{0.17f, 0.16f, 0.16f}, Rgb{0.24f, 0.21f, 0.19f}, Clamp01(0.5f + b)),
                     1 + g * 0.3f);
    case CoverMaterial::Ash:
        return Scale(Rgb{0.38f, 0.35f, 0.35f}, 1 + g * 0.06f + b * 0.08f);
    case CoverMaterial::Count:
        break;
    }
    return {1, 0, 1};
}

// The materials laid over each other, bottom first: each layer's coverage 0 ... 1.
struct Layer {
    CoverMaterial material;
    float cover;
};

void LayersAt(const Site& s, Layer* out) {
    const float e = s.e, b = s.blotch;
    const float land = Step(1.2f, 2.0f, e);
    int n = 0;
    out[n++] = {CoverMaterial::Seabed, 1};
    out[n++] = {CoverMaterial::WetSand, Step(-0.6f, -0.25f, e)};
    out[n++] = {CoverMaterial::DrySand, Step(0.2f, 0.55f, e)};
    out[n++] = {CoverMaterial::Meadow, Step(1.4f + b * 0.8f, 2.4f + b * 0.8f, e)};
    out[n++] = {CoverMaterial::ForestFloor, s.forest * land};
    // Rocky shores: outcrops where the coast turns to cliff, and on steep ground by the water.
    float outcrop =
        Step(0.25f, 0.45f, s.cliffs * 0.7f + b * 0.5f + s.grain * 0.15f) * (1 - Step(3.5f, 6.0f, e));
    float steepShore = Step(0.3f, 0.5f, s.slope) * (1 - Step(2.5f, 4.5f, e));
    out[n++] = {CoverMaterial::BeachRock, std::max(outcrop, steepShore) * Step(-0.4f, 0.2f, e)};
    // Loose cinders on the steep upper slopes and over the bare top of the cone.
    out[n++] = {CoverMaterial::Scree,
                std::max(Step(0.55f, 0.75f, s.slope + b * 0.25f + s.grain * 0.1f) * Step(16, 30, e),
                         Step(60, 74, e + b * 10))};
    out[n++] = {CoverMaterial::CliffRock, Step(0.75f, 1.1f, s.slope + b * 0.1f) * Step(-0.5f, 0.5f, e)};
    out[n++] = {CoverMaterial::Basalt, Step(0.3f, 0.6f, s.flow)};
    out[n++] = {CoverMaterial::Ash, (1 - Step(34, 52, s.summit + b * 8)) * Step(40, 55, e)};
    out[n++] = {CoverMaterial::DirtPath, s.path * Step(0.4f, 1.0f, e) * (1 - Step(0.5f, 0.8f, s.slope))};
}
constexpr int kLayers = 11;

struct Painter {
    const IslandShape& shape;
    uint32_t seed;
    const CoverMarks& marks;
    std::vector<float> moist;
    float summitX = 0, summitY = 0;

    Painter(const IslandShape& s, uint32_t sd, const CoverMarks& m) : shape(s), seed(sd), marks(m) {
        float top = -1e9f;
        for (int y = 0; y < s.size; y += 2)
            for (int x = 0; x < s.size; x += 2)
                if (s.At(x, y) > top) top = s.At(x, y), summitX = float(x), summitY = float(y);
        // Moist ground along the stream, fading over twenty metres.
        moist.assign(size_t(s.size) * s.size, 0.0f);
        const int reach = 20;
        for (const GridPoint2& p : s.stream)
            for (int y = int(p.y) - reach; y <= int(p.y) + reach; y++)
                for (int x = int(p.x) - reach; x <= int(p.x) + reach; x++) {
                    if (x < 0 || y < 0 || x >= s.size || y >= s.size) continue;
                    float d = std::hypot(float(x) - p.x, float(y) - p.y);
                    float& m = moist[size_t(y) * s.size + x];
                    m = std::max(m, 1 - Step(3, float(reach), d));
                }
    }

    Site At(int x, int y) const {
        auto h = [&](int i, int j) {
            return shape.At(std::clamp(i, 0, shape.size - 1), std::clamp(j, 0, shape.size - 1));
        };
        Site s{};
        s.x = x, s.y = y;
        s.z = shape.At(x, y);
        s.e = s.z - kIslandWaterLevel;
        float gx = (h(x + 1, y) - h(x - 1, y)) * 0.5f, gy = (h(x, y + 1) - h(x, y - 1)) * 0.5f;
        s.slope = std::sqrt(gx * gx + gy * gy);
        s.flow = shape.FlowAt(x, y);
        size_t i = size_t(y) * shape.size + x;
        // Low ground near the sea is moister than the hills.
        s.moist = std::max(moist[i], 0.35f * (1 - Step(3, 12, s.e)));
        s.summit = std::hypot(float(x) - summitX, float(y) - summitY);
        s.cliffs = CoastCliffs(seed, std::atan2(float(y) - summitY, float(x) - summitX));
        s.forest = marks.forest.empty() ? 0.0f : marks.forest[i] / 255.0f;
        s.path = marks.path.empty() ? 0.0f : marks.path[i] / 255.0f;
        s.grain = Grain(x, y, seed);
        s.blotch = Blotch(x, y, seed);
        // Ridges and gullies over a few metres, so the cone's furrows read from afar.
        const int r = 4;
        s.relief = s.z - 0.25f * (h(x + r, y) + h(x - r, y) + h(x, y + r) + h(x, y - r));
        return s;
    }
};

} // namespace

std::vector<CoverMaterial> ClassifyCover(const IslandShape& shape, uint32_t seed, const CoverMarks& marks) {
    Painter painter(shape, seed, marks);
    std::vector<CoverMaterial> out(size_t(shape.size) * shape.size);
    Layer layers[kLayers];
    for (int y = 0; y < shape.size; y++)
        for (int x = 0; x < shape.size; x++) {
            LayersAt(painter.At(x, y), layers);
            CoverMaterial m = CoverMaterial::Seabed;
            for (const Layer& l : layers)
                if (l.cover > 0.5f) m = l.material;
            out[size_t(y) * shape.size + x] = m;
        }
    return out;
}

CoverImage MakeCoverImage(const IslandShape& shape, uint32_t seed, const CoverMarks& marks) {
    CoverImage image;
    image.side = shape.size;
    image.rgb.resize(size_t(shape.size) * shape.size * 3);
    std::vector<uint8_t> sun = ComputeSunVisibility(shape.height, shape.size);
    Painter painter(shape, seed, marks);
    Layer layers[kLayers];
    for (int y = 0; y < shape.size; y++) {
        for (int x = 0; x < shape.size; x++) {
            Site s = painter.At(x, y);
            LayersAt(s, layers);
            Rgb c{0, 0, 0};
            for (const Layer& l : layers)
                if (l.cover > 0.002f) c = Mix(c, MaterialColour(l.material, s, seed), l.cover);
            float light = ShadeGroundPoint(shape.height, shape.size, sun, x, y) / 200.0f;
            light *= 1 + std::clamp(s.relief * 0.08f, -0.18f, 0.12f);
            uint8_t* p = &image.rgb[(size_t(y) * shape.size + x) * 3];
            p[0] = uint8_t(std::clamp(c.r * light * 255.0f, 0.0f, 255.0f));
            p[1] = uint8_t(std::clamp(c.g * light * 255.0f, 0.0f, 255.0f));
            p[2] = uint8_t(std::clamp(c.b * light * 255.0f, 0.0f, 255.0f));
        }
    }
    return image;
}

bool WriteMapPreview(const char* path, const IslandShape& shape, const CoverImage& cover) {
    const int n = 512;
    const int step = shape.size / n;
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
                ground = Mix(ground, sea, 0.45f + 0.55f * Step(0.0f, 2.5f, depth));
            }
            uint8_t* out = &bgr[size_t(r) * rowBytes + size_t(c) * 3];
            out[0] = uint8_t(std::clamp(ground.b * 255.0f, 0.0f, 255.0f));
            out[1] = uint8_t(std::clamp(ground.g * 255.0f, 0.0f, 255.0f));
            out[2] = uint8_t(std::clamp(ground.r * 255.0f, 0.0f, 255.0f));
        }
    }
    return SaveJPG(n, n, bgr.data(), path);
}
