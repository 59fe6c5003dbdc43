// Sphere tests against a view's six planes, and the reflection clip plane.
#include "render/Frustum.h"

#include "platform/gl/Gl.h"

#include <cmath>

namespace {
// This is a distance only if (a, b, c) has length 1, which the comparisons with a radius below
// rely on.
inline double Value(const FrustumPlane& p, double x, double y, double z) {
    return p.a * x + p.b * y + p.c * z + p.d;
}

// Outward distances (positive outside). Opposite planes are built with the same winding, so
// right, bottom and far face inward and are negated.
inline double OutLeft(const View& v, double x, double y, double z) {
    return Value(v.planes[kFrustumLeft], x, y, z);
}
inline double OutRight(const View& v, double x, double y, double z) {
    return -Value(v.planes[kFrustumRight], x, y, z);
}
inline double OutTop(const View& v, double x, double y, double z) {
    return Value(v.planes[kFrustumTop], x, y, z);
}
inline double OutBottom(const View& v, double x, double y, double z) {
    return -Value(v.planes[kFrustumBottom], x, y, z);
}
inline double OutNear(const View& v, double x, double y, double z) {
    return Value(v.planes[kFrustumNear], x, y, z);
}
inline double OutFar(const View& v, double x, double y, double z) {
    return -Value(v.planes[kFrustumFar], x, y, z);
}
} // namespace

// Rejects a sphere once its centre lies more than r outside one plane: with r = 5, a distance of 5
// passes and 5.1 does not. A sphere near an edge or corner can miss the frustum and still give 1,
// because each plane is tested alone.
int SphereInFrustum(const View& view, float x, float y, float z, float r) {
    const double px = x, py = y, pz = z, radius = r;
    if (OutLeft(view, px, py, pz) > radius) return 0;
    if (OutRight(view, px, py, pz) > radius) return 0;
    if (OutNear(view, px, py, pz) > radius) return 0;
    if (OutTop(view, px, py, pz) > radius) return 0;
    if (OutBottom(view, px, py, pz) > radius) return 0;
    if (OutFar(view, px, py, pz) > radius) return 0;
    return 1;
}

// On a result of 0 the flag byte is left as it was, so the caller must not read the bit then.
int SphereInFrustumFlagged(const View& view, float x, float y, float z, float r, unsigned char* flags) {
    const double px = x, py = y, pz = z, radius = r;
    bool inside = true;
    // Each plane is evaluated only when the earlier ones did not reject.
    const auto passes = [&](double dist) {
        if (dist > radius) return false;
        // With radius 2, a distance of -3 is wholly behind this plane, while -2 or 1 leaves the
        // sphere visible but not fully inside. One such plane is enough to clear the result for
        // all six.
        if (!(dist < -radius)) inside = false;
        return true;
    };
    if (!passes(OutLeft(view, px, py, pz)) || !passes(OutRight(view, px, py, pz)) ||
        !passes(OutNear(view, px, py, pz)) || !passes(OutTop(view, px, py, pz)) ||
        !passes(OutBottom(view, px, py, pz)) || !passes(OutFar(view, px, py, pz)))
        return 0;
    if (inside)
        *flags = static_cast<unsigned char>(*flags | kFrustumFullyInside);
    else
        *flags = static_cast<unsigned char>(*flags & ~kFrustumFullyInside);
    return 1;
}

int SphereInFrustumNoFar(const View& view, float x, float y, float z, float r) {
    const double px = x, py = y, pz = z, radius = r;
    if (OutLeft(view, px, py, pz) > radius) return 0;
    if (OutRight(view, px, py, pz) > radius) return 0;
    if (OutNear(view, px, py, pz) > radius) return 0;
    if (OutBottom(view, px, py, pz) > radius) return 0;
    if (OutTop(view, px, py, pz) > radius) return 0;
    return 1;
}

void SetReflectionClipPlane(const View& view, int windowWidth, int windowHeight) {
    const double w = windowWidth;
    const double h = windowHeight;
    const double ex = view.x, ey = view.y, ez = view.z;
    // Pull the far corners toward the eye, so the reflection keeps only the nearer part.
    const double keep = 0.55f, pull = 0.45f;
    FrustumPoint pts[3] = {};
    // Window depth 1 puts these corners on the far plane. Their order fixes the winding, and so
    // which side is kept; a zero width or height makes two of them coincide and defines no plane.
    const double corners[3][2] = {{0, 0}, {w, 0}, {0, h}};
    for (int i = 0; i < 3; ++i) {
        FrustumPoint& p = pts[i];
        UnprojectPoint(view, corners[i][0], corners[i][1], 1, &p.x, &p.y, &p.z);
        // This is the point 0.55 of the way from eye to corner: an eye at 100 and a corner at 1100
        // give 650.
        p.x = p.x * keep + ex * pull;
        p.y = p.y * keep + ey * pull;
        p.z = p.z * keep + ez * pull;
    }
    FrustumPlane plane;
    PlaneFromPoints(&plane, pts[0], pts[1], pts[2]);
    const double equation[4] = {plane.a, plane.b, plane.c, plane.d};
    // GL transforms the equation by the modelview matrix current at this call, so the view
    // transform must already be loaded. The plane stays enabled on return.
    glClipPlane(GL_CLIP_PLANE0, equation);
    glEnable(GL_CLIP_PLANE0);
}
