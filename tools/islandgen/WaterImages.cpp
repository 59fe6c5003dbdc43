// Water surface, sea floor, terrain detail and the caustics animation frames.
#include "tools/islandgen/WaterImages.h"

#include "tools/islandgen/ImageKit.h"
#include "tools/islandgen/IslandFiles.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr int kTileSize = 256;

bool WriteJpegAt(const std::string& outDir, const char* programPath, const Image& img) {
    std::string path = IslandPath(outDir, programPath);
    return !path.empty() && WriteJpeg(img, path);
}

// Water surface: blue-green with soft crests, drawn translucent over the sea bed.
Image WaterSurface(uint32_t seed) {
    Image img(kTileSize, kTileSize, 3);
    for (int y = 0; y < kTileSize; ++y)
        for (int x = 0; x < kTileSize; ++x) {
            float u = x * 8.0f / kTileSize, v = y * 8.0f / kTileSize;
            float swell = TileFbm(u, v, 8, 5, 0.5f, seed);
            float crest = 1.0f - std::fabs(TileFbm(u + 3.0f, v + 1.0f, 8, 4, 0.55f, seed + 5));
            crest = std::pow(Clamp01(crest), 6.0f);
            Rgb deep = {0.10f, 0.32f, 0.44f}, light = {0.28f, 0.58f, 0.64f};
            Rgb c = Mix(deep, light, Clamp01(0.5f + swell * 0.8f));
            c = Mix(c, {0.78f, 0.90f, 0.92f}, crest * 0.45f);
            PutRgb(img, x, y, c);
        }
    return img;
}

// Sea floor: sand with ripples whose wave numbers are whole, so the tile repeats exactly.
Image SeaFloor(uint32_t seed) {
    Image img(kTileSize, kTileSize, 3);
    for (int y = 0; y < kTileSize; ++y)
        for (int x = 0; x < kTileSize; ++x) {
            float u = float(x) / kTileSize, v = float(y) / kTileSize;
            float warp = TileFbm(u * 4.0f, v * 4.0f, 4, 4, 0.5f, seed) * 2.5f;
            float ripple = 0.5f + 0.5f * std::sin(kTwoPi * (9.0f * u + 4.0f * v) + warp);
            float grain = HashUnit(x, y, 0, seed + 3) - 0.5f;
            float patches = TileFbm(u * 2.0f + 7.0f, v * 2.0f, 2, 5, 0.55f, seed + 9);
            Rgb sand = Mix({0.62f, 0.55f, 0.40f}, {0.86f, 0.79f, 0.60f}, Clamp01(0.5f + patches));
            float shade = 0.82f + 0.18f * ripple + 0.06f * grain;
            PutRgb(img, x, y, {sand.r * shade, sand.g * shade, sand.b * shade});
        }
    return img;
}

// Terrain detail: grey around the middle, fine grain and small stones, so it neither
// lightens nor darkens the ground on average.
Image TerrainDetail(uint32_t seed) {
    Image img(kTileSize, kTileSize, 3);
    for (int y = 0; y < kTileSize; ++y)
        for (int x = 0; x < kTileSize; ++x) {
            float u = x * 16.0f / kTileSize, v = y * 16.0f / kTileSize;
            float n = TileFbm(u, v, 16, 4, 0.6f, seed) * 0.22f;
            float grain = (HashUnit(x, y, 1, seed) - 0.5f) * 0.10f;
            float g = 0.5f + n + grain;
            PutRgb(img, x, y, {g, g * 0.98f, g * 0.95f});
        }
    return img;
}

// Caustics: the bright network where cells of moving feature points meet, bent by a fixed
// warp so the lines curve. Each point runs once round a small circle per loop, so frame 32
// would be frame 0 again; cells and warp wrap at the tile border, so the pattern tiles.
struct CausticPoints {
    int cells = 0;
    std::vector<float> x, y; // one point per cell, in cell units
};

CausticPoints PlaceCausticPoints(int cells, float phase, uint32_t seed) {
    CausticPoints p;
    p.cells = cells;
    p.x.resize(size_t(cells) * cells);
    p.y.resize(size_t(cells) * cells);
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            float a = kTwoPi * (phase + HashUnit(i, j, 2, seed));
            float r = 0.18f + 0.12f * HashUnit(i, j, 3, seed);
            p.x[size_t(j) * cells + i] = 0.2f + 0.6f * HashUnit(i, j, 0, seed) + r * std::cos(a);
            p.y[size_t(j) * cells + i] = 0.2f + 0.6f * HashUnit(i, j, 1, seed) + r * std::sin(a);
        }
    return p;
}

float CausticLayer(float u, float v, const CausticPoints& p) {
    const int cells = p.cells;
    float x = u * cells, y = v * cells;
    int cx = int(std::floor(x)), cy = int(std::floor(y));
    float f1 = 1e9f, f2 = 1e9f;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            int gx = cx + i, gy = cy + j;
            size_t k = size_t(((gy % cells) + cells) % cells) * cells + ((gx % cells) + cells) % cells;
            float dx = gx + p.x[k] - x, dy = gy + p.y[k] - y;
            float d = dx * dx + dy * dy;
            if (d < f1) {
                f2 = f1;
                f1 = d;
            } else if (d < f2) {
                f2 = d;
            }
        }
    return std::exp(-(std::sqrt(f2) - std::sqrt(f1)) * 7.0f);
}

struct CausticWarp {
    std::vector<float> du, dv;
};

CausticWarp MakeCausticWarp(uint32_t seed) {
    CausticWarp w;
    w.du.resize(size_t(kTileSize) * kTileSize);
    w.dv.resize(w.du.size());
    for (int y = 0; y < kTileSize; ++y)
        for (int x = 0; x < kTileSize; ++x) {
            float u = x * 4.0f / kTileSize, v = y * 4.0f / kTileSize;
            w.du[size_t(y) * kTileSize + x] = 0.045f * TileFbm(u, v, 4, 3, 0.5f, seed);
            w.dv[size_t(y) * kTileSize + x] = 0.045f * TileFbm(u + 11.0f, v + 7.0f, 4, 3, 0.5f, seed);
        }
    return w;
}

Image CausticsFrame(int frame, const CausticWarp& warp, uint32_t seed) {
    Image img(kTileSize, kTileSize, 1);
    float phase = float(frame) / kCausticsFrames;
    CausticPoints coarse = PlaceCausticPoints(5, phase, seed);
    CausticPoints fine = PlaceCausticPoints(8, -phase, seed + 17);
    for (int y = 0; y < kTileSize; ++y)
        for (int x = 0; x < kTileSize; ++x) {
            size_t k = size_t(y) * kTileSize + x;
            float u = (x + 0.5f) / kTileSize + warp.du[k], v = (y + 0.5f) / kTileSize + warp.dv[k];
            float a = CausticLayer(u, v, coarse);
            float b = CausticLayer(u, v, fine);
            img.At(x, y) = Clamp01(0.06f + 0.8f * a * a + 0.4f * b * (0.35f + 0.65f * a));
        }
    return img;
}

// Ripples: rings spreading from drops that fall at staggered times; a drop fades out as its
// ring grows, and its next fall comes one loop later, so the sequence loops. Distances wrap
// at the tile border, so the frames tile.
Image RippleFrame(int frame, uint32_t seed) {
    constexpr int kDrops = 7;
    Image img(kTileSize, kTileSize, 1);
    float dropX[kDrops], dropY[kDrops], dropPhase[kDrops];
    for (int i = 0; i < kDrops; ++i) {
        dropX[i] = HashUnit(i, 0, 4, seed) * kTileSize;
        dropY[i] = HashUnit(i, 1, 4, seed) * kTileSize;
        dropPhase[i] = HashUnit(i, 2, 4, seed) * kRippleFrames;
    }
    for (int y = 0; y < kTileSize; ++y)
        for (int x = 0; x < kTileSize; ++x) {
            float h = 0.0f;
            for (int i = 0; i < kDrops; ++i) {
                float age = std::fmod(frame + dropPhase[i], float(kRippleFrames));
                float dx = std::fabs(x + 0.5f - dropX[i]), dy = std::fabs(y + 0.5f - dropY[i]);
                dx = std::fmin(dx, kTileSize - dx);
                dy = std::fmin(dy, kTileSize - dy);
                float r = std::sqrt(dx * dx + dy * dy);
                float front = age * 3.2f;
                float life = (1.0f - age / kRippleFrames);
                float amp = life * life * SmoothStep(0.0f, 2.0f, age);
                float k = (r - front) / 10.0f;
                h += amp * std::sin(kTwoPi * (r - front) / 14.0f) * std::exp(-k * k);
            }
            img.At(x, y) = Clamp01(0.5f + 0.35f * h);
        }
    return img;
}

} // namespace

bool GenerateWaterImages(const std::string& outDir, uint32_t seed) {
    uint32_t s = seed * 2246822519u + 101u;
    bool ok = WriteJpegAt(outDir, "Data\\Textures\\water.jpg", WaterSurface(s));
    ok = WriteJpegAt(outDir, "Data\\Textures\\floor.JPG", SeaFloor(s + 1)) && ok;
    ok = WriteJpegAt(outDir, "Data\\Textures\\detail.jpg", TerrainDetail(s + 2)) && ok;
    char name[96];
    CausticWarp warp = MakeCausticWarp(s + 5);
    std::vector<Image> caustics(kCausticsFrames), ripples(kRippleFrames);
    ParallelFor(kCausticsFrames + kRippleFrames, [&](int i) {
        if (i < kCausticsFrames)
            caustics[i] = CausticsFrame(i, warp, s + 3);
        else
            ripples[i - kCausticsFrames] = RippleFrame(i - kCausticsFrames, s + 4);
    });
    for (int f = 0; f < kCausticsFrames && ok; ++f) {
        std::snprintf(name, sizeof name, "Data\\textures\\animation\\water\\caust%02d.bw", f);
        std::string path = IslandPath(outDir, name);
        ok = !path.empty() && WriteSgiGrey(caustics[f], path);
        std::snprintf(name, sizeof name, "Data\\textures\\animation\\water\\caust%02d.jpg", f);
        ok = ok && WriteJpegAt(outDir, name, caustics[f]);
    }
    for (int f = 0; f < kRippleFrames && ok; ++f) {
        // The program asks for "ripple%4d.jpg" with blanks turned into zeros.
        std::snprintf(name, sizeof name, "Data\\textures\\animation\\riple\\ripple%04d.jpg", f);
        ok = WriteJpegAt(outDir, name, ripples[f]);
    }
    return ok;
}
