// The out-of-line half of the math library: everything longer than a line or two.
#include "foundation/Math.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/Log.h"

// Geometry on vectors, angles, column-major 4x4 matrices, quaternions and bounding boxes, in
// functions that keep no state between calls. Longer operations build on shorter ones: plane
// distance falls back on line distance, angles between vectors go through Normalized, and boxes
// get their radius from SetBounds. Several functions give degenerate input a fixed answer instead
// of dividing by zero; here a vector no longer than the epsilon is left as it is.
void Normalize(Vector3& v) {
    float length = Length(v);
    if (length > kNormalizeEpsilon) v /= length;
}

// Unlike Normalize, a vector too short to have a direction comes back as a fixed small vector, not
// as itself.
Vector3 Normalized(const Vector3& v) {
    float length = Length(v);
    if (length > kNormalizeEpsilon) return v / length;
    return {kNormalizeEpsilon, kNormalizeEpsilon, kNormalizeEpsilon};
}

// The cross product's length is the area of the parallelogram on p - a and the direction; divided
// by the base it leaves the height. If a and b coincide there is no line and the result is 0.
float PointLineDistance(const Vector3& p, const Vector3& a, const Vector3& b) {
    Vector3 direction = b - a;
    float lengthSquared = LengthSquared(direction);
    if (lengthSquared == 0.0f) return 0.0f;
    return Length(Cross(p - a, direction)) / std::sqrt(lengthSquared);
}

// Projects p - a on the plane's normal; the sign is dropped, so both sides of the plane give the
// same distance. If all three points coincide, the fallback to the line returns 0.
float PointPlaneDistance(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c) {
    Vector3 normal = Cross(b - a, c - a);
    float length = Length(normal);
    // Three points on one line span no plane; the line is the nearest meaning.
    if (length == 0.0f) return PointLineDistance(p, a, b != a ? b : c);
    return std::fabs(Dot(p - a, normal)) / length;
}

float AngleBetween(const Vector3& a, const Vector3& b) {
    // Rounding can push the cosine of parallel vectors just past 1, where acos has no answer.
    float cosine = std::clamp(Dot(Normalized(a), Normalized(b)), -1.0f, 1.0f);
    return std::acos(cosine);
}

float AngleAtVertex(const Vector3& v, const Vector3& a, const Vector3& b) {
    return AngleBetween(a - v, b - v);
}

// The order decides what survives: b keeps its direction, c becomes perpendicular to a and b, and
// a is then rebuilt from b and c, turning within the plane it shared with b. Parallel a and b
// leave c without a direction.
void Orthonormalize(Vector3& a, Vector3& b, Vector3& c) {
    Normalize(a);
    Normalize(b);
    c = Normalized(Cross(a, b));
    a = Normalized(Cross(b, c));
}

namespace {
// Whole turns are taken off directly for huge angles, where repeated steps would never end.
float WrapAngle(float angle, float turn) {
    // The negated test also sends not-a-number here, and fmod turns infinities into not-a-number,
    // on which both loops stop at once. The result of fmod keeps its sign, so a negative angle
    // still needs the second loop.
    if (!(std::fabs(angle) < turn * 64.0f)) angle = std::fmod(angle, turn);
    while (angle > turn) angle -= turn;
    while (angle < 0.0f) angle += turn;
    return angle;
}
} // namespace

// Both ends of the range can come back: 360 stays 360, 720 comes down to 360, and -90 becomes 270.
float WrapDegrees(float degrees) {
    return WrapAngle(degrees, 360.0f);
}
float WrapRadians(float radians) {
    return WrapAngle(radians, kTwoPi);
}

// The signed short way round from b to a, within -180 to 180: 350 against 10 gives 340, which
// becomes -20.
float CompareAngels(float a, float b) {
    float d = a - b;
    // Large values come down in whole turns first, so the loops below run at most once or twice;
    // not-a-number and infinities end as not-a-number instead of looping.
    if (!(d <= 540.0f && d >= -540.0f)) d = std::fmod(d, 360.0f);
    while (d > 180.0f) d -= 360.0f;
    while (d < -180.0f) d += 360.0f;
    return d;
}

// Non-finite differences, and those below -1000000, are reported on the console and answered with
// 0, so callers do not receive the not-a-number that CompareAngels would pass on.
float AngleDifference(float a, float b) {
    const float d = a - b;
    if (!std::isfinite(d) || d < -1000000.0f) {
        ConsolePrintf("CompareAngels: invalid value");
        return 0;
    }
    return CompareAngels(a, b);
}

// ---- Matrix44 ------------------------------------------------------------------------------
Matrix44& Matrix44::operator+=(const Matrix44& b) {
    for (int i = 0; i < 16; i++) m[i] += b.m[i];
    return *this;
}
Matrix44& Matrix44::operator-=(const Matrix44& b) {
    for (int i = 0; i < 16; i++) m[i] -= b.m[i];
    return *this;
}
Matrix44& Matrix44::operator*=(float s) {
    for (float& e : m) e *= s;
    return *this;
}
Matrix44& Matrix44::operator/=(float s) {
    for (float& e : m) e /= s;
    return *this;
}
// The product is complete in a temporary before it is assigned, so multiplying a matrix by itself
// works.
Matrix44& Matrix44::operator*=(const Matrix44& b) {
    return *this = *this * b;
}

Matrix44 Matrix44Identity() {
    return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}
Matrix44 operator+(Matrix44 a, const Matrix44& b) {
    return a += b;
}
Matrix44 operator-(Matrix44 a, const Matrix44& b) {
    return a -= b;
}
Matrix44 operator*(Matrix44 a, float s) {
    return a *= s;
}
Matrix44 operator/(Matrix44 a, float s) {
    return a /= s;
}
Matrix44 operator-(const Matrix44& a) {
    return a * -1.0f;
}

// Element (row, c) is at m[4 * c + row]. With the column vectors of TransformPoint, b acts on a
// point first and a second.
Matrix44 operator*(const Matrix44& a, const Matrix44& b) {
    Matrix44 r;
    for (int c = 0; c < 4; c++)
        for (int row = 0; row < 4; row++)
            r.m[4 * c + row] = a.m[row] * b.m[4 * c] + a.m[4 + row] * b.m[4 * c + 1] +
                               a.m[8 + row] * b.m[4 * c + 2] + a.m[12 + row] * b.m[4 * c + 3];
    return r;
}

// Exact comparison without tolerance: matrices that differ only by rounding are unequal, and one
// holding not-a-number is unequal even to itself.
bool operator==(const Matrix44& a, const Matrix44& b) {
    for (int i = 0; i < 16; i++)
        if (a.m[i] != b.m[i]) return false;
    return true;
}

Matrix44 Transpose(const Matrix44& a) {
    Matrix44 r;
    for (int c = 0; c < 4; c++)
        for (int row = 0; row < 4; row++) r.m[4 * c + row] = a.m[4 * row + c];
    return r;
}

// Starting from a copy keeps the translation and the fourth row as they were; only the rotation
// part is turned over.
Matrix44 Transpose3x3(const Matrix44& a) {
    Matrix44 r = a;
    for (int c = 0; c < 3; c++)
        for (int row = 0; row < 3; row++) r.m[4 * c + row] = a.m[4 * row + c];
    return r;
}

// Holds only for a rotation plus a translation, where the transpose of the rotation is its
// inverse; scale or shear would give a wrong result. Without rotation, a translation of (5, 0, 0)
// becomes (-5, 0, 0).
Matrix44 RigidInverse(const Matrix44& a) {
    Matrix44 r = Transpose3x3(a);
    Vector3 t = GetTranslation(a);
    r.m[3] = r.m[7] = r.m[11] = 0.0f;
    r.m[15] = 1.0f;
    // -(R^T t): row i of R^T is column i of R.
    SetTranslation(r, -Vector3{Dot(GetAxis(a, 0), t), Dot(GetAxis(a, 1), t), Dot(GetAxis(a, 2), t)});
    return r;
}

// Gauss-Jordan elimination in double precision: the left half of a starts as the matrix and is
// reduced to the identity, while the same row steps turn the identity on the right into the
// inverse. On false, out has not been touched.
bool InvertMatrix(const float m[16], double out[16]) {
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m[c * 4 + r];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    for (int c = 0; c < 4; ++c) {
        // Taking the largest entry left in the column avoids dividing by zero or by a tiny number.
        // A matrix that swaps x and y has 0 at the top left, yet inverts once its rows are
        // exchanged.
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        if (std::fabs(a[pivot][c]) < 1e-300) return false;
        if (pivot != c)
            for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[pivot][k]);
        double inv = 1.0 / a[c][c];
        for (int k = 0; k < 8; ++k) a[c][k] *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            // Kept in a variable because the loop below overwrites a[r][c] itself, while later
            // columns still need the old factor.
            double f = a[r][c];
            for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[c * 4 + r] = a[r][c + 4];
    return true;
}

void SetTranslation(Matrix44& a, const Vector3& t) {
    a.m[12] = t.x, a.m[13] = t.y, a.m[14] = t.z;
}
Vector3 GetTranslation(const Matrix44& a) {
    return {a.m[12], a.m[13], a.m[14]};
}
void AddTranslation(Matrix44& a, const Vector3& t) {
    a.m[12] += t.x, a.m[13] += t.y, a.m[14] += t.z;
}

// An axis is one column of the rotation part; an index outside 0 to 2 gives the zero vector.
Vector3 GetAxis(const Matrix44& a, int axis) {
    if (axis < 0 || axis > 2) return {0, 0, 0};
    return {a.m[4 * axis], a.m[4 * axis + 1], a.m[4 * axis + 2]};
}

void SetAxis(Matrix44& a, int axis, const Vector3& v) {
    if (axis < 0 || axis > 2) return;
    a.m[4 * axis] = v.x, a.m[4 * axis + 1] = v.y, a.m[4 * axis + 2] = v.z;
}

Matrix44 MatrixFromAxes(const Vector3& x, const Vector3& y, const Vector3& z) {
    return {{x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, 0, 0, 0, 1}};
}

// Treats p as having w = 1 and ignores the fourth row, so there is no perspective division.
Vector3 TransformPoint(const Matrix44& a, const Vector3& p) {
    return {a.m[0] * p.x + a.m[4] * p.y + a.m[8] * p.z + a.m[12],
            a.m[1] * p.x + a.m[5] * p.y + a.m[9] * p.z + a.m[13],
            a.m[2] * p.x + a.m[6] * p.y + a.m[10] * p.z + a.m[14]};
}

// Leaves out the translation, as directions have no position. Lengths change if the matrix scales.
Vector3 TransformVector(const Matrix44& a, const Vector3& v) {
    return {a.m[0] * v.x + a.m[4] * v.y + a.m[8] * v.z, a.m[1] * v.x + a.m[5] * v.y + a.m[9] * v.z,
            a.m[2] * v.x + a.m[6] * v.y + a.m[10] * v.z};
}

// ---- Quaternion ----------------------------------------------------------------------------
Quaternion QuaternionFromEuler(float yaw, float pitch, float roll) {
    // Angles are in radians and halved, as quaternions need: roll turns about x, pitch about y,
    // yaw about z. Yaw alone gives (0, 0, sin(yaw / 2), cos(yaw / 2)).
    float cy = std::cos(yaw * 0.5f), sy = std::sin(yaw * 0.5f);
    float cp = std::cos(pitch * 0.5f), sp = std::sin(pitch * 0.5f);
    float cr = std::cos(roll * 0.5f), sr = std::sin(roll * 0.5f);
    return {sr * cp * cy - cr * sp * sy, cr * sp * cy + sr * cp * sy, cr * cp * sy - sr * sp * cy,
            cr * cp * cy + sr * sp * sy};
}

// Expects a unit quaternion. The signs set the turning direction: a yaw of 90 degrees gives m[1] =
// -1 and m[4] = 1, so TransformPoint takes (1, 0, 0) to (0, -1, 0). QuaternionFromMatrix reads the
// same signs back, so the two must change together.
Matrix44 QuaternionToMatrix(const Quaternion& q) {
    float x = q.x, y = q.y, z = q.z, w = q.w;
    return {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w), 0, //
             2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w), 0, //
             2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y), 0, //
             0, 0, 0, 1}};
}

Quaternion QuaternionFromMatrix(const Matrix44& a) {
    const float* m = a.m;
    // Four times the square of each component, from the diagonal.
    float ww = 1 + m[0] + m[5] + m[10];
    float xx = 1 + m[0] - m[5] - m[10];
    float yy = 1 - m[0] + m[5] - m[10];
    float zz = 1 - m[0] - m[5] + m[10];
    Quaternion q;
    // The four values add up to 4, so the largest is at least 1 and s at least 2, which keeps the
    // divisions well away from zero. A half turn about z has ww = 0 but zz = 4, giving z = 1 and w
    // = 0.
    if (ww >= xx && ww >= yy && ww >= zz) {
        float s = std::sqrt(ww) * 2; // 4 w
        q = {(m[9] - m[6]) / s, (m[2] - m[8]) / s, (m[4] - m[1]) / s, s * 0.25f};
    } else if (xx >= yy && xx >= zz) {
        float s = std::sqrt(xx) * 2; // 4 x
        q = {s * 0.25f, (m[1] + m[4]) / s, (m[2] + m[8]) / s, (m[9] - m[6]) / s};
    } else if (yy >= zz) {
        float s = std::sqrt(yy) * 2; // 4 y
        q = {(m[1] + m[4]) / s, s * 0.25f, (m[6] + m[9]) / s, (m[2] - m[8]) / s};
    } else {
        float s = std::sqrt(zz) * 2; // 4 z
        q = {(m[2] + m[8]) / s, (m[6] + m[9]) / s, s * 0.25f, (m[4] - m[1]) / s};
    }
    // q and -q are the same rotation; the one with w not negative is returned.
    if (q.w < 0) q = q * -1.0f;
    return q;
}

Quaternion Slerp(const Quaternion& a, Quaternion b, float t) {
    float cosine = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // Negating b keeps its rotation but puts it on the nearer side, so the blend takes the shorter
    // way. b is passed by value for this.
    if (cosine < 0) {
        b = b * -1.0f;
        cosine = -cosine;
    }
    // Plain linear weights serve when the cosine is 0.98 or more. The result is not normalized: at
    // 0.98 and t = 0.5 its length is about 0.995.
    float wa = 1 - t, wb = t;
    // Nearly equal rotations: sin(theta) is too small to divide by.
    if (1 - cosine > 0.02f) {
        float theta = std::acos(cosine);
        float s = std::sin(theta);
        wa = std::sin((1 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

// ---- BoundingBox ---------------------------------------------------------------------------
void SetBounds(BoundingBox& box, const Vector3& min, const Vector3& max) {
    // The radius is half the diagonal, so a sphere around the centre encloses the box: sides of 2,
    // 4 and 4 give 3. Code that changes the corners directly leaves the radius stale.
    box.minX = min.x, box.minY = min.y, box.minZ = min.z;
    box.maxX = max.x, box.maxY = max.y, box.maxZ = max.z;
    Vector3 half = (max - min) * 0.5f;
    box.radius = Length(half);
}

BoundingBox BoundingBoxFromPoints(const Vector3* points, int count) {
    BoundingBox box{};
    if (!points || count <= 0) return box;
    // Starting from the first point, not from zero, keeps the origin out of the box unless the
    // points surround it.
    Vector3 lo = points[0], hi = points[0];
    for (int i = 1; i < count; i++) {
        const Vector3& p = points[i];
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    SetBounds(box, lo, hi);
    return box;
}

// Goes through SetBounds so that the radius grows with the corners.
void GrowBox(BoundingBox& box, float margin) {
    SetBounds(box, Vector3{box.minX, box.minY, box.minZ} - Vector3{margin, margin, margin},
              Vector3{box.maxX, box.maxY, box.maxZ} + Vector3{margin, margin, margin});
}

Vector3 BoxCenter(const BoundingBox& box) {
    return {(box.minX + box.maxX) * 0.5f, (box.minY + box.maxY) * 0.5f, (box.minZ + box.maxZ) * 0.5f};
}

// Points exactly on a face are outside, whereas BoxesOverlap counts boxes that merely touch.
bool BoxContains(const BoundingBox& box, const Vector3& p) {
    return p.x > box.minX && p.x < box.maxX && p.y > box.minY && p.y < box.maxY && p.z > box.minZ &&
           p.z < box.maxZ;
}

bool BoxesOverlap(const BoundingBox& a, const BoundingBox& b) {
    return a.minX <= b.maxX && a.maxX >= b.minX && a.minY <= b.maxY && a.maxY >= b.minY && a.minZ <= b.maxZ &&
           a.maxZ >= b.minZ;
}

// Each bit picks the upper half of one axis: 1 for x, 2 for y, 4 for z. Octant 5 is upper x, lower
// y, upper z.
BoundingBox BoxOctant(const BoundingBox& box, int octant) {
    Vector3 c = BoxCenter(box);
    Vector3 lo{box.minX, box.minY, box.minZ}, hi{box.maxX, box.maxY, box.maxZ};
    Vector3 min = {octant & 1 ? c.x : lo.x, octant & 2 ? c.y : lo.y, octant & 4 ? c.z : lo.z};
    Vector3 max = {octant & 1 ? hi.x : c.x, octant & 2 ? hi.y : c.y, octant & 4 ? hi.z : c.z};
    BoundingBox r;
    SetBounds(r, min, max);
    return r;
}

// Maps p to d * p - eye * (plane . p), so points on the plane stay put once divided by w. With the
// plane z = 0 and the eye at (0, 0, 10, 1), the point (1, 0, 5, 1) becomes (10, 0, 0, 5), which is
// x = 2 on the plane.
void PlanarProjectionMatrix(const float eye[4], const float plane[4], float out[16]) {
    const float d = plane[0] * eye[0] + plane[1] * eye[1] + plane[2] * eye[2] + plane[3] * eye[3];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) out[4 * c + r] = (r == c ? d : 0.0f) - eye[r] * plane[c];
}

// The limit must not be negative, or the two tests work against each other.
void ClampSymmetric(float* value, float limit) {
    if (*value > limit) *value = limit;
    if (*value < -limit) *value = -limit;
}
