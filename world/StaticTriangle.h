#pragma once
// StaticTriangle: one triangle of a static-object type in object space, as the collision, the
// segment queries, the lightmaps and the visibility sets use it; and the type's triangle list.
#include <cstdint>

#include "foundation/List.h"
#include "foundation/Math.h"

struct StaticCorner {
    float x, y, z; // z already raised by the type's lift
    float r, g, b; // 1.0 when built
    float u, v;    // texture coordinates
    float lu, lv;  // lightmap coordinates, 0 when built
};

struct StaticTriangle {
    StaticCorner corner[3];
    int material;
    int32_t stamp;   // -1 when built; the camera collision writes its pass number here
    int reserved;    // 0 when built
    int lightmap;    // 0 when built; set and tested by the lightmaps
    Vector3 normal;  // unit (corner 0 - corner 1) x (corner 1 - corner 2), zero when degenerate
    int noOcclusion; // 1 for alpha-tested or blended materials: never blocks a segment

    Vector3 Position(int i) const { return {corner[i].x, corner[i].y, corner[i].z}; }
};

// A triangle reset as freshly built from three positions: white corners, zero texture and
// lightmap coordinates, stamp -1, normal by the plane rule.
StaticTriangle MakeStaticTriangle(const Vector3& k0, const Vector3& k1, const Vector3& k2);
// The plane rule above.
Vector3 StaticTrianglePlaneNormal(const Vector3& k0, const Vector3& k1, const Vector3& k2);

// A type's triangles with their half-extents (per axis the larger of -minimum and maximum).
struct StaticTriangleList {
    list<StaticTriangle> triangles;
    Vector3 halfExtents{0, 0, 0};
};

// Triangle-list options: allMaterials off takes only opaque materials; occludersOnly on skips
// alpha-tested and blended ones.
struct TriangleListOptions {
    bool allMaterials = false;
    bool occludersOnly = false;
};
