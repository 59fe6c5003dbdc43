// Huts, the research station and the torch: plank, thatch and panel boxes with doorways the
// viewer fits through (2 wide, 2.6 high), interiors in the second geometry, lamps as lights.
#include <algorithm>
#include <cmath>

#include "tools/islandgen/ImageKit.h"
#include "tools/islandgen/ObjectModels.h"

namespace {

constexpr float kPi = 3.14159265f;

Vector3 V(float x, float y, float z) {
    return Vector3{x, y, z};
}

void B(KitMesh& m, Vector3 lo, Vector3 hi, int material, float s, int sides = 47) {
    Box(m, lo, hi, material, s, sides);
}

QgfOutLight Lamp(Vector3 p, uint8_t r, uint8_t g, uint8_t b, float inner, float outer) {
    return {p.x, p.y, p.z, r, g, b, inner, outer};
}

// A hip roof of thatch from the eaves rectangle (±ex, ±ey at z eave) to a ridge (±rx at z
// ridge), seen from outside and from below.
void HipRoof(KitMesh& m, float ex, float ey, float eave, float rx, float ridge, float thick, int thatch) {
    const float s = 0.45f;
    for (int side = 0; side < 2; side++) {
        float d = side == 0 ? 0.0f : -thick; // the underside, a little lower and facing down
        Vector3 a = V(-ex, -ey, eave + d), b = V(ex, -ey, eave + d), c = V(rx, 0, ridge + d),
                e = V(-rx, 0, ridge + d);
        Vector3 f = V(ex, ey, eave + d), g = V(-ex, ey, eave + d);
        if (side == 0) {
            FlatQuad(m, a, b, c, e, thatch, s);
            FlatQuad(m, f, g, e, c, thatch, s);
            FlatTri(m, g, a, e, thatch, s);
            FlatTri(m, b, f, c, thatch, s);
        } else {
            FlatQuad(m, e, c, b, a, thatch, s);
            FlatQuad(m, c, e, g, f, thatch, s);
            FlatTri(m, e, a, g, thatch, s);
            FlatTri(m, c, f, b, thatch, s);
        }
    }
    // The eaves' edge, so the roof has thickness when seen from the side.
    Vector3 lo[4] = {V(-ex, -ey, eave - thick), V(ex, -ey, eave - thick), V(ex, ey, eave - thick),
                     V(-ex, ey, eave - thick)};
    for (int i = 0; i < 4; i++) {
        Vector3 a = lo[i], b = lo[(i + 1) % 4];
        FlatQuad(m, a, b, b + V(0, 0, thick), a + V(0, 0, thick), thatch, s);
    }
}

void Table(KitMesh& m, Vector3 c, float w, float d, float h, int wood) {
    const float s = 0.5f;
    B(m, c + V(-w / 2, -d / 2, h - 0.08f), c + V(w / 2, d / 2, h), wood, s, 63);
    for (int i = 0; i < 4; i++) {
        float x = (i & 1 ? 1 : -1) * (w / 2 - 0.1f), y = (i & 2 ? 1 : -1) * (d / 2 - 0.1f);
        B(m, c + V(x - 0.05f, y - 0.05f, 0), c + V(x + 0.05f, y + 0.05f, h - 0.08f), wood, s, 15);
    }
}

// A barrel of water: a lathed stave body with a water surface inside the rim.
void Barrel(KitMesh& m, Vector3 c, int wood, int water) {
    KitMesh b;
    Lathe(b, {{0.32f, 0}, {0.38f, 0.45f}, {0.32f, 0.9f}}, 8, wood, 2, 1);
    Place(m, b, TurnedFrame(c, 0));
    KitMesh top;
    Lathe(top, {{0.31f, 0.8f}, {0, 0.8f}}, 8, water, 1, 1);
    Place(m, top, TurnedFrame(c, 0));
}

} // namespace

void WallWithOpenings(KitMesh& m, bool alongX, float at, float t, float from, float to, float z0, float z1,
                      const std::vector<Opening>& openings, int material, float s) {
    // Cut the wall into strips at the openings' edges; each strip is solid or has a hole.
    std::vector<float> cuts = {from, to};
    for (const Opening& o : openings) cuts.push_back(o.from), cuts.push_back(o.to);
    std::sort(cuts.begin(), cuts.end());
    auto box = [&](float a, float b, float lo, float hi) {
        if (b - a < 1e-3f || hi - lo < 1e-3f) return;
        if (alongX)
            Box(m, V(a, at - t / 2, lo), V(b, at + t / 2, hi), material, s, 63 & ~16);
        else
            Box(m, V(at - t / 2, a, lo), V(at + t / 2, b, hi), material, s, 63 & ~16);
    };
    for (size_t i = 0; i + 1 < cuts.size(); i++) {
        float a = cuts[i], b = cuts[i + 1];
        const Opening* hole = nullptr;
        for (const Opening& o : openings)
            if (a >= o.from - 1e-4f && b <= o.to + 1e-4f) hole = &o;
        if (!hole) {
            box(a, b, z0, z1);
        } else {
            box(a, b, z0, hole->z0);
            box(a, b, hole->z1, z1);
        }
    }
}

QgfOutModel MakeHut(uint32_t seed) {
    ModelMaker mk;
    int planks = mk.Material("planks.jpg"), thatch = mk.Material("thatch.jpg"),
        stone = mk.Material("stone.jpg");
    int water = mk.Material("pool_water.jpg"), metal = mk.Material("metal.jpg");
    KitMesh& shell = mk.Part(0);
    KitMesh& inside = mk.Part(1);
    const float s = 0.5f, floor = 0.45f, top = 3.35f;
    (void)seed;
    // Platform with a veranda in front, on a stone footing that reaches into the ground.
    Box(shell, V(-3.5f, -3.6f, -0.1f), V(3.5f, 2.9f, floor), planks, s, 63 & ~16);
    TerrainBase(shell, {{-3.45f, -3.55f}, {3.45f, -3.55f}, {3.45f, 2.85f}, {-3.45f, 2.85f}}, -0.1f, 2.0f,
                stone, 0.4f);
    Box(shell, V(-1.1f, -4.3f, -0.6f), V(1.1f, -3.6f, 0.22f), planks, s, 63 & ~16);
    // Walls: a door in front, windows at the sides and the back.
    WallWithOpenings(shell, true, -2.6f, 0.15f, -3.2f, 3.2f, floor, top, {{-1.0f, 1.0f, floor, floor + 2.6f}},
                     planks, s);
    WallWithOpenings(shell, true, 2.6f, 0.15f, -3.2f, 3.2f, floor, top, {{-1.2f, 1.2f, 1.5f, 2.5f}}, planks,
                     s);
    WallWithOpenings(shell, false, -3.2f, 0.15f, -2.675f, 2.675f, floor, top, {{-0.8f, 0.8f, 1.5f, 2.5f}},
                     planks, s);
    WallWithOpenings(shell, false, 3.2f, 0.15f, -2.675f, 2.675f, floor, top, {{-0.8f, 0.8f, 1.5f, 2.5f}},
                     planks, s);
    // Veranda posts and the roof.
    for (float x : {-3.3f, 3.3f})
        Box(shell, V(x - 0.1f, -3.5f, floor), V(x + 0.1f, -3.3f, top), planks, s, 15);
    HipRoof(shell, 4.0f, 4.1f, top - 0.15f, 1.6f, 6.0f, 0.2f, thatch);
    // The door lamp hangs under the eaves.
    Box(shell, V(1.35f, -3.3f, 2.75f), V(1.6f, -3.05f, 3.05f), metal, s, 63);

    // Inside: a table, two stools, a bed, a shelf, a water barrel and the lamp.
    Table(inside, V(0.9f, 0.9f, floor), 1.6f, 1.0f, 0.85f, planks);
    Box(inside, V(-0.1f, 0.7f, floor), V(0.3f, 1.1f, floor + 0.5f), planks, s, 47);
    Box(inside, V(1.6f, -0.4f, floor), V(2.0f, 0.0f, floor + 0.5f), planks, s, 47);
    Box(inside, V(-3.05f, 0.4f, floor), V(-1.2f, 2.45f, floor + 0.55f), planks, s, 47);
    Box(inside, V(-2.95f, 0.5f, floor + 0.55f), V(-1.3f, 2.35f, floor + 0.7f), thatch, s, 47);
    Box(inside, V(1.0f, 2.15f, 1.8f), V(3.05f, 2.45f, 1.9f), planks, s, 63);
    Barrel(inside, V(2.5f, -1.9f, floor), planks, water);
    Box(inside, V(0.75f, 0.75f, 2.85f), V(1.05f, 1.05f, 3.15f), metal, s, 63);
    Box(inside, V(0.88f, 0.88f, 3.15f), V(0.92f, 0.92f, top), metal, s, 15);

    mk.qgf.lights.push_back(Lamp(V(0.9f, 0.9f, 2.8f), 255, 196, 120, 2.0f, 9.0f));
    mk.qgf.lights.push_back(Lamp(V(1.47f, -3.5f, 2.7f), 255, 170, 90, 1.5f, 8.0f));
    return mk.Finish();
}

QgfOutModel MakeStiltHut(uint32_t seed) {
    ModelMaker mk;
    int planks = mk.Material("planks.jpg"), thatch = mk.Material("thatch.jpg"),
        bark = mk.Material("barkdark.jpg");
    int metal = mk.Material("metal.jpg");
    KitMesh& shell = mk.Part(0);
    KitMesh& inside = mk.Part(1);
    const float s = 0.5f, floor = 1.6f, top = floor + 2.9f;
    (void)seed;
    // Posts from deep in the ground up to the platform.
    for (float x : {-2.7f, 0.0f, 2.7f})
        for (float y : {-3.2f, 2.3f})
            Branch(shell, {V(x, y, -1.5f), V(x, y, floor)}, {0.16f, 0.14f}, 5, bark, 1, 0.4f);
    Box(shell, V(-3.0f, -3.5f, floor - 0.25f), V(3.0f, 2.6f, floor), planks, s, 63);
    // A ramp from the ground to the veranda, wide enough to walk up.
    Vector3 r[8] = {V(-0.9f, -7.6f, -0.3f),         V(0.9f, -7.6f, -0.3f),  V(0.9f, -3.5f, floor - 0.25f),
                    V(-0.9f, -3.5f, floor - 0.25f), V(-0.9f, -7.6f, -0.1f), V(0.9f, -7.6f, -0.1f),
                    V(0.9f, -3.5f, floor),          V(-0.9f, -3.5f, floor)};
    Prism(shell, r, planks, s, 63);
    WallWithOpenings(shell, true, -2.2f, 0.15f, -2.8f, 2.8f, floor, top, {{-1.0f, 1.0f, floor, floor + 2.6f}},
                     planks, s);
    WallWithOpenings(shell, true, 2.4f, 0.15f, -2.8f, 2.8f, floor, top,
                     {{-0.9f, 0.9f, floor + 1.0f, floor + 2.0f}}, planks, s);
    WallWithOpenings(shell, false, -2.8f, 0.15f, -2.275f, 2.475f, floor, top, {}, planks, s);
    WallWithOpenings(shell, false, 2.8f, 0.15f, -2.275f, 2.475f, floor, top,
                     {{-0.7f, 0.7f, floor + 1.0f, floor + 2.0f}}, planks, s);
    HipRoof(shell, 3.6f, 3.7f, top - 0.15f, 1.4f, top + 2.4f, 0.2f, thatch);
    Table(inside, V(-1.2f, 1.2f, floor), 1.3f, 0.9f, 0.85f, planks);
    Box(inside, V(0.9f, 0.6f, floor), V(2.6f, 2.2f, floor + 0.5f), thatch, s, 47);
    Box(inside, V(-0.15f, 0.05f, top - 0.6f), V(0.15f, 0.35f, top - 0.3f), metal, s, 63);
    mk.qgf.lights.push_back(Lamp(V(0.0f, 0.2f, top - 0.7f), 255, 200, 130, 2.0f, 8.0f));
    return mk.Finish();
}

QgfOutModel MakeStation(uint32_t seed) {
    ModelMaker mk;
    int panels = mk.Material("panels.jpg"), metal = mk.Material("metal.jpg"),
        stone = mk.Material("stone.jpg");
    int glass = mk.Material("window_env.jpg"), fan = mk.Material("ventilator.jpg");
    int basin = mk.Material("seawater_water.jpg"), planks = mk.Material("planks.jpg");
    KitMesh& shell = mk.Part(0);
    KitMesh& inside = mk.Part(1);
    const float s = 0.33f, floor = 0.3f, top = 3.8f;
    (void)seed;
    Box(shell, V(-5.2f, -3.7f, -0.2f), V(5.2f, 3.7f, floor), panels, s, 63 & ~16);
    TerrainBase(shell, {{-5.15f, -3.65f}, {5.15f, -3.65f}, {5.15f, 3.65f}, {-5.15f, 3.65f}}, -0.2f, 2.5f,
                stone, 0.4f);
    WallWithOpenings(shell, true, -3.4f, 0.25f, -5.0f, 5.0f, floor, top,
                     {{-3.6f, -1.6f, floor, floor + 2.6f}, {0.2f, 4.0f, 1.2f, 2.9f}}, panels, s);
    WallWithOpenings(shell, true, 3.4f, 0.25f, -5.0f, 5.0f, floor, top, {{-2.0f, 2.0f, 1.4f, 2.6f}}, panels,
                     s);
    WallWithOpenings(shell, false, -5.0f, 0.25f, -3.525f, 3.525f, floor, top, {}, panels, s);
    WallWithOpenings(shell, false, 5.0f, 0.25f, -3.525f, 3.525f, floor, top, {}, panels, s);
    Box(shell, V(-5.5f, -4.0f, top), V(5.5f, 4.0f, top + 0.3f), panels, s, 63);
    // Glass in the big front window and in the back window.
    FlatQuad(shell, V(0.2f, -3.4f, 1.2f), V(4.0f, -3.4f, 1.2f), V(4.0f, -3.4f, 2.9f), V(0.2f, -3.4f, 2.9f),
             glass, 0.25f);
    FlatQuad(shell, V(2.0f, 3.4f, 1.4f), V(-2.0f, 3.4f, 1.4f), V(-2.0f, 3.4f, 2.6f), V(2.0f, 3.4f, 2.6f),
             glass, 0.25f);
    // The ventilator on the roof: a housing and the turning fan on top.
    Box(shell, V(1.8f, 0.4f, top + 0.3f), V(3.4f, 2.0f, top + 0.9f), metal, s, 47);
    FlatQuad(shell, V(1.85f, 0.45f, top + 0.92f), V(3.35f, 0.45f, top + 0.92f), V(3.35f, 1.95f, top + 0.92f),
             V(1.85f, 1.95f, top + 0.92f), fan, 1.0f / 1.5f);
    // The antenna mast.
    Box(shell, V(-4.3f, 2.8f, top + 0.3f), V(-4.15f, 2.95f, top + 3.5f), metal, s, 15);
    Box(shell, V(-4.9f, 2.82f, top + 3.0f), V(-3.55f, 2.93f, top + 3.08f), metal, s, 63);
    // The water basin in front: a stone rim round a still surface.
    const float rim = 0.7f;
    Box(shell, V(0.6f, -9.2f, -0.4f), V(5.2f, -8.8f, rim), stone, 0.5f, 63 & ~16);
    Box(shell, V(0.6f, -5.4f, -0.4f), V(5.2f, -5.0f, rim), stone, 0.5f, 63 & ~16);
    Box(shell, V(0.6f, -8.8f, -0.4f), V(1.0f, -5.4f, rim), stone, 0.5f, 63 & ~16);
    Box(shell, V(4.8f, -8.8f, -0.4f), V(5.2f, -5.4f, rim), stone, 0.5f, 63 & ~16);
    FlatQuad(shell, V(1.0f, -8.8f, rim - 0.15f), V(4.8f, -8.8f, rim - 0.15f), V(4.8f, -5.4f, rim - 0.15f),
             V(1.0f, -5.4f, rim - 0.15f), basin, 0.25f);
    // Inside: benches with instruments, a cupboard, two lamps.
    Table(inside, V(-2.8f, 2.4f, floor), 3.2f, 1.4f, 0.9f, planks);
    Table(inside, V(3.2f, 1.2f, floor), 2.4f, 1.2f, 0.9f, planks);
    Box(inside, V(-3.8f, 2.1f, floor + 0.9f), V(-3.0f, 2.8f, floor + 1.5f), metal, s, 47);
    Box(inside, V(2.6f, 0.9f, floor + 0.9f), V(3.4f, 1.4f, floor + 1.3f), metal, s, 47);
    Box(inside, V(-4.8f, -1.8f, floor), V(-4.0f, 0.6f, floor + 2.2f), metal, s, 47);
    mk.qgf.lights.push_back({-1.0f, 0.0f, top - 0.4f, 235, 240, 255, 2.5f, 10.0f});
    mk.qgf.lights.push_back({-2.6f, -4.2f, 3.0f, 255, 220, 170, 1.5f, 8.0f});
    return mk.Finish();
}

QgfOutModel MakeTorch(uint32_t seed) {
    ModelMaker mk;
    int bark = mk.Material("barkdark.jpg"), flame = mk.Material("flame_anim0.jpg"),
        metal = mk.Material("metal.jpg");
    KitMesh& m = mk.Part(0);
    (void)seed;
    Branch(m, {V(0, 0, -0.5f), V(0, 0, 1.0f), V(0.02f, 0, 1.9f)}, {0.07f, 0.06f, 0.05f}, 5, bark, 1, 0.5f);
    KitMesh basket;
    Lathe(basket, {{0.06f, 0}, {0.2f, 0.22f}, {0.24f, 0.3f}}, 6, metal, 1, 2);
    Place(m, basket, TurnedFrame(V(0.02f, 0, 1.85f), 0));
    KitMesh fire;
    Lathe(fire, {{0.2f, 0}, {0.22f, 0.15f}, {0.14f, 0.4f}, {0.05f, 0.62f}, {0, 0.75f}}, 6, flame, 1, 1.3f);
    Place(m, fire, TurnedFrame(V(0.02f, 0, 2.1f), 0));
    (void)kPi;
    return mk.Finish();
}
