// The terrain's bintree level of detail: per-point errors and spheres built once, a mesh per
// view built by top-down refinement.
#include "external/terrain/TerrainLod.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

struct Point {
    int x, y;
};

float Dist3(const TerrainLodGrid& g, int i, int j) {
    int n1 = g.n + 1;
    float dx = float(i % n1 - j % n1), dy = float(i / n1 - j / n1), dz = g.point[i].z - g.point[j].z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Point (x, y) is the middle of the hypotenuse from (x, y) - h to (x, y) + h; its diamond's
// other corners lie at +-p, its four children half-way to the corners.
void SaturatePoint(TerrainLodGrid* g, int x, int y, int hx, int hy) {
    const int n = g->n, n1 = n + 1;
    auto inside = [n](int a, int b) { return a >= 0 && b >= 0 && a <= n && b <= n; };
    const int px = -hy, py = hx;
    const int m = y * n1 + x;
    float own = std::fabs(g->point[m].z -
                          0.5f * (g->point[(y - hy) * n1 + x - hx].z + g->point[(y + hy) * n1 + x + hx].z));
    float e = own, r = 0;
    const int corners[4][2] = {{hx, hy}, {-hx, -hy}, {px, py}, {-px, -py}};
    for (const auto& c : corners)
        if (inside(x + c[0], y + c[1])) r = std::max(r, Dist3(*g, m, (y + c[1]) * n1 + x + c[0]));
    if (((hx + px) | (hy + py)) & 1) {
        g->point[m].error = e;
        g->point[m].radius = r;
        return;
    }
    const int kids[4][2] = {{(hx + px) / 2, (hy + py) / 2},
                            {(hx - px) / 2, (hy - py) / 2},
                            {(-hx + px) / 2, (-hy + py) / 2},
                            {(-hx - px) / 2, (-hy - py) / 2}};
    for (const auto& k : kids) {
        int cx = x + k[0], cy = y + k[1];
        if (!inside(cx, cy)) continue;
        int c = cy * n1 + cx;
        e = std::max(e, g->point[c].error);
        r = std::max(r, Dist3(*g, m, c) + g->point[c].radius);
    }
    g->point[m].error = e;
    g->point[m].radius = r;
}

struct Refiner {
    TerrainLodGrid* g;
    const TerrainLodView* view;
    TerrainLodMesh* mesh;
    float kappa; // threshold / pixels per unit
    int budget;
    bool over = false;

    int Index(Point p) const { return p.y * (g->n + 1) + p.x; }

    uint32_t Emit(Point p) {
        TerrainLodPoint& s = g->point[size_t(Index(p))];
        if (s.slot != UINT32_MAX && s.stamp == g->frame) return s.slot;
        const uint32_t slot = uint32_t(mesh->xyz.size() / 3);
        mesh->xyz.push_back(float(p.x));
        mesh->xyz.push_back(float(p.y));
        mesh->xyz.push_back(s.shown);
        s.slot = slot;
        return slot;
    }

    bool SectorShown(Point a, Point b, Point c) const {
        if (!view->sectorMask) return true;
        int cx = std::min(31, std::max(0, (a.x + b.x + c.x) / 3 / 32));
        int cy = std::min(31, std::max(0, (a.y + b.y + c.y) / 3 / 32));
        int k = cy * 32 + cx;
        return (view->sectorMask[k >> 3] >> (k & 7)) & 1;
    }

    void Triangle(Point v0, Point v1, Point v2) {
        if (!SectorShown(v0, v1, v2)) return;
        if (mesh->triangles >= budget) {
            over = true;
            return;
        }
        // Counter-clockwise seen from above.
        mesh->index.push_back(Emit(v2));
        mesh->index.push_back(Emit(v1));
        mesh->index.push_back(Emit(v0));
        mesh->triangles++;
    }

    void Show(int i, float z) {
        TerrainLodPoint& p = g->point[size_t(i)];
        p.stamp = g->frame;
        p.slot = UINT32_MAX;
        p.shown = z;
    }

    // Triangle v0, v1 (right angle), v2; planes: bit set = not yet known to be inside.
    void Refine(Point v0, Point v1, Point v2, unsigned planes) {
        if (over) return;
        int sx = v0.x + v2.x, sy = v0.y + v2.y;
        if ((sx | sy) & 1) {
            Triangle(v0, v1, v2);
            return;
        }
        Point m{sx / 2, sy / 2};
        const int i = Index(m);
        const TerrainLodPoint& point = g->point[size_t(i)];
        // The children's midpoints: their loads overlap this visit's tests.
        const int n1 = g->n + 1;
        __builtin_prefetch(&g->point[size_t(((v0.y + v1.y) >> 1) * n1 + ((v0.x + v1.x) >> 1))]);
        __builtin_prefetch(&g->point[size_t(((v2.y + v1.y) >> 1) * n1 + ((v2.x + v1.x) >> 1))]);
        const float mz = point.z, r = point.radius;
        for (int k = 0; k < 6 && planes; k++) {
            if (!(planes & (1u << k))) continue;
            const float* pl = view->planes[k];
            float d = pl[0] * float(m.x) + pl[1] * float(m.y) + pl[2] * mz + pl[3];
            if (d < -r) return;
            if (d > r) planes &= ~(1u << k);
        }
        float dx = float(m.x) - view->eye[0], dy = float(m.y) - view->eye[1], dz = mz - view->eye[2];
        float d2 = dx * dx + dy * dy + dz * dz;
        float reach = point.error / kappa + r;
        if (reach * reach <= d2 || point.error <= 0) {
            Triangle(v0, v1, v2);
            return;
        }
        if (point.stamp != g->frame) {
            // Blend in from the interpolated height over the first half of the active range.
            float base = 0.5f * (g->point[size_t(Index(v0))].shown + g->point[size_t(Index(v2))].shown);
            float q = d2 > 0 ? reach / std::sqrt(d2) : 2.0f;
            float t = std::min(1.0f, std::max(0.0f, (q - 1.0f) * 2.0f));
            Show(i, base + (mz - base) * t);
        }
        Refine(v1, m, v0, planes);
        Refine(v2, m, v1, planes);
    }
};

} // namespace

void BuildLodGrid(const float* heights, int size, TerrainLodGrid* g) {
    const int n = size, n1 = n + 1;
    g->n = n;
    g->point.assign(size_t(n1) * n1, TerrainLodPoint{0, 0, 0, 0, UINT32_MAX, 0.0f});
    for (int y = 0; y <= n; y++)
        for (int x = 0; x <= n; x++)
            g->point[size_t(y) * n1 + x].z =
                heights[size_t(std::min(y, size - 1)) * size + std::min(x, size - 1)];
    g->frame = 0;
    // Finest first: edge midpoints of level s, then the square centres of level s, whose
    // children they are; those in turn are children of the edge midpoints of level 2s.
    for (int s = 1; s <= n / 2; s *= 2) {
        for (int pass = 0; pass < 2; pass++) {
            for (int y = 0; y <= n; y += s) {
                for (int x = 0; x <= n; x += s) {
                    int xs = x / s, ys = y / s;
                    if (!((xs | ys) & 1)) continue;
                    bool centre = (xs & 1) && (ys & 1);
                    if (centre != (pass == 1)) continue;
                    if (!centre) {
                        SaturatePoint(g, x, y, (xs & 1) ? s : 0, (xs & 1) ? 0 : s);
                    } else {
                        int a = (x - s) / (2 * s), b = (y - s) / (2 * s);
                        SaturatePoint(g, x, y, s, ((a + b) & 1) ? -s : s);
                    }
                }
            }
        }
    }
}

void BuildLodMesh(TerrainLodGrid* g, const TerrainLodView& view, int budget, TerrainLodMesh* mesh) {
    const int n = g->n;
    float threshold = std::max(view.threshold, 0.01f);
    // Coarser and coarser until the budget holds. Points whose sphere holds the eye are split
    // whatever the threshold, so past a point the eye is lifted for the choice instead.
    TerrainLodView v = view;
    float lift = 1;
    for (int attempt = 0;; attempt++) {
        mesh->xyz.clear();
        mesh->index.clear();
        mesh->triangles = 0;
        mesh->threshold = threshold;
        if (++g->frame == 0) {
            for (TerrainLodPoint& p : g->point) p.stamp = 0;
            g->frame = 1;
        }
        bool last = attempt >= 90;
        if (last) v.eye[2] = 1e30f; // nothing is near: the two root triangles
        Refiner r{g, &v, mesh, threshold / std::max(v.pixelsPerUnit, 1e-6f), last ? INT32_MAX : budget};
        const Point corners[4] = {{0, 0}, {n, 0}, {n, n}, {0, n}};
        for (const Point& c : corners) r.Show(c.y * (n + 1) + c.x, g->point[size_t(c.y * (n + 1) + c.x)].z);
        r.Refine(corners[2], corners[1], corners[0], 0x3f);
        r.Refine(corners[0], corners[3], corners[2], 0x3f);
        if (!r.over || last) return;
        if (attempt < 40) {
            threshold *= 1.2f;
        } else {
            v.eye[2] += lift;
            lift *= 2;
        }
    }
}

void FrustumPlanesFromMatrices(const float p[16], const float mv[16], float planes[6][4]) {
    float m[16];
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++) {
            float s = 0;
            for (int k = 0; k < 4; k++) s += p[k * 4 + r] * mv[c * 4 + k];
            m[c * 4 + r] = s;
        }
    auto row = [&m](int r, int c) { return m[c * 4 + r]; };
    for (int i = 0; i < 6; i++) {
        int axis = i / 2;
        float sign = (i & 1) ? -1.0f : 1.0f;
        float len = 0;
        for (int c = 0; c < 4; c++) {
            planes[i][c] = row(3, c) + sign * row(axis, c);
            if (c < 3) len += planes[i][c] * planes[i][c];
        }
        len = std::sqrt(len);
        if (len > 0)
            for (int c = 0; c < 4; c++) planes[i][c] /= len;
    }
}

void KeepMeshAbove(TerrainLodMesh* mesh, float height) {
    std::vector<float>& v = mesh->xyz;
    const std::vector<uint32_t>& in = mesh->index;
    std::vector<uint32_t> kept;
    kept.reserve(in.size());
    auto above = [&](uint32_t i) { return v[3 * i + 2] >= height; };
    // The point of edge a-b at the height; worked out from the same end whichever triangle asks,
    // so that neighbours meet exactly.
    auto cut = [&](uint32_t a, uint32_t b) {
        if (b < a) std::swap(a, b);
        const float s = (height - v[3 * a + 2]) / (v[3 * b + 2] - v[3 * a + 2]);
        const float x = v[3 * a] + (v[3 * b] - v[3 * a]) * s;
        const float y = v[3 * a + 1] + (v[3 * b + 1] - v[3 * a + 1]) * s;
        v.push_back(x), v.push_back(y), v.push_back(height);
        return uint32_t(v.size() / 3 - 1);
    };
    for (size_t i = 0; i + 2 < in.size(); i += 3) {
        const uint32_t tri[3] = {in[i], in[i + 1], in[i + 2]};
        const int n = int(above(tri[0])) + int(above(tri[1])) + int(above(tri[2]));
        if (n == 0) continue;
        if (n == 3) {
            kept.insert(kept.end(), tri, tri + 3);
            continue;
        }
        // The part above, in the triangle's own winding: three or four corners, as a fan.
        uint32_t poly[4];
        int corners = 0;
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = tri[k], b = tri[(k + 1) % 3];
            if (above(a)) poly[corners++] = a;
            if (above(a) != above(b)) poly[corners++] = cut(a, b);
        }
        for (int k = 1; k + 1 < corners; ++k) {
            kept.push_back(poly[0]);
            kept.push_back(poly[k]);
            kept.push_back(poly[k + 1]);
        }
    }
    mesh->index.swap(kept);
    mesh->triangles = int(mesh->index.size() / 3);
}
