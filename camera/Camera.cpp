// The viewer: momentum physics, mouse look, key movement and the stored camera.
#include "camera/Camera.h"

#include <cmath>

#include "camera/Collision.h"
#include "foundation/RunValues.h"
#include "foundation/Settings.h"
#include "platform/window/Window.h"
#include "render/View.h"

// Turns mouse and key input into turn rates and movement inputs, then integrates them into the
// eye's position and angles. CameraInput fills the rates and inputs of g_camera; UpdateCamera
// turns the view, builds a velocity from momentum and fall speed, and hands the displacement to
// the collision code. Input must come before the update to act in the same frame. What has to
// survive between steps but is not in Camera sits in s_camera. Steps scale with
// g_frameClock.timeFactor, which also serves as a divisor and so must be above zero.
Camera g_camera;
unsigned char g_userControl = 1;
unsigned char g_crouch = 0;

namespace {

constexpr const char* kSettingsFile = "engine.ini";
constexpr float kEyeOverGround = 1.6f;
constexpr float kJumpImpulse = 0.4f;

struct CameraState {
    Camera* controlled = nullptr;
    Vector3 momentum{0, 0, 0};
    float fallSpeed = 0;
    float jumpImpulse = 0;
    float speedLevel = 1;
    // Smoothed turn rates: yaw first, then pitch.
    float smoothTurn[2] = {0, 0};
    // The screen record of the previous mouse step; the first step after a change turns nothing.
    int lastWindowHeight = -1;
    bool lastFullScreen = false;
    int centreX = 0, centreY = 0;
};
CameraState s_camera;

void ReadCameraKeys(Camera& camera) {
    ReadIniFloat(camera.x, "camera_x", kSettingsFile);
    ReadIniFloat(camera.y, "camera_y", kSettingsFile);
    ReadIniFloat(camera.z, "camera_z", kSettingsFile);
    ReadIniFloat(camera.yaw, "camera_a1", kSettingsFile);
    ReadIniFloat(camera.pitch, "camera_a2", kSettingsFile);
}

void PhysicsStep(Camera& camera, float factor) {
    const bool flying = g_switches.flyMode;
    camera.velocity = {0, 0, 0};

    const float e = 0.6f * factor;
    // Input adds to momentum along the view axes, so SetAngles must have run for the current
    // angles.
    s_camera.momentum += e * camera.forwardInput * camera.forward + e * camera.sideInput * camera.side;
    // With speedLimit 1 and factor 1, momentum is cut to length 0.28, used as this step's
    // velocity, and then damped to 0.28 / 1.25 = 0.224 for the next step.
    const float limit = float(camera.speedLimit * 0.28);
    const float length = Length(s_camera.momentum);
    if (length > limit) s_camera.momentum *= limit / length;

    camera.velocity.x = s_camera.momentum.x;
    camera.velocity.y = s_camera.momentum.y;
    // Walking never rises by momentum, only by jumping.
    camera.velocity.z = (flying || s_camera.momentum.z < 0) ? s_camera.momentum.z : 0.0f;
    s_camera.momentum /= 0.25f * factor + 1.0f;

    // This is the contact found by the previous step's collision, since Move sets the flag only
    // after this call.
    const bool contact = camera.contact != 0.0f;
    // Fall speed grows only in free air above the water margin. Otherwise it returns to a small
    // positive value, 0.02 at factor 1, which also lets the jump test below pass.
    if (!contact && !flying && camera.z >= g_waterLevel + 0.15f)
        s_camera.fallSpeed += 0.04f * factor;
    else
        s_camera.fallSpeed = 0.05f / (2.5f * std::sqrt(factor));
    // A jump drives the fall speed negative: 0.02 - 0.4 = -0.38, which becomes an upward 0.38 when
    // subtracted from the velocity. Without contact, later steps add 0.04 each at factor 1, so the
    // rise ends after about ten.
    if (s_camera.fallSpeed > 0 && contact) s_camera.fallSpeed -= s_camera.jumpImpulse;
    // Cleared even if unused, so a jump asked for in mid-air is not kept for the landing.
    s_camera.jumpImpulse = 0;

    if (!flying) camera.velocity.z -= s_camera.fallSpeed;
}

void Move(Camera& camera) {
    const float factor = g_frameClock.timeFactor;

    camera.yaw += factor * camera.yawRate;
    // Takes off at most four full turns: 1000 becomes 640, then 280.
    for (int i = 0; i < 4; i++) {
        if (camera.yaw > 360)
            camera.yaw -= 360;
        else if (camera.yaw < -360)
            camera.yaw += 360;
    }
    // A turn rate that runs away (or a NaN) resets the heading instead of spinning forever.
    if (!(camera.yaw >= -360 && camera.yaw <= 360)) camera.yaw = camera.yawRate = 0;

    camera.pitch += factor * camera.pitchRate;
    if (camera.pitch < -89) camera.pitch = -89;
    if (camera.pitch > 89) camera.pitch = 89;
    // A NaN passes both clamps because its comparisons are false; only the test against itself
    // catches it.
    if (!(camera.pitch == camera.pitch)) camera.pitch = camera.pitchRate = 0;

    SetAngles(camera, camera.yaw, camera.pitch);
    PhysicsStep(camera, factor);

    // The collision moves the eye by this frame's displacement; the velocity keeps its value.
    const Vector3 d = camera.velocity * factor;
    camera.contact = CameraCollide(camera.x, camera.y, camera.z, d.x, d.y, d.z) ? 1.0f : 0.0f;

    camera.yawRate /= factor * 0.125f + 1.0f;
    camera.pitchRate /= factor * 0.125f + 1.0f;

    // Last word on height, after the collision: over ground at 20 the eye ends no lower than 21.6.
    const float ground = CollisionGroundHeight(camera.x, camera.y) + kEyeOverGround;
    if (ground > camera.z) camera.z = ground;
}

} // namespace

// Sets a start pose before the stored keys are read over it. Momentum, fall speed and mouse state
// are not touched; ResetCameraMotion clears those.
void InitCamera(Camera& camera, bool readSettings) {
    camera = Camera{};
    camera.x = 294.88f;
    camera.y = 357.77f;
    camera.z = 49.37f;
    camera.yaw = 156.51f;
    camera.pitch = 3.76f;
    if (readSettings) ReadCameraKeys(camera);
    camera.maxHeight = 255;
    SetAngles(camera, camera.yaw, camera.pitch);
    s_camera.controlled = &g_camera;
}

bool MainCameraIsControlled() {
    // Null, the state before InitCamera has run, counts as the main camera.
    return s_camera.controlled == nullptr || s_camera.controlled == &g_camera;
}

void UpdateCamera() {
    Camera& camera = g_camera;
    // The bounds flag and the height cap use the position before this frame's move.
    camera.inBounds = (camera.x >= 0 && camera.x < 1024 && camera.y >= 0 && camera.y < 1024) ? 1 : 0;
    if (camera.z > camera.maxHeight) camera.z = camera.maxHeight;
    Move(camera);
}

// Updates only the axes; yaw and pitch are not stored in the camera.
void SetAngles(Camera& camera, float yaw, float pitch) {
    ViewAxes(yaw, pitch, &camera.forward, &camera.side, &camera.up);
}

// Returns 90 to 450 degrees, not wrapped to 360: (1, 0) gives 90, and (0, -1) gives -90, then 270,
// then 360.
float HeadingOf(float dx, float dy) {
    float degrees = std::atan2(dy, dx) * kRadToDeg;
    if (degrees < 0) degrees += 360;
    return degrees + 90;
}

// Restores position and angles only; the axes follow at the next SetAngles, which Move calls.
void RestoreCamera() {
    ReadCameraKeys(g_camera);
}

// Must write the same five keys that ReadCameraKeys reads.
void StoreCamera() {
    WriteIniFloat(g_camera.x, "camera_x", kSettingsFile);
    WriteIniFloat(g_camera.y, "camera_y", kSettingsFile);
    WriteIniFloat(g_camera.z, "camera_z", kSettingsFile);
    WriteIniFloat(g_camera.yaw, "camera_a1", kSettingsFile);
    WriteIniFloat(g_camera.pitch, "camera_a2", kSettingsFile);
}

// Only queues the impulse; the next PhysicsStep uses or drops it.
void Jump() {
    s_camera.jumpImpulse = kJumpImpulse;
}

void MouseLookWith(const MouseSample& s, int* centreX, int* centreY) {
    const float factor = g_frameClock.timeFactor;
    if (s.windowHeight == s_camera.lastWindowHeight && s.fullScreen == s_camera.lastFullScreen) {
        const float dx = float(s.cursorX - s_camera.centreX) * 3.0f;
        const float dy = float(s_camera.centreY - s.cursorY) * 1.5f;
        // Weight of the old rate, held to 1 to 4 so that short frames are smoothed more. At factor
        // 1 it is 2: 7 pixels right give 21 / 21 = 1, and from rest the yaw rate becomes 1 / 3.
        int n = int(2.0f / factor);
        if (n < 1) n = 1;
        if (n > 4) n = 4;
        const float damp = 20.0f * factor + 1.0f;
        s_camera.smoothTurn[0] = (float(n) * s_camera.smoothTurn[0] + dx / damp) / float(n + 1);
        s_camera.smoothTurn[1] = (float(n) * s_camera.smoothTurn[1] + dy / damp) / float(n + 1);
        g_camera.yawRate = s_camera.smoothTurn[0];
        g_camera.pitchRate = s_camera.smoothTurn[1];
    }
    // Recorded even when the turn was skipped, so the next step measures from the new centre. The
    // caller must put the cursor there.
    s_camera.lastWindowHeight = s.windowHeight;
    s_camera.lastFullScreen = s.fullScreen;
    s_camera.centreX = s.screenWidth / 2;
    s_camera.centreY = s.screenHeight / 2;
    *centreX = s_camera.centreX;
    *centreY = s_camera.centreY;
}

void MouseLook() {
    // In the editor the cursor stays free unless Ctrl is held.
    if (g_run.editorMode && !WinIsKeyDown(VK_CONTROL)) {
        WinShowCursor(true);
        return;
    }
    if (!g_windowActive) return;
    MouseSample s;
    WinGetCursorPos(&s.cursorX, &s.cursorY);
    s.windowHeight = g_windowHeight;
    s.fullScreen = g_run.fullScreen;
    WinScreenSize(&s.screenWidth, &s.screenHeight);
    int cx = 0, cy = 0;
    MouseLookWith(s, &cx, &cy);
    WinShowCursor(false);
    WinSetCursorPos(cx, cy);
}

void KeyMoveWith(const CameraKeys& keys) {
    const float factor = g_frameClock.timeFactor;
    const bool developer = IsDeveloperMode();
    // Shift in developer mode raises the level towards 5, otherwise it sinks back to 1; at factor
    // 1 the full climb takes about 40 steps.
    s_camera.speedLevel += (keys.shift && developer) ? 0.1f * factor : -0.1f * factor;
    if (s_camera.speedLevel < 1) s_camera.speedLevel = 1;
    if (s_camera.speedLevel > 5) s_camera.speedLevel = 5;
    const float s = s_camera.speedLevel * 1.2f;

    // Up wins over down and left over right when both are held; sideways input has half the
    // strength.
    g_camera.forwardInput = keys.up ? s : keys.down ? -s : 0.0f;
    g_camera.sideInput = keys.left ? 0.5f * s : keys.right ? -0.5f * s : 0.0f;
    g_camera.speedLimit = s_camera.speedLevel;
    g_crouch = (keys.ctrl && !g_switches.flyMode && developer) ? 1 : 0;
}

void KeyMove() {
    CameraKeys keys;
    keys.up = WinIsKeyDown(VK_UP);
    keys.down = WinIsKeyDown(VK_DOWN);
    keys.left = WinIsKeyDown(VK_LEFT);
    keys.right = WinIsKeyDown(VK_RIGHT);
    keys.shift = WinIsKeyDown(VK_SHIFT);
    keys.ctrl = WinIsKeyDown(VK_CONTROL);
    KeyMoveWith(keys);
}

void CameraInput() {
    if (!g_windowActive) return;
    if (g_userControl) {
        MouseLook();
        KeyMove();
    }
    // This key chord gives control back after g_userControl was cleared; it acts from the next
    // call, as the input above has already been skipped.
    if (WinIsKeyDown(VK_SHIFT) && WinIsKeyDown(VK_CONTROL) && WinIsKeyDown(VK_TAB) && WinIsKeyDown(VK_BACK))
        g_userControl = 1;
}

Vector3 CameraMomentum() {
    return s_camera.momentum;
}
float CameraFallSpeed() {
    return s_camera.fallSpeed;
}
float CameraSpeedLevel() {
    return s_camera.speedLevel;
}

// Keeps the controlled camera but resets the rest, including the window record, so the next mouse
// step turns nothing.
void ResetCameraMotion() {
    CameraState fresh;
    fresh.controlled = s_camera.controlled;
    s_camera = fresh;
}
