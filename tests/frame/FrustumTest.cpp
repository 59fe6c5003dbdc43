// Frustum planes and sphere tests against planes computed by hand for known views.
#include <cmath>

#include "app/MainWindow.h"
#include "camera/Camera.h"
#include "render/Frustum.h"
#include "support/GlFixture.h"

namespace {

// An orthographic box whose window-to-world mapping is exact in binary: world x, y = window
// pixels, depth 0..1 = z 0..-64. Every plane then comes out exact, so boundaries can be tested
// to the last bit.
class OrthoFrustum : public GlFixture {
  protected:
    void SetUp() override {
        GlFixture::SetUp();
        g_windowWidth = kWidth;
        g_windowHeight = kHeight;
        // glOrtho(0, kWidth, 0, kHeight, 0, 64).
        MatrixIdentity(view_.projection);
        view_.projection[0] = 2.0f / kWidth;
        view_.projection[5] = 2.0f / kHeight;
        view_.projection[10] = -2.0f / 64;
        view_.projection[12] = -1, view_.projection[13] = -1, view_.projection[14] = -1;
        MatrixIdentity(view_.modelview);
        view_.viewport[2] = kWidth, view_.viewport[3] = kHeight;
        BuildFrustum(view_, kWidth, kHeight);
    }
    View view_;
};

struct SphereCase {
    const char* what;
    float x, y, z, r;
    int all;   // SphereInFrustum and SphereInFrustumFlagged
    int noFar; // SphereInFrustumNoFar
};

TEST_F(OrthoFrustum, BoundariesAreInclusiveAndRightMarginIsFivePixels) {
    const SphereCase cases[] = {
        {"centre", 32, 32, -32, 1, 1, 1},
        {"touches left", -2, 32, -32, 2, 1, 1},
        {"just past left", -2.001f, 32, -32, 2, 0, 0},
        {"point just left of left edge", -0.01f, 32, -32, 0, 0, 0},
        {"point on right margin", 69, 32, -32, 0, 1, 1},
        {"point 4 pixels right of the window", 68, 32, -32, 0, 1, 1},
        {"point beyond the margin", 69.01f, 32, -32, 0, 0, 0},
        {"touches top", 32, 66, -32, 2, 1, 1},
        {"past top", 32, 66.01f, -32, 2, 0, 0},
        {"touches bottom", 32, -2, -32, 2, 1, 1},
        {"past bottom", 32, -2.01f, -32, 2, 0, 0},
        {"touches near", 32, 32, 2, 2, 1, 1},
        {"behind the eye", 32, 32, 2.01f, 2, 0, 0},
        {"touches far", 32, 32, -66, 2, 1, 1},
        {"beyond far only", 32, 32, -70, 2, 0, 1},
    };
    for (const SphereCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SphereInFrustum(view_, c.x, c.y, c.z, c.r), c.all);
        unsigned char flags = 0xA3;
        EXPECT_EQ(SphereInFrustumFlagged(view_, c.x, c.y, c.z, c.r, &flags), c.all);
        if (!c.all) {
            EXPECT_EQ(flags, 0xA3) << "a rejected sphere leaves the flags alone";
        }
        EXPECT_EQ(SphereInFrustumNoFar(view_, c.x, c.y, c.z, c.r), c.noFar);
    }
}

TEST_F(OrthoFrustum, FullyInsideFlagSetOnlyWhenClearOfEveryPlane) {
    struct FlagCase {
        const char* what;
        float x, y, z, r;
        unsigned char before, after;
    } cases[] = {
        {"small, well inside", 32, 32, -32, 4, 0x01, 0x05},
        {"straddles left", 1, 32, -32, 4, 0xFF, 0xFB},
        {"straddles far", 32, 32, -62, 4, 0x04, 0x00},
        {"touches a plane from inside", 32, 32, -60, 4, 0x04, 0x00},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.what);
        unsigned char flags = c.before;
        EXPECT_EQ(SphereInFrustumFlagged(view_, c.x, c.y, c.z, c.r, &flags), 1);
        EXPECT_EQ(flags, c.after);
    }
}

TEST_F(OrthoFrustum, ProjectAndUnprojectUseTheViewNotTheGlMatrices) {
    // Change the GL matrices after loading the view: projections must still use the view's.
    LoadView(view_);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(100, 0, 0);
    double wx, wy, wz;
    ASSERT_EQ(ProjectPoint(view_, 16, 48, -16, &wx, &wy, &wz), GL_TRUE);
    EXPECT_DOUBLE_EQ(wx, 16);
    EXPECT_DOUBLE_EQ(wy, 48);
    EXPECT_DOUBLE_EQ(wz, 0.25);
    double x, y, z;
    ASSERT_EQ(UnprojectPoint(view_, 8, 4, 0.5, &x, &y, &z), GL_TRUE);
    EXPECT_DOUBLE_EQ(x, 8);
    EXPECT_DOUBLE_EQ(y, 4);
    EXPECT_DOUBLE_EQ(z, -32);
}

// A perspective view as the program sets it: eye at E looking along +x with z up, 90 degrees
// vertical field, square window. In eye space the side planes are |x| = -z and |y| = -z (the
// right one at the margin slope), near z = -1, far z = -100.
class PerspectiveFrustum : public GlFixture {
  protected:
    static constexpr double kEx = 100, kEy = 200, kEz = 30;
    void SetUp() override {
        GlFixture::SetUp();
        g_windowWidth = kWidth;
        g_windowHeight = kHeight;
        // Yaw 90 looks along +x.
        view_ =
            MakePerspectiveView(float(kEx), float(kEy), float(kEz), 90, 0, 0, 90, 1, 1, 100, kWidth, kHeight);
        BuildFrustum(view_, kWidth, kHeight);
    }
    View view_;
    // World point from eye-space coordinates of this view.
    static void World(double xe, double ye, double ze, double* w) {
        w[0] = kEx - ze;
        w[1] = kEy - xe;
        w[2] = kEz + ye;
    }
};

TEST_F(PerspectiveFrustum, PlanesMatchTheViewGeometry) {
    const double margin = 1 + 10.0 / kWidth; // 5 pixels past the right edge, in NDC
    const double s2 = std::sqrt(2.0), sm = std::sqrt(1 + margin * margin);
    // Outward eye-space distance of each plane, as (a, b, c, d) over (xe, ye, ze).
    struct Expected {
        FrustumSide side;
        double sign; // outward distance = sign x stored plane value
        double a, b, c, d;
    } expected[] = {
        {kFrustumLeft, 1, -1 / s2, 0, 1 / s2, 0},
        {kFrustumRight, -1, 1 / sm, 0, margin / sm, 0},
        {kFrustumTop, 1, 0, 1 / s2, 1 / s2, 0},
        {kFrustumBottom, -1, 0, -1 / s2, 1 / s2, 0},
        {kFrustumNear, 1, 0, 0, 1, 1},
        {kFrustumFar, -1, 0, 0, -1, -100},
    };
    // Sample points in eye space and compare the stored plane against the expected distance.
    const double samples[][3] = {{0, 0, -5}, {3, -2, -40}, {-7, 9, -0.5}, {20, 1, 3}, {-50, -60, -120}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.side);
        const FrustumPlane& p = view_.planes[e.side];
        EXPECT_NEAR(p.a * p.a + p.b * p.b + p.c * p.c, 1.0, 1e-12);
        for (const auto& s : samples) {
            double w[3];
            World(s[0], s[1], s[2], w);
            const double got = e.sign * (p.a * w[0] + p.b * w[1] + p.c * w[2] + p.d);
            const double want = e.a * s[0] + e.b * s[1] + e.c * s[2] + e.d;
            // Depth 1 unprojects through the far end of the depth range: a little less exact.
            EXPECT_NEAR(got, want, 1e-3);
        }
    }
}

TEST_F(PerspectiveFrustum, SpheresAroundTheView) {
    struct Case {
        const char* what;
        double xe, ye, ze;
        float r;
        int all, noFar;
    } cases[] = {
        {"ahead", 0, 0, -50, 1, 1, 1},
        {"behind the eye", 0, 0, 5, 1, 0, 0},
        {"beyond far", 0, 0, -110, 5, 0, 1},
        {"straddles far", 0, 0, -102, 5, 1, 1},
        {"off to the left", -30, 0, -10, 1, 0, 0},
        {"leans into the left plane", -11, 0, -10, 1, 1, 1},
        {"above", 0, 30, -10, 1, 0, 0},
        {"below", 0, -30, -10, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double w[3];
        World(c.xe, c.ye, c.ze, w);
        const float x = float(w[0]), y = float(w[1]), z = float(w[2]);
        EXPECT_EQ(SphereInFrustum(view_, x, y, z, c.r), c.all);
        unsigned char flags = 0;
        EXPECT_EQ(SphereInFrustumFlagged(view_, x, y, z, c.r, &flags), c.all);
        EXPECT_EQ(SphereInFrustumNoFar(view_, x, y, z, c.r), c.noFar);
    }
}

TEST_F(PerspectiveFrustum, ReflectionClipPlaneKeepsTheNearPart) {
    LoadView(view_);
    SetReflectionClipPlane(view_, kWidth, kHeight);
    EXPECT_TRUE(glIsEnabled(GL_CLIP_PLANE0));
    double eq[4];
    glGetClipPlane(GL_CLIP_PLANE0, eq); // stored in eye space
    glDisable(GL_CLIP_PLANE0);
    // The kept side faces the eye and ends at 0.55 of the far distance (eye-space z = -55).
    const auto side = [&](double ze) { return eq[0] * 0 + eq[1] * 0 + eq[2] * ze + eq[3]; };
    EXPECT_GT(side(-10), 0);
    EXPECT_GT(side(-54.9), 0);
    EXPECT_LT(side(-55.1), 0);
}

} // namespace
