// The sky box faces, the clouds, the sun, its glow and the lens flares.
#include "tools/islandgen/SkyImages.h"

#include "tools/islandgen/ImageKit.h"
#include "tools/islandgen/IslandFiles.h"

#include <cmath>

namespace {

constexpr int kSkySize = 512;
constexpr float kPi = 3.14159265f;

const Rgb kHorizon = {kHorizonR, kHorizonG, kHorizonB};
const Rgb kZenith = {0.25f, 0.28f, 0.58f};
const Rgb kRose = {1.00f, 0.60f, 0.64f};
const Rgb kBlush = {0.90f, 0.62f, 0.74f};

struct Vec {
    float x, y, z;
};
Vec Normalise(Vec v) {
    float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}

// The sun stands at a fixed offset from the viewer; its glow is painted into the sky there.
const Vec kSunDir = Normalise({0.0f, -301.17645f, 130.0f});

// Sky colour seen in direction d (z up), clouds included.
Rgb SkyColour(Vec d, uint32_t seed) {
    d = Normalise(d);
    float elev = std::asin(std::fmax(d.z, 0.0f));
    float cosSun = d.x * kSunDir.x + d.y * kSunDir.y + d.z * kSunDir.z;
    float sunAngle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, cosSun)));
    // Bearing difference to the sun, for the warm band low over the horizon below it.
    float az = std::atan2(d.x, -d.y);

    Rgb c = Mix(kHorizon, kZenith, std::pow(elev / (kPi * 0.5f), 0.6f));
    float band = std::exp(-az * az / (2.0f * 1.1f * 1.1f)) * std::exp(-elev / 0.45f);
    c = Mix(c, kBlush, 0.7f * band);
    float wide = std::exp(-sunAngle * sunAngle / (2.0f * 0.7f * 0.7f));
    c = Mix(c, kBlush, 0.45f * wide);
    float near = std::exp(-sunAngle * sunAngle / (2.0f * 0.16f * 0.16f));
    c = Mix(c, kRose, 0.75f * near);
    float core = std::exp(-sunAngle * sunAngle / (2.0f * 0.05f * 0.05f));
    c = Mix(c, {1.0f, 0.88f, 0.80f}, 0.6f * core);

    // Soft clouds on a plane overhead; they thin out towards the horizon.
    float px = d.x / (d.z + 0.12f), py = d.y / (d.z + 0.12f);
    float n = TileFbm(px * 1.1f + 17.0f, py * 1.1f + 5.0f, 256, 6, 0.52f, seed);
    float cover = SmoothStep(0.02f, 0.42f, n) * SmoothStep(0.05f, 0.40f, elev);
    if (cover > 0.0f) {
        float shade = SmoothStep(0.15f, 0.6f, n); // denser cores are a little darker
        Rgb lit = Mix({0.97f, 0.93f, 0.95f}, {1.0f, 0.78f, 0.76f}, Clamp01(wide * 1.3f));
        Rgb cloud = Mix(lit, {0.78f, 0.72f, 0.82f}, 0.35f * shade);
        c = Mix(c, cloud, 0.85f * cover);
    }
    // Meet the fog colour exactly at the horizon, so sky, fog and far sea join without a seam.
    return Mix(kHorizon, c, SmoothStep(0.0f, 0.2f, elev));
}

void Dither(Image& img, int x, int y, uint32_t seed, float weight) {
    for (int ch = 0; ch < 3; ++ch) img.At(x, y, ch) += (HashUnit(x, y, ch, seed) - 0.5f) * weight / 255.0f;
}

// One side image holds two walls of the box, top half and bottom half, each with its horizon
// on the middle row: the upper wall stands upright, the lower one upside down.
Image SideImage(int upperWall, int lowerWall, uint32_t seed) {
    const int n = kSkySize;
    Image img(n, n, 3);
    for (int py = 0; py < n; ++py) {
        float v = 1.0f - (py + 0.5f) / n; // texture v, 0 at the bottom row
        bool upper = v >= 0.5f;
        float h = upper ? 2.0f * v - 1.0f : 1.0f - 2.0f * v;
        int wall = upper ? upperWall : lowerWall;
        for (int px = 0; px < n; ++px) {
            float s = 2.0f * (px + 0.5f) / n - 1.0f;
            Vec d = wall == 0   ? Vec{-1, s, h}
                    : wall == 1 ? Vec{-s, -1, h}
                    : wall == 2 ? Vec{1, -s, h}
                                : Vec{s, 1, h};
            PutRgb(img, px, py, SkyColour(d, seed));
            Dither(img, px, py, seed + 77, SmoothStep(0.0f, 0.1f, h));
        }
    }
    return img;
}

Image TopImage(uint32_t seed) {
    const int n = kSkySize;
    Image img(n, n, 3);
    for (int py = 0; py < n; ++py)
        for (int px = 0; px < n; ++px) {
            float x = 2.0f * (px + 0.5f) / n - 1.0f;
            float y = 2.0f * (py + 0.5f) / n - 1.0f; // v = (1 - y) / 2: picture top is y = -1
            PutRgb(img, px, py, SkyColour({x, y, 1.0f}, seed));
            Dither(img, px, py, seed + 78, 1.0f);
        }
    return img;
}

// Clouds: brightness becomes opacity, so white puffs on black, tiling in both directions.
Image CloudImage(uint32_t seed) {
    const int n = 512;
    Image img(n, n, 3);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float f = TileFbm(x * 4.0f / n, y * 4.0f / n, 4, 7, 0.55f, seed);
            float puff = SmoothStep(-0.05f, 0.5f, f);
            float g = std::pow(puff, 1.3f) * 0.95f;
            PutRgb(img, x, y, {g, g, g * 0.98f + 0.02f * puff});
        }
    return img;
}

float Radius(int x, int y, int n) {
    float dx = (x + 0.5f) / n * 2.0f - 1.0f, dy = (y + 0.5f) / n * 2.0f - 1.0f;
    return std::sqrt(dx * dx + dy * dy);
}

// Billboards are drawn additively: everything fades to pure black well inside the border.
float EdgeFade(float r) {
    return 1.0f - SmoothStep(0.78f, 0.97f, r);
}

Image SunImage() {
    const int n = 256;
    Image img(n, n, 3);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float r = Radius(x, y, n);
            float disc = 1.0f - SmoothStep(0.13f, 0.16f, r);
            float corona = std::exp(-r * 5.0f) * 0.9f;
            float halo = std::exp(-r * r * 9.0f) * 0.35f;
            Rgb c = {disc + corona + halo, disc * 0.97f + corona * 0.78f + halo * 0.6f,
                     disc * 0.88f + corona * 0.55f + halo * 0.45f};
            float f = EdgeFade(r);
            PutRgb(img, x, y, {c.r * f, c.g * f, c.b * f});
        }
    return img;
}

Image GlowImage() {
    const int n = 256;
    Image img(n, n, 3);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float r = Radius(x, y, n);
            float g = (std::exp(-r * r * 6.0f) * 0.85f + std::exp(-r * 14.0f) * 0.3f) * EdgeFade(r);
            PutRgb(img, x, y, {g, g * 0.9f, g * 0.75f});
        }
    return img;
}

// Four lens-flare images, drawn tinted and additively: a rainbow ring, a hexagonal ghost, a
// star burst and a soft disc ghost.
Image FlareImage(int kind) {
    const int n = 256;
    Image img(n, n, 3);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float dx = (x + 0.5f) / n * 2.0f - 1.0f, dy = (y + 0.5f) / n * 2.0f - 1.0f;
            float r = std::sqrt(dx * dx + dy * dy);
            Rgb c = {0, 0, 0};
            if (kind == 0) {
                // A thin ring whose edge splits into colours, a faint fill inside.
                auto ring = [&](float at) {
                    return std::exp(-(r - at) * (r - at) / (2.0f * 0.025f * 0.025f));
                };
                c = {ring(0.72f), ring(0.69f), ring(0.66f)};
                float fill = (1.0f - SmoothStep(0.5f, 0.68f, r)) * 0.12f;
                c = {c.r + fill, c.g + fill, c.b + fill};
            } else if (kind == 1) {
                // Hexagon: distance to the nearest of six edges, a brighter rim.
                float a = std::atan2(dy, dx);
                float sector = std::fmod(a + kPi * 2.0f, kPi / 3.0f) - kPi / 6.0f;
                float hexR = r * std::cos(sector) / std::cos(kPi / 6.0f);
                float inside = 1.0f - SmoothStep(0.64f, 0.68f, hexR);
                float rim = std::exp(-(hexR - 0.64f) * (hexR - 0.64f) / (2.0f * 0.02f * 0.02f));
                float g = inside * (0.35f + 0.25f * hexR) + rim * 0.5f;
                c = {g * 0.9f, g, g};
            } else if (kind == 2) {
                // Star burst: a hot core and eight rays of falling brightness.
                float a = std::atan2(dy, dx);
                float rays = std::pow(std::fabs(std::cos(a * 4.0f)), 60.0f) * std::exp(-r * 3.0f);
                float thin =
                    std::pow(std::fabs(std::cos(a * 4.0f + kPi / 4.0f)), 200.0f) * std::exp(-r * 5.0f) * 0.5f;
                float core = std::exp(-r * r / (2.0f * 0.07f * 0.07f)) + std::exp(-r * 8.0f) * 0.4f;
                float g = rays + thin + core;
                c = {g, g, g * 0.95f};
            } else {
                // Soft disc ghost with a faint brighter edge.
                float disc = (1.0f - SmoothStep(0.35f, 0.62f, r)) * 0.45f;
                float edge = std::exp(-(r - 0.58f) * (r - 0.58f) / (2.0f * 0.04f * 0.04f)) * 0.25f;
                float g = disc + edge;
                c = {g * 0.95f, g, g};
            }
            float f = EdgeFade(r);
            PutRgb(img, x, y, {c.r * f, c.g * f, c.b * f});
        }
    return img;
}

bool Write(const std::string& outDir, const char* programPath, const Image& img) {
    std::string path = IslandPath(outDir, programPath);
    return !path.empty() && WriteJpeg(img, path);
}

} // namespace

bool GenerateSkyImages(const std::string& outDir, uint32_t seed) {
    uint32_t skySeed = seed * 2654435761u + 11u;
    bool ok = true;
    // Texture 12 ("34.jpg") carries the walls drawn at 0 and 90 degrees, texture 13 ("12.jpg")
    // those at 180 and 270; the sun stands over wall 1, in the upper half of 34.jpg.
    Image faces[3];
    ParallelFor(3, [&](int i) {
        faces[i] = i == 0 ? SideImage(1, 0, skySeed) : i == 1 ? SideImage(3, 2, skySeed) : TopImage(skySeed);
    });
    ok = Write(outDir, "data\\Textures\\skyboxpink\\34.jpg", faces[0]) && ok;
    ok = Write(outDir, "data\\Textures\\skyboxpink\\12.jpg", faces[1]) && ok;
    ok = Write(outDir, "data\\Textures\\skyboxpink\\5.jpg", faces[2]) && ok;
    ok = Write(outDir, "Data\\Textures\\clouds.jpg", CloudImage(seed * 2654435761u + 23u)) && ok;
    ok = Write(outDir, "Data\\Textures\\sun.jpg", SunImage()) && ok;
    ok = Write(outDir, "Data\\Textures\\glow.jpg", GlowImage()) && ok;
    static const char* const kFlares[4] = {
        "Data\\Textures\\Flares\\flare1.jpg", "Data\\Textures\\Flares\\flare2.jpg",
        "Data\\Textures\\Flares\\flare3.jpg", "Data\\Textures\\Flares\\flare4.jpg"};
    for (int i = 0; i < 4; ++i) ok = Write(outDir, kFlares[i], FlareImage(i)) && ok;
    return ok;
}
