#pragma once
// Vector, matrix, quaternion and box math shared by the whole program, in single precision.
//
// World axes: x and y span the ground in terrain units, z is height. Matrix44 is column-major
// as OpenGL loads it: element 4 * c + r holds row r, column c; translation in 12, 13, 14.
// Angles meeting the camera, the creatures and GL are degrees; trigonometry uses radians.
#include <cmath>

struct Vector3 {
    float x, y, z;

    // In-place component-wise forms with three scalars.
    void Add(float ax, float ay, float az) { x += ax, y += ay, z += az; }
    void Subtract(float ax, float ay, float az) { x -= ax, y -= ay, z -= az; }
    void Multiply(float ax, float ay, float az) { x *= ax, y *= ay, z *= az; }
    void Divide(float ax, float ay, float az) { x /= ax, y /= ay, z /= az; }

    Vector3& operator+=(const Vector3& b) { return x += b.x, y += b.y, z += b.z, *this; }
    Vector3& operator-=(const Vector3& b) { return x -= b.x, y -= b.y, z -= b.z, *this; }
    Vector3& operator*=(const Vector3& b) { return x *= b.x, y *= b.y, z *= b.z, *this; }
    Vector3& operator/=(const Vector3& b) { return x /= b.x, y /= b.y, z /= b.z, *this; }
    Vector3& operator*=(float s) { return x *= s, y *= s, z *= s, *this; }
    Vector3& operator/=(float s) { return x /= s, y /= s, z /= s, *this; }
};
static_assert(sizeof(Vector3) == 12, "Vector3 arrays go to GL as vertex arrays");

// Below this length a vector counts as zero and is not normalised.
constexpr float kNormalizeEpsilon = 1.19e-7f;

inline Vector3 operator+(Vector3 a, const Vector3& b) {
    return a += b;
}
inline Vector3 operator-(Vector3 a, const Vector3& b) {
    return a -= b;
}
inline Vector3 operator*(Vector3 a, const Vector3& b) {
    return a *= b;
}
inline Vector3 operator/(Vector3 a, const Vector3& b) {
    return a /= b;
}
inline Vector3 operator*(Vector3 a, float s) {
    return a *= s;
}
inline Vector3 operator*(float s, Vector3 a) {
    return a *= s;
}
inline Vector3 operator/(Vector3 a, float s) {
    return a /= s;
}
inline Vector3 operator-(const Vector3& a) {
    return {-a.x, -a.y, -a.z};
}
inline bool operator==(const Vector3& a, const Vector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator!=(const Vector3& a, const Vector3& b) {
    return !(a == b);
}

inline float Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float LengthSquared(const Vector3& a) {
    return a.x * a.x + a.y * a.y + a.z * a.z;
}
inline float Length(const Vector3& a) {
    return std::sqrt(LengthSquared(a));
}
inline float Distance(const Vector3& a, const Vector3& b) {
    return Length(b - a);
}

// Vectors order by their lengths.
inline bool operator<(const Vector3& a, const Vector3& b) {
    return Length(a) < Length(b);
}
inline bool operator<=(const Vector3& a, const Vector3& b) {
    return Length(a) <= Length(b);
}
inline bool operator>(const Vector3& a, const Vector3& b) {
    return Length(a) > Length(b);
}
inline bool operator>=(const Vector3& a, const Vector3& b) {
    return Length(a) >= Length(b);
}

// A (near) zero vector is left as it is.
void Normalize(Vector3& v);
// The unit vector; (1.19e-7, 1.19e-7, 1.19e-7) for a (near) zero vector.
Vector3 Normalized(const Vector3& v);
// Distance from p to the infinite line through a and b; 0 when a and b coincide.
float PointLineDistance(const Vector3& p, const Vector3& a, const Vector3& b);
// Absolute distance from p to the plane through a, b and c.
float PointPlaneDistance(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c);
// Angle in radians between two vectors, and at vertex v of the corner a-v-b.
float AngleBetween(const Vector3& a, const Vector3& b);
float AngleAtVertex(const Vector3& v, const Vector3& a, const Vector3& b);
// Makes a right-handed orthonormal frame: a and b normalised, c = a x b, then a = b x c.
void Orthonormalize(Vector3& a, Vector3& b, Vector3& c);

// ---- angles --------------------------------------------------------------------------------
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.295776f;
constexpr float kTwoPi = 6.2831855f;
inline float DegToRad(float degrees) {
    return degrees * kDegToRad;
}
inline float RadToDeg(float radians) {
    return radians * kRadToDeg;
}
// Into [0, 360] / [0, 2 pi] by whole turns; exactly 360 stays 360.
float WrapDegrees(float degrees);
float WrapRadians(float radians);
// a - b in degrees, brought into [-180, 180] by whole turns (not a number stays not a number).
float CompareAngels(float a, float b);
// CompareAngels for values from outside: a difference below -1000000 or not a number (or
// infinite) prints "CompareAngels: invalid value" and gives 0.
float AngleDifference(float a, float b);
// -1 for negative values, +1 otherwise (zero included).
inline int Sign(int value) {
    return value < 0 ? -1 : 1;
}

// ---- Matrix44 ------------------------------------------------------------------------------
struct Matrix44 {
    float m[16];

    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }
    Matrix44& operator+=(const Matrix44& b);
    Matrix44& operator-=(const Matrix44& b);
    Matrix44& operator*=(float s);
    Matrix44& operator/=(float s);
    // A = A x B, the order of multiplying onto GL's current matrix.
    Matrix44& operator*=(const Matrix44& b);
};
static_assert(sizeof(Matrix44) == 64, "Matrix44 goes to GL as 16 floats");

Matrix44 Matrix44Identity();
Matrix44 operator+(Matrix44 a, const Matrix44& b);
Matrix44 operator-(Matrix44 a, const Matrix44& b);
Matrix44 operator*(Matrix44 a, float s);
Matrix44 operator/(Matrix44 a, float s);
Matrix44 operator-(const Matrix44& a);
Matrix44 operator*(const Matrix44& a, const Matrix44& b);
bool operator==(const Matrix44& a, const Matrix44& b);
Matrix44 Transpose(const Matrix44& a);
// Transposes only the upper-left 3 x 3 block.
Matrix44 Transpose3x3(const Matrix44& a);
// Inverse of rotation plus translation: R^T and -(R^T t), bottom row 0, 0, 0, 1.
Matrix44 RigidInverse(const Matrix44& a);
// The general 4x4 inverse of a column-major matrix (Gaussian elimination with partial pivoting,
// in double precision); false when it is singular.
bool InvertMatrix(const float m[16], double out[16]);
void SetTranslation(Matrix44& a, const Vector3& t);
Vector3 GetTranslation(const Matrix44& a);
void AddTranslation(Matrix44& a, const Vector3& t);
// Axis column 0, 1 or 2 (x, y, z axis of the transform).
Vector3 GetAxis(const Matrix44& a, int axis);
void SetAxis(Matrix44& a, int axis, const Vector3& v);
// Columns x, y, z with zero translation and element 15 = 1.
Matrix44 MatrixFromAxes(const Vector3& x, const Vector3& y, const Vector3& z);
// M p with w = 1 / M v with w = 0.
Vector3 TransformPoint(const Matrix44& a, const Vector3& p);
Vector3 TransformVector(const Matrix44& a, const Vector3& v);

// ---- Quaternion ----------------------------------------------------------------------------
struct Quaternion {
    float x, y, z, w; // w is the scalar part
};
static_assert(sizeof(Quaternion) == 16);

inline Quaternion operator*(const Quaternion& q, float s) {
    return {q.x * s, q.y * s, q.z * s, q.w * s};
}
// Yaw about z, pitch about y, roll about x (radians), applied in that order.
Quaternion QuaternionFromEuler(float yaw, float pitch, float roll);
Matrix44 QuaternionToMatrix(const Quaternion& q);
// Largest-diagonal method; the result has w >= 0.
Quaternion QuaternionFromMatrix(const Matrix44& a);
// Spherical interpolation, the shorter way round; linear when the two are nearly equal.
Quaternion Slerp(const Quaternion& a, Quaternion b, float t);

// ---- BoundingBox ---------------------------------------------------------------------------
struct BoundingBox {
    float minX, minY, minZ;
    float maxX, maxY, maxZ;
    float radius; // of the sphere through the corners (half the diagonal)
};
static_assert(sizeof(BoundingBox) == 28);

// Sets the six bounds and recomputes the radius.
void SetBounds(BoundingBox& box, const Vector3& min, const Vector3& max);
// The box around count points (an empty set gives a zero box at the origin).
BoundingBox BoundingBoxFromPoints(const Vector3* points, int count);
void GrowBox(BoundingBox& box, float margin);
Vector3 BoxCenter(const BoundingBox& box);
// Strictly inside on every axis.
bool BoxContains(const BoundingBox& box, const Vector3& p);
// Overlap on all three axes (touching counts).
bool BoxesOverlap(const BoundingBox& a, const BoundingBox& b);
// Octant about the centre: bit 0 upper half in x, bit 1 in y, bit 2 in z.
BoundingBox BoxOctant(const BoundingBox& box, int octant);

// The planar projection from eye (homogeneous) onto plane (a, b, c, d), column-major for
// glMultMatrixf: dot(plane, eye) * I - eye (x) plane.
void PlanarProjectionMatrix(const float eye[4], const float plane[4], float out[16]);

// Keeps *value within -limit .. limit.
void ClampSymmetric(float* value, float limit);
