// The landform: a radial volcano profile, bent by noise into an irregular coast, roughened
// with height, with a crater and a lagoon carved in.
#include "tools/islandgen/TerrainShape.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

uint32_t Hash(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

float Lattice(int x, int y, uint32_t seed) { return float(Hash(x, y, seed) & 0xffffff) / 8388607.5f - 1.0f; }

float Smooth(float t) { return t * t * (3 - 2 * t); }

// Value noise in -1 ... 1.
float Noise(float x, float y, uint32_t seed) {
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    float fx = Smooth(x - float(ix)), fy = Smooth(y - float(iy));
    float a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
    float c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

float Fbm(float x, float y, uint32_t seed, int octaves) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; i++) {
        sum += Noise(x, y, seed + uint32_t(i) * 101u) * amp;
        norm += amp;
        amp *= 0.5f;
        x = x * 2.03f + 17.1f;
        y = y * 2.03f - 5.3f;
    }
    return sum / norm;
}

// Sharp crests: gullies and ridges down the cone.
float Ridged(float x, float y, uint32_t seed, int octaves) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; i++) {
        float n = 1 - std::fabs(Noise(x, y, seed + 7u + uint32_t(i) * 131u));
        sum += n * n * amp;
        norm += amp;
        amp *= 0.5f;
        x = x * 2.1f + 3.7f;
        y = y * 2.1f + 11.9f;
    }
    return sum / norm;
}

float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

struct Layout {
    float cx, cy;        // island centre
    float radius;        // mean coast radius
    float lagoonX, lagoonY, lagoonR;
    float channelAngle;  // bearing of the gap in the sand bar, from the lagoon centre
};

Layout MakeLayout(uint32_t seed, int size) {
    float s = float(size) / 1024.0f;
    Layout l;
    l.cx = (512 + 20 * Lattice(1, 1, seed)) * s;
    l.cy = (512 + 20 * Lattice(2, 1, seed)) * s;
    l.radius = 330 * s;
    float bearing = kPi * (0.25f + 0.2f * Lattice(3, 1, seed));
    l.lagoonR = 0.2f * l.radius;
    l.lagoonX = l.cx + std::cos(bearing) * 0.8f * l.radius;
    l.lagoonY = l.cy + std::sin(bearing) * 0.8f * l.radius;
    l.channelAngle = bearing;
    return l;
}

// Height above the water of the bare cone at relative radius t (1 at the coast).
float ConeProfile(float t) {
    float cone = 78 * std::exp(-(t / 0.3f) * (t / 0.3f));
    float shield = 24 * std::pow(std::max(0.0f, 1 - t), 1.3f);
    float crater = 22 * std::exp(-(t / 0.065f) * (t / 0.065f));
    return cone + shield - crater;
}

float HeightAt(const Layout& l, uint32_t seed, int size, float x, float y) {
    const float W = kIslandWaterLevel;
    float s = 1024.0f / float(size);
    float wx = x * s, wy = y * s; // noise works in world units whatever the grid
    float dx = x - l.cx, dy = y - l.cy;
    float r = std::sqrt(dx * dx + dy * dy);
    // Irregular coast: bend the radius by low-frequency noise.
    float bend = 1 + 0.16f * Fbm(wx / 230, wy / 230, seed + 11u, 3);
    float t = r / (l.radius * bend);

    float z;
    if (t < 1) {
        float e = ConeProfile(t) - ConeProfile(1.0f) * t;
        // Rough where high and steep, smooth on beaches and grassland.
        float rough = Clamp01((e - 4) / 30);
        e += (1.2f + 5 * rough) * Fbm(wx / 48, wy / 48, seed + 23u, 5) * Clamp01(e / 3);
        e += 14 * rough * (Ridged(wx / 90, wy / 90, seed + 31u, 4) - 0.45f);
        z = W + std::max(e, 0.15f * (1 - t) * 10);
    } else {
        // Shelf under the water, then the sea bed.
        z = W - (t - 1) * 70 + 0.6f * Fbm(wx / 40, wy / 40, seed + 41u, 3);
        z = std::max(z, 1.0f + 0.5f * Fbm(wx / 25, wy / 25, seed + 43u, 2));
    }

    // Lagoon: a shallow basin behind the beach, open to the sea through one channel.
    float lx = x - l.lagoonX, ly = y - l.lagoonY;
    float lr = std::sqrt(lx * lx + ly * ly) / l.lagoonR;
    if (lr < 1.35f) {
        float depth = W - 1.8f + 0.5f * Fbm(wx / 20, wy / 20, seed + 51u, 2);
        float w = Smooth(Clamp01((1.35f - lr) / 0.45f));
        z = z + (std::min(z, depth) - z) * w;
        // The channel through the sand bar towards the open sea.
        float along = (lx * std::cos(l.channelAngle) + ly * std::sin(l.channelAngle)) / l.lagoonR;
        float across = (-lx * std::sin(l.channelAngle) + ly * std::cos(l.channelAngle)) / l.lagoonR;
        if (along > 0.6f) {
            float cw = Smooth(Clamp01(1 - std::fabs(across) / 0.12f));
            z = z + (std::min(z, W - 1.2f) - z) * cw;
        }
    }

    // The sea all around the edge, whatever the noise did.
    float edge = std::min(std::min(x, y), std::min(float(size - 1) - x, float(size - 1) - y)) * s;
    if (edge < 60) z = std::min(z, 1.0f + (W - 4) * Clamp01(edge / 60));
    return std::max(z, 0.5f);
}

} // namespace

IslandShape MakeIslandShape(uint32_t seed, int size) {
    IslandShape shape;
    shape.size = size;
    shape.height.resize(size_t(size) * size);
    Layout l = MakeLayout(seed, size);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) shape.height[size_t(y) * size + x] = HeightAt(l, seed, size, float(x), float(y));
    return shape;
}

void SunDirection(float* x, float* y, float* z) {
    // The sun stands at (0, -301.17645, 130) from the viewer.
    float len = std::sqrt(301.17645f * 301.17645f + 130.0f * 130.0f);
    *x = 0;
    *y = -301.17645f / len;
    *z = 130.0f / len;
}
