// Camera physics, mouse look and key movement.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "camera/Camera.h"
#include "foundation/RunValues.h"
#include "foundation/Settings.h"
#include "support/TempDir.h"
#include "tests/camera/TestTerrain.h"

namespace {

// Height of the flat test terrain. A standing camera has its eye 1.652 above it.
constexpr float kGround = 10.0f;

class CameraTest : public ::testing::Test {
  protected:
    // Puts the global settings, clock and camera into a known state. The position is set after
    // InitCamera, which fills in a start position of its own, and the last call runs the key step
    // with nothing held.
    void SetUp() override {
        EditRunSettings() = RunSettings{};
        g_waterLevel = 0;
        TestTerrain::Install([](float, float) { return kGround; });
        InitCamera(g_camera, false);
        ResetCameraMotion();
        g_frameClock.timeFactor = 1;
        // Start standing on the ground.
        g_camera.x = 500.5f, g_camera.y = 500.5f, g_camera.z = kGround + 1.652f;
        g_camera.yaw = 90; // looking along +x
        g_camera.pitch = 0;
        g_camera.contact = 1;
        KeyMoveWith({});
    }
    // The test terrain is installed globally, so collision goes back to the terrain library for
    // whatever runs next.
    void TearDown() override { UseTerrainLibraryForCollision(); }

    // Plays n frames. The keys are turned into inputs before the camera moves, so a key acts in
    // the same frame.
    static void Frames(int n, const CameraKeys& keys, float factor = 1) {
        for (int i = 0; i < n; i++) {
            g_frameClock.timeFactor = factor;
            KeyMoveWith(keys);
            UpdateCamera();
        }
    }
};

// Yaw 0 looks along +y and 90 along +x, with z up. The side vector points to the left of the
// heading: looking along +x it is +y.
TEST_F(CameraTest, SetAnglesGivesUnitVectorsAlongTheHeading) {
    struct Case {
        float yaw, pitch;
        Vector3 forward, side;
    } cases[] = {
        {90, 0, {1, 0, 0}, {0, 1, 0}},
        {0, 0, {0, 1, 0}, {-1, 0, 0}},
        {180, 0, {0, -1, 0}, {1, 0, 0}},
        {90, 45, {0.70710677f, 0, 0.70710677f}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        Camera cam;
        SetAngles(cam, c.yaw, c.pitch);
        EXPECT_NEAR(cam.forward.x, c.forward.x, 1e-5f) << c.yaw;
        EXPECT_NEAR(cam.forward.y, c.forward.y, 1e-5f) << c.yaw;
        EXPECT_NEAR(cam.forward.z, c.forward.z, 1e-5f) << c.yaw;
        EXPECT_NEAR(cam.side.x, c.side.x, 1e-5f) << c.yaw;
        EXPECT_NEAR(cam.side.y, c.side.y, 1e-5f) << c.yaw;
        // The up vector must have unit length, stand at right angles to the view and never point
        // down, also with the view pitched.
        EXPECT_NEAR(Length(cam.up), 1.0f, 1e-5f);
        EXPECT_NEAR(Dot(cam.up, cam.forward), 0.0f, 1e-5f);
        EXPECT_GT(cam.up.z, 0.0f);
    }
}

TEST_F(CameraTest, WalkingForwardMovesAlongTheViewAndStopsSmoothly) {
    const float startX = g_camera.x;
    CameraKeys up;
    up.up = true;
    Frames(20, up);
    const float walked = g_camera.x - startX;
    EXPECT_GT(walked, 3.0f);
    // Yaw 90 looks along +x, so a straight walk leaves y alone.
    EXPECT_NEAR(g_camera.y, 500.5f, 1e-3f);
    // The momentum is held to the speed limit (level 1 x 0.28).
    EXPECT_LE(Length(CameraMomentum()), 0.28f / 1.25f + 1e-5f);
    EXPECT_NEAR(g_camera.z, kGround + 1.652f, 0.01f) << "walking stays on the ground";

    // Released: the momentum shrinks by 1.25 every frame, the camera glides to a stop.
    float before = Length(CameraMomentum());
    for (int i = 0; i < 5; i++) {
        Frames(1, {});
        const float now = Length(CameraMomentum());
        EXPECT_NEAR(now, before / 1.25f, 1e-5f);
        before = now;
    }
    // After 45 frames of division by 1.25, a momentum of 0.224 is down to about 0.00001, so five
    // more frames move the camera by less than the tolerance.
    Frames(40, {});
    const float stopped = g_camera.x;
    Frames(5, {});
    EXPECT_NEAR(g_camera.x, stopped, 1e-3f);
}

TEST_F(CameraTest, FrameTimeFactorScalesTheWalk) {
    // Two frames at factor 0.5 come close to one frame at factor 1 once the speed is steady.
    CameraKeys up;
    up.up = true;
    // These frames only bring the walk up to a steady speed; the distance is measured over the ten
    // that follow.
    Frames(30, up, 1);
    float x0 = g_camera.x;
    Frames(10, up, 1);
    const float perUnitAtOne = (g_camera.x - x0) / 10;
    Frames(30, up, 0.5f);
    x0 = g_camera.x;
    // Twenty frames at factor 0.5 make up 10 units of time, hence the same division by 10 as
    // above. The wide tolerance allows for damping that does not scale exactly with the factor.
    Frames(20, up, 0.5f);
    const float perUnitAtHalf = (g_camera.x - x0) / 10;
    EXPECT_GT(perUnitAtOne, 0.1f);
    EXPECT_NEAR(perUnitAtHalf / perUnitAtOne, 1.0f, 0.35f);
}

TEST_F(CameraTest, FallingAcceleratesAndTheGroundCatchesTheCamera) {
    g_camera.z = kGround + 30;
    g_camera.contact = 0;
    // Below any real fall speed, so the first frame counts as growth.
    float lastFall = -1;
    bool growing = true;
    for (int i = 0; i < 12; i++) {
        Frames(1, {});
        if (CameraFallSpeed() <= lastFall) growing = false;
        lastFall = CameraFallSpeed();
    }
    EXPECT_TRUE(growing);
    // The first frame falls at 0.02 and each of the next eleven adds 0.04, which makes 0.46.
    EXPECT_NEAR(lastFall, 0.02f + 11 * 0.04f, 0.05f);
    Frames(60, {});
    // The two limits enclose the standing eye height of 1.652 above the ground.
    EXPECT_GE(g_camera.z, kGround + 1.6f);
    EXPECT_LT(g_camera.z, kGround + 1.7f);
    EXPECT_EQ(g_camera.contact, 1.0f);
}

TEST_F(CameraTest, JumpLiftsAWalkingCamera) {
    // Lets the camera settle first, so the landing is compared with its real resting height.
    Frames(2, {});
    const float ground = g_camera.z;
    Jump();
    Frames(1, {});
    EXPECT_GT(g_camera.z, ground + 0.3f);
    Frames(40, {});
    EXPECT_NEAR(g_camera.z, ground, 0.01f);
}

TEST_F(CameraTest, FlyingHasNoGravity) {
    g_switches.flyMode = true;
    g_camera.z = kGround + 20;
    g_camera.contact = 0;
    Frames(20, {});
    EXPECT_NEAR(g_camera.z, kGround + 20, 1e-3f);
}

// Pitch is clamped, while yaw is wrapped by whole turns as long as the step is not too large.
TEST_F(CameraTest, PitchStopsAt89AndARunawayYawResets) {
    g_camera.pitchRate = 500;
    Frames(1, {});
    EXPECT_FLOAT_EQ(g_camera.pitch, 89);
    g_camera.pitchRate = -5000;
    Frames(1, {});
    EXPECT_FLOAT_EQ(g_camera.pitch, -89);

    g_camera.yaw = 10;
    // 10 + 725 = 735, less two turns of 360, leaves 15.
    g_camera.yawRate = 725; // two turns and a bit: wrapped back
    Frames(1, {});
    EXPECT_NEAR(g_camera.yaw, 10 + 725 - 720, 1e-3f);
    g_camera.yawRate = 5000; // beyond four turns in one step
    Frames(1, {});
    // From 15 the step leads to 5015, past the 1440 of four turns, so both the angle and its rate
    // are cleared instead of wrapped.
    EXPECT_EQ(g_camera.yaw, 0);
    EXPECT_EQ(g_camera.yawRate, 0);
}

TEST_F(CameraTest, TurnRatesAreDamped) {
    g_camera.yawRate = 9;
    Frames(1, {});
    EXPECT_NEAR(g_camera.yawRate, 9 / 1.125f, 1e-5f);
}

TEST_F(CameraTest, FirstMouseStepAfterAScreenChangeTurnsNothing) {
    MouseSample s;
    s.windowHeight = 480;
    s.screenWidth = 1000, s.screenHeight = 800;
    s.cursorX = 700, s.cursorY = 300;
    int cx = 0, cy = 0;
    g_camera.yawRate = g_camera.pitchRate = 0;
    // The cursor is 200 right of the centre, yet the first sample just hands back the centre, 1000
    // / 2 and 800 / 2, as the new cursor position.
    MouseLookWith(s, &cx, &cy);
    EXPECT_EQ(g_camera.yawRate, 0);
    EXPECT_EQ(cx, 500);
    EXPECT_EQ(cy, 400);
    // Same screen: the offset from the centre turns, smoothed over n = 2 old values.
    s.cursorX = 510, s.cursorY = 390;
    MouseLookWith(s, &cx, &cy);
    // The offset 10 is scaled by 3 / 21 and averaged with two old values of zero, hence the
    // division by 3: about 0.476. Pitch uses half that scale, and a cursor above the centre looks
    // up.
    EXPECT_NEAR(g_camera.yawRate, (10 * 3 / 21.0f) / 3, 1e-5f);
    EXPECT_NEAR(g_camera.pitchRate, (10 * 1.5f / 21.0f) / 3, 1e-5f);
    // A changed window height: nothing turns again.
    s.windowHeight = 600;
    // Cleared so that a turn from the cursor, still 10 off the centre, would show.
    g_camera.yawRate = 0;
    MouseLookWith(s, &cx, &cy);
    EXPECT_EQ(g_camera.yawRate, 0);
}

TEST_F(CameraTest, KeyInputsAndSpeedLevel) {
    TempDir dir;
    dir.Write("engine.ini", "debug_mode=oryx\r\n");
    // Called once the file is written, and again at the end, so that the mode follows this test's
    // engine.ini and does not carry over to later tests.
    ForgetDeveloperMode();
    CameraKeys keys;
    keys.shift = true;
    keys.left = true;
    // Holding shift raises the speed level call by call; 100 calls are enough to reach its top of
    // 5.
    for (int i = 0; i < 100; i++) KeyMoveWith(keys);
    EXPECT_FLOAT_EQ(CameraSpeedLevel(), 5);
    EXPECT_FLOAT_EQ(g_camera.sideInput, 0.5f * 5 * 1.2f);
    EXPECT_EQ(g_camera.speedLimit, 5);
    keys = {};
    keys.down = true;
    keys.ctrl = true;
    KeyMoveWith(keys);
    // One call without shift has lowered the level from 5 to 4.9. Backward input is negative: -4.9
    // x 1.2 = -5.88.
    EXPECT_NEAR(g_camera.forwardInput, -4.9f * 1.2f, 1e-4f);
    EXPECT_EQ(g_crouch, 1);
    g_switches.flyMode = true;
    // The same keys while flying: ctrl no longer crouches, and the crouch already set is cleared.
    KeyMoveWith(keys);
    EXPECT_EQ(g_crouch, 0);
    ForgetDeveloperMode();
}

TEST_F(CameraTest, StoreAndRestoreThroughEngineIni) {
    TempDir dir;
    dir.Write("engine.ini", "camera_x=1\r\ncamera_y=2\r\ncamera_z=3\r\ncamera_a1=4\r\ncamera_a2=5\r\n");
    g_camera.x = 11, g_camera.y = 22, g_camera.z = 33, g_camera.yaw = 44, g_camera.pitch = 5.5f;
    StoreCamera();
    // Wiped so that the values checked below must come from the file.
    g_camera = Camera{};
    RestoreCamera();
    EXPECT_FLOAT_EQ(g_camera.x, 11);
    EXPECT_FLOAT_EQ(g_camera.z, 33);
    EXPECT_FLOAT_EQ(g_camera.pitch, 5.5f);

    Camera fresh;
    InitCamera(fresh, true);
    EXPECT_FLOAT_EQ(fresh.y, 22);
    EXPECT_FLOAT_EQ(fresh.yaw, 44);
    EXPECT_EQ(fresh.maxHeight, 255);

    dir.Write("engine.ini", "camera_x=7\r\n");
    // The camera still holds y = 22 from the call before, so finding the default shows that
    // missing keys are reset rather than left as they were.
    InitCamera(fresh, true);
    EXPECT_FLOAT_EQ(fresh.x, 7);
    EXPECT_FLOAT_EQ(fresh.y, 357.77f); // missing keys keep the default start
}

TEST_F(CameraTest, HeightIsCappedAndBoundsRecomputed) {
    // Flying keeps gravity out of the height check.
    g_switches.flyMode = true;
    g_camera.maxHeight = 173.316f;
    g_camera.z = 400;
    g_camera.x = 1030;
    Frames(1, {});
    EXPECT_FLOAT_EQ(g_camera.z, 173.316f);
    // x = 1030 lies outside the bounds and x = 10 inside; one frame is enough to update the flag
    // either way.
    EXPECT_EQ(g_camera.inBounds, 0);
    g_camera.x = 10;
    Frames(1, {});
    EXPECT_EQ(g_camera.inBounds, 1);
}

} // namespace
