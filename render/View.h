#pragma once
// One view of the scene: where it is seen from, how it is projected, its frustum, and what the
// terrain pass needs of it. The frame driver builds the main view once per frame; reflections,
// cube-map faces, shadow textures and visibility renders derive views of their own. Drawing and
// culling read the view they are given, never the camera, and never the GL matrices back.
#include "foundation/Math.h"

// One plane a*x + b*y + c*z + d, (a, b, c) of unit length.
struct FrustumPlane {
    double a, b, c, d;
};

struct FrustumPoint {
    double x, y, z;
};

// The planes in the order left, right, top, bottom, near, far.
enum FrustumSide { kFrustumLeft, kFrustumRight, kFrustumTop, kFrustumBottom, kFrustumNear, kFrustumFar };

// The kinds of terrain pass that choose sectors: the main view, the reflections into the water
// texture and the cube maps, the mirrored world of the basic modes and the visibility-set views.
enum class TerrainView { Main, Reflection, Mirrored, Visibility };
constexpr int kTerrainViewCount = 4;

struct View {
    // The eye, its angles (degrees) and unit axes; the names are the camera's.
    float x = 0, y = 0, z = 0;
    float yaw = 0, pitch = 0, roll = 0;
    Vector3 forward{0, 0, 0};
    Vector3 side{0, 0, 0};
    Vector3 up{0, 0, 0};

    // Projection: vertical field of view (degrees), aspect, near and far planes.
    float fovY = 0, aspect = 1, zNear = 0.2f, zFar = 512.0f;
    int viewport[4] = {0, 0, 0, 0}; // x, y, width, height
    // Column order, exactly as GL holds them once LoadView has set them.
    float projection[16] = {};
    float modelview[16] = {};
    // Built by BuildFrustum from the matrices.
    FrustumPlane planes[6] = {};

    TerrainView terrainPass = TerrainView::Main;
    // The visibility bytes of the object holding the viewer (null outdoors or without a set).
    const unsigned char* indoorVisibility = nullptr;
    bool indoors = false;
};

// The unit view direction, side (in the ground plane) and up of a yaw and a pitch in degrees:
// the camera's convention, and the camera's own steering uses it.
void ViewAxes(float yaw, float pitch, Vector3* forward, Vector3* side, Vector3* up);

// Matrices built exactly as GL and GLU build them on the matrix stack (single precision), so a
// view loaded with LoadView draws what the same calls on the stack would have drawn.
void MatrixIdentity(float m[16]);
void MatrixPerspective(float m[16], double fovY, double aspect, double zNear, double zFar);
// m = m x lookAt(eye, centre, up) (gluLookAt).
void MatrixLookAt(float m[16], double ex, double ey, double ez, double cx, double cy, double cz, double ux,
                  double uy, double uz);
// m = m x b (glMultMatrixf).
void MatrixMultiply(float m[16], const float b[16]);
void MatrixTranslate(float m[16], float x, float y, float z);
void MatrixScale(float m[16], float x, float y, float z);
void MatrixRotate(float m[16], float angle, float x, float y, float z);

// A perspective view from an eye along its angles, with (0, 0, 1) as up and the roll about the
// view axis: axes, projection, viewport and modelview, not yet the frustum.
View MakePerspectiveView(float x, float y, float z, float yaw, float pitch, float roll, double fovY,
                         double aspect, double zNear, double zFar, int viewportWidth, int viewportHeight);
// The same with the axes given (the main view takes the camera's own).
View MakePerspectiveView(float x, float y, float z, float yaw, float pitch, float roll,
                         const Vector3& forward, const Vector3& side, const Vector3& up, double fovY,
                         double aspect, double zNear, double zFar, int viewportWidth, int viewportHeight);

// Sets the viewport and both matrices of the view (model-view current afterwards).
void LoadView(const View& view);
// Loads only the view's modelview (the projection and viewport stay).
void LoadViewModelview(const View& view);

// The plane through P, Q, R: normal (Q - P) x (R - P), normalised.
void PlaneFromPoints(FrustumPlane* out, const FrustumPoint& p, const FrustumPoint& q, const FrustumPoint& r);

// Builds the six planes from the view's matrices and viewport, from the corners of a window of
// windowWidth x windowHeight pixels (the right plane 5 pixels beyond its right edge).
void BuildFrustum(View& view, int windowWidth, int windowHeight);

// gluProject / gluUnProject with the view's matrices and viewport; GLU's result (1 on success).
// With zero matrices (no view yet) both fail.
int ProjectPoint(const View& view, double x, double y, double z, double* winX, double* winY, double* winZ);
int UnprojectPoint(const View& view, double winX, double winY, double winZ, double* x, double* y, double* z);

// The main view of the last frame, for what runs between frames (the editor's picking) and
// for the views derived from it before the next frame's is built. The frame driver publishes it.
const View& LastMainView();
void PublishMainView(const View& view);
