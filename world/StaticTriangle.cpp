// Building static triangles from corners.
#include "world/StaticTriangle.h"

// Builds triangles with neutral defaults and a unit plane normal; swapping two corners flips that
// normal, and corners on one line give a zero vector instead of dividing by zero.
Vector3 StaticTrianglePlaneNormal(const Vector3& k0, const Vector3& k1, const Vector3& k2) {
    Vector3 n = Cross(k0 - k1, k1 - k2);
    const float length = Length(n);
    return length > 0 ? n / length : Vector3{0, 0, 0};
}

StaticTriangle MakeStaticTriangle(const Vector3& k0, const Vector3& k1, const Vector3& k2) {
    StaticTriangle t{};
    const Vector3* k[3] = {&k0, &k1, &k2};
    for (int i = 0; i < 3; ++i) t.corner[i] = {k[i]->x, k[i]->y, k[i]->z, 1, 1, 1, 0, 0, 0, 0};
    t.stamp = -1;
    t.normal = StaticTrianglePlaneNormal(k0, k1, k2);
    return t;
}
