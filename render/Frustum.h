#pragma once
// Sphere tests against a view's frustum, and the reflection pass's clip plane.
#include "render/View.h"

// Fully-inside flag set by SphereInFrustumFlagged in the caller's flag byte.
constexpr unsigned char kFrustumFullyInside = 4;

// 1 when a sphere can be seen in the view (touching a plane counts), else 0.
int SphereInFrustum(const View& view, float x, float y, float z, float r);
// As SphereInFrustum; on 1 also sets (wholly inside) or clears kFrustumFullyInside in *flags.
int SphereInFrustumFlagged(const View& view, float x, float y, float z, float r, unsigned char* flags);
// Left, right, near, bottom and top only.
int SphereInFrustumNoFar(const View& view, float x, float y, float z, float r);

// Clip plane 0 for the reflection pass: keeps what lies nearer than 0.55 of the way from the
// view's eye to its far plane (the far corners of a window of windowWidth x windowHeight).
void SetReflectionClipPlane(const View& view, int windowWidth, int windowHeight);
