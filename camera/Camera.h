#pragma once
// The viewer: a camera that walks over the terrain or flies above it.
//
// Movement is physical: keys push a momentum that is limited and damped, the mouse turns the
// view through smoothed turn rates, gravity pulls a walking viewer down and the collision step
// (camera/Collision.h) keeps the eye out of the terrain and the static objects. Angles are in
// degrees; x and y span the ground (0 to 1024), z is the eye height.

#include "foundation/Math.h"

// The whole camera state. Copying it is how other passes (water reflection, cube maps, the
// timeline's backup) save and restore a view.
struct Camera {
    int inBounds = 0;  // 1 when 0 <= x < 1024 and 0 <= y < 1024, recomputed every frame
    float yaw = 0;     // camera_a1
    float pitch = 0;   // camera_a2, kept within -89 .. 89
    float roll = 0;    // set by camera paths, applied by the view setup
    float yawRate = 0; // degrees per frame-time unit, set by the mouse, damped every frame
    float pitchRate = 0;
    // The record proper.
    float x = 0, y = 0, z = 0; // camera_x, camera_y, camera_z (eye)
    float contact = 0;         // 1 when the last collision step rested on walkable ground
    Vector3 side{0, 0, 0};
    float sideInput = 0;
    Vector3 forward{0, 0, 0}; // view direction (unit length)
    float forwardInput = 0;
    Vector3 up{0, 0, 0};
    Vector3 velocity{0, 0, 0};
    double speedLimit = 0;
    float maxHeight = 255; // 173.316 once the start-up has run
};

// The main camera, read by most drawing and simulation code.
extern Camera g_camera;

// Fly mode is the run setting g_run.flyMode (foundation/RunValues.h): no gravity, a smaller
// collision sphere centred at the eye.
// When 0, neither mouse nor keys move the camera and typed-key switches are ignored (demo modes,
// the exit flight). Shift+Ctrl+Tab+Backspace held together sets it again. The start-up copies
// g_run.userControl into it.
extern unsigned char g_userControl;
// 1 while the crouch key is held (walking, developer mode); read by the view setup.
extern unsigned char g_crouch;

// Zeroes the camera, puts it at the default start and (with readSettings) takes camera_x,
// camera_y, camera_z, camera_a1, camera_a2 from engine.ini. Makes the main camera the
// controlled one.
void InitCamera(Camera& camera, bool readSettings);
// True when mouse and keys steer g_camera (the right mouse button only jumps then).
bool MainCameraIsControlled();

// The per-frame camera step of the main camera: bounds, height limit, then Move.
void UpdateCamera();
// Recomputes forward, side and up from the angles (render/View.h ViewAxes; side stays level).
void SetAngles(Camera& camera, float yaw, float pitch);
inline void SetAngles(float yaw, float pitch) {
    SetAngles(g_camera, yaw, pitch);
}
// Heading in degrees (0..360, plus 90) of a ground direction, as the camera's yaw counts it.
float HeadingOf(float dx, float dy);

// The five camera keys of engine.ini: read into the main camera (missing keys keep the value) /
// written with WriteIniFloat.
void RestoreCamera();
void StoreCamera();

// Right mouse button: the next physics step subtracts 0.4 from the fall speed on the ground.
void Jump();

// Input steps; CameraInput is the per-frame entry (main window focus, user control, the
// Shift+Ctrl+Tab+Backspace override).
void MouseLook();
void KeyMove();
void CameraInput();

// The input steps with the platform's readings given (tests and scripted runs).
struct MouseSample {
    int cursorX = 0, cursorY = 0; // screen coordinates
    int windowHeight = 0;         // the screen record compared with the previous step
    bool fullScreen = false;
    int screenWidth = 0, screenHeight = 0; // full-screen client size; the centre is half of it
};
struct CameraKeys {
    bool up = false, down = false, left = false, right = false, shift = false, ctrl = false;
};
// Turns the main camera from a cursor sample; returns the centre the cursor goes back to.
void MouseLookWith(const MouseSample& sample, int* centreX, int* centreY);
void KeyMoveWith(const CameraKeys& keys);

// Momentum, fall speed and speed level of the physics (tests and the exit flight read them).
Vector3 CameraMomentum();
float CameraFallSpeed();
float CameraSpeedLevel();
// Clears momentum, fall speed, jump impulse, speed level and the mouse smoothing (tests, and a
// teleport that must not carry the old movement along).
void ResetCameraMotion();
