// The mesh-building kit: shapes generated as vertex and face lists with outward winding.
#include "tools/islandgen/MeshKit.h"

#include <cmath>
#include <map>
#include <tuple>

namespace {

constexpr float kTau = 6.28318531f;

Vector3 V(float x, float y, float z) {
    return Vector3{x, y, z};
}

Vector3 SafeNormal(Vector3 v, Vector3 fallback) {
    // A vector of almost no length has no usable direction, and dividing by its length would blow
    // up. The fallback is returned as given, without being normalized.
    return Length(v) > 1e-6f ? Normalized(v) : fallback;
}

// Any unit vector perpendicular to d.
Vector3 Perpendicular(Vector3 d) {
    // The helper axis must not be nearly parallel to d, or the cross product shrinks towards zero.
    // A d of (0, 0, 1) therefore uses the x axis and gives (0, 1, 0).
    Vector3 a = std::fabs(d.z) < 0.9f ? V(0, 0, 1) : V(1, 0, 0);
    return Normalized(Cross(d, a));
}

} // namespace

int KitMesh::Vertex(Vector3 p, Vector3 n, float u, float v) {
    // Vertices are only ever appended, so the returned index stays valid for later Tri and Quad
    // calls on this mesh.
    vertices.push_back({p, n, u, v});
    return int(vertices.size()) - 1;
}

void KitMesh::Tri(int a, int b, int c, int material) {
    faces.push_back({{a, b, c}, material});
}

void KitMesh::Quad(int a, int b, int c, int d, int material) {
    // Both triangles share the diagonal from a to c and keep the winding of the quad. When the
    // four corners are not in one plane, the choice of a decides which way the surface folds.
    Tri(a, b, c, material);
    Tri(a, c, d, material);
}

void KitMesh::Append(const KitMesh& other) {
    Place(*this, other, Frame{});
}

QgfOutGeometry KitMesh::ToGeometry() const {
    QgfOutGeometry g;
    g.vertices.reserve(vertices.size());
    for (const KitVertex& k : vertices)
        g.vertices.push_back({k.p.x, k.p.y, k.p.z, k.n.x, k.n.y, k.n.z, k.u, k.v});
    g.faces = faces;
    return g;
}

Frame TurnedFrame(Vector3 origin, float degrees, float scale) {
    float a = degrees * kTau / 360.0f;
    Frame f;
    f.origin = origin;
    // A positive angle turns x towards y: at 90 degrees x becomes (0, 1, 0) and y becomes (-1, 0,
    // 0), while z keeps its upright default.
    f.x = V(std::cos(a), std::sin(a), 0);
    f.y = V(-std::sin(a), std::cos(a), 0);
    f.scale = scale;
    return f;
}

void Place(KitMesh& into, const KitMesh& part, const Frame& f) {
    // The vertex count before copying is the offset for the part's indices: with 24 vertices
    // already present, face {0, 1, 2} becomes {24, 25, 26}. `part` must be a different mesh from
    // `into`, since the loops read one while growing the other.
    const int base = int(into.vertices.size());
    for (const KitVertex& k : part.vertices) {
        Vector3 p = f.origin + (f.x * k.p.x + f.y * k.p.y + f.z * k.p.z) * f.scale;
        // Normals take the rotation but neither origin nor scale, so they keep unit length as long
        // as the frame's axes are orthonormal.
        Vector3 n = f.x * k.n.x + f.y * k.n.y + f.z * k.n.z;
        into.vertices.push_back({p, n, k.u, k.v});
    }
    for (QgfOutFace face : part.faces) {
        for (int32_t& i : face.v) i += base;
        into.faces.push_back(face);
    }
}

void Stretch(KitMesh& mesh, float sx, float sy, float sz) {
    for (KitVertex& k : mesh.vertices) {
        k.p = V(k.p.x * sx, k.p.y * sy, k.p.z * sz);
        // Normals scale by the inverse factors to stay perpendicular to the stretched surface.
        // With sx = 2, (0.707, 0, 0.707) becomes (0.354, 0, 0.707) and normalizes to (0.447, 0,
        // 0.894). No factor may be zero, and a single negative one would mirror the mesh and turn
        // its winding inside out.
        k.n = SafeNormal(V(k.n.x / sx, k.n.y / sy, k.n.z / sz), k.n);
    }
}

void Displace(KitMesh& mesh, const std::function<Vector3(Vector3)>& f) {
    // f should give equal results for equal positions; otherwise vertices doubled at a seam drift
    // apart and SmoothNormals no longer groups them.
    for (KitVertex& k : mesh.vertices) k.p = f(k.p);
}

void SmoothNormals(KitMesh& mesh) {
    // Vertices at one position (texture seams) share one normal.
    std::map<std::tuple<float, float, float>, Vector3> sums;
    // Vertices are grouped by exactly equal coordinates, whatever shape they came from, so hard
    // edges between touching faces are rounded as well.
    auto key = [](Vector3 p) { return std::make_tuple(p.x, p.y, p.z); };
    for (const QgfOutFace& f : mesh.faces) {
        Vector3 a = mesh.vertices[f.v[0]].p, b = mesh.vertices[f.v[1]].p, c = mesh.vertices[f.v[2]].p;
        Vector3 n = Cross(b - a, c - a); // length = twice the area
        for (int32_t i : f.v) sums[key(mesh.vertices[i].p)] += n;
    }
    // Opposite faces at one position can cancel to a zero sum; such vertices get an upright
    // normal.
    for (KitVertex& k : mesh.vertices) k.n = SafeNormal(sums[key(k.p)], V(0, 0, 1));
}

void Box(KitMesh& mesh, Vector3 lo, Vector3 hi, int material, float s, int sides) {
    struct Side {
        int bit;
        Vector3 n;
    };
    const Side list[6] = {{1, V(-1, 0, 0)}, {2, V(1, 0, 0)},   {4, V(0, -1, 0)},
                          {8, V(0, 1, 0)},  {16, V(0, 0, -1)}, {32, V(0, 0, 1)}};
    for (const Side& side : list) {
        // Every side that is kept has four vertices of its own, which keeps the box's edges hard.
        // A mask of 47 (63 - 16) leaves out the bottom. lo must lie below hi on each axis for the
        // sides to face outwards.
        if (!(sides & side.bit)) continue;
        // Corners of the side counter-clockwise seen from outside.
        Vector3 c[4];
        const Vector3 n = side.n;
        if (n.x < 0)
            c[0] = V(lo.x, hi.y, lo.z), c[1] = V(lo.x, lo.y, lo.z), c[2] = V(lo.x, lo.y, hi.z),
            c[3] = V(lo.x, hi.y, hi.z);
        if (n.x > 0)
            c[0] = V(hi.x, lo.y, lo.z), c[1] = V(hi.x, hi.y, lo.z), c[2] = V(hi.x, hi.y, hi.z),
            c[3] = V(hi.x, lo.y, hi.z);
        if (n.y < 0)
            c[0] = V(lo.x, lo.y, lo.z), c[1] = V(hi.x, lo.y, lo.z), c[2] = V(hi.x, lo.y, hi.z),
            c[3] = V(lo.x, lo.y, hi.z);
        if (n.y > 0)
            c[0] = V(hi.x, hi.y, lo.z), c[1] = V(lo.x, hi.y, lo.z), c[2] = V(lo.x, hi.y, hi.z),
            c[3] = V(hi.x, hi.y, hi.z);
        if (n.z < 0)
            c[0] = V(lo.x, hi.y, lo.z), c[1] = V(hi.x, hi.y, lo.z), c[2] = V(hi.x, lo.y, lo.z),
            c[3] = V(lo.x, lo.y, lo.z);
        if (n.z > 0)
            c[0] = V(lo.x, lo.y, hi.z), c[1] = V(hi.x, lo.y, hi.z), c[2] = V(hi.x, hi.y, hi.z),
            c[3] = V(lo.x, hi.y, hi.z);
        int idx[4];
        for (int i = 0; i < 4; i++) {
            float u, v;
            // The sign of u is switched on opposite walls so that a texture is not mirrored when
            // seen from outside. Coordinates follow position, not the box's corner: with s = 0.5,
            // y from 0 to 2 gives u from 0 to 1 on the +x wall and 0 to -1 on the -x wall.
            if (n.x != 0)
                u = c[i].y * (n.x > 0 ? 1 : -1), v = c[i].z;
            else if (n.y != 0)
                u = c[i].x * (n.y < 0 ? 1 : -1), v = c[i].z;
            else
                u = c[i].x, v = c[i].y;
            idx[i] = mesh.Vertex(c[i], n, u * s, v * s);
        }
        mesh.Quad(idx[0], idx[1], idx[2], idx[3], material);
    }
}

namespace {

// Texture coordinates of a flat face: its points projected along the normal's dominant axis.
void PlanarUv(Vector3 n, Vector3 p, float s, float* u, float* v) {
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // Projecting along the largest component stretches the texture least. Ties go to z first, so a
    // roof at exactly 45 degrees is mapped from above.
    if (az >= ax && az >= ay)
        *u = p.x, *v = p.y * (n.z > 0 ? 1 : -1);
    else if (ax >= ay)
        *u = p.y * (n.x > 0 ? 1 : -1), *v = p.z;
    else
        *u = p.x * (n.y < 0 ? 1 : -1), *v = p.z;
    *u *= s, *v *= s;
}

} // namespace

void FlatTri(KitMesh& mesh, Vector3 a, Vector3 b, Vector3 c, int material, float s) {
    Vector3 n = SafeNormal(Cross(b - a, c - a), V(0, 0, 1));
    int idx[3];
    const Vector3 corners[3] = {a, b, c};
    for (int i = 0; i < 3; i++) {
        float u, v;
        PlanarUv(n, corners[i], s, &u, &v);
        idx[i] = mesh.Vertex(corners[i], n, u, v);
    }
    mesh.Tri(idx[0], idx[1], idx[2], material);
}

void FlatQuad(KitMesh& mesh, Vector3 a, Vector3 b, Vector3 c, Vector3 d, int material, float s) {
    // Adding the cross products of both triangles weights each by its area, giving a bent quad one
    // average normal. All four corners then use the same projection, so the texture does not break
    // along the diagonal.
    Vector3 n = SafeNormal(Cross(b - a, c - a) + Cross(c - a, d - a), V(0, 0, 1));
    auto uv = [&](Vector3 p, float* u, float* v) { PlanarUv(n, p, s, u, v); };
    int idx[4];
    const Vector3 corners[4] = {a, b, c, d};
    for (int i = 0; i < 4; i++) {
        float u, v;
        uv(corners[i], &u, &v);
        idx[i] = mesh.Vertex(corners[i], n, u, v);
    }
    mesh.Quad(idx[0], idx[1], idx[2], idx[3], material);
}

void Prism(KitMesh& mesh, const Vector3 c[8], int material, float s, int sides) {
    // The bottom corners are counter-clockwise from above, so they are listed backwards to face
    // down.
    if (sides & 16) FlatQuad(mesh, c[3], c[2], c[1], c[0], material, s);
    if (sides & 32) FlatQuad(mesh, c[4], c[5], c[6], c[7], material, s);
    const int bits[4] = {4, 2, 8, 1}; // the side from corner i to i + 1: -y, +x, +y, -x for a box
    for (int i = 0; i < 4; i++) {
        int j = (i + 1) % 4;
        // Corner i + 4 is the one above corner i, and j wraps, so the last wall uses 3, 0, 4 and
        // 7. The mask bits match the box directions when c[0] is the corner at low x and low y.
        if (sides & bits[i]) FlatQuad(mesh, c[i], c[j], c[j + 4], c[i + 4], material, s);
    }
}

void Extrude(KitMesh& mesh, const std::vector<Vec2>& poly, float z0, float z1, int material, float s,
             bool capTop, bool capBottom) {
    const int n = int(poly.size());
    // Distance walked around the outline, so the texture runs on from wall to wall. A 2 by 3
    // rectangle with s = 1 starts its walls at u = 0, 2, 5 and 7 and ends at 10.
    float along = 0;
    for (int i = 0; i < n; i++) {
        Vec2 a = poly[i], b = poly[(i + 1) % n];
        float len = std::hypot(b.x - a.x, b.y - a.y);
        // The edge turned a quarter clockwise: (1, 0) gives (0, -1). That points outwards only for
        // a counter-clockwise outline.
        Vector3 normal = SafeNormal(V(b.y - a.y, -(b.x - a.x), 0), V(1, 0, 0));
        int v0 = mesh.Vertex(V(a.x, a.y, z0), normal, along * s, z0 * s);
        int v1 = mesh.Vertex(V(b.x, b.y, z0), normal, (along + len) * s, z0 * s);
        int v2 = mesh.Vertex(V(b.x, b.y, z1), normal, (along + len) * s, z1 * s);
        int v3 = mesh.Vertex(V(a.x, a.y, z1), normal, along * s, z1 * s);
        mesh.Quad(v0, v1, v2, v3, material);
        along += len;
    }
    auto cap = [&](float z, bool up) {
        std::vector<int> idx;
        for (const Vec2& p : poly)
            idx.push_back(mesh.Vertex(V(p.x, p.y, z), V(0, 0, up ? 1.0f : -1.0f), p.x * s, p.y * s));
        // A fan from corner 0, which covers the outline properly only when it is convex. Swapping
        // the last two corners makes the lower cap face down.
        for (int i = 1; i + 1 < n; i++) {
            if (up)
                mesh.Tri(idx[0], idx[i], idx[i + 1], material);
            else
                mesh.Tri(idx[0], idx[i + 1], idx[i], material);
        }
    };
    if (capTop) cap(z1, true);
    if (capBottom) cap(z0, false);
}

void TerrainBase(KitMesh& mesh, const std::vector<Vec2>& footprint, float top, float depth, int material,
                 float s) {
    Extrude(mesh, footprint, top - depth, top, material, s, false, false);
}

void Lathe(KitMesh& mesh, const std::vector<Ring>& profile, int sides, int material, float uRepeat,
           float vPerUnit) {
    const int rings = int(profile.size());
    std::vector<float> v(rings, 0);
    for (int i = 1; i < rings; i++)
        v[i] = v[i - 1] +
               std::hypot(profile[i].r - profile[i - 1].r, profile[i].z - profile[i - 1].z) * vPerUnit;
    // Profile normal in the (r, z) plane: the tangent turned outwards.
    auto normalAt = [&](int i, float a) {
        // The tangent spans the neighbouring rings, or one neighbour at either end. A wall going
        // straight up has dr = 0 and dz > 0, giving the outward normal (1, 0); a profile listed
        // from top to bottom would point it inwards.
        int p = i > 0 ? i - 1 : i, q = i + 1 < rings ? i + 1 : i;
        float dr = profile[q].r - profile[p].r, dz = profile[q].z - profile[p].z;
        float nr = dz, nz = -dr;
        float len = std::hypot(nr, nz);
        if (len < 1e-6f) nr = 0, nz = i == 0 ? -1.0f : 1.0f, len = 1;
        return V(std::cos(a) * nr / len, std::sin(a) * nr / len, nz / len);
    };
    std::vector<std::vector<int>> idx(rings);
    for (int i = 0; i < rings; i++) {
        if (profile[i].r <= 0) continue; // a pole: made by the fan below
        // One vertex more than there are sides: the last closes the circle with u = uRepeat
        // instead of 0, so the final strip does not run the whole texture backwards.
        for (int k = 0; k <= sides; k++) {
            float a = kTau * float(k) / float(sides);
            Vector3 p = V(std::cos(a) * profile[i].r, std::sin(a) * profile[i].r, profile[i].z);
            idx[i].push_back(mesh.Vertex(p, normalAt(i, a), uRepeat * float(k) / float(sides), v[i]));
        }
    }
    for (int i = 0; i + 1 < rings; i++) {
        bool poleLo = profile[i].r <= 0, poleHi = profile[i + 1].r <= 0;
        if (poleLo && poleHi) continue;
        for (int k = 0; k < sides; k++) {
            // A pole has no single u, so each fan triangle gets its own tip halfway between its
            // two ring vertices. With 8 sides and uRepeat 1, the first tip has u = 0.0625, between
            // 0 and 0.125.
            float uMid = uRepeat * (float(k) + 0.5f) / float(sides);
            if (poleLo) {
                int tip = mesh.Vertex(V(0, 0, profile[i].z), V(0, 0, -1), uMid, v[i]);
                mesh.Tri(tip, idx[i + 1][k + 1], idx[i + 1][k], material);
            } else if (poleHi) {
                int tip = mesh.Vertex(V(0, 0, profile[i + 1].z), V(0, 0, 1), uMid, v[i + 1]);
                mesh.Tri(idx[i][k], idx[i][k + 1], tip, material);
            } else {
                mesh.Quad(idx[i][k], idx[i][k + 1], idx[i + 1][k + 1], idx[i + 1][k], material);
            }
        }
    }
}

void Branch(KitMesh& mesh, const std::vector<Vector3>& path, const std::vector<float>& radii, int sides,
            int material, float uRepeat, float vPerUnit) {
    const int n = int(path.size());
    // A single point has no direction. Further on, radii needs an entry for each point, and
    // neighbouring points must differ because their differences are normalized.
    if (n < 2) return;
    // Parallel-transported frame along the path, so the tube does not twist.
    Vector3 t0 = Normalized(path[1] - path[0]);
    Vector3 side = Perpendicular(t0);
    float v = 0;
    std::vector<std::vector<int>> idx(n);
    for (int i = 0; i < n; i++) {
        Vector3 t =
            i == 0 ? t0
                   : (i + 1 < n ? Normalized(path[i + 1] - path[i - 1]) : Normalized(path[i] - path[i - 1]));
        // Removing the part of the previous side that lies along the new tangent turns the ring no
        // more than the bend requires. The fallback serves a path that bends straight into the old
        // side direction.
        side = SafeNormal(side - t * Dot(side, t), Perpendicular(t));
        Vector3 up = Cross(t, side);
        if (i > 0) v += Length(path[i] - path[i - 1]) * vPerUnit;
        if (radii[i] <= 0) continue;
        for (int k = 0; k <= sides; k++) {
            float a = kTau * float(k) / float(sides);
            Vector3 dir = side * std::cos(a) + up * std::sin(a);
            idx[i].push_back(
                mesh.Vertex(path[i] + dir * radii[i], dir, uRepeat * float(k) / float(sides), v));
        }
    }
    for (int i = 0; i + 1 < n; i++) {
        // An empty ring marks a radius of 0 or less. A segment ending there closes in a fan, while
        // one starting there is skipped. The tip uses v as the first loop left it, which is the
        // value for the last point of the path.
        if (idx[i].empty()) continue;
        for (int k = 0; k < sides; k++) {
            if (idx[i + 1].empty()) {
                int tip = mesh.Vertex(path[i + 1], Normalized(path[i + 1] - path[i]),
                                      uRepeat * (k + 0.5f) / sides, v);
                mesh.Tri(idx[i][k], idx[i][k + 1], tip, material);
            } else {
                mesh.Quad(idx[i][k], idx[i][k + 1], idx[i + 1][k + 1], idx[i + 1][k], material);
            }
        }
    }
}

void LeafCard(KitMesh& mesh, Vector3 base, Vector3 dir, float length, float width, float droop, float fold,
              int segments, const UvRect& uv, int material, const std::function<float(float)>& shape) {
    dir = Normalized(dir);
    Vector3 side = Perpendicular(dir);
    // Crossing with the vertical keeps the leaf level from edge to edge. For a nearly vertical dir
    // that product vanishes, so the side from Perpendicular stays.
    if (std::fabs(dir.z) < 0.99f) side = Normalized(Cross(V(0, 0, 1), dir));
    Vector3 up = Cross(dir, side);
    int prev[3] = {-1, -1, -1};
    // Each step adds a row of left edge, spine and right edge: 4 segments give 15 vertices and 16
    // triangles. segments must be at least 1, as t divides by it.
    for (int s = 0; s <= segments; s++) {
        float t = float(s) / float(segments);
        // The spine arches down towards the tip.
        Vector3 spine = base + dir * (length * t) - V(0, 0, droop * length * t * t);
        // The derivative of the spine by t. With length 2 and droop 0.3 the spine has sunk 0.15
        // halfway and 0.6 at the tip, so the slope steepens along the leaf.
        Vector3 tangent = SafeNormal(dir * length - V(0, 0, 2 * droop * length * t), dir);
        // Follows the card as it curls over, on the side its winding faces.
        Vector3 normal = SafeNormal(Cross(tangent, side), up);
        float w = 0.5f * width * shape(t);
        float vv = uv.v0 + (uv.v1 - uv.v0) * t;
        Vector3 lift = normal * (fold * w);
        int cur[3];
        cur[0] = mesh.Vertex(spine - side * w + lift, normal, uv.u0, vv);
        cur[1] = mesh.Vertex(spine, normal, 0.5f * (uv.u0 + uv.u1), vv);
        cur[2] = mesh.Vertex(spine + side * w + lift, normal, uv.u1, vv);
        if (s > 0) {
            // Counter-clockwise seen from above the leaf.
            mesh.Quad(prev[1], prev[0], cur[0], cur[1], material);
            mesh.Quad(prev[2], prev[1], cur[1], cur[2], material);
        }
        for (int i = 0; i < 3; i++) prev[i] = cur[i];
    }
}

void CrossedCards(KitMesh& mesh, Vector3 c, float width, float height, int count, float startDegrees,
                  const UvRect& uv, int material) {
    for (int i = 0; i < count; i++) {
        // Cards spread over half a turn, since another 180 degrees would bring a card back onto
        // its own plane: three cards stand at 0, 60 and 120 degrees from the start.
        float a = (startDegrees + 180.0f * float(i) / float(count)) * kTau / 360.0f;
        Vector3 d = V(std::cos(a), std::sin(a), 0) * (0.5f * width);
        Vector3 n = V(std::sin(a), -std::cos(a), 0.3f); // the side the winding faces
        n = Normalized(n);
        int a0 = mesh.Vertex(c - d, n, uv.u0, uv.v0);
        int a1 = mesh.Vertex(c + d, n, uv.u1, uv.v0);
        int a2 = mesh.Vertex(c + d + V(0, 0, height), n, uv.u1, uv.v1);
        int a3 = mesh.Vertex(c - d + V(0, 0, height), n, uv.u0, uv.v1);
        mesh.Quad(a0, a1, a2, a3, material);
    }
}
