// The triangle list and octree of a type, and the queries on the placed objects: near
// triangles, segments, functional-object tests and the camera collision's object side.
#include "world/StaticQueries.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "camera/Collision.h"
#include "effects/Butterflies.h"
#include "foundation/Log.h"
#include "foundation/RunValues.h"

namespace {

// Triangles shorter than this on every edge take part in no query.
constexpr float kMinTriangleEdge = 0.5f;
// Lists whose highest corner is lower than this are flat objects: no queries.
constexpr float kMinQueryHeight = 0.5f;

// One shared copy serves this file, so neither list may be held across another query that fills
// it. GetNearTriangles is done with the leaves before it returns. The runs stay in use while
// CollideWithStaticObjects walks them, which is why FindObjectHitBySegment brings its own list.
struct QueryState {
    list<OctreeLeaf*> leaves; // scratch of GetNearTriangles, capacity kept
    list<TriangleRun> runs;   // scratch of the object queries
};
QueryState s_query;

float LongestEdge(const StaticTriangle& t) {
    return std::max({Distance(t.Position(0), t.Position(1)), Distance(t.Position(1), t.Position(2)),
                     Distance(t.Position(2), t.Position(0))});
}

// An opaque material that is also alpha-tested passes with the default options and is dropped only
// by occludersOnly. A slot without a texture is refused whatever the options say.
bool MaterialTakesPart(const MeshMaterial& m, const TriangleListOptions& options) {
    if (m.texture == 0) return false;
    if (!m.opaque && !options.allMaterials) return false;
    return !(options.occludersOnly && (m.alphaTested || m.blended));
}

Vector3 ObjectPosition(const CStaticObject& o) {
    return {float(o.x), float(o.y), o.z};
}

// An inclusive test per axis, so the reach is a box and not a sphere. With a half-extent of 2 and
// a grow of 1.5, an offset of 3.5 still passes and 3.6 does not.
bool WithinReach(const Vector3& d, const Vector3& half, float grow) {
    return std::fabs(d.x) <= half.x + grow && std::fabs(d.y) <= half.y + grow &&
           std::fabs(d.z) <= half.z + grow;
}

void CollideWithObjects(CollisionObjectPass* pass) {
    const Vector3 centre = CollisionCentre(pass);
    CollideWithStaticObjects(
        pass, CTerrainDLL::GetObjectsInSector(int(std::lround(centre.x)), int(std::lround(centre.y)), 16));
}

} // namespace

// The sphere is moved into each object's space by subtracting the object's position, so the type's
// triangles are used as stored and the position is handed on with them. A null sector list, a null
// object list and an object without a type are passed over.
void CollideWithStaticObjects(CollisionObjectPass* pass, list<list<CStaticObject>*>* sectors) {
    const float radius = CollisionRadius(pass);
    if (!sectors) return;
    for (int s = 0; s < sectors->Count(); ++s) {
        list<CStaticObject>* objects = (*sectors)[s];
        for (int i = 0; objects && i < objects->Count(); ++i) {
            const CStaticObject& o = (*objects)[i];
            const StaticObjectType* type = GetStaticObjectType(o);
            if (!type) continue;
            const Vector3 position = ObjectPosition(o);
            // A cheap box test first: the triangles are gathered only for objects the sphere can
            // touch.
            if (!CollisionObjectInReach(pass, position, type->HalfExtents())) continue;
            BeginCollisionObject(pass);
            // The centre is read again for each object, so a change made to it while an earlier
            // object was handled is taken up here. The extra 2 units gather triangles a little
            // beyond the sphere itself.
            GetNearTriangles(*type, CollisionCentre(pass) - position, radius + 2.0f, s_query.runs);
            for (int r = 0; r < s_query.runs.Count(); ++r) {
                const TriangleRun& run = s_query.runs[r];
                for (int t = 0; t < run.count; ++t) {
                    // Not const, because the stamp is passed by address for the collision to
                    // write. Triangles belong to the type, so two instances of one type share the
                    // same stamps.
                    StaticTriangle& tri = *run.triangles[t];
                    CollideObjectTriangle(pass, position, tri.Position(0), tri.Position(1), tri.Position(2),
                                          tri.normal, tri.noOcclusion, &tri.stamp);
                }
            }
        }
    }
}

// Refills the list in place, so pointers taken into it earlier are void afterwards;
// BuildStaticTypeOctree drops the octree and the flat array before it calls this.
void BuildTriangleList(StaticObjectType& type, const TriangleListOptions& options) {
    StaticTriangleList& out = type.triangleList;
    out.triangles.Clear();
    out.halfExtents = {0, 0, 0};
    const CIndexedMesh& mesh = type.mesh;

    // Faces grouped by material, each group in mesh order.
    std::vector<int> order(size_t(mesh.FaceCount()));
    for (int i = 0; i < mesh.FaceCount(); ++i) order[size_t(i)] = i;
    // The unsigned comparison puts negative slots behind the valid ones (-1 becomes the largest
    // value), so the loop below can stop at the first bad slot. The stable sort keeps mesh order
    // within a material.
    std::stable_sort(order.begin(), order.end(), [&mesh](int a, int b) {
        return unsigned(mesh.faces[size_t(a)].material) < unsigned(mesh.faces[size_t(b)].material);
    });

    Vector3 lo{0, 0, 0}, hi{0, 0, 0};
    bool any = false;
    for (int f : order) {
        const int slot = mesh.faces[size_t(f)].material;
        if (slot < 0 || slot >= kMeshMaterialSlots) break; // sorted as unsigned: only bad slots follow
        const MeshMaterial& m = mesh.materials[slot];
        if (!MaterialTakesPart(m, options)) continue;
        StaticTriangle t{};
        for (int c = 0; c < 3; ++c) {
            const MeshCorner k = mesh.FaceCorner(f, c);
            t.corner[c] = {k.x, k.y, k.z + type.lift, 1, 1, 1, k.u, k.v, 0, 0};
        }
        // An edge of exactly 0.5 is still too short. Triangles dropped here or by their material
        // don't widen the bounds either.
        if (!(LongestEdge(t) > kMinTriangleEdge)) continue;
        t.material = slot;
        t.stamp = -1;
        t.normal = StaticTrianglePlaneNormal(t.Position(0), t.Position(1), t.Position(2));
        // Kept per triangle because a list built with allMaterials mixes such faces with solid
        // ones.
        t.noOcclusion = (m.alphaTested || m.blended) ? 1 : 0;
        for (int c = 0; c < 3; ++c) {
            const Vector3 p = t.Position(c);
            // The first corner replaces the zero start values, so the origin isn't counted into
            // the bounds of a mesh that lies away from it.
            if (!any) lo = hi = p, any = true;
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        out.triangles.Add(t);
    }
    // The box is symmetric about the object's origin, so the farther side counts for both: x from
    // -1 to 3 gives a half-extent of 3. It is set before the list may be emptied below, so flat
    // objects keep their extents for the tests that use nothing else.
    out.halfExtents = {std::max(-lo.x, hi.x), std::max(-lo.y, hi.y), std::max(-lo.z, hi.z)};
    // The height includes the type's lift, since the corners were raised by it. A type with no
    // triangle left also counts as not standing.
    const bool standsUp = any && hi.z >= kMinQueryHeight && !strstr(type.modelName, "reeds");
    if (!standsUp && !type.cave) out.triangles.Clear();
}

// A face count equal to the threshold still gets the flat array. One of the two structures is
// filled, and GetNearTriangles picks its way by whether the octree has a root.
void BuildStaticTypeOctree(StaticObjectType& type) {
    // Both hold pointers to the triangles that are about to be rebuilt, so they go first.
    type.octree.reset();
    type.flat.clear();
    if (type.faceCount <= kOctreeFaceThreshold && !type.lightmapped) {
        BuildTriangleList(type, {});
        list<StaticTriangle>& triangles = type.triangleList.triangles;
        // Pointers are taken once the list is complete, because adding to it could move its
        // elements. The list must not grow or be rebuilt while the flat array is in use.
        for (int i = 0; i < triangles.Count(); ++i) type.flat.push_back(&triangles[i]);
        return;
    }
    LogPrintf("  Creating octree . . .");
    // A lightmapped type also takes its non-opaque materials.
    BuildTriangleList(type, {type.lightmapped, false});
    type.octree = BuildOctree(type.triangleList.triangles, kOctreeNormalMode);
    RefreshLoadingScreen(nullptr);
}

void GetNearTriangles(const StaticObjectType& type, const Vector3& point, float halfSize,
                      list<TriangleRun>& runs) {
    // Setting the count to zero empties the list but keeps its memory. The runs added below point
    // into the type's own storage and end with it.
    runs.count = 0;
    if (type.octree && type.octree->root) {
        // A cube around the point: at x = 5 with a half-size of 2 it spans 3 to 7. Leaves are
        // taken whole, so a run can hold triangles outside the cube and callers still have to test
        // each one.
        BoundingBox query{};
        SetBounds(query, point - Vector3{halfSize, halfSize, halfSize},
                  point + Vector3{halfSize, halfSize, halfSize});
        s_query.leaves.count = 0;
        type.octree->root->CollectLeaves(query, s_query.leaves);
        for (int i = 0; i < s_query.leaves.Count(); ++i) {
            const OctreeLeaf* leaf = s_query.leaves[i];
            if (leaf->triangleCount > 0) runs.Add({leaf->triangles.get(), leaf->triangleCount});
        }
        return;
    }
    // All or nothing: within reach the whole flat array becomes a single run. A type whose list
    // was emptied gives no run.
    if (!type.flat.empty() && WithinReach(point, type.HalfExtents(), halfSize))
        runs.Add({type.flat.data(), int(type.flat.size())});
}

// The result is the first hit in list order, not the one nearest to the start. It points into the
// sector's list, which keeps ownership.
CStaticObject* FindObjectHitBySegment(float x1, float y1, float z1, float x2, float y2, float z2,
                                      float factor) {
    const Vector3 start{x1, y1, z1}, end{x2, y2, z2};
    // Triangles are gathered around the start, not along the segment, so the factor has to suit
    // the segment's length. With a time factor of 1 and a factor of 2, the half-size is 2.25.
    const float half = g_frameClock.timeFactor * factor + 0.25f;
    list<list<CStaticObject>*>* sectors = CTerrainDLL::GetObjectsInSector(int(x1), int(y1), 16);
    if (!sectors) return nullptr;
    list<TriangleRun> runs;
    for (int s = 0; s < sectors->Count(); ++s) {
        list<CStaticObject>* objects = (*sectors)[s];
        for (int i = 0; objects && i < objects->Count(); ++i) {
            CStaticObject& o = (*objects)[i];
            const StaticObjectType* type = GetStaticObjectType(o);
            if (!type) continue;
            const Vector3 position = ObjectPosition(o);
            if (!WithinReach(start - position, type->HalfExtents(), half)) continue;
            GetNearTriangles(*type, start - position, half, runs);
            const Segment segment = MakeSegment(start - position, end - position);
            for (int r = 0; r < runs.Count(); ++r)
                for (int t = 0; t < runs[r].count; ++t)
                    if (SegmentHitsTriangle(segment, *runs[r].triangles[t])) return &o;
        }
    }
    return nullptr;
}

// Height plays no part, and the borders are excluded: with a half-extent of 5, x must be less than
// 21 from the object.
bool IsNearFunctionalObject(float x, float y) {
    list<CStaticObject*>* objects = CTerrainDLL::GetFuncObjectsOnly();
    for (int i = 0; objects && i < objects->Count(); ++i) {
        const CStaticObject& o = *(*objects)[i];
        const StaticObjectType* type = GetStaticObjectType(o);
        if (!type) continue;
        const Vector3& h = type->HalfExtents();
        if (std::fabs(x - o.x) < h.x + 16 && std::fabs(y - o.y) < h.y + 16) return true;
    }
    return false;
}

// The z test reaches as far below the object's height as above it, because the half-extent is the
// larger of the two sides.
bool IsInsideFunctionalObject(float x, float y, float z) {
    list<CStaticObject*>* objects = CTerrainDLL::GetFuncObjectsOnly();
    for (int i = 0; objects && i < objects->Count(); ++i) {
        const CStaticObject& o = *(*objects)[i];
        const StaticObjectType* type = GetStaticObjectType(o);
        if (!type) continue;
        const Vector3& h = type->HalfExtents();
        if (std::fabs(x - o.x) < h.x && std::fabs(y - o.y) < h.y && std::fabs(z - o.z) < h.z) return true;
    }
    return false;
}

void InstallFunctionalObjectTests() {
    SetFunctionalObjectTests(IsNearFunctionalObject, IsInsideFunctionalObject);
}

// The hook passes nothing but the pass, so CollideWithObjects finds the sector lists itself, from
// the rounded sphere centre.
void InstallStaticCollision() {
    SetCollisionObjectQuery(CollideWithObjects);
}
