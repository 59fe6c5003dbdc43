// Painting the static objects' textures. Repeating surfaces (bark, stone, thatch, planks, lava,
// water) tile; cards (fronds, leaves, needles, reeds, grass) come with a cut-out companion
// ("...opa.jpg" for alpha-tested, "...alp.jpg" for blended) whose white marks the leaf.
#include "tools/islandgen/ObjectTextures.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "tools/islandgen/ImageKit.h"
#include "tools/islandgen/IslandFiles.h"

namespace {

constexpr float kPi = 3.14159265f;

struct Painted {
    Image colour;
    Image mask; // empty when the texture has no companion
};

// Fills a w x h image from f(u, v) with v = 0 at the bottom row (the texture's t = 0).
Image Paint(int w, int h, const std::function<Rgb(float, float)>& f) {
    Image img(w, h, 3);
    ParallelFor(h, [&](int y) {
        float v = 1.0f - (float(y) + 0.5f) / float(h);
        for (int x = 0; x < w; x++) PutRgb(img, x, y, f((float(x) + 0.5f) / float(w), v));
    });
    return img;
}

Image PaintGrey(int w, int h, const std::function<float(float, float)>& f) {
    Image img(w, h, 1);
    ParallelFor(h, [&](int y) {
        float v = 1.0f - (float(y) + 0.5f) / float(h);
        for (int x = 0; x < w; x++) img.At(x, y) = f((float(x) + 0.5f) / float(w), v);
    });
    return img;
}

Rgb Scale(Rgb c, float k) {
    return {c.r * k, c.g * k, c.b * k};
}
float Fract(float x) {
    return x - std::floor(x);
}

int WrapInt(int v, int period) {
    return ((v % period) + period) % period;
}

// Value noise in -1 .. 1 repeating every px units in x and py in y, so a texture can be
// stretched along one axis and still tile.
float PNoise(float x, float y, int px, int py, uint32_t seed) {
    float fx = std::floor(x), fy = std::floor(y);
    int ix = int(fx), iy = int(fy);
    float tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    auto at = [&](int i, int j) { return HashUnit(WrapInt(i, px), WrapInt(j, py), 0, seed) * 2 - 1; };
    float a = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
    float b = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
    return a + (b - a) * ty;
}

// Octaves of PNoise over the unit square: fu x fv cells at the base octave.
float UvFbm(float u, float v, int fu, int fv, int octaves, uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; o++) {
        sum += amp * PNoise(u * fu, v * fv, fu, fv, seed + uint32_t(o) * 7919u);
        norm += amp;
        amp *= 0.5f;
        fu *= 2;
        fv *= 2;
    }
    return sum / norm;
}
float UvNoise(float u, float v, int fu, int fv, uint32_t seed) {
    return PNoise(u * fu, v * fv, fu, fv, seed);
}

// Palm trunk: horizontal rings of old leaf scars over fibrous grey-brown, tiling both ways.
Image PalmBark(uint32_t s) {
    return Paint(128, 256, [&](float u, float v) {
        float fib = UvFbm(u, v, 16, 4, 3, s);
        float ring = Fract(v * 8 + 0.08f * UvNoise(u, v, 4, 8, s + 1));
        float scar = SmoothStep(0.0f, 0.12f, ring) * (1 - SmoothStep(0.75f, 1.0f, ring));
        Rgb base = Mix({0.33f, 0.27f, 0.20f}, {0.55f, 0.49f, 0.40f}, scar);
        return Scale(base, 0.85f + 0.3f * fib);
    });
}

// Tree bark: vertical furrows, darker, tiling.
Image TreeBark(uint32_t s) {
    return Paint(128, 128, [&](float u, float v) {
        float n = UvFbm(u + 0.05f * UvNoise(u, v, 2, 8, s + 1), v, 8, 2, 4, s);
        float furrow = 1 - std::fabs(std::sin((u * 10 + n * 0.7f) * kPi));
        Rgb c = Mix({0.20f, 0.15f, 0.11f}, {0.42f, 0.35f, 0.27f}, SmoothStep(0.2f, 0.9f, furrow));
        return Scale(c, 0.9f + 0.25f * n);
    });
}

// A pinnate frond seen from above: the rib up the middle, leaflets slanting towards the tip.
// `spacing` is the leaflet pitch along v, `slant` how far a leaflet runs along v per unit
// across, `reach(v)` the leaflet length (0 .. 0.5) along the frond.
Painted Frond(uint32_t s, Rgb dark, Rgb light, float spacing, float slant, float fill,
              const std::function<float(float)>& reach) {
    auto leaf = [=](float u, float v, float* shade) {
        float d = std::fabs(u - 0.5f);
        if (d < 0.018f && v < 0.98f) {
            *shade = 0.2f;
            return 1.0f;
        }
        float v0 = v - d * slant; // where this leaflet leaves the rib
        if (v0 < 0.02f || v0 > 0.97f) return 0.0f;
        float phase = Fract(v0 / spacing + (u > 0.5f ? 0.5f : 0.0f));
        float len = reach(v0);
        if (d > len) return 0.0f;
        float taper = 1 - d / len; // leaflets narrow to their tips
        float half = 0.5f * fill * (0.35f + 0.65f * std::sqrt(taper));
        float edge = std::fabs(phase - 0.5f);
        *shade = d / len;
        return 1 - SmoothStep(half - 0.06f, half, edge);
    };
    Painted p;
    p.colour = Paint(128, 256, [&](float u, float v) {
        float shade = 0;
        leaf(u, v, &shade);
        float n = UvFbm(u, v, 8, 16, 2, s);
        Rgb c = Mix(dark, light, Clamp01(0.25f + 0.6f * shade + 0.25f * n));
        return c;
    });
    p.mask = PaintGrey(128, 256, [&](float u, float v) {
        float shade = 0;
        return leaf(u, v, &shade);
    });
    return p;
}

// Scattered oval leaves filling a round cluster (broad-leaf crowns and bushes).
Painted LeafCluster(uint32_t s, Rgb dark, Rgb light, int leaves) {
    const int n = 256;
    Image colour(n, n, 3), mask(n, n, 1);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) PutRgb(colour, x, y, Scale(dark, 0.6f));
    Rng rng(s);
    for (int i = 0; i < leaves; i++) {
        // Denser towards the middle, clear of the border so the card's edge never shows.
        float r = 0.40f * std::sqrt(rng.Uniform()), a = rng.Range(0, 2 * kPi);
        float cx = 0.5f + r * std::cos(a), cy = 0.5f + r * std::sin(a);
        float ang = rng.Range(0, 2 * kPi), len = rng.Range(0.07f, 0.11f), wid = len * rng.Range(0.35f, 0.5f);
        float tone = rng.Uniform();
        float ca = std::cos(ang), sa = std::sin(ang);
        int x0 = int((cx - len) * n), x1 = int((cx + len) * n), y0 = int((cy - len) * n),
            y1 = int((cy + len) * n);
        for (int y = std::max(0, y0); y <= std::min(n - 1, y1); y++)
            for (int x = std::max(0, x0); x <= std::min(n - 1, x1); x++) {
                float dx = (x + 0.5f) / n - cx, dy = (y + 0.5f) / n - cy;
                float along = dx * ca + dy * sa, across = -dx * sa + dy * ca;
                float e = (along * along) / (len * len) + (across * across) / (wid * wid);
                if (e > 1) continue;
                float rib = std::fabs(across) < 0.004f ? 0.75f : 1.0f;
                float lit = 0.75f + 0.35f * (0.5f - along / len * 0.5f);
                PutRgb(colour, x, y, Scale(Mix(dark, light, tone), lit * rib));
                mask.At(x, y) = 1;
            }
    }
    return {colour, mask};
}

// A conifer spray: a twig up the middle with needles to both sides.
Painted Needles(uint32_t s) {
    auto needle = [&](float u, float v) {
        float d = std::fabs(u - 0.5f);
        if (d < 0.02f) return 1.0f;
        float len = 0.45f * (1 - v * 0.6f);
        if (d > len || v < 0.03f || v > 0.97f) return 0.0f;
        float phase = Fract((v - d * 0.7f) * 34 + UvNoise(u, v, 8, 8, s) * 0.3f);
        return phase < 0.7f ? 1.0f : 0.0f;
    };
    Painted p;
    p.colour = Paint(128, 128, [&](float u, float v) {
        float n = UvFbm(u, v, 8, 8, 2, s + 3);
        return Mix({0.06f, 0.17f, 0.09f}, {0.20f, 0.36f, 0.18f},
                   Clamp01(0.4f + 0.5f * n + 0.3f * std::fabs(u - 0.5f)));
    });
    p.mask = PaintGrey(128, 128, needle);
    return p;
}

// Blades rising from the bottom edge, a few with seed heads (reeds) or plain (grass).
Painted Blades(uint32_t s, int count, bool heads, Rgb dark, Rgb light) {
    const int n = 128;
    Image colour(n, n, 3), mask(n, n, 1);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) PutRgb(colour, x, y, dark);
    Rng rng(s);
    for (int i = 0; i < count; i++) {
        float x0 = rng.Range(0.12f, 0.88f), top = rng.Range(0.55f, 0.97f), bend = rng.Range(-0.18f, 0.18f);
        float w = rng.Range(0.012f, 0.024f), tone = rng.Uniform();
        bool head = heads && rng.Uniform() < 0.35f;
        for (int y = 0; y < n; y++) {
            float v = 1.0f - (y + 0.5f) / n;
            if (v > top) continue;
            float t = v / top;
            float cx = x0 + bend * t * t;
            float half = w * (1 - 0.85f * t);
            bool isHead = head && t > 0.62f && t < 0.86f;
            if (isHead) half = w * 1.8f;
            for (int x = 0; x < n; x++) {
                float u = (x + 0.5f) / n;
                if (std::fabs(u - cx) > half) continue;
                Rgb c = isHead ? Rgb{0.36f, 0.22f, 0.10f} : Mix(dark, light, Clamp01(tone * 0.6f + t * 0.5f));
                PutRgb(colour, x, y, c);
                mask.At(x, y) = 1;
            }
        }
    }
    return {colour, mask};
}

Image Stone(uint32_t s) {
    return Paint(256, 256, [&](float u, float v) {
        float n = UvFbm(u, v, 6, 6, 5, s);
        // Fine cracks: thin dark seams where a sharper noise crosses zero, broken up by another.
        float seam = std::fabs(UvFbm(u, v, 12, 12, 3, s + 1));
        float crack =
            (1 - SmoothStep(0.0f, 0.035f, seam)) * SmoothStep(0.0f, 0.3f, UvNoise(u, v, 5, 5, s + 3));
        float lichen = SmoothStep(0.2f, 0.5f, UvFbm(u, v, 10, 10, 3, s + 2));
        Rgb c = Mix({0.30f, 0.28f, 0.26f}, {0.54f, 0.51f, 0.47f}, Clamp01(0.5f + 0.8f * n));
        c = Mix(c, {0.44f, 0.47f, 0.32f}, lichen * 0.3f);
        return Scale(c, 1.0f - 0.35f * crack);
    });
}

// The cave's inside: dark, damp basalt with a few pale mineral streaks, so the mouth reads as a
// hole into the hill and the torchlight deep inside as a glow, not a lit room.
Image CaveWall(uint32_t s) {
    return Paint(256, 256, [&](float u, float v) {
        float n = UvFbm(u, v, 6, 6, 5, s);
        float streak = 1 - SmoothStep(0.0f, 0.05f, std::fabs(UvFbm(u * 0.5f, v, 8, 4, 3, s + 1)));
        Rgb c = Mix({0.10f, 0.09f, 0.085f}, {0.24f, 0.22f, 0.20f}, Clamp01(0.5f + 0.8f * n));
        return Mix(c, {0.40f, 0.38f, 0.33f}, streak * 0.4f);
    });
}

// Straw in overlapping rows, strands running down the roof (v), tiling.
Image Thatch(uint32_t s) {
    return Paint(256, 256, [&](float u, float v) {
        float row = Fract(v * 6);
        float strand = UvNoise(u, v, 64, 3, s) * 0.5f + UvNoise(u, v, 128, 6, s + 1) * 0.35f;
        float shadow = 0.62f + 0.38f * SmoothStep(0.0f, 0.85f, row);
        Rgb c = Mix({0.50f, 0.38f, 0.19f}, {0.80f, 0.68f, 0.42f}, Clamp01(0.5f + strand));
        return Scale(c, shadow);
    });
}

// Four boards per tile along u, grain along the boards, dark joints.
Image Planks(uint32_t s) {
    return Paint(256, 256, [&](float u, float v) {
        float board = std::floor(v * 4);
        float in = Fract(v * 4);
        float grain = UvFbm(u + (board * 0.37f) / 2.0f, v, 2, 32, 4, s);
        float ring = 0.5f + 0.5f * std::sin((v * 4 + grain * 1.5f) * 14);
        float tint = HashUnit(int(board), 0, 0, s) * 0.25f;
        Rgb c = Mix({0.36f, 0.24f, 0.14f}, {0.60f, 0.44f, 0.28f},
                    Clamp01(0.35f + 0.3f * ring + tint + 0.3f * grain));
        float joint = SmoothStep(0.0f, 0.04f, in) * (1 - SmoothStep(0.96f, 1.0f, in));
        return Scale(c, 0.35f + 0.65f * joint);
    });
}

// Painted panels of the station.
Image Panels(uint32_t s) {
    return Paint(128, 128, [&](float u, float v) {
        float n = UvFbm(u, v, 8, 8, 3, s);
        float seam = std::min(SmoothStep(0.0f, 0.02f, Fract(u * 2)), SmoothStep(0.0f, 0.02f, Fract(v * 2)));
        Rgb c = Mix({0.70f, 0.72f, 0.68f}, {0.86f, 0.87f, 0.82f}, Clamp01(0.5f + n));
        return Scale(c, 0.6f + 0.4f * seam);
    });
}

Image Metal(uint32_t s) {
    return Paint(64, 64, [&](float u, float v) {
        float brush = UvNoise(u, v, 2, 32, s) * 0.5f + 0.5f;
        return Mix({0.35f, 0.37f, 0.40f}, {0.55f, 0.57f, 0.60f}, brush);
    });
}

// Distance to the nearest and second-nearest of a tiling set of cell points (period cells).
void LavaCells(float x, float y, int period, uint32_t seed, float* d1, float* d2) {
    const int cx = int(std::floor(x)), cy = int(std::floor(y));
    *d1 = *d2 = 9;
    for (int j = -1; j <= 1; j++)
        for (int i = -1; i <= 1; i++) {
            int gx = cx + i, gy = cy + j;
            int wx = ((gx % period) + period) % period, wy = ((gy % period) + period) % period;
            float px = float(gx) + 0.15f + 0.7f * HashUnit(wx, wy, 1, seed);
            float py = float(gy) + 0.15f + 0.7f * HashUnit(wx, wy, 2, seed);
            float d = std::hypot(px - x, py - y);
            if (d < *d1)
                *d2 = *d1, *d1 = d;
            else if (d < *d2)
                *d2 = d;
        }
}

// Molten rock: dark crust plates floating on the melt, glowing yellow along the cracks between
// them and orange where the crust has broken up; scrolls along u.
Image Lava(uint32_t s) {
    return Paint(256, 256, [&](float u, float v) {
        float d1, d2;
        LavaCells(u * 6, v * 6, 6, s, &d1, &d2);
        float crack = 1 - SmoothStep(0.0f, 0.14f + 0.06f * UvNoise(u, v, 8, 8, s + 3), d2 - d1);
        float broken = SmoothStep(0.1f, 0.45f, UvFbm(u, v, 4, 4, 3, s + 4));
        float heat = std::max(crack, broken * (0.55f + 0.45f * SmoothStep(0.2f, 0.6f, d1)));
        Rgb crust = Scale({0.16f, 0.06f, 0.04f}, 0.7f + 0.6f * UvFbm(u, v, 24, 24, 2, s + 2));
        Rgb melt = Mix({0.95f, 0.30f, 0.04f}, {1.0f, 0.88f, 0.40f}, crack * crack);
        return Mix(crust, melt, SmoothStep(0.05f, 0.7f, heat));
    });
}

// Falling water: white streaks along v, tiling (the material scrolls v).
Image FallingWater(uint32_t s) {
    return Paint(128, 128, [&](float u, float v) {
        float streak = UvNoise(u, v, 16, 2, s) * 0.6f + UvNoise(u, v, 32, 4, s + 1) * 0.4f;
        float foam = SmoothStep(-0.1f, 0.5f, streak);
        return Mix({0.30f, 0.52f, 0.60f}, {0.92f, 0.96f, 0.98f}, foam);
    });
}

Image StillWater(uint32_t s, Rgb deep, Rgb light) {
    return Paint(128, 128, [&](float u, float v) {
        float n = UvFbm(u, v, 4, 4, 4, s);
        return Mix(deep, light, Clamp01(0.5f + n));
    });
}

Image Glass() {
    return Paint(64, 64, [](float u, float v) {
        return Mix({0.55f, 0.70f, 0.78f}, {0.80f, 0.90f, 0.95f}, u * v);
    });
}

// Fan blades on a dark disc: the material turns the coordinates.
Image Fan() {
    return Paint(128, 128, [](float u, float v) {
        float dx = u - 0.5f, dy = v - 0.5f, r = std::sqrt(dx * dx + dy * dy);
        float a = std::atan2(dy, dx);
        float blade = std::cos(a * 4) > 0.35f + r ? 1.0f : 0.0f;
        if (r > 0.48f) return Rgb{0.30f, 0.31f, 0.33f};
        if (r < 0.08f) return Rgb{0.55f, 0.56f, 0.58f};
        return Mix({0.05f, 0.05f, 0.06f}, {0.65f, 0.66f, 0.68f}, blade);
    });
}

// A flickering flame wrapped round the flame body: hot at the base, red at the tip.
Image Flame(int frame, uint32_t s) {
    float t = float(frame) / float(kFlameFrames);
    return Paint(64, 64, [&](float u, float v) {
        float n = TileNoise3(u * 4, v * 4 - t * 4, t * 4, 4, s);
        float heat = Clamp01(1.1f - v * 0.9f + 0.35f * n);
        Rgb c = Mix({0.75f, 0.12f, 0.02f}, {1.0f, 0.62f, 0.12f}, SmoothStep(0.2f, 0.7f, heat));
        return Mix(c, {1.0f, 0.95f, 0.70f}, SmoothStep(0.75f, 1.0f, heat));
    });
}

bool Write(const std::string& outDir, const std::string& programPath, const Image& img) {
    std::string path = IslandPath(outDir, programPath.c_str());
    return !path.empty() && WriteJpeg(img, path);
}

bool WritePainted(const std::string& outDir, const std::string& folder, const char* name,
                  const char* companion, const Painted& p) {
    bool ok = Write(outDir, folder + name + ".jpg", p.colour);
    return ok && Write(outDir, folder + name + companion + ".jpg", p.mask);
}

} // namespace

bool WriteObjectTextures(const std::string& outDir, uint32_t seed) {
    const std::string m = "data\\models\\";
    uint32_t s = seed * 2654435761u + 977u;
    auto palmReach = [](float v) { return 0.48f * std::sin(kPi * std::min(1.0f, v * 1.1f + 0.05f)); };
    auto fernReach = [](float v) { return 0.46f * std::pow(std::sin(kPi * v), 0.7f); };

    bool ok = Write(outDir, m + "bark.jpg", PalmBark(s));
    ok = ok && Write(outDir, m + "barkdark.jpg", TreeBark(s + 1));
    ok = ok && WritePainted(
                   outDir, m, "palmleaf", "opa",
                   Frond(s + 2, {0.10f, 0.26f, 0.06f}, {0.45f, 0.62f, 0.18f}, 0.032f, 1.1f, 0.7f, palmReach));
    ok = ok && WritePainted(
                   outDir, m, "fern", "opa",
                   Frond(s + 3, {0.08f, 0.24f, 0.07f}, {0.32f, 0.56f, 0.16f}, 0.022f, 0.6f, 0.8f, fernReach));
    ok = ok && WritePainted(outDir, m, "leaves", "opa",
                            LeafCluster(s + 4, {0.10f, 0.25f, 0.07f}, {0.36f, 0.55f, 0.15f}, 420));
    ok = ok && WritePainted(outDir, m, "bushleaves", "opa",
                            LeafCluster(s + 5, {0.12f, 0.28f, 0.10f}, {0.50f, 0.58f, 0.20f}, 360));
    ok = ok && WritePainted(outDir, m, "needles", "opa", Needles(s + 6));
    ok = ok && WritePainted(outDir, m, "reeds", "opa",
                            Blades(s + 7, 26, true, {0.22f, 0.30f, 0.10f}, {0.62f, 0.66f, 0.34f}));
    ok = ok && Write(outDir, m + "stone.jpg", Stone(s + 8));
    ok = ok && Write(outDir, m + "cavewall.jpg", CaveWall(s + 16));
    ok = ok && Write(outDir, m + "thatch.jpg", Thatch(s + 9));
    ok = ok && Write(outDir, m + "planks.jpg", Planks(s + 10));
    ok = ok && Write(outDir, m + "panels.jpg", Panels(s + 11));
    ok = ok && Write(outDir, m + "metal.jpg", Metal(s + 12));
    ok = ok && Write(outDir, m + "crater_lava.jpg", Lava(s + 13));
    ok = ok && Write(outDir, m + "fall_uvanim.jpg", FallingWater(s + 14));
    ok = ok && Write(outDir, m + "seawater_water.jpg",
                     StillWater(s + 15, {0.05f, 0.25f, 0.30f}, {0.25f, 0.55f, 0.55f}));
    ok = ok && Write(outDir, m + "pool_water.jpg",
                     StillWater(s + 16, {0.08f, 0.30f, 0.32f}, {0.35f, 0.62f, 0.60f}));
    ok = ok && Write(outDir, m + "window_env.jpg", Glass());
    ok = ok && Write(outDir, m + "window_envalp.jpg", PaintGrey(64, 64, [](float, float) { return 0.45f; }));
    ok = ok && Write(outDir, m + "ventilator.jpg", Fan());
    for (int f = 0; f < kFlameFrames && ok; f++)
        ok = Write(outDir, m + "flame_anim" + std::to_string(f) + ".jpg", Flame(f, s + 17));
    // The flame runs at 12 frames a second.
    ok = ok && WriteIslandFile(outDir, "data\\models\\anim_speed.ini", " flame_anim fps= 12\r\n");
    ok = ok && WritePainted(outDir, m + "grass\\", "grass", "opa",
                            Blades(s + 18, 34, false, {0.16f, 0.30f, 0.08f}, {0.50f, 0.62f, 0.22f}));
    return ok;
}
