// The eye's sphere swept through the terrain's and the objects' triangles, sliding along them.
#include "camera/Collision.h"

#include <cmath>

#include "external/terrain/TerrainDLL.h"
#include "foundation/RunValues.h"

namespace {

// A contact is approached to within this distance and never touched, so that the next
// frame's sweep starts outside the surface.
constexpr float kSkin = 0.002f;
// Cells taken on each side of the truncated grid position: for x = 10.9 the patch covers cells 7
// to 12, that is the ground from 7 to 13.
constexpr int kPatchRange = 3;

float LibraryZSafe(int x, int y) {
    return CTerrainDLL::GetZSafe(x, y);
}
int LibraryHoleValue(int x, int y) {
    return CTerrainDLL::GetHoleValue(x, y);
}
float LibraryAprZ(float x, float y) {
    return CTerrainDLL::GetAprZ(x, y);
}
constexpr CollisionTerrain kTerrainLibrary{LibraryZSafe, LibraryHoleValue, LibraryAprZ};

// Shared by all levels of one sweep: CameraCollide resets the two flags, CollideAndSlide sets them
// at whatever depth they arise, and CameraCollide reads them once the recursion is back.
struct CollisionState {
    CollisionTerrain terrain = kTerrainLibrary;
    CollisionObjectQuery objectQuery = nullptr;
    list<CollisionTriangle> patch;
    uint32_t stamp = 0;
    uint8_t groundContact = 0;
    uint8_t completed = 1;
    Vector3 previousCentre{0, 0, 0};
    Vector3 olderCentre{0, 0, 0};
    int completedSteps = 0; // the history is only trusted once it holds two real centres
};
CollisionState s_collision;

} // namespace

// One level of the sweep: the sphere, the move and the nearest contact found so far.
struct CollisionObjectPass {
    // Points at the caller's own centre, so a push-out during the pass already counts for the
    // triangles tested after it.
    Vector3* centre;
    Vector3 displacement;
    float moveLength;
    float radius;
    bool found = false;
    float nearest = -1;
    Vector3 contact{0, 0, 0};
    float contactNormalZ = 0;
};

namespace {

// Picks the point of the triangle the sphere would meet first, then measures back from it against
// the move to learn how far the sphere can travel. Only a nearer contact replaces the one held in
// the pass.
void TestTriangle(CollisionObjectPass& pass, const Vector3& k0, const Vector3& k1, const Vector3& k2,
                  Vector3 n, bool object, bool noOcclusion) {
    Vector3& s = *pass.centre;
    const float r = pass.radius;
    const Vector3& d = pass.displacement;
    const float storedNormalZ = n.z;

    if (object && Dot(s - k0, n) <= 0) {
        // Behind an opaque face the sphere passes; two-sided materials block from both sides.
        if (!noOcclusion) return;
        n = -n;
    }
    const Vector3 nu = Normalized(n);
    // Signed distance of the centre from the plane, positive on the side the normal points to.
    const float p = RayPlaneDistance(k0, n, s, -n);

    Vector3 q;
    if (std::fabs(p) <= r) {
        q = s - nu * p;
    } else {
        // The plane is still out of reach, so the sphere's point facing it is followed along the
        // move to where it lands.
        const Vector3 u = s - nu * r;
        q = u + Normalized(d) * RayPlaneDistance(k0, n, u, d);
    }

    Vector3 x;
    // A line through q along the normal crosses the triangle only if q lies inside it; otherwise
    // the first touch is on an edge or a corner.
    if (LineHitsTriangle(q - 500.0f * n, 1000.0f * n, k0, k1, k2)) {
        x = q;
        // An object face that already cuts into the sphere pushes the centre out until the sphere
        // just touches: with r = 0.7 and p = 0.5 it moves 0.2 along the normal. Terrain never
        // pushes.
        if (object && std::fabs(p) <= r && Length(q - s) < r - kSkin) s += nu * (r - p);
    } else {
        x = ClosestPointOnTriangleEdges(k0, k1, k2, q);
    }

    const float t = RaySphereDistance(x, -d, s, r);
    // Negated so that a NaN distance is refused too. Negative values mean a miss, a contact behind
    // the move or a point already inside the sphere.
    if (!(t >= 0 && t <= pass.moveLength)) return;
    if (pass.found && !(t < pass.nearest)) return;
    pass.found = true;
    pass.nearest = t;
    pass.contact = x;
    pass.contactNormalZ = storedNormalZ;
}

CollisionTriangle MakeTriangle(const Vector3& k0, const Vector3& k1, const Vector3& k2) {
    CollisionTriangle t;
    t.k0 = k0, t.k1 = k1, t.k2 = k2;
    t.normal = TriangleNormal(k0, k1, k2);
    t.noOcclusion = 0;
    t.stamp = -1;
    return t;
}

} // namespace

void SetCollisionTerrain(const CollisionTerrain& terrain) {
    s_collision.terrain = terrain;
}

void UseTerrainLibraryForCollision() {
    s_collision.terrain = kTerrainLibrary;
}

float CollisionGroundHeight(float x, float y) {
    return s_collision.terrain.aprZ(x, y);
}

void SetCollisionObjectQuery(CollisionObjectQuery query) {
    s_collision.objectQuery = query;
}

Vector3 CollisionCentre(const CollisionObjectPass* pass) {
    return *pass->centre;
}
float CollisionRadius(const CollisionObjectPass* pass) {
    return pass->radius;
}

// Compares boxes axis by axis: walking, an object with half.x = 3 is in reach up to 0.7 + 2 + 3 =
// 5.7 away in x. The displacement is not looked at, so the margin of 2 has to cover the frame's
// move.
bool CollisionObjectInReach(const CollisionObjectPass* pass, const Vector3& position, const Vector3& half) {
    if (half.z < 1.5f) return false; // low objects (grass tufts, flat stones) never block the viewer
    const Vector3 delta = *pass->centre - position;
    const float r = pass->radius + 2.0f;
    return std::fabs(delta.x) <= r + half.x && std::fabs(delta.y) <= r + half.y &&
           std::fabs(delta.z) <= r + half.z;
}

// Needed before each object's triangles: a stale stamp would make CollideObjectTriangle skip
// triangles already tested for another object or at an earlier slide level.
void BeginCollisionObject(CollisionObjectPass*) {
    s_collision.stamp++;
}

uint32_t NextCollisionStamp() {
    return s_collision.stamp + 1;
}

void CollideObjectTriangle(CollisionObjectPass* pass, const Vector3& position, const Vector3& k0,
                           const Vector3& k1, const Vector3& k2, const Vector3& normal, int noOcclusion,
                           int32_t* stamp) {
    // A triangle that lies in several octree leaves is tested once per object.
    if (stamp) {
        if (*stamp == int32_t(s_collision.stamp)) return;
        *stamp = int32_t(s_collision.stamp);
    }
    TestTriangle(*pass, k0 + position, k1 + position, k2 + position, normal, true, noOcclusion != 0);
}

int CollideAndSlide(Vector3& s, Vector3& d, float r, int depth, list<CollisionTriangle>& patch) {
    const float moveLength = Length(d);
    // Ends the recursion once the remaining move is negligible, and keeps a zero vector away from
    // the divisions by its length further on.
    if (moveLength < kSkin) return 0;
    const Vector3 destination = s + d;

    CollisionObjectPass pass;
    pass.centre = &s;
    pass.displacement = d;
    pass.moveLength = moveLength;
    pass.radius = r;
    // Objects go before the terrain, so at equal distance the object's contact is kept.
    if (s_collision.objectQuery) s_collision.objectQuery(&pass);
    for (int i = 0; i < patch.count; i++) {
        const CollisionTriangle& t = patch[i];
        TestTriangle(pass, t.k0, t.k1, t.k2, t.normal, false, false);
    }

    if (!pass.found) {
        s += d;
        return 0;
    }

    // One walkable contact at any depth is enough for the whole step. Terrain rising 3 per unit
    // has a normal z of 1 / sqrt(10) = 0.316 and counts; rising 4 gives 0.243 and does not.
    if (pass.contactNormalZ > kWalkableNormalZ) s_collision.groundContact = 1;
    s += Normalized(d) * (pass.nearest - kSkin);

    // Slide: drop the destination onto the plane through the contact, facing the centre.
    const Vector3 m = pass.contact - s;
    // Example with r = 0.7 over a floor at z = 0: from (0, 0, 1) with move (1, 0, -1) the centre
    // stops near (0.3, 0, 0.7), touching (0.3, 0, 0). The destination (1, 0, 0) is already on the
    // plane, leaving about (0.7, 0, 0) to slide, or 0.665 after the factor below.
    const Vector3 slid = destination + Normalized(m) * RayPlaneDistance(pass.contact, m, destination, m);
    d = slid - pass.contact;
    if (depth == 0) d *= 0.95f;
    if (depth >= kMaxSlideDepth) {
        s_collision.completed = 0;
        return 1;
    }
    CollideAndSlide(s, d, r, depth + 1, patch);
    return 1;
}

// Returns the shared patch, which the next call overwrites. The corner order makes both normals
// point up whatever the heights are.
list<CollisionTriangle>& BuildTerrainTriangles(int x, int y, int range) {
    list<CollisionTriangle>& patch = s_collision.patch;
    patch.count = 0; // the capacity is kept from frame to frame
    const CollisionTerrain& t = s_collision.terrain;
    auto corner = [&](int i, int j) { return Vector3{float(i), float(j), t.zSafe(i, j)}; };
    for (int i = x - range; i < x + range; i++) {
        for (int j = y - range; j < y + range; j++) {
            // A hole at one of these corners drops both triangles of the cell, so the sphere can
            // pass through there.
            if (!t.holeValue(i, j) || !t.holeValue(i + 1, j) || !t.holeValue(i, j + 1)) continue;
            patch.Add(MakeTriangle(corner(i, j), corner(i + 1, j), corner(i, j + 1)));
            patch.Add(MakeTriangle(corner(i + 1, j), corner(i + 1, j + 1), corner(i, j + 1)));
        }
    }
    return patch;
}

uint8_t CameraCollide(float& x, float& y, float& z, float dx, float dy, float dz) {
    const bool flying = g_switches.flyMode;
    const float radius = flying ? kFlySphereRadius : kWalkSphereRadius;
    const float offset = flying ? 0.0f : kWalkSphereOffset;
    const Vector3 start{x, y, z - offset};
    Vector3 s = start;
    Vector3 d{dx, dy, dz};

    list<CollisionTriangle>& patch = BuildTerrainTriangles(int(x), int(y), kPatchRange);
    s_collision.completed = 1;
    s_collision.groundContact = 0;
    CollideAndSlide(s, d, radius, 0, patch);

    if (s_collision.completed) {
        // Only settled steps enter the history, and they store where they started. After steps
        // from A, B and C, a failing one returns to B, and so does a further failure.
        s_collision.olderCentre = s_collision.previousCentre;
        s_collision.previousCentre = start;
        if (s_collision.completedSteps < 2) s_collision.completedSteps++;
    } else {
        // The slide did not settle: go back to a place that was known to be free. Before two
        // steps have settled there is no such place yet, and the corner of the map (the empty
        // history) is no answer, so the eye stays where it started.
        s = s_collision.completedSteps >= 2 ? s_collision.olderCentre : start;
    }
    x = s.x;
    y = s.y;
    z = s.z + offset;
    return s_collision.groundContact;
}

void ResetCollision() {
    CollisionTerrain terrain = s_collision.terrain;
    CollisionObjectQuery query = s_collision.objectQuery;
    s_collision.patch.Clear();
    s_collision.stamp = 0;
    s_collision.groundContact = 0;
    s_collision.completed = 1;
    s_collision.previousCentre = s_collision.olderCentre = {0, 0, 0};
    s_collision.completedSteps = 0;
    s_collision.terrain = terrain;
    s_collision.objectQuery = query;
}

// The result is signed, negative when the plane lies behind the origin; flipping n changes
// nothing. A direction parallel to the plane divides by zero, so callers must cope with infinity
// or NaN.
float RayPlaneDistance(const Vector3& p, const Vector3& n, const Vector3& o, const Vector3& v) {
    const Vector3 nu = Normalized(n);
    const Vector3 vu = Normalized(v);
    return -(Dot(nu, o) - Dot(nu, p)) / Dot(nu, vu);
}

float RaySphereDistance(const Vector3& o, const Vector3& v, const Vector3& m, float r) {
    const Vector3 vu = v / Length(v);
    const Vector3 q = m - o;
    const float l = Length(q);
    const float along = Dot(q, vu);
    // Squared half chord of the line inside the sphere. With r = 1 and a centre 5 ahead and 0.6
    // aside it is 0.64, so the entry point is at 5 - 0.8 = 4.2.
    const float d = r * r - (l * l - along * along);
    if (d < 0) return -1;
    return along - std::sqrt(d);
}

static Vector3 ClosestPointOnSegment(const Vector3& a, const Vector3& b, const Vector3& p) {
    const Vector3 edge = b - a;
    const float length = Length(edge);
    const Vector3 e = Normalized(edge);
    const float t = Dot(e, p - a);
    if (t < 0) return a;
    if (t > length) return b;
    return a + e * t;
}

Vector3 ClosestPointOnTriangleEdges(const Vector3& k0, const Vector3& k1, const Vector3& k2,
                                    const Vector3& p) {
    const Vector3 candidates[3] = {ClosestPointOnSegment(k0, k1, p), ClosestPointOnSegment(k1, k2, p),
                                   ClosestPointOnSegment(k2, k0, p)};
    int best = 0;
    float bestDistance = Length(candidates[0] - p);
    for (int i = 1; i < 3; i++) {
        const float distance = Length(candidates[i] - p);
        // A NaN best distance would win every plain comparison, so the first real distance
        // replaces it.
        if (distance < bestDistance || (bestDistance != bestDistance && distance == distance)) {
            best = i;
            bestDistance = distance;
        }
    }
    return candidates[best];
}

bool LineHitsTriangle(const Vector3& origin, const Vector3& direction, const Vector3& k0, const Vector3& k1,
                      const Vector3& k2) {
    const Vector3 e1 = k1 - k0;
    const Vector3 e2 = k2 - k0;
    const Vector3 pv = Cross(direction, e2);
    const float det = Dot(e1, pv);
    // Refuses lines parallel to the triangle and degenerate triangles. The determinant grows with
    // the direction's length, which is why TestTriangle's factor of 1000 lets small triangles
    // through.
    if (!(std::fabs(det) >= 0.001f)) return false;
    const float inv = 1.0f / det;
    const Vector3 tv = origin - k0;
    const float u = Dot(tv, pv) * inv;
    if (!(u >= 0 && u <= 1)) return false;
    const Vector3 qv = Cross(tv, e1);
    const float v = Dot(direction, qv) * inv;
    // u and v are the weights of k1 and k2; the third weight, 1 - u - v, must not be negative
    // either. Points on the border count as hits.
    return v >= 0 && u + v <= 1;
}

Vector3 TriangleNormal(const Vector3& k0, const Vector3& k1, const Vector3& k2) {
    const Vector3 n = Cross(k0 - k1, k1 - k2);
    if (Length(n) < kNormalizeEpsilon) return {0, 0, 0};
    return Normalized(n);
}
