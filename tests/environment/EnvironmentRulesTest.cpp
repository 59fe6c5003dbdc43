// The environment's rules that need no picture: flares, the reflection schedule and size, the
// cube-map face schedule and size, the water opacity, the glitter fade, the sky horizon.
#include <cmath>

#include <gtest/gtest.h>

#include "environment/CubeMaps.h"
#include "environment/SkyBox.h"
#include "environment/Water.h"
#include "environment/WaterReflection.h"
#include "foundation/RunValues.h"
#include "render/ShaderSetups.h"

namespace {

// Pins the numeric rules behind the flares, water, reflection, cube maps and sky by calling their
// functions with plain numbers and comparing against worked values. No drawing is done. State that
// lasts between calls is passed in by the test, as the reflection flag, the glitter level and the
// cube-map client are, so the order of calls inside those tests matters. The run settings are the
// exception: they are global, and the test that changes them puts them back.
TEST(Flares, SizesAndClampedColoursFacingTheSun) {
    const float sizes[8] = {0.5f, 4.0f, 8.9f, 15.2f, 17.3f, 11.0f, 6.1f, 2.6f};
    // Heading 180, pitch 30: h = 0, p = 0, w = 1.32, so every colour is at its clamp or 0.
    const float w = FlareWeight(180.0f, 30.0f);
    EXPECT_NEAR(w, 1.32f, 1e-5f);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(FlareSize(i), sizes[i], 1e-4f);
        float rgb[3];
        FlareColour(i, w, rgb);
        // The low two bits of the index choose the colour: bit 0 lets red in, bit 1 green, and
        // blue is there for every flare. Index 2 gives (0, 0.16, 0.2).
        EXPECT_FLOAT_EQ(rgb[0], (i & 1) ? 0.16f : 0.0f);
        EXPECT_FLOAT_EQ(rgb[1], (i & 2) ? 0.16f : 0.0f);
        EXPECT_FLOAT_EQ(rgb[2], 0.2f);
    }
}

// With h and p the whole degrees off heading 180 and pitch 30, the expected values fit (70 - h) /
// 70 * 10 / (10 + p) * 1.5 - 0.18. For p = 20 that is 1/3 * 1.5 - 0.18 = 0.32. At h = 70 the
// result is -0.18, so the weight can be negative.
TEST(Flares, WeightFallsOffAwayFromTheSun) {
    struct Case {
        float heading, pitch, weight;
    } cases[] = {
        {180, 30, 1.32f},
        {200, 30, 50.0f / 70.0f * 1.5f - 0.18f},        // h = 20
        {180, 10, 1.0f / 3.0f * 1.5f - 0.18f},          // p = 20
        {-170, 30, 60.0f / 70.0f * 1.5f - 0.18f},       // folded: 10 degrees off
        {180.9f, 30.9f, 1.32f},                         // both truncated to 0
        {250, -30, 0.0f / 70.0f / 7.0f * 1.5f - 0.18f}, // h = 70, p = 60
    };
    for (const Case& c : cases) EXPECT_NEAR(FlareWeight(c.heading, c.pitch), c.weight, 1e-5f) << c.heading;
    // Small colours are not clamped.
    float rgb[3];
    // Index 3 has both bits set, so all three scales show: red 1, green 0.4 and blue 2 times the
    // weight.
    FlareColour(3, 0.05f, rgb);
    EXPECT_FLOAT_EQ(rgb[0], 0.05f);
    EXPECT_FLOAT_EQ(rgb[1], 0.02f);
    EXPECT_FLOAT_EQ(rgb[2], 0.1f);
}

TEST(WaterReflection, RunsInTheAdvancedModeOutsideTheShaderDemos) {
    const RunSettings saved = g_run;
    const struct {
        bool advanced;
        int demo;
        bool runs;
    } cases[] = {{true, 0, true}, {true, 1, true}, {true, 2, false}, {true, 4, false}, {false, 0, false}};
    for (const auto& c : cases) {
        EditRunSettings().advancedMode = c.advanced;
        EditRunSettings().demoMode = c.demo;
        EXPECT_EQ(WaterReflectionRuns(), c.runs) << c.advanced << " " << c.demo;
    }
    EditRunSettings() = saved;
}

// The size is halved until it is no greater than the height: for height 100, 256 goes to 128 and
// then 64. Equal sizes fit, and a height of 0 leaves the size alone instead of halving it to
// nothing.
TEST(WaterReflection, TextureSizeFitsTheWindowHeight) {
    struct Case {
        int size, height, fitted;
    } cases[] = {{256, 200, 128}, {256, 768, 256}, {256, 256, 256},
                 {256, 100, 64},  {512, 480, 256}, {256, 0, 256}};
    for (const Case& c : cases) EXPECT_EQ(FitReflectionTextureSize(c.size, c.height), c.fitted) << c.height;
    // The fitted value is what the next pass starts from, so it stays small.
    EXPECT_EQ(FitReflectionTextureSize(FitReflectionTextureSize(256, 200), 768), 128);
}

TEST(WaterReflection, StillCameraRefreshesEverySecondFrameMovingEveryFrame) {
    bool flag = false;
    int still = 0, moving = 0;
    // The flag starts out false, so calls 2, 4, 6 and 8 are due.
    for (int i = 0; i < 8; ++i) still += ReflectionDueThisFrame(&flag, false);
    for (int i = 0; i < 8; ++i) moving += ReflectionDueThisFrame(&flag, true);
    EXPECT_EQ(still, 4);
    EXPECT_EQ(moving, 8);
    // Alternating: a still frame right after a refresh is skipped, the one after it is not.
    flag = false;
    EXPECT_FALSE(ReflectionDueThisFrame(&flag, false));
    EXPECT_TRUE(ReflectionDueThisFrame(&flag, false));
    EXPECT_FALSE(ReflectionDueThisFrame(&flag, false));
    EXPECT_TRUE(ReflectionDueThisFrame(&flag, true));
    // Directly after a refresh a still camera would be skipped, so this call is due only because
    // the camera moves.
    EXPECT_TRUE(ReflectionDueThisFrame(&flag, true));
}

TEST(WaterReflection, MovementThresholds) {
    Camera a;
    a.x = 100, a.y = 200, a.z = 30, a.yaw = 10, a.pitch = 5, a.roll = 0;
    struct Case {
        float Camera::*field;
        float delta;
        bool moved;
    } cases[] = {
        {&Camera::x, 0.019f, false},  {&Camera::x, 0.03f, true},      {&Camera::z, -0.03f, true},
        {&Camera::yaw, 0.29f, false}, {&Camera::pitch, -0.31f, true}, {&Camera::roll, 0.31f, true},
    };
    for (const Case& c : cases) {
        Camera b = a;
        b.*c.field += c.delta;
        EXPECT_EQ(CameraMovedSinceReflection(a, b), c.moved) << c.delta;
    }
}

// The shorter side of the window decides: 640 x 200 gets 64 where 640 x 480 gets 128. A larger
// window stays at 128, and the low setting gives 64 where 128 would fit.
TEST(CubeMaps, FaceSizeForWindowAndSetting) {
    struct Case {
        bool lowRes;
        int w, h, size;
    } cases[] = {{true, 640, 480, 64},    {false, 640, 480, 128}, {false, 320, 240, 64},
                 {false, 1024, 768, 128}, {false, 640, 200, 64},  {false, 64, 64, 16}};
    for (const Case& c : cases) EXPECT_EQ(CubeMapFaceSize(c.lowRes, c.w, c.h), c.size) << c.w << "x" << c.h;
}

TEST(CubeMaps, SixFacesFirstThenOneAtRestUpToThreeMoving) {
    CubeMapClient c;
    EXPECT_EQ(CubeMapFacesDue(&c, 1, 2, 3, 1), 6);
    // The query does not record the rendering itself, so the test fills in the count and the
    // position that later calls compare with.
    c.facesRendered = 6;
    c.lastPosition[0] = 1, c.lastPosition[1] = 2, c.lastPosition[2] = 3;
    EXPECT_EQ(CubeMapFacesDue(&c, 1, 2, 3, 1), 1);
    EXPECT_EQ(CubeMapFacesDue(&c, 1, 2, 3.5f, 1), 3);
    // A longer interval spreads the faces over updates.
    EXPECT_EQ(CubeMapFacesDue(&c, 1, 2, 3, 4), 0);
    EXPECT_EQ(CubeMapFacesDue(&c, 1, 2, 3, 4), 0);
    EXPECT_EQ(CubeMapFacesDue(&c, 1, 2, 3, 4), 0);
    // The client counts the calls at rest, and the fourth one makes a face due at interval 4. A
    // move does not wait for that count, but gets two faces here instead of the three at interval
    // 1.
    EXPECT_EQ(CubeMapFacesDue(&c, 1, 2, 3, 4), 1);
    EXPECT_EQ(CubeMapFacesDue(&c, 9, 2, 3, 4), 2);
}

// Opacity falls by 0.1 per 16 units of distance from the water at 10, on either side, and stops at
// 0.5: both 26 and -6 are 16 away and give 0.6.
TEST(Water, SurfaceOpacityByHeight) {
    struct Case {
        float eyeZ, opacity;
    } cases[] = {{10, 0.7f}, {26, 0.6f}, {42, 0.5f}, {500, 0.5f}, {-6, 0.6f}};
    for (const Case& c : cases) EXPECT_NEAR(WaterSurfaceOpacity(c.eyeZ, 10.0f), c.opacity, 1e-6f) << c.eyeZ;
}

TEST(Glitter, FadesInAndOutOverTwoFramesAtFactorOne) {
    float g = 0;
    g = StepGlitterLevel(g, true, 1.0f);
    EXPECT_FLOAT_EQ(g, 0.5f);
    g = StepGlitterLevel(g, true, 1.0f);
    EXPECT_FLOAT_EQ(g, 1.0f);
    g = StepGlitterLevel(g, true, 1.0f);
    EXPECT_FLOAT_EQ(g, 1.0f);
    g = StepGlitterLevel(g, false, 1.0f);
    EXPECT_FLOAT_EQ(g, 0.5f);
    // A step is 0.5 times the factor, so this one would go from 0.5 to -1.5 and is held at 0.
    g = StepGlitterLevel(g, false, 4.0f);
    EXPECT_FLOAT_EQ(g, 0.0f);
    // Strength halves from the water line up to the reference height.
    EXPECT_FLOAT_EQ(GlitterStrength(1.0f, 10.0f, 10.0f), 1.0f);
    EXPECT_NEAR(GlitterStrength(1.0f, 173.316f, 10.0f), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(GlitterStrength(0.0f, 50.0f, 10.0f), 0.0f);
}

TEST(SkyAndClouds, HorizonAndDomeAtAndBelowTheWater) {
    struct Case {
        float eyeZ;
        bool full;
        float m, r;
    } cases[] = {{10, false, 0, 0}, {74, false, 0.25f, 0}, {-54, false, -0.25f, -0.25f}, {-54, true, 1, 0}};
    for (const Case& c : cases) {
        float m, r;
        SkyBoxHorizon(c.eyeZ, 10.0f, c.full, &m, &r);
        EXPECT_FLOAT_EQ(m, c.m) << c.eyeZ;
        EXPECT_FLOAT_EQ(r, c.r) << c.eyeZ;
    }
    // At the water level the clouds are a flat disc 5 above the eye; higher up they sink outward.
    for (int j = 0; j <= 7; ++j) EXPECT_FLOAT_EQ(CloudEdgeHeight(j, 10.0f, 10.0f), 5.0f);
    EXPECT_FLOAT_EQ(CloudEdgeHeight(4, 26.0f, 10.0f), 1.0f);
    EXPECT_FLOAT_EQ(CloudEdgeOpacity(0), 1.0f);
    EXPECT_NEAR(CloudEdgeOpacity(4), std::pow(0.5f, 16.0f), 1e-9f);
    EXPECT_FLOAT_EQ(CloudEdgeOpacity(8), 0.0f);
    // The rings that can change a pixel: the inner three at 8 bits a channel, one more at 10.
    const struct {
        int bits;
        int rings;
    } visible[] = {{8, 3}, {10, 4}, {16, 5}};
    for (const auto& c : visible)
        for (int ring = 0; ring < 7; ++ring)
            EXPECT_EQ(CloudRingChangesPixels(ring, c.bits), ring < c.rings)
                << c.bits << " bits, ring " << ring;
}

TEST(SkyBox, PlanarProjectionPutsPointsOnThePlaneAlongTheEyeRay) {
    const float eye[4] = {3, 4, 20, 1};
    const float plane[4] = {0, 0, 1, -9}; // z = 9
    float m[16];
    PlanarProjectionMatrix(eye, plane, m);
    const float points[][3] = {{10, -5, 30}, {0, 0, 0}, {-7, 2, 14}};
    for (const auto& p : points) {
        float out[4];
        // The matrix is column-major, as OpenGL keeps it, and the result must be divided by its
        // fourth component. For the origin, t = (9 - 20) / (0 - 20) = 0.55, which puts it at
        // (1.35, 1.8, 9). A point level with the eye, at z = 20, has no image, since its ray never
        // meets the plane.
        for (int r = 0; r < 4; ++r) out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
        const float x = out[0] / out[3], y = out[1] / out[3], z = out[2] / out[3];
        EXPECT_NEAR(z, 9.0f, 1e-4f);
        // On the line through the eye and the point.
        const float t = (9.0f - eye[2]) / (p[2] - eye[2]);
        EXPECT_NEAR(x, eye[0] + t * (p[0] - eye[0]), 1e-3f);
        EXPECT_NEAR(y, eye[1] + t * (p[1] - eye[1]), 1e-3f);
    }
}

} // namespace
