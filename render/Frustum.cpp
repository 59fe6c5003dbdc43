// The view frustum taken from the GL matrices, sphere tests, and projection to the window.
#include "render/Frustum.h"

#include "foundation/RunValues.h"
#include "platform/gl/Gl.h"

#include <cmath>

namespace {
// The main view of the frame; zero until the first extraction, so projections fail until then.
struct FrustumState {
    // Both matrices are kept in the column-major order in which GL returns them, which is also the
    // order the GLU calls take, so they pass through without a transpose.
    double modelview[16] = {};
    double projection[16] = {};
    int viewport[4] = {};
    FrustumPlane planes[6] = {};
};
// ExtractFrustum fills this one copy, and the projections, the sphere tests and the reflection
// plane read from it.
FrustumState s_frustum;

// The result code is dropped. The point starts at zero, so a conversion that writes nothing still
// gives defined coordinates to the plane builder.
FrustumPoint Unproject(double winX, double winY, double winZ) {
    FrustumPoint p{0, 0, 0};
    UnprojectPoint(winX, winY, winZ, &p.x, &p.y, &p.z);
    return p;
}

// The order of a, b and c decides which way the normal points, and the Out functions rely on it.
// Swapping two corners would turn the plane round and invert its test.
void PlaneFromWindowPoints(FrustumSide side, const double a[3], const double b[3], const double c[3]) {
    PlaneFromPoints(&s_frustum.planes[side], Unproject(a[0], a[1], a[2]), Unproject(b[0], b[1], b[2]),
                    Unproject(c[0], c[1], c[2]));
}

// This is a true distance in world units because PlaneFromPoints gives (a, b, c) unit length, so
// it can be compared directly with a sphere radius. A zero plane gives 0 for every point.
inline double Value(const FrustumPlane& p, double x, double y, double z) {
    return p.a * x + p.b * y + p.c * z + p.d;
}

// Outward distances (positive outside). Opposite planes are built with the same winding, so
// right, bottom and far face inward and are negated.
inline double OutLeft(double x, double y, double z) {
    return Value(s_frustum.planes[kFrustumLeft], x, y, z);
}
inline double OutRight(double x, double y, double z) {
    return -Value(s_frustum.planes[kFrustumRight], x, y, z);
}
inline double OutTop(double x, double y, double z) {
    return Value(s_frustum.planes[kFrustumTop], x, y, z);
}
inline double OutBottom(double x, double y, double z) {
    return -Value(s_frustum.planes[kFrustumBottom], x, y, z);
}
inline double OutNear(double x, double y, double z) {
    return Value(s_frustum.planes[kFrustumNear], x, y, z);
}
inline double OutFar(double x, double y, double z) {
    return -Value(s_frustum.planes[kFrustumFar], x, y, z);
}
} // namespace

int ProjectPoint(double x, double y, double z, double* winX, double* winY, double* winZ) {
    return gluProject(x, y, z, s_frustum.modelview, s_frustum.projection, s_frustum.viewport, winX, winY,
                      winZ);
}

int UnprojectPoint(double winX, double winY, double winZ, double* x, double* y, double* z) {
    return gluUnProject(winX, winY, winZ, s_frustum.modelview, s_frustum.projection, s_frustum.viewport, x, y,
                        z);
}

// Call this once the main view's matrices and viewport are set. They must be stored before the
// planes are built, because each corner is unprojected through the stored copies.
void ExtractFrustum() {
    glGetDoublev(GL_MODELVIEW_MATRIX, s_frustum.modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, s_frustum.projection);
    glGetIntegerv(GL_VIEWPORT, s_frustum.viewport);

    // The corners come from the window size but are unprojected with the stored viewport, so the
    // planes fit the view when that viewport covers the window from its origin.
    const double w = g_windowWidth;
    const double h = g_windowHeight;
    // The right plane stands 5 pixels beyond the window's right edge.
    const double r = w + 5;
    // Window y counts up from the bottom edge, and depth runs from 0 at the near plane to 1 at the
    // far plane. Each side plane takes two points on its near edge and one at far depth.
    const double left[3][3] = {{0, 0, 0}, {0, h, 0}, {0, 0, 1}};
    const double right[3][3] = {{r, 0, 0}, {r, h, 0}, {r, 0, 1}};
    const double top[3][3] = {{0, h, 0}, {w, h, 0}, {0, h, 1}};
    const double bottom[3][3] = {{0, 0, 0}, {w, 0, 0}, {0, 0, 1}};
    const double nearP[3][3] = {{0, 0, 0}, {w, 0, 0}, {0, h, 0}};
    const double farP[3][3] = {{0, 0, 1}, {w, 0, 1}, {0, h, 1}};
    PlaneFromWindowPoints(kFrustumLeft, left[0], left[1], left[2]);
    PlaneFromWindowPoints(kFrustumRight, right[0], right[1], right[2]);
    PlaneFromWindowPoints(kFrustumTop, top[0], top[1], top[2]);
    PlaneFromWindowPoints(kFrustumBottom, bottom[0], bottom[1], bottom[2]);
    PlaneFromWindowPoints(kFrustumNear, nearP[0], nearP[1], nearP[2]);
    PlaneFromWindowPoints(kFrustumFar, farP[0], farP[1], farP[2]);
}

// For example, P (0,0,5), Q (2,0,5) and R (0,3,5) give the cross product (0,0,6), so the normal is
// (0,0,1) and d is -5. A point at z = 7 then evaluates to 2. Exchanging Q and R flips every sign.
void PlaneFromPoints(FrustumPlane* out, const FrustumPoint& p, const FrustumPoint& q, const FrustumPoint& r) {
    const double ux = q.x - p.x, uy = q.y - p.y, uz = q.z - p.z;
    const double vx = r.x - p.x, vy = r.y - p.y, vz = r.z - p.z;
    double nx = uy * vz - uz * vy;
    double ny = uz * vx - ux * vz;
    double nz = ux * vy - uy * vx;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    // Degenerate points (no view yet) give a zero plane rather than NaNs that would hide everything.
    if (len > 0) {
        nx /= len;
        ny /= len;
        nz /= len;
    }
    out->a = nx;
    out->b = ny;
    out->c = nz;
    out->d = -(nx * p.x + ny * p.y + nz * p.z);
}

// With radius 2, an outward distance of 2 still passes and 2.5 is rejected. The test is
// conservative: a sphere outside near a corner can pass because no single plane rejects it.
int SphereInFrustum(float x, float y, float z, float r) {
    const double px = x, py = y, pz = z, radius = r;
    if (OutLeft(px, py, pz) > radius) return 0;
    if (OutRight(px, py, pz) > radius) return 0;
    if (OutNear(px, py, pz) > radius) return 0;
    if (OutTop(px, py, pz) > radius) return 0;
    if (OutBottom(px, py, pz) > radius) return 0;
    if (OutFar(px, py, pz) > radius) return 0;
    return 1;
}

// When the result is 0 the flag byte is left as it was, so read the bit only after a 1. The other
// bits of the byte are kept in both cases.
int SphereInFrustumFlagged(float x, float y, float z, float r, unsigned char* flags) {
    const double px = x, py = y, pz = z, radius = r;
    bool inside = true;
    // Each plane is evaluated only when the earlier ones did not reject.
    const auto passes = [&](double dist) {
        if (dist > radius) return false;
        // Wholly inside means deeper than the radius behind every plane. With radius 2, a distance
        // of -3 qualifies, while -2 touches the plane and clears the mark.
        if (!(dist < -radius)) inside = false;
        return true;
    };
    if (!passes(OutLeft(px, py, pz)) || !passes(OutRight(px, py, pz)) || !passes(OutNear(px, py, pz)) ||
        !passes(OutTop(px, py, pz)) || !passes(OutBottom(px, py, pz)) || !passes(OutFar(px, py, pz)))
        return 0;
    if (inside)
        *flags = static_cast<unsigned char>(*flags | kFrustumFullyInside);
    else
        *flags = static_cast<unsigned char>(*flags & ~kFrustumFullyInside);
    return 1;
}

int SphereInFrustumNoFar(float x, float y, float z, float r) {
    const double px = x, py = y, pz = z, radius = r;
    if (OutLeft(px, py, pz) > radius) return 0;
    if (OutRight(px, py, pz) > radius) return 0;
    if (OutNear(px, py, pz) > radius) return 0;
    if (OutBottom(px, py, pz) > radius) return 0;
    if (OutTop(px, py, pz) > radius) return 0;
    return 1;
}

// The corners are world points of the stored main view. GL transforms the equation by the
// modelview current at this call, so that matrix must map world coordinates. Clip plane 0 is still
// enabled on return, and the caller has to switch it off.
void SetReflectionClipPlane(float eyeX, float eyeY, float eyeZ) {
    const double w = g_windowWidth;
    const double h = g_windowHeight;
    const double ex = eyeX, ey = eyeY, ez = eyeZ;
    // Pull the far corners toward the eye, so the reflection keeps only the nearer part.
    const double keep = 0.55f, pull = 0.45f;
    FrustumPoint pts[3] = {Unproject(0, 0, 1), Unproject(w, 0, 1), Unproject(0, h, 1)};
    for (FrustumPoint& p : pts) {
        // A corner 100 units from the eye along an axis ends up 55 units away. All three corners
        // shrink by the same ratio, so the plane stays parallel to the far plane.
        p.x = p.x * keep + ex * pull;
        p.y = p.y * keep + ey * pull;
        p.z = p.z * keep + ez * pull;
    }
    FrustumPlane plane;
    PlaneFromPoints(&plane, pts[0], pts[1], pts[2]);
    // The corner order matches the far plane's, so the normal faces the eye. GL keeps the side
    // where the equation is not negative, which is the nearer part.
    const double equation[4] = {plane.a, plane.b, plane.c, plane.d};
    glClipPlane(GL_CLIP_PLANE0, equation);
    glEnable(GL_CLIP_PLANE0);
}

// The reference points into the shared state, so its values change at the next ExtractFrustum;
// copy the plane to keep it longer.
const FrustumPlane& GetFrustumPlane(FrustumSide side) {
    return s_frustum.planes[side];
}
