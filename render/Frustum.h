#pragma once
// The frame's view frustum and the conversions between world and window coordinates.
// Valid from the view setup of a frame (ExtractFrustum) until the next frame's; later
// projections in the frame still use this main view, not the current GL matrices.

// One plane a*x + b*y + c*z + d, (a, b, c) of unit length.
struct FrustumPlane {
    double a, b, c, d;
};

struct FrustumPoint {
    double x, y, z;
};

// Fully-inside flag set by SphereInFrustumFlagged in the caller's flag byte.
constexpr unsigned char kFrustumFullyInside = 4;

// gluProject / gluUnProject with the stored matrices and viewport; GLU's result (1 on success).
// Before the first extraction the matrices are zero and both fail.
int ProjectPoint(double x, double y, double z, double* winX, double* winY, double* winZ);
int UnprojectPoint(double winX, double winY, double winZ, double* x, double* y, double* z);

// Captures the current modelview, projection and viewport and builds the six planes.
void ExtractFrustum();

// The plane through P, Q, R: normal (Q - P) x (R - P), normalised.
void PlaneFromPoints(FrustumPlane* out, const FrustumPoint& p, const FrustumPoint& q, const FrustumPoint& r);

// 1 when a sphere can be seen (touching a plane counts), else 0.
int SphereInFrustum(float x, float y, float z, float r);
// As SphereInFrustum; on 1 also sets (wholly inside) or clears kFrustumFullyInside in *flags.
int SphereInFrustumFlagged(float x, float y, float z, float r, unsigned char* flags);
// Left, right, near, bottom and top only.
int SphereInFrustumNoFar(float x, float y, float z, float r);

// Clip plane 0 for the reflection pass: keeps what lies nearer than 0.55 of the way from the eye
// to the far plane.
void SetReflectionClipPlane(float eyeX, float eyeY, float eyeZ);

// The stored planes in the order left, right, top, bottom, near, far (for tests and debugging).
enum FrustumSide { kFrustumLeft, kFrustumRight, kFrustumTop, kFrustumBottom, kFrustumNear, kFrustumFar };
const FrustumPlane& GetFrustumPlane(FrustumSide side);
