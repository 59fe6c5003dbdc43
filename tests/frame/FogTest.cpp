// Fog colour, the linear fog switch and the under-water tint.
#include <gtest/gtest.h>

#include "app/MainWindow.h"
#include "environment/Fog.h"
#include "foundation/RunValues.h"
#include "render/Frustum.h"
#include "support/GlFixture.h"
#include "support/TempDir.h"

namespace {

// Runs the fog code from its settings to the pixels it draws. An engine.ini written to a temporary
// directory goes through ReadFogColour into fog_r, fog_g, fog_b and g_fogColor, and
// UnderWaterFogFraction is checked on plain numbers. The FogGl tests then draw with a real view
// and read back pixels or GL state. They share the global window size and g_switches, so the
// switch test puts its values back at the end.
TEST(FogColour, ReadsScaledColourWithDefaults) {
    // The expected values are the ini values divided by 1.2: 0.3 gives 0.25 and 0.9 gives 0.75. A
    // missing key falls back to its own default, while an explicit 0 counts as a value.
    struct Case {
        const char* ini;
        float r, g, b;
    } cases[] = {
        {"", 0.4166667f, 0.5833333f, 0.8333333f},
        {"fog_r=0.3\r\nfog_g=0.6\r\nfog_b=0.9\r\n", 0.25f, 0.5f, 0.75f},
        {"fog_g=0\r\n", 0.4166667f, 0.0f, 0.8333333f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        TempDir dir;
        dir.Write("engine.ini", c.ini);
        ReadFogColour();
        EXPECT_NEAR(fog_r, c.r, 1e-6f);
        EXPECT_NEAR(fog_g, c.g, 1e-6f);
        EXPECT_NEAR(fog_b, c.b, 1e-6f);
        EXPECT_EQ(g_fogColor[0], fog_r);
        EXPECT_EQ(g_fogColor[1], fog_g);
        EXPECT_EQ(g_fogColor[2], fog_b);
        EXPECT_EQ(g_fogColor[3], 0.0f);
    }
}

TEST(FogColour, UnderWaterFractionFromTheNearPlaneCorners) {
    // The fraction is (water - z0) / (z1 - z0), held to 0..1: water 10 between 9 and 13 gives 1/4.
    // A flat edge has no span to divide by and yields 0, even below the water.
    struct Case {
        const char* what;
        float water;
        double z0, z1;
        float f;
    } cases[] = {
        {"both corners above", 10, 11, 12, 0.0f},    {"both corners below", 10, 8, 9, 1.0f},
        {"crossing a quarter up", 10, 9, 13, 0.25f}, {"bottom corner on the water", 10, 10, 12, 0.0f},
        {"flat view edge", 10, 9, 9, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(UnderWaterFogFraction(c.water, c.z0, c.z1), c.f);
    }
}

class FogGl : public GlFixture {
  protected:
    void SetUp() override {
        GlFixture::SetUp();
        g_windowWidth = kWidth;
        g_windowHeight = kHeight;
    }
    // Eye at height eyeZ looking horizontally along +x, near plane 1: the near-plane corners of
    // the left edge lie at eyeZ -/+ tan(45 deg) x 1.
    // (Yaw 90 looks along +x.)
    void View(float eyeZ) {
        view_ = MakePerspectiveView(0, 0, eyeZ, 90, 0, 0, 90, 1, 1, 100, kWidth, kHeight);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
    }
    ::View view_;
};

TEST_F(FogGl, TintCoversTheFractionBelowTheWater) {
    // 0.6 of the colour (0.2, 0.3, 0.4) over black, rounded to bytes: 31, 46, 61.
    const Rgba8 tint{uint8_t(0.2 * 0.6 * 255 + 0.5), uint8_t(0.3 * 0.6 * 255 + 0.5),
                     uint8_t(0.4 * 0.6 * 255 + 0.5), 0};
    // The near-plane corners lie 1 above and below the eye, so eye 10.5 spans 9.5 to 11.5 and
    // water at 10 covers 0.5 / 2 = 0.25.
    struct Case {
        const char* what;
        float eye;
        float f;
    } cases[] = {
        {"eye 3 above: nothing", 13, 0.0f},
        {"eye half a unit above: corners straddle", 10.5f, 0.25f},
        {"eye deep below: whole screen", 5, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        View(c.eye);
        EXPECT_FLOAT_EQ(DrawUnderWaterFogAt(view_, 10, c.eye), c.f);
        // Row 0 is the bottom of the window, so the tinted rows are the lowest ones.
        const int rows = int(c.f * kHeight + 0.5f);
        for (int y = 0; y < kHeight; y++) {
            Rgba8 p = ReadPixel(kWidth / 2, y);
            p[3] = 0;
            const bool tinted = y < rows;
            EXPECT_TRUE(ColourNear(p, tinted ? tint : Rgba8{0, 0, 0, 0}, 2)) << "row " << y;
            // HasFailure covers the whole test, so after one bad row each later case stops at its
            // first row.
            if (::testing::Test::HasFailure()) break;
        }
    }
    glDisable(GL_DEPTH_TEST);
}

TEST_F(FogGl, LinearFogOnlyWhileTheSwitchIsOn) {
    const float colour[4] = {0.1f, 0.2f, 0.3f, 0};
    for (int on : {1, 0}) {
        // Fog must start disabled, or the second pass would still see it enabled from the first.
        glDisable(GL_FOG);
        g_switches.bGLFog = on;
        SetLinearFog(kStaticObjectFogStart, kStaticObjectFogEnd, colour);
        EXPECT_EQ(glIsEnabled(GL_FOG) == GL_TRUE, on == 1);
        if (on) {
            GLint mode = 0;
            GLfloat start = 0, end = 0;
            glGetIntegerv(GL_FOG_MODE, &mode);
            glGetFloatv(GL_FOG_START, &start);
            glGetFloatv(GL_FOG_END, &end);
            EXPECT_EQ(mode, GL_LINEAR);
            EXPECT_FLOAT_EQ(start, 102.0f);
            EXPECT_FLOAT_EQ(end, 716.8f);
        }
    }
    g_switches.bGLFog = 1;
    glDisable(GL_FOG);
}

} // namespace
