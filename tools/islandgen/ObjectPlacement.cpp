// Placement rules for the static objects.
#include "tools/islandgen/ObjectPlacement.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "tools/islandgen/ImageKit.h"

namespace {

constexpr int kSize = 1024;

struct Vector2i {
    int x, y;
};

struct Field {
    const IslandShape& g;
    std::vector<uint8_t> blocked; // no vegetation here: clearings, paths, objects' room
    std::vector<uint8_t> taken;   // a grid point holding an object
    std::vector<PlacedInstance> out;
    CoverMarks marks;

    explicit Field(const IslandShape& ground)
        : g(ground), blocked(size_t(kSize) * kSize, 0), taken(size_t(kSize) * kSize, 0) {
        marks.forest.assign(size_t(kSize) * kSize, 0);
        marks.path.assign(size_t(kSize) * kSize, 0);
    }
    // Raises a soft disc of the mark to `amount` at its middle.
    static void Splat(std::vector<uint8_t>& mark, float cx, float cy, float r, float amount) {
        for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; y++)
            for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; x++) {
                if (x < 0 || y < 0 || x >= kSize || y >= kSize) continue;
                float d = std::hypot(float(x) - cx, float(y) - cy) / r;
                if (d >= 1) continue;
                float v = amount * std::min(1.0f, 2.2f * (1 - d));
                uint8_t& m = mark[size_t(y) * kSize + x];
                m = std::max(m, uint8_t(std::lround(255 * Clamp01(v))));
            }
    }
    // A trodden path: wobbling a little, kept clear of vegetation.
    void Path(float x0, float y0, float x1, float y1, uint32_t seed) {
        float len = std::hypot(x1 - x0, y1 - y0);
        if (len < 1) return;
        float nx = -(y1 - y0) / len, ny = (x1 - x0) / len;
        for (float t = 0; t <= len; t += 0.7f) {
            float wobble =
                3.5f * TileNoise(t / 25.0f, float(seed % 61), 64, seed) * std::sin(3.14159265f * t / len);
            float x = x0 + (x1 - x0) * t / len + nx * wobble, y = y0 + (y1 - y0) * t / len + ny * wobble;
            Splat(marks.path, x, y, 1.9f, 1.0f);
            Block(x, y, 2.5f);
        }
    }
    float E(int x, int y) const {
        return g.At(std::clamp(x, 0, kSize - 1), std::clamp(y, 0, kSize - 1)) - kIslandWaterLevel;
    }
    bool On(int x, int y) const { return x >= 1 && y >= 1 && x < kSize - 1 && y < kSize - 1; }
    void Block(float cx, float cy, float r) {
        for (int y = int(cy - r); y <= int(cy + r) + 1; y++)
            for (int x = int(cx - r); x <= int(cx + r) + 1; x++)
                if (On(x, y) && std::hypot(float(x) - cx, float(y) - cy) <= r)
                    blocked[size_t(y) * kSize + x] = 1;
    }
    void BlockLine(float x0, float y0, float x1, float y1, float r) {
        float len = std::hypot(x1 - x0, y1 - y0);
        for (float t = 0; t <= len; t += r * 0.5f)
            Block(x0 + (x1 - x0) * t / len, y0 + (y1 - y0) * t / len, r);
    }
    bool Blocked(int x, int y) const { return blocked[size_t(y) * kSize + x] != 0; }
    void Put(int x, int y, int type, float dz) {
        if (!On(x, y) || taken[size_t(y) * kSize + x]) return;
        taken[size_t(y) * kSize + x] = 1;
        out.push_back({x, y, type, dz});
    }
};

// Ground heights over a model's footprint relative to its grid point: the highest rise and
// the deepest drop.
void Footprint(const Field& f, int cx, int cy, float x0, float x1, float y0, float y1, float* rise,
               float* drop) {
    float c = f.E(cx, cy);
    *rise = -1e9f, *drop = -1e9f;
    for (int y = int(std::floor(cy + y0)); y <= int(std::ceil(cy + y1)); y++)
        for (int x = int(std::floor(cx + x0)); x <= int(std::ceil(cx + x1)); x++) {
            *rise = std::max(*rise, f.E(x, y) - c);
            *drop = std::max(*drop, c - f.E(x, y));
        }
}

float RouteDistance(const std::vector<Vector3>& route, const IslandShape& g, float x, float y) {
    float best = 1e9f;
    for (const Vector3& p : route) {
        // Only where the camera flies low enough to see a building well.
        if (p.x < 0 || p.y < 0 || p.x >= kSize || p.y >= kSize) continue;
        if (p.z - g.At(int(p.x), int(p.y)) > 45) continue;
        best = std::min(best, std::hypot(p.x - x, p.y - y));
    }
    return best;
}

// A building's site: flat enough under its footprint, dry, near the route, clear of the
// others. `score` ranks the acceptable grid points (smaller is better).
template <typename Score>
bool FindSite(const Field& f, const FunctionalType& t, float maxRise, float maxDrop, float eLo, float eHi,
              const std::vector<Vector2i>& avoid, float avoidRadius, Score score, int* sx, int* sy) {
    float best = 1e9f;
    const Bounds3& b = t.bounds;
    for (int y = 40; y < kSize - 40; y += 3)
        for (int x = 40; x < kSize - 40; x += 3) {
            float e = f.E(x, y);
            if (e < eLo || e > eHi || f.Blocked(x, y)) continue;
            bool near = false;
            for (const Vector2i& a : avoid)
                near = near || std::hypot(float(a.x - x), float(a.y - y)) < avoidRadius;
            if (near) continue;
            float rise, drop;
            Footprint(f, x, y, b.lo[0] - b.Centre(0), b.hi[0] - b.Centre(0), b.lo[1] - b.Centre(1),
                      b.hi[1] - b.Centre(1), &rise, &drop);
            if (rise > maxRise || drop > maxDrop) continue;
            float s = score(x, y);
            if (s < best) best = s, *sx = x, *sy = y;
        }
    return best < 1e9f;
}

} // namespace

float GroundSlope(const IslandShape& g, int x, int y) {
    auto h = [&](int i, int j) { return g.At(std::clamp(i, 0, g.size - 1), std::clamp(j, 0, g.size - 1)); };
    float c = h(x, y);
    return std::max({std::fabs(h(x + 1, y) - c), std::fabs(h(x - 1, y) - c), std::fabs(h(x, y + 1) - c),
                     std::fabs(h(x, y - 1) - c)});
}

namespace {

// The functional objects at their sites, each with its clearing; returns where they stand.
std::vector<Vector2i> PlaceFunctional(Field& f, const FunctionalSlots& fs, const std::vector<Vector3>& route,
                                      float walkX, float walkY) {
    std::vector<Vector2i> sites;
    // A point of the model (model x, y) in the world for an instance at grid point (cx, cy).
    auto world = [](const FunctionalType& t, int cx, int cy, float mx, float my) {
        return Vector3{float(cx) + mx - t.bounds.Centre(0), float(cy) + my - t.bounds.Centre(1), 0};
    };
    auto torch = [&](Vector3 p) {
        int x = int(std::lround(p.x)), y = int(std::lround(p.y));
        if (f.On(x, y) && f.E(x, y) > 1.0f) f.Put(x, y, fs.torch.slot, fs.torch.bounds.lo[2]);
        f.Block(float(x), float(y), 1.5f);
    };

    // The cave: its grid point is the middle of its footprint.
    const CaveSite& c = fs.caveSite;
    int cx = c.mouthX + int(std::lround(fs.cave.bounds.Centre(0))),
        cy = c.mouthY + int(std::lround(fs.cave.bounds.Centre(1)));
    f.Put(cx, cy, fs.cave.slot, c.floorZ + fs.cave.bounds.lo[2] - f.g.At(cx, cy));
    f.Block(float(c.mouthX), float(c.mouthY) + kCaveLength * 0.5f, kCaveLength * 0.5f + 4);
    torch(Vector3{float(c.mouthX) - 4.5f, float(c.mouthY) - 1.5f, 0});
    torch(Vector3{float(c.mouthX) + 4.5f, float(c.mouthY) - 1.5f, 0});
    // The path from the walk's start up to the cave.
    f.BlockLine(walkX, walkY, float(c.mouthX), float(c.mouthY) - 3, 3.0f);
    f.Path(walkX, walkY, float(c.mouthX), float(c.mouthY) - 3, 7);
    sites.push_back({cx, cy});

    // The stream and the lava flow, and the lava lake.
    for (const Vector3& p : fs.streamSite.path) f.Block(p.x, p.y, 3.0f);
    for (const Vector3& p : fs.flowSite.path) f.Block(p.x, p.y, 4.0f);
    for (const FunctionalSlots::Stretch& st : fs.stretches)
        f.Put(st.x, st.y, st.type.slot, st.minZ - f.g.At(st.x, st.y));
    const FlatSite& lava = fs.lavaSite;
    if (lava.radius > 0) f.Put(lava.x, lava.y, fs.lava.slot, lava.z - f.g.At(lava.x, lava.y));

    // The route's low stretches stay free of tall things, so the camera never flies through a
    // crown.
    for (const Vector3& p : route)
        if (p.x > 0 && p.y > 0 && p.x < kSize && p.y < kSize && p.z - f.g.At(int(p.x), int(p.y)) < 16)
            f.Block(p.x, p.y, 6.0f);

    // Huts near the route: the first where the walk begins, the second further along the beach.
    auto nearRoute = [&](int x, int y, float want) {
        return std::fabs(RouteDistance(route, f.g, float(x), float(y)) - want);
    };
    int hx = 0, hy = 0;
    if (FindSite(
            f, fs.hut, 0.35f, 1.5f, 1.5f, 16.0f, sites, 40.0f,
            [&](int x, int y) {
                return std::fabs(std::hypot(x - walkX, y - walkY) - 40) + 0.5f * nearRoute(x, y, 22);
            },
            &hx, &hy)) {
        f.Put(hx, hy, fs.hut.slot, fs.hut.bounds.lo[2]);
        f.Block(float(hx), float(hy), 10);
        torch(world(fs.hut, hx, hy, -2.3f, -5.0f));
        torch(world(fs.hut, hx, hy, 2.3f, -5.0f));
        sites.push_back({hx, hy});
    }
    if (FindSite(
            f, fs.hut, 0.35f, 1.5f, 1.5f, 16.0f, sites, 90.0f,
            [&](int x, int y) { return nearRoute(x, y, 20); }, &hx, &hy)) {
        f.Put(hx, hy, fs.hut.slot, fs.hut.bounds.lo[2]);
        f.Block(float(hx), float(hy), 10);
        torch(world(fs.hut, hx, hy, 2.3f, -5.0f));
        sites.push_back({hx, hy});
    }
    // The stilt hut by the water.
    if (FindSite(
            f, fs.stiltHut, 0.8f, 1.0f, 1.2f, 4.0f, sites, 70.0f,
            [&](int x, int y) {
                float water = 1e9f;
                for (int k = 0; k < 16; k++)
                    for (float r = 4; r <= 16; r += 4) {
                        float a = 6.2831853f * k / 16;
                        if (f.E(x + int(std::cos(a) * r), y + int(std::sin(a) * r)) < 0)
                            water = std::min(water, r);
                    }
                return water * 2 + nearRoute(x, y, 18);
            },
            &hx, &hy)) {
        f.Put(hx, hy, fs.stiltHut.slot, fs.stiltHut.bounds.lo[2]);
        f.Block(float(hx), float(hy), 10);
        torch(world(fs.stiltHut, hx, hy, 1.6f, -8.4f));
        sites.push_back({hx, hy});
    }
    // The research station, right beside the route along the south coast, within reach of the
    // walk's start.
    if (FindSite(
            f, fs.station, 0.25f, 2.0f, 2.0f, 25.0f, sites, 60.0f,
            [&](int x, int y) {
                return nearRoute(x, y, 20) +
                       0.05f * std::max(0.0f, std::hypot(x - walkX, y - walkY) - 150.0f);
            },
            &hx, &hy)) {
        f.Put(hx, hy, fs.station.slot, fs.station.bounds.lo[2]);
        f.Block(float(hx), float(hy), 14);
        torch(world(fs.station, hx, hy, -4.4f, -5.0f));
        sites.push_back({hx, hy});
    }
    // Trodden paths from the walk's start to the huts and the station, and on between them.
    std::vector<Vector2i> stops = {{int(walkX), int(walkY)}};
    for (size_t i = 1; i < sites.size(); i++) stops.push_back(sites[i]);
    for (size_t i = 1; i < stops.size(); i++) {
        // Each stop joins the nearest one before it.
        size_t from = 0;
        for (size_t j = 1; j < i; j++)
            if (std::hypot(float(stops[j].x - stops[i].x), float(stops[j].y - stops[i].y)) <
                std::hypot(float(stops[from].x - stops[i].x), float(stops[from].y - stops[i].y)))
                from = j;
        f.Path(float(stops[from].x), float(stops[from].y), float(stops[i].x), float(stops[i].y),
               uint32_t(i * 977));
    }
    return sites;
}

// Low-frequency patches that gather trees into groves, 0 ... 1.
float Grove(int x, int y, uint32_t seed, float scale) {
    float n = TileFbm(float(x) / scale, float(y) / scale, int(1024 / scale), 3, 0.5f, seed);
    return Clamp01(0.5f + 1.2f * n);
}

// Chance per candidate of each vegetation kind at a grid point.
struct Chances {
    float p[7] = {};
};

// The lagoon: the water lying well inside the coast, 120 to 280 from the summit (as the
// fly-through finds it). Its shore is land within 32 of water and within `reach` of its middle.
struct Lagoon {
    float x = 0, y = 0, reach = 0;
    bool Shore(const Field& f, int px, int py) const {
        if (reach <= 0 || std::hypot(px - x, py - y) > reach) return false;
        for (int r : {4, 8, 12, 16, 20, 24, 28, 32})
            if (f.E(px + r, py) < 0 || f.E(px - r, py) < 0 || f.E(px, py + r) < 0 || f.E(px, py - r) < 0)
                return true;
        return false;
    }
};

Lagoon FindLagoon(const Field& f) {
    int sx = 0, sy = 0;
    float top = -1e9f;
    for (int y = 0; y < kSize; y += 4)
        for (int x = 0; x < kSize; x += 4)
            if (f.E(x, y) > top) top = f.E(x, y), sx = x, sy = y;
    double mx = 0, my = 0;
    int count = 0;
    for (int y = 0; y < kSize; y += 4)
        for (int x = 0; x < kSize; x += 4) {
            float r = std::hypot(float(x - sx), float(y - sy));
            if (r > 120 && r < 280 && f.E(x, y) < 0) mx += x, my += y, count++;
        }
    Lagoon l;
    if (count < 20) return l;
    l.x = float(mx / count), l.y = float(my / count);
    l.reach = 2.2f * std::sqrt(float(count) * 16.0f / 3.14159265f);
    return l;
}

// Groves and meadows: inside a grove the trees stand close, along its edge the undergrowth
// (bushes, ferns) gathers, and the open meadows between keep only the odd bush.
struct Groves {
    float inside, edge;
};
Groves GrovesAt(int x, int y, uint32_t seed, float scale, float walkBoost) {
    float g = Grove(x, y, seed, scale) + (walkBoost - 1) * 0.15f;
    float inside = SmoothStep(0.5f, 0.62f, g);
    return {inside, SmoothStep(0.36f, 0.5f, g) * (1 - inside)};
}

Chances ChancesAt(const Field& f, int x, int y, float slope, uint32_t seed, bool nearWater, bool lagoon,
                  float walkBoost) {
    Chances c;
    float e = f.E(x, y);
    auto& p = c.p;
    const int palm = int(ModelKind::Palm), fern = int(ModelKind::TreeFern), broad = int(ModelKind::BroadLeaf);
    const int conifer = int(ModelKind::Conifer), bush = int(ModelKind::Bush), reeds = int(ModelKind::Reeds);
    const int rock = int(ModelKind::Rock);
    Groves palms = GrovesAt(x, y, seed, 40, walkBoost), wood = GrovesAt(x, y, seed + 5, 64, walkBoost);
    if (slope > 0.55f) {
        p[rock] = 0.03f;
    } else if (lagoon && e < 16.0f) {
        // The lagoon's shore and the top of its bank: a dense ring of palms, a few broad-leaf
        // trees, reeds at the water's edge.
        p[palm] = 0.04f + 0.07f * palms.inside;
        p[broad] = 0.02f * wood.inside;
        p[bush] = 0.03f * palms.edge;
        if (e < 2.8f) p[reeds] = 0.35f;
    } else if (e < 4.5f) {
        p[palm] = 0.07f * palms.inside + 0.002f;
        p[bush] = 0.04f * palms.edge;
        if (nearWater && e < 2.8f) p[reeds] = 0.25f * Grove(x, y, seed + 9, 24);
    } else if (e < 28) {
        p[broad] = 0.09f * wood.inside + 0.001f;
        p[palm] = (e < 12 ? 0.05f : 0.01f) * palms.inside * (1 - wood.inside);
        p[fern] = 0.025f * wood.edge + 0.005f * wood.inside;
        p[bush] = 0.04f * wood.edge + 0.015f * palms.edge + 0.002f;
        p[rock] = 0.003f;
    } else if (e < 58) {
        p[conifer] = 0.1f * wood.inside + 0.004f;
        p[fern] = e < 40 ? 0.05f * wood.edge : 0.0f;
        p[bush] = 0.004f + 0.03f * wood.edge;
        p[rock] = 0.008f;
    } else {
        p[rock] = 0.006f;
    }
    return c;
}

// The bearing (degrees) towards the nearest open water within 40 units, or -1 when none.
float SeawardBearing(const Field& f, int x, int y) {
    for (int r = 4; r <= 40; r += 4)
        for (int k = 0; k < 16; k++) {
            float a = 6.2831853f * float(k) / 16;
            if (f.E(x + int(std::lround(std::cos(a) * r)), y + int(std::lround(std::sin(a) * r))) < -0.3f)
                return 22.5f * float(k);
        }
    return -1;
}

float BearingGap(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

// Room kept round a placed plant or rock, scaled by its size.
float Room(ModelKind k) {
    switch (k) {
    case ModelKind::Palm:
        return 3.0f;
    case ModelKind::BroadLeaf:
        return 4.6f;
    case ModelKind::Conifer:
        return 3.4f;
    case ModelKind::TreeFern:
        return 2.5f;
    case ModelKind::Bush:
        return 1.8f;
    case ModelKind::Reeds:
        return 1.2f;
    case ModelKind::Rock:
        return 2.5f;
    }
    return 2.0f;
}

void PlaceVegetation(Field& f, const std::vector<SlotRule>& rules, float walkX, float walkY, uint32_t seed) {
    const int step = 3;
    const Lagoon lagoon = FindLagoon(f);
    for (int gy = 8; gy < kSize - 8; gy += step)
        for (int gx = 8; gx < kSize - 8; gx += step) {
            int x = gx + int(HashUnit(gx, gy, 1, seed) * step),
                y = gy + int(HashUnit(gx, gy, 2, seed) * step);
            float e = f.E(x, y);
            if (e < 1.05f || f.Blocked(x, y)) continue;
            float slope = GroundSlope(f.g, x, y);
            bool nearWater = false;
            for (int r : {4, 8, 12})
                nearWater = nearWater || f.E(x + r, y) < 0 || f.E(x - r, y) < 0 || f.E(x, y + r) < 0 ||
                            f.E(x, y - r) < 0;
            float walkBoost = std::hypot(x - walkX, y - walkY) < 70 ? 1.5f : 1.0f;
            bool shore = lagoon.Shore(f, x, y);
            Chances c = ChancesAt(f, x, y, slope, seed, nearWater, shore, walkBoost);
            float r = HashUnit(x, y, 3, seed), sum = 0;
            int kind = -1;
            for (int k = 0; k < 7; k++) {
                sum += c.p[k];
                if (r < sum) {
                    kind = k;
                    break;
                }
            }
            if (kind < 0) continue;
            // One of the kind's slots (its models and sizes), steep enough ground permitting.
            // Palms by the water lean out over it; elsewhere they and every other tree stand
            // upright.
            float seaward = kind == int(ModelKind::Palm) && e < 6 ? SeawardBearing(f, x, y) : -1.0f;
            bool lean = seaward >= 0 && HashUnit(x, y, 5, seed) < 0.75f;
            std::vector<const SlotRule*> fit;
            for (const SlotRule& s : rules) {
                if (int(s.kind) != kind || slope > s.maxSlope) continue;
                if (lean ? s.leanDeg < 0 || BearingGap(s.leanDeg, seaward) > 61 : s.leanDeg >= 0) continue;
                fit.push_back(&s);
            }
            if (fit.empty()) continue;
            const SlotRule& rule = *fit[size_t(HashUnit(x, y, 4, seed) * fit.size()) % fit.size()];
            f.Put(x, y, rule.slot, -rule.sink);
            f.Block(float(x), float(y), Room(ModelKind(kind)));
            // Leaf litter under the crowns of the woods.
            const ModelKind k = ModelKind(kind);
            if (k == ModelKind::BroadLeaf || k == ModelKind::Conifer || k == ModelKind::TreeFern)
                Field::Splat(f.marks.forest, float(x), float(y), k == ModelKind::TreeFern ? 3.0f : 6.5f,
                             0.9f);
        }
}

} // namespace

std::vector<PlacedInstance> PlaceObjects(const IslandShape& ground, const std::vector<SlotRule>& vegetation,
                                         const FunctionalSlots& functional, const std::vector<Vector3>& route,
                                         float walkStartX, float walkStartY, uint32_t seed,
                                         CoverMarks* marks) {
    Field f(ground);
    PlaceFunctional(f, functional, route, walkStartX, walkStartY);
    PlaceVegetation(f, vegetation, walkStartX, walkStartY, seed * 2654435761u + 12345u);
    if (marks) *marks = std::move(f.marks);
    return f.out;
}
