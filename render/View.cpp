// The view record: its matrices (built the way the GL matrix stack builds them), its frustum
// planes, and projection between the world and the view's window.
#include "render/View.h"

#include <cmath>
#include <cstring>

#include "platform/gl/Gl.h"

namespace {
// Computes a view's matrices in plain arrays, hands them to GL, and derives the frustum planes by
// taking window corners back into the world. MakePerspectiveView fills the projection and
// modelview; BuildFrustum, ProjectPoint and UnprojectPoint work from those arrays and the
// viewport, so they must come after it, and the planes must be rebuilt when a matrix changes.
// Matrices are indexed column * 4 + row, and translate, scale, rotate and look-at multiply in
// place on the right, so the last one applied acts first on a point. The shared state is s_view,
// the copy PublishMainView keeps for LastMainView.
struct ViewState {
    View lastMain;
};
ViewState s_view;

// GLU takes its matrices in double; widening a float is exact, so GLU sees the same values that
// LoadView gives GL.
void ToDoubles(const float in[16], double out[16]) {
    for (int i = 0; i < 16; ++i) out[i] = in[i];
}

// GLU's own helpers, in single precision as GLU has them.
void NormalizeF(float v[3]) {
    const float r = float(std::sqrt(double(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])));
    // A zero vector stays zero instead of becoming NaN; MatrixLookAt meets this when the view
    // direction is parallel to its up vector.
    if (r == 0.0f) return;
    v[0] /= r;
    v[1] /= r;
    v[2] /= r;
}

// out must not be a or b, because its components are written while the inputs are still being
// read.
void CrossF(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The point starts at the origin, so when GLU fails on a singular matrix the three corners
// coincide and PlaneFromPoints yields its zero plane.
FrustumPoint Unproject(const View& view, double winX, double winY, double winZ) {
    FrustumPoint p{0, 0, 0};
    UnprojectPoint(view, winX, winY, winZ, &p.x, &p.y, &p.z);
    return p;
}

void PlaneFromWindowPoints(View& view, FrustumSide side, const double a[3], const double b[3],
                           const double c[3]) {
    PlaneFromPoints(&view.planes[side], Unproject(view, a[0], a[1], a[2]), Unproject(view, b[0], b[1], b[2]),
                    Unproject(view, c[0], c[1], c[2]));
}
} // namespace

// Yaw 0 looks along +y with side along -x, and yaw 90 looks along +x. The horizontal part of
// forward has length 1, so tan(pitch) is its rise: yaw 0 and pitch 45 give (0, 1, 1) before
// normalising.
void ViewAxes(float yaw, float pitch, Vector3* forward, Vector3* side, Vector3* up) {
    const float r = 3.14159265f / 180.0f;
    *forward = {std::cos((yaw - 90) * -r), std::sin((yaw - 90) * -r), std::tan(pitch * r)};
    *side = {std::sin((yaw - 90) * r), std::cos((yaw - 90) * r), 0.0f};
    // Up from the direction before it is normalised, as the camera always had it.
    *up = Cross(*forward, *side);
    Normalize(*up);
    Normalize(*forward);
    Normalize(*side);
}

void MatrixIdentity(float m[16]) {
    // The diagonal elements 0, 5, 10 and 15 are the multiples of 5.
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void MatrixPerspective(float m[16], double fovY, double aspect, double zNear, double zFar) {
    const double radians = fovY / 2 * 3.14159265358979323846 / 180;
    const double deltaZ = zFar - zNear;
    const double sine = std::sin(radians);
    MatrixIdentity(m);
    // A zero depth range, angle or aspect would divide by zero below, so m is left as the
    // identity.
    if (deltaZ == 0 || sine == 0 || aspect == 0) return;
    const double cotangent = std::cos(radians) / sine;
    m[0] = float(cotangent / aspect);
    m[5] = float(cotangent);
    // With near 1 and far 3, m[10] is -2 and m[14] is -3: a point at z = -1 gets depth -1 / 1 =
    // -1, and one at z = -3 gets 3 / 3 = 1.
    m[10] = float(-(zFar + zNear) / deltaZ);
    // Puts -z into w, so the later division by w shrinks things with distance.
    m[11] = -1.0f;
    m[14] = float(-2 * zNear * zFar / deltaZ);
    m[15] = 0.0f;
}

void MatrixMultiply(float m[16], const float b[16]) {
    float a[16];
    // The old m is copied because the loop overwrites it while still needing it. b must be a
    // separate array for the same reason.
    std::memcpy(a, m, sizeof(a));
    // Row i of the product, summed left to right as the GL matrix stack sums it.
    for (int i = 0; i < 4; ++i) {
        const float ai0 = a[i], ai1 = a[4 + i], ai2 = a[8 + i], ai3 = a[12 + i];
        for (int j = 0; j < 4; ++j)
            m[4 * j + i] = ai0 * b[4 * j] + ai1 * b[4 * j + 1] + ai2 * b[4 * j + 2] + ai3 * b[4 * j + 3];
    }
}

void MatrixTranslate(float m[16], float x, float y, float z) {
    // A translation changes nothing but the last column, so the full product is not needed. Each
    // line reads columns that are not written here plus its own old value.
    m[12] = m[0] * x + m[4] * y + m[8] * z + m[12];
    m[13] = m[1] * x + m[5] * y + m[9] * z + m[13];
    m[14] = m[2] * x + m[6] * y + m[10] * z + m[14];
    m[15] = m[3] * x + m[7] * y + m[11] * z + m[15];
}

void MatrixScale(float m[16], float x, float y, float z) {
    for (int i = 0; i < 4; ++i) {
        m[i] *= x;
        m[4 + i] *= y;
        m[8 + i] *= z;
    }
}

// Rotations about one axis only, the ones the program uses.
void MatrixRotate(float m[16], float angle, float x, float y, float z) {
    // Angle 0 leaves m untouched, as does the final branch for a zero or slanted axis.
    if (angle == 0.0f) return;
    const float s = sinf(float(angle * M_PI / 180.0));
    const float c = cosf(float(angle * M_PI / 180.0));
    float r[16];
    MatrixIdentity(r);
    // r[col * 4 + row]
    if (x == 0.0f && y == 0.0f && z != 0.0f) {
        r[0] = c, r[5] = c;
        // The axis counts by its sign alone: a negative one reverses the angle. For 90 degrees
        // about +z, s is 1, so r[1] = 1 and r[4] = -1 turn x into y.
        r[4] = z < 0 ? s : -s;
        r[1] = z < 0 ? -s : s;
    } else if (x == 0.0f && z == 0.0f && y != 0.0f) {
        r[0] = c, r[10] = c;
        r[8] = y < 0 ? -s : s;
        r[2] = y < 0 ? s : -s;
    } else if (y == 0.0f && z == 0.0f && x != 0.0f) {
        r[5] = c, r[10] = c;
        r[9] = x < 0 ? s : -s;
        r[6] = x < 0 ? -s : s;
    } else {
        return;
    }
    MatrixMultiply(m, r);
}

void MatrixLookAt(float m[16], double ex, double ey, double ez, double cx, double cy, double cz, double ux,
                  double uy, double uz) {
    float forward[3] = {float(cx - ex), float(cy - ey), float(cz - ez)};
    float up[3] = {float(ux), float(uy), float(uz)};
    float side[3];
    NormalizeF(forward);
    CrossF(forward, up, side);
    NormalizeF(side);
    // Up is rebuilt from side and forward, so the given up need not be perpendicular to the view.
    CrossF(side, forward, up);
    float look[16];
    MatrixIdentity(look);
    // Side, up and reversed forward become the rows, since GL looks down -z.
    look[0] = side[0], look[4] = side[1], look[8] = side[2];
    look[1] = up[0], look[5] = up[1], look[9] = up[2];
    look[2] = -forward[0], look[6] = -forward[1], look[10] = -forward[2];
    MatrixMultiply(m, look);
    // Applied last, so it acts first on a point and brings the eye to the origin before the axes
    // turn it.
    MatrixTranslate(m, float(-ex), float(-ey), float(-ez));
}

View MakePerspectiveView(float x, float y, float z, float yaw, float pitch, float roll, double fovY,
                         double aspect, double zNear, double zFar, int viewportWidth, int viewportHeight) {
    Vector3 forward, side, up;
    ViewAxes(yaw, pitch, &forward, &side, &up);
    return MakePerspectiveView(x, y, z, yaw, pitch, roll, forward, side, up, fovY, aspect, zNear, zFar,
                               viewportWidth, viewportHeight);
}

View MakePerspectiveView(float x, float y, float z, float yaw, float pitch, float roll,
                         const Vector3& forward, const Vector3& side, const Vector3& up, double fovY,
                         double aspect, double zNear, double zFar, int viewportWidth, int viewportHeight) {
    View v;
    v.x = x, v.y = y, v.z = z;
    v.yaw = yaw, v.pitch = pitch, v.roll = roll;
    v.forward = forward, v.side = side, v.up = up;
    v.fovY = float(fovY), v.aspect = float(aspect), v.zNear = float(zNear), v.zFar = float(zFar);
    v.viewport[2] = viewportWidth, v.viewport[3] = viewportHeight;
    MatrixPerspective(v.projection, fovY, aspect, zNear, zFar);
    MatrixIdentity(v.modelview);
    // Roll goes in before the look-at so that it turns the finished eye space about the view axis.
    if (roll != 0.0f) MatrixRotate(v.modelview, roll, 0, 0, 1);
    // The modelview takes its up from (0, 0, 1), so v.up is carried along in the view without
    // shaping the matrix.
    MatrixLookAt(v.modelview, x, y, z, x + v.forward.x, y + v.forward.y, z + v.forward.z, 0, 0, 1);
    return v;
}

void LoadView(const View& view) {
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(view.projection);
    glViewport(view.viewport[0], view.viewport[1], view.viewport[2], view.viewport[3]);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(view.modelview);
}

void LoadViewModelview(const View& view) {
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(view.modelview);
}

void BuildFrustum(View& view, int windowWidth, int windowHeight) {
    const double w = windowWidth;
    const double h = windowHeight;
    // The right plane stands 5 pixels beyond the window's right edge.
    const double r = w + 5;
    // Each row is a window x, y and depth, with y counted from the bottom and depth 0 on the near
    // plane, 1 on the far plane.
    const double left[3][3] = {{0, 0, 0}, {0, h, 0}, {0, 0, 1}};
    const double right[3][3] = {{r, 0, 0}, {r, h, 0}, {r, 0, 1}};
    const double top[3][3] = {{0, h, 0}, {w, h, 0}, {0, h, 1}};
    const double bottom[3][3] = {{0, 0, 0}, {w, 0, 0}, {0, 0, 1}};
    const double nearP[3][3] = {{0, 0, 0}, {w, 0, 0}, {0, h, 0}};
    const double farP[3][3] = {{0, 0, 1}, {w, 0, 1}, {0, h, 1}};
    // The corner order fixes the normals, and they do not all face inward: left and right point to
    // the view's left, top and bottom up, near and far back toward the eye. A visible point is
    // thus on the negative side of left, top and near, and on the positive side of right, bottom
    // and far.
    PlaneFromWindowPoints(view, kFrustumLeft, left[0], left[1], left[2]);
    PlaneFromWindowPoints(view, kFrustumRight, right[0], right[1], right[2]);
    PlaneFromWindowPoints(view, kFrustumTop, top[0], top[1], top[2]);
    PlaneFromWindowPoints(view, kFrustumBottom, bottom[0], bottom[1], bottom[2]);
    PlaneFromWindowPoints(view, kFrustumNear, nearP[0], nearP[1], nearP[2]);
    PlaneFromWindowPoints(view, kFrustumFar, farP[0], farP[1], farP[2]);
}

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
    // Chosen so that p itself gives 0. Points (0,0,2), (1,0,2), (0,1,2) give normal (0,0,1) and d
    // = -2, so a point at z = 5 lies at distance 3.
    out->d = -(nx * p.x + ny * p.y + nz * p.z);
}

int ProjectPoint(const View& view, double x, double y, double z, double* winX, double* winY, double* winZ) {
    double mv[16], pr[16];
    ToDoubles(view.modelview, mv);
    ToDoubles(view.projection, pr);
    return gluProject(x, y, z, mv, pr, view.viewport, winX, winY, winZ);
}

int UnprojectPoint(const View& view, double winX, double winY, double winZ, double* x, double* y, double* z) {
    double mv[16], pr[16];
    ToDoubles(view.modelview, mv);
    ToDoubles(view.projection, pr);
    return gluUnProject(winX, winY, winZ, mv, pr, view.viewport, x, y, z);
}

// The reference is to the stored view, which the next PublishMainView overwrites; copy it to keep
// a frame's values.
const View& LastMainView() {
    return s_view.lastMain;
}

void PublishMainView(const View& view) {
    // The pointer indoorVisibility is copied as a pointer, so the bytes behind it must outlive the
    // published view.
    s_view.lastMain = view;
}
