// The site-fitted objects: the cave with its carved trench, the crater's lava lake and the
// stream down a gully.
#include "tools/islandgen/ObjectSites.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/islandgen/ImageKit.h"
#include "tools/islandgen/ObjectModels.h"

namespace {

constexpr float kPi = 3.14159265f;

Vector3 V(float x, float y, float z) {
    return Vector3{x, y, z};
}

float H(const IslandShape& s, int x, int y) {
    return s.At(std::clamp(x, 0, s.size - 1), std::clamp(y, 0, s.size - 1));
}

// The tunnel's cross-section (x across, z up from the floor), counter-clockwise seen from the
// mouth: the flat floor first.
const Vec2 kSection[] = {{-2.2f, 0.0f}, {2.2f, 0.0f},  {2.7f, 1.3f},  {2.1f, 2.9f},
                         {0.8f, 3.6f},  {-0.8f, 3.6f}, {-2.1f, 2.9f}, {-2.7f, 1.3f}};
constexpr int kSectionPoints = 8;

struct Station {
    float y, scale;
};
// Along the cave: the tunnel, then the chamber swelling to twice the tunnel's size.
const Station kStations[] = {{0, 1},      {2.5f, 1},  {5, 1.05f}, {7.5f, 1},     {10, 1.1f},   {12, 1.5f},
                             {14, 1.85f}, {16, 2.0f}, {18, 1.9f}, {19.5f, 1.5f}, {20.5f, 0.9f}};
constexpr int kStationCount = int(sizeof(kStations) / sizeof(kStations[0]));

// Interior of the cave: rings of the section along y, faces turned inwards, walls roughened.
void CaveInterior(KitMesh& m, int stone, uint32_t seed) {
    std::vector<std::vector<int>> rings;
    for (int k = 0; k < kStationCount; k++) {
        const Station& st = kStations[k];
        float floor = CaveFloor(st.y);
        std::vector<int> ring;
        for (int i = 0; i <= kSectionPoints; i++) {
            Vec2 p = kSection[i % kSectionPoints];
            float x = p.x * st.scale, z = p.y * st.scale;
            // The mouth stays clean so it meets the facade; floor points stay flat to walk on.
            if (k > 0 && p.y > 0.1f) {
                float n = TileNoise3(x * 0.6f + 4, st.y * 0.6f + 4, z * 0.6f + 4, 16, seed);
                x += n * 0.35f * (x > 0 ? 1 : -1);
                z += n * 0.25f;
            }
            Vector3 pos = V(x, st.y, floor + z);
            Vector3 inward = Normalized(V(-p.x, 0, 1.6f - p.y));
            ring.push_back(m.Vertex(pos, inward, float(i) / 2.0f, st.y / 3.0f));
        }
        rings.push_back(ring);
    }
    for (int k = 0; k + 1 < kStationCount; k++)
        for (int i = 0; i < kSectionPoints; i++)
            m.Quad(rings[k][i], rings[k][i + 1], rings[k + 1][i + 1], rings[k + 1][i], stone);
    // The far end closed with a fan.
    const Station& last = kStations[kStationCount - 1];
    int tip = m.Vertex(V(0, last.y + 1.0f, CaveFloor(last.y) + 1.2f), V(0, -1, 0), 0.5f, 0);
    for (int i = 0; i < kSectionPoints; i++) m.Tri(rings.back()[i], rings.back()[i + 1], tip, stone);
}

// Height of the rock over the cave at (x, y) from the mouth: the hillside itself at the sides
// and where the tunnel runs deep, a crag at the front that the mouth opens into (about 7 m of
// rock face in the middle, falling to the hillside at the sides and leaning back into the hill),
// and everywhere above the roof the tunnel and the chamber need.
float LidHeight(const IslandShape& orig, const CaveSite& site, float x, float y, uint32_t seed) {
    float ground = GroundAt(orig, float(site.mouthX) + x, float(site.mouthY) + y) - site.floorZ;
    float n = TileNoise(x * 0.5f + 8, y * 0.5f + 8, 16, seed);
    float lumps = TileNoise(x * 0.25f + 3, y * 0.25f + 3, 16, seed + 7);
    float ax = x / float(kCaveHalfWidth);
    float across = std::max(0.0f, 1 - ax * ax);
    float roof = CaveFloor(y) + 4.4f;
    for (const Station& st : kStations)
        if (std::fabs(st.y - y) < 2.6f) roof = std::max(roof, CaveFloor(st.y) + 3.6f * st.scale + 0.9f);
    float back = 1 - SmoothStep(0.5f, 9.0f, y);
    float crag = (7.0f + 1.0f * n + 0.9f * lumps) * std::pow(across, 0.6f) * back;
    float rock = std::max(roof + 0.3f * n + 0.6f * std::max(0.0f, lumps), crag);
    // Sunk into the hillside at the sides, so no wall of the lid stands out of the slope.
    return ground - 0.3f + std::max(0.0f, rock - ground + 0.3f) * std::pow(across, 0.35f);
}

// A polyline resampled to `count` points evenly spaced along its length.
std::vector<Vector3> Resampled(const std::vector<Vector3>& line, int count) {
    std::vector<float> at(line.size(), 0);
    for (size_t i = 1; i < line.size(); i++) at[i] = at[i - 1] + Length(line[i] - line[i - 1]);
    std::vector<Vector3> out;
    size_t seg = 0;
    for (int k = 0; k < count; k++) {
        float want = at.back() * float(k) / float(count - 1);
        while (seg + 2 < line.size() && at[seg + 1] < want) seg++;
        float len = std::max(1e-6f, at[seg + 1] - at[seg]);
        float t = std::clamp((want - at[seg]) / len, 0.0f, 1.0f);
        out.push_back(line[seg] + (line[seg + 1] - line[seg]) * t);
    }
    return out;
}

} // namespace

float GroundAt(const IslandShape& s, float x, float y) {
    x = std::clamp(x, 0.0f, float(s.size - 1));
    y = std::clamp(y, 0.0f, float(s.size - 1));
    int ix = std::min(int(x), s.size - 1), iy = std::min(int(y), s.size - 1);
    int jx = std::min(ix + 1, s.size - 1), jy = std::min(iy + 1, s.size - 1);
    float fx = x - float(ix), fy = y - float(iy);
    float z00 = s.At(ix, iy), z10 = s.At(jx, iy), z01 = s.At(ix, jy), z11 = s.At(jx, jy);
    if (fx + fy <= 1.0f) return z00 + fx * (z10 - z00) + fy * (z01 - z00);
    return z11 + (1.0f - fx) * (z01 - z11) + (1.0f - fy) * (z10 - z11);
}

float CaveFloor(float y) {
    return y <= 0 ? 0.1f : 0.1f - 2.6f * std::min(1.0f, y / 11.0f);
}

CaveSite FindCaveSite(const IslandShape& s) {
    // The summit: the cave lies on the flank below it, on the side facing the sun (-y).
    int sx = s.size / 2, sy = s.size / 2;
    float top = -1e9f;
    for (int y = 0; y < s.size; y += 4)
        for (int x = 0; x < s.size; x += 4)
            if (s.At(x, y) > top) top = s.At(x, y), sx = x, sy = y;
    CaveSite best;
    float bestScore = 1e9f;
    for (int y = sy - 260; y < sy - 60; y += 2) {
        for (int x = sx - 80; x <= sx + 80; x += 2) {
            if (x < 20 || y < 20 || x > s.size - 20 || y > s.size - 40) continue;
            float e = H(s, x, y) - kIslandWaterLevel;
            if (e < 8 || e > 40) continue;
            // Rising steadily into the hill, level across, falling away in front.
            float rise = (H(s, x, y + 20) - H(s, x, y)) / 20.0f;
            float across = std::fabs(H(s, x + 7, y + 10) - H(s, x - 7, y + 10));
            float front = H(s, x, y) - H(s, x, y - 6);
            if (rise < 0.3f || rise > 0.9f || across > 3.0f || front < 0.3f) continue;
            float score = std::fabs(rise - 0.5f) * 4 + across * 0.5f + std::fabs(float(x - sx)) * 0.01f;
            if (score < bestScore) bestScore = score, best.mouthX = x, best.mouthY = y;
        }
    }
    if (bestScore == 1e9f) best.mouthX = sx, best.mouthY = sy - 150; // a featureless island still gets one
    best.floorZ = H(s, best.mouthX, best.mouthY);
    return best;
}

bool CaveCarves(int dx, int dy) {
    if (dy < kCaveCarveFrom || dy > kCaveCarveTo || std::abs(dx) > kCaveCarveHalf) return false;
    // The section's half width where it is widest near dy, plus the walls' roughness and a unit.
    float scale = 1;
    for (const Station& st : kStations)
        if (std::fabs(st.y - float(dy)) < 2.6f) scale = std::max(scale, st.scale);
    return float(std::abs(dx)) <= 2.7f * scale + 0.35f + 1.0f;
}

void CarveCave(IslandShape& s, const CaveSite& site) {
    // The entrance row is levelled to the floor beside the mouth, so no ground pokes through.
    for (int dx = -3; dx <= 3; dx++) {
        int x = site.mouthX + dx;
        if (dx == 0 || x < 0 || x >= s.size) continue;
        float& h = s.height[size_t(site.mouthY) * s.size + x];
        h = std::min(h, site.floorZ);
    }
    for (int dy = kCaveCarveFrom; dy <= kCaveCarveTo; dy++)
        for (int dx = -kCaveCarveHalf; dx <= kCaveCarveHalf; dx++) {
            int x = site.mouthX + dx, y = site.mouthY + dy;
            if (!CaveCarves(dx, dy) || x < 0 || y < 0 || x >= s.size || y >= s.size) continue;
            float& h = s.height[size_t(y) * s.size + x];
            h = std::min(h, site.floorZ + CaveFloor(float(dy)) - 1.5f);
        }
}

QgfOutModel MakeCave(const IslandShape& orig, const CaveSite& site, uint32_t seed) {
    ModelMaker mk;
    int stone = mk.Material("stone.jpg"), hill = mk.Material(kCaveHillTexture);
    int wall = mk.Material("cavewall.jpg");
    KitMesh& m = mk.Part(0);
    CaveInterior(m, wall, seed);

    // The lid on a grid over the footprint, with skirts down below the carved ground.
    const int nx = 8, ny = 11;
    const float skirt = CaveFloor(kCaveLength) - 3.0f;
    std::vector<int> grid;
    auto px = [&](int i) { return -float(kCaveHalfWidth) + 2.0f * kCaveHalfWidth * i / nx; };
    auto py = [&](int j) { return float(kCaveLength) * j / ny; };
    for (int j = 0; j <= ny; j++)
        for (int i = 0; i <= nx; i++) {
            float x = px(i), y = py(j);
            auto h = [&](float hx, float hy) { return LidHeight(orig, site, hx, hy, seed + 1); };
            Vector3 up =
                Normalized(V(h(x - 0.5f, y) - h(x + 0.5f, y), h(x, y - 0.5f) - h(x, y + 0.5f), 1.0f));
            grid.push_back(m.Vertex(V(x, y, h(x, y)), up, (x + kCaveHalfWidth) / (2.0f * kCaveHalfWidth),
                                    y / float(kCaveLength)));
        }
    for (int j = 0; j < ny; j++)
        for (int i = 0; i < nx; i++) {
            int a = grid[j * (nx + 1) + i], b = grid[j * (nx + 1) + i + 1];
            int c = grid[(j + 1) * (nx + 1) + i + 1], d = grid[(j + 1) * (nx + 1) + i];
            m.Quad(a, b, c, d, hill);
        }
    // Skirts: left, right and back edges of the lid straight down.
    auto edge = [&](Vector3 a, Vector3 b) {
        FlatQuad(m, V(a.x, a.y, skirt), V(b.x, b.y, skirt), b, a, stone, 0.2f);
    };
    auto lid = [&](int i, int j) { return m.vertices[grid[j * (nx + 1) + i]].p; };
    for (int j = 0; j < ny; j++) {
        edge(lid(0, j + 1), lid(0, j));
        edge(lid(nx, j), lid(nx, j + 1));
    }
    for (int i = 0; i < nx; i++) edge(lid(i + 1, ny), lid(i, ny));

    // The rock face: from the mouth's ring out to the lid's front edge, in loops between the
    // two. The middle loops are recessed and broken by noise above head height, so the face
    // reads as weathered rock with an overhang over the mouth, not a wall with a door in it.
    std::vector<Vector3> inner, outer;
    inner.push_back(V(kSection[0].x, 0, skirt));
    for (int i : {0, 7, 6, 5, 4, 3, 2, 1}) inner.push_back(V(kSection[i].x, 0, CaveFloor(0) + kSection[i].y));
    inner.push_back(V(kSection[1].x, 0, skirt));
    outer.push_back(V(px(0), 0, skirt));
    for (int i = 0; i <= nx; i++) outer.push_back(lid(i, 0));
    outer.push_back(V(px(nx), 0, skirt));
    const int around = 28, loops = 4;
    std::vector<Vector3> in = Resampled(inner, around), out = Resampled(outer, around);
    std::vector<std::vector<Vector3>> face;
    for (int k = 0; k <= loops; k++) {
        float t = float(k) / float(loops);
        std::vector<Vector3> loop;
        for (int i = 0; i < around; i++) {
            Vector3 p = in[i] + (out[i] - in[i]) * t;
            float crag = 0.5f + 0.5f * TileNoise(float(i) * 0.7f + 2, t * 3 + 5, 16, seed + 11);
            float recess = std::sin(kPi * t) * (0.3f + 1.2f * crag) * SmoothStep(1.5f, 3.5f, p.z);
            p.y += recess;
            p.x += std::sin(kPi * t) * 0.4f * TileNoise(float(i) * 0.9f, t * 4, 16, seed + 12);
            loop.push_back(p);
        }
        face.push_back(loop);
    }
    // Every face triangle faces out of the hill (-y).
    auto front = [&](Vector3 p, Vector3 q, Vector3 r) {
        if (Cross(q - p, r - p).y > 0) std::swap(q, r);
        FlatTri(m, p, q, r, stone, 0.2f);
    };
    for (int k = 0; k < loops; k++)
        for (int i = 0; i + 1 < around; i++) {
            front(face[k][i], face[k + 1][i], face[k + 1][i + 1]);
            front(face[k][i], face[k + 1][i + 1], face[k][i + 1]);
        }
    // Torchlight inside the chamber and at the bend.
    mk.qgf.lights.push_back({-3.0f, 15.0f, CaveFloor(15) + 3.0f, 255, 170, 90, 2.5f, 12.0f});
    mk.qgf.lights.push_back({3.2f, 17.5f, CaveFloor(17) + 2.5f, 255, 150, 70, 2.0f, 10.0f});
    // The tunnel's own glow sits deep enough that the mouth stays dark from outside.
    mk.qgf.lights.push_back({0.0f, 10.0f, CaveFloor(10) + 3.0f, 255, 190, 120, 1.5f, 6.0f});
    return mk.Finish();
}

Image CaveHillTexture(const CoverImage& cover, const IslandShape& original, const CaveSite& site,
                      uint32_t seed) {
    const int w = 64, h = 128;
    Image img(w, h, 3);
    if (cover.side <= 0) return img;
    const float perUnit = float(cover.side) / float(kTerrainSize);
    auto coverAt = [&](float x, float y, int c) {
        float fx = std::clamp(x * perUnit - 0.5f, 0.0f, float(cover.side - 1));
        float fy = std::clamp(y * perUnit - 0.5f, 0.0f, float(cover.side - 1));
        int ix = std::min(int(fx), cover.side - 2), iy = std::min(int(fy), cover.side - 2);
        float tx = fx - float(ix), ty = fy - float(iy);
        auto at = [&](int px, int py) {
            return float(cover.rgb[(size_t(py) * cover.side + px) * 3 + c]) / 255.0f;
        };
        return (at(ix, iy) * (1 - tx) + at(ix + 1, iy) * tx) * (1 - ty) +
               (at(ix, iy + 1) * (1 - tx) + at(ix + 1, iy + 1) * tx) * ty;
    };
    for (int r = 0; r < h; r++)
        for (int col = 0; col < w; col++) {
            // The loader puts the last row at v = 0: row r lies at y = length * (1 - (r + 0.5) / h).
            float x = -float(kCaveHalfWidth) + 2.0f * kCaveHalfWidth * (float(col) + 0.5f) / float(w);
            float y = float(kCaveLength) * (1.0f - (float(r) + 0.5f) / float(h));
            float wx = float(site.mouthX) + x, wy = float(site.mouthY) + y;
            Rgb ground{coverAt(wx, wy, 0), coverAt(wx, wy, 1), coverAt(wx, wy, 2)};
            // The cover's own fine grain, which the terrain gets from its detail texture.
            float grain = TileFbm(x * 1.3f + 40, y * 1.3f + 40, 64, 3, 0.5f, seed + 21);
            ground = Mix(ground, {ground.r * 0.8f, ground.g * 0.8f, ground.b * 0.8f}, Clamp01(0.5f + grain));
            float proud =
                LidHeight(original, site, x, y, seed + 1) - (GroundAt(original, wx, wy) - site.floorZ);
            float n = TileFbm(x * 0.9f + 7, y * 0.9f + 7, 64, 4, 0.55f, seed + 22);
            Rgb rock = Mix({0.30f, 0.29f, 0.27f}, {0.55f, 0.53f, 0.49f}, Clamp01(0.5f + 0.8f * n));
            PutRgb(img, col, r, Mix(ground, rock, SmoothStep(0.2f, 1.2f, proud)));
        }
    return img;
}

FlatSite FindLavaSite(const IslandShape& s) {
    // The lake fills the crater's level floor a little above it and reaches in under the
    // inner wall, so its edge never shows.
    FlatSite f{int(std::lround(s.crater.x)), int(std::lround(s.crater.y)), 0, 0};
    if (s.craterFloor <= 0) return f; // no crater: no lake
    const int reach = int(std::ceil(s.craterFloor));
    float lo = 1e9f;
    for (int y = f.y - reach; y <= f.y + reach; y++)
        for (int x = f.x - reach; x <= f.x + reach; x++)
            if (std::hypot(float(x - f.x), float(y - f.y)) <= s.craterFloor) lo = std::min(lo, H(s, x, y));
    f.z = lo + 0.5f;
    f.radius = s.craterFloor + 3.0f;
    return f;
}

namespace {

// Builds a site model twice: once about the world origin to measure it, then with its points
// moved by less than a unit so that its centre falls on a grid point exactly (the program
// centres every model on its instance's grid point). build(dx, dy, ox, oy) moves the world
// points by (dx, dy) and writes them relative to (ox, oy).
template <typename Build> QgfOutModel CentredOnGrid(Build build, int* cx, int* cy, float* minZ) {
    Bounds3 b = ModelBounds(build(0.0f, 0.0f, 0.0f, 0.0f));
    *cx = int(std::lround(b.Centre(0)));
    *cy = int(std::lround(b.Centre(1)));
    float dx = float(*cx) - b.Centre(0), dy = float(*cy) - b.Centre(1);
    QgfOutModel model = build(dx, dy, float(*cx), float(*cy));
    *minZ = ModelBounds(model).lo[2];
    return model;
}

} // namespace

QgfOutModel MakeLava(const IslandShape& s, FlatSite& site) {
    // A molten lake filling the crater floor: a level sheet, bright from its own light.
    (void)s;
    const float cx0 = float(site.x), cy0 = float(site.y), level = site.z, radius = site.radius;
    const uint32_t edgeSeed = uint32_t(site.x * 31 + site.y);
    auto build = [&](float dx, float dy, float ox, float oy) {
        ModelMaker mk;
        int lava = mk.Material("crater_lava.jpg");
        KitMesh& m = mk.Part(0);
        const int n = 28, rings = 5;
        // The melt wells up a little in the middle.
        auto at = [&](float x, float y, float rise) { return V(x + dx - ox, y + dy - oy, level + rise); };
        int centre = m.Vertex(at(cx0, cy0, 0.4f), V(0, 0, 1), cx0 / 14.0f, cy0 / 14.0f);
        std::vector<std::vector<int>> ring(rings + 1);
        for (int r = 1; r <= rings; r++)
            for (int k = 0; k <= n; k++) {
                float a = 2 * kPi * float(k % n) / n;
                float edge = radius * (0.92f + 0.12f * HashUnit(k % n, 0, 0, edgeSeed));
                float rr = edge * float(r) / rings;
                float x = cx0 + std::cos(a) * rr, y = cy0 + std::sin(a) * rr;
                float f = float(r) / rings;
                ring[r].push_back(m.Vertex(at(x, y, 0.4f * (1 - f * f)), V(0, 0, 1), x / 14.0f, y / 14.0f));
            }
        for (int k = 0; k < n; k++) {
            m.Tri(centre, ring[1][k], ring[1][k + 1], lava);
            for (int r = 1; r < rings; r++)
                m.Quad(ring[r][k], ring[r + 1][k], ring[r + 1][k + 1], ring[r][k + 1], lava);
        }
        // The lake lights itself and the fountains: the vertex light that the program works
        // out from the model's lights makes it glow whatever the sun does.
        Vector3 c = at(cx0, cy0, 0.2f);
        mk.qgf.lights.push_back({c.x, c.y, c.z, 255, 170, 80, radius * 1.2f, radius * 2.2f});
        return mk.Finish();
    };
    float minZ = 0;
    QgfOutModel model = CentredOnGrid(build, &site.x, &site.y, &minZ);
    site.z = minZ;
    return model;
}

StreamSite FindStreamSite(const IslandShape& s) {
    // The water runs down the valley the landform cut for it, from the spring to the sea.
    StreamSite site;
    for (const GridPoint2& p : s.stream) {
        float z = GroundAt(s, p.x, p.y);
        site.path.push_back(V(p.x, p.y, z));
        if (z < kIslandWaterLevel - 0.4f) break;
    }
    return site;
}

namespace {

// A ribbon laid on the ground along path[i0 .. i1] (world points), `half` wide to each side at
// point i, `above` over the ground; u across (0 ... uAcross), v along from v0 (one unit per
// `vPerUnit`), written relative to (ox, oy).
void Ribbon(KitMesh& m, const IslandShape& s, const std::vector<Vector3>& path, size_t i0, size_t i1,
            float ox, float oy, float above, const std::function<float(size_t)>& half, float v0,
            float vPerUnit, float uAcross, bool vAlong, int material) {
    const size_t n = path.size();
    int prev[2] = {-1, -1};
    float v = v0;
    for (size_t i = i0; i <= i1; i++) {
        Vector3 d = path[std::min(i + 1, n - 1)] - path[i > 0 ? i - 1 : 0];
        Vector3 side = Normalized(V(d.y, -d.x, 0)) * half(i); // to the right looking downhill
        if (i > i0) v += Length(path[i] - path[i - 1]) / vPerUnit;
        Vector3 l = path[i] - side, r = path[i] + side;
        l.z = GroundAt(s, l.x, l.y) + above;
        r.z = GroundAt(s, r.x, r.y) + above;
        Vector3 o = V(ox, oy, 0);
        int cur[2];
        if (vAlong)
            cur[0] = m.Vertex(l - o, V(0, 0, 1), 0, v), cur[1] = m.Vertex(r - o, V(0, 0, 1), uAcross, v);
        else
            cur[0] = m.Vertex(l - o, V(0, 0, 1), v, 0), cur[1] = m.Vertex(r - o, V(0, 0, 1), v, uAcross);
        if (i > i0) m.Quad(prev[1], cur[1], cur[0], prev[0], material);
        prev[0] = cur[0], prev[1] = cur[1];
    }
}

// The program centres a model on its grid point. A stretch must stay where it is to meet its
// neighbours, so instead of moving it a speck buried under the ground stretches its box until
// the box's middle is a grid point; returns that point.
void CentreBoxOnGrid(KitMesh& m, const IslandShape& s, int material, int* cx, int* cy) {
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (const auto& v : m.vertices) {
        const float c[3] = {v.p.x, v.p.y, v.p.z};
        for (int a = 0; a < 3; a++) lo[a] = std::min(lo[a], c[a]), hi[a] = std::max(hi[a], c[a]);
    }
    // Model coordinates are world ones here; the speck goes beyond the high corner.
    const float gx = std::ceil(0.5f * (lo[0] + hi[0])), gy = std::ceil(0.5f * (lo[1] + hi[1]));
    const float x = 2 * gx - lo[0], y = 2 * gy - lo[1];
    const float z = std::max(lo[2] + 0.01f, GroundAt(s, x, y) - 0.5f);
    const int a = m.Vertex(V(x, y, z), V(0, 0, 1), 0, 0), b = m.Vertex(V(x - 0.05f, y, z), V(0, 0, 1), 0, 0),
              c = m.Vertex(V(x, y - 0.05f, z), V(0, 0, 1), 0, 0);
    m.Tri(a, b, c, material);
    *cx = int(gx), *cy = int(gy);
}

// Cuts a long site model into stretches of about `length` units, each its own model in world
// coordinates relative to its grid point.
template <typename Build>
std::vector<SitePiece> Stretches(const IslandShape& s, const std::vector<Vector3>& path, float length,
                                 Build build) {
    std::vector<SitePiece> out;
    if (path.size() < 2) return out;
    size_t i0 = 0;
    float v0 = 0;
    while (i0 + 1 < path.size()) {
        size_t i1 = i0;
        float run = 0;
        while (i1 + 1 < path.size() && run < length) run += Length(path[i1 + 1] - path[i1]), i1++;
        // Built twice: in world units to find its grid point, then relative to it.
        ModelMaker probe;
        int material = build(probe, i0, i1, 0.0f, 0.0f, v0);
        SitePiece piece;
        CentreBoxOnGrid(probe.Part(0), s, material, &piece.x, &piece.y);
        ModelMaker mk;
        material = build(mk, i0, i1, float(piece.x), float(piece.y), v0);
        KitMesh& m = mk.Part(0);
        const auto& speck = probe.Part(0).vertices;
        int c[3];
        for (int k = 0; k < 3; k++) {
            Vector3 p = speck[speck.size() - 3 + size_t(k)].p - V(float(piece.x), float(piece.y), 0);
            c[k] = m.Vertex(p, V(0, 0, 1), 0, 0);
        }
        m.Tri(c[0], c[1], c[2], material);
        piece.model = mk.Finish();
        piece.minZ = ModelBounds(piece.model).lo[2];
        out.push_back(std::move(piece));
        v0 += run;
        i0 = i1;
    }
    return out;
}

} // namespace

std::vector<SitePiece> MakeStream(const IslandShape& s, const StreamSite& site) {
    // The water scrolls down a ribbon in the valley floor; a pool where the spring rises.
    const std::vector<Vector3>& path = site.path;
    float length = 0;
    for (size_t i = 1; i < path.size(); i++) length += Length(path[i] - path[i - 1]);
    return Stretches(
        s, path, length / 3 + 0.01f, [&](ModelMaker& mk, size_t i0, size_t i1, float ox, float oy, float v0) {
            int fall = mk.Material("fall_uvanim.jpg");
            KitMesh& m = mk.Part(0);
            Ribbon(
                m, s, path, i0, i1, ox, oy, 0.18f, [](size_t) { return 1.1f; }, v0 / 3.0f, 3.0f, 1.0f, true,
                fall);
            if (i0 == 0) {
                int pool = mk.Material("pool_water.jpg");
                Vector3 c = path.front() - V(ox, oy, 0);
                float z = GroundAt(s, path.front().x, path.front().y) + 0.22f;
                int centre = m.Vertex(V(c.x, c.y, z), V(0, 0, 1), 0.5f, 0.5f);
                std::vector<int> rim;
                for (int k = 0; k <= 12; k++) {
                    float a = 2 * kPi * k / 12;
                    rim.push_back(m.Vertex(V(c.x + 1.8f * std::cos(a), c.y + 1.8f * std::sin(a), z),
                                           V(0, 0, 1), 0.5f + 0.4f * std::cos(a), 0.5f + 0.4f * std::sin(a)));
                }
                for (int k = 0; k < 12; k++) m.Tri(centre, rim[k], rim[k + 1], pool);
            }
            return fall;
        });
}

std::vector<SitePiece> MakeLavaFlow(const IslandShape& s, StreamSite& site) {
    // The live flow: a glowing ribbon down the middle of its tongue, narrowing as it cools, with a
    // light over each stretch.
    site.path.clear();
    for (const GridPoint2& p : s.lavaFlow) site.path.push_back(V(p.x, p.y, GroundAt(s, p.x, p.y)));
    const std::vector<Vector3>& path = site.path;
    const size_t n = path.size();
    auto half = [n](size_t i) {
        float t = float(i) / float(std::max<size_t>(1, n - 1));
        return 2.4f - 1.4f * t + 0.3f * std::sin(float(i) * 0.7f);
    };
    return Stretches(s, path, 1e9f, [&](ModelMaker& mk, size_t i0, size_t i1, float ox, float oy, float v0) {
        int lava = mk.Material("crater_lava.jpg");
        Ribbon(mk.Part(0), s, path, i0, i1, ox, oy, 0.2f, half, v0 / 12.0f, 12.0f, 0.35f, false, lava);
        // Lights along the flow, each between the heights of the ground either side of it
        // along the flow (so inside the model's box).
        for (int k = 0; k < 3; k++) {
            size_t a = i0 + (i1 - i0) * size_t(2 * k) / 6, c = i0 + (i1 - i0) * size_t(2 * k + 2) / 6;
            Vector3 p = path[(a + c) / 2] - V(ox, oy, 0);
            p.z = 0.5f * (path[a].z + path[c].z) + 0.2f;
            mk.qgf.lights.push_back({p.x, p.y, p.z, 255, 150, 70, 6.0f, 14.0f});
        }
        return lava;
    });
}
