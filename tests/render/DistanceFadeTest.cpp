// The cross-fade at distance switches: the share across the band, and the two screen-door
// patterns, which on the screen cover every pixel exactly once at every level.
#include <gtest/gtest.h>

#include "platform/gl/Gl.h"
#include "render/DistanceFade.h"
#include "support/GlFixture.h"

namespace {

TEST(DistanceFade, ShareRisesAcrossTheBandBeforeTheSwitch) {
    struct Case {
        float d, at, share;
    } cases[] = {{50, 83, 0}, {72.625f, 83, 0}, {77.8125f, 83, 0.5f}, {83, 83, 1},
                 {90, 83, 1}, {8, 10, 0},       {9, 10, 0.5f}}; // short switches fade over 2 units
    for (const Case& c : cases) EXPECT_NEAR(FarShare(c.d, c.at), c.share, 1e-4f) << c.d << " of " << c.at;
    // Continuous: a step of a hundredth of the band moves the share by about a hundredth.
    const float width = FadeBandWidth(200);
    for (float d = 170; d < 210; d += width / 100)
        EXPECT_LE(FarShare(d + width / 100, 200) - FarShare(d, 200), 0.0101f) << d;
}

class DistanceFadeGl : public GlFixture {
  protected:
    void SetUp() override {
        const char* why = nullptr;
        if (!EnsureContext(&why)) GTEST_SKIP() << why;
        GlFixture::SetUp();
    }
};

TEST_F(DistanceFadeGl, NearAndFarPatternsShareThePixelsExactly) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    auto quad = [](float r, float g) {
        glColor4f(r, g, 0, 1);
        glBegin(GL_QUADS);
        glVertex2f(0, 0), glVertex2f(1, 0), glVertex2f(1, 1), glVertex2f(0, 1);
        glEnd();
    };
    for (int level = 0; level <= kFadeLevels; ++level) {
        SCOPED_TRACE(level);
        const float share = float(level) / kFadeLevels;
        glClear(GL_COLOR_BUFFER_BIT);
        // The near form in red, the far one in green: each pixel must end up one or the other.
        bool set = FadeOn(share, false);
        if (level < kFadeLevels) quad(1, 0);
        if (set) FadeOff();
        set = FadeOn(share, true);
        if (level > 0) quad(0, 1);
        if (set) FadeOff();
        const std::vector<uint8_t> px = ReadPixels(0, 0, kWidth, kHeight);
        int far = 0, both = 0, none = 0;
        for (size_t i = 0; i < px.size(); i += 4) {
            const bool r = px[i] > 128, g = px[i + 1] > 128;
            far += g && !r, both += r && g, none += !r && !g;
        }
        EXPECT_EQ(both, 0);
        EXPECT_EQ(none, 0);
        EXPECT_EQ(far, kWidth * kHeight * level / kFadeLevels);
    }
    glDisable(GL_BLEND);
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_STIPPLE));
}

TEST_F(DistanceFadeGl, TwoViewsInsideAPatternShareItsPixelsExactly) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    auto quad = [](float r, float g, float b) {
        glColor4f(r, g, b, 1);
        glBegin(GL_QUADS);
        glVertex2f(0, 0), glVertex2f(1, 0), glVertex2f(1, 1), glVertex2f(0, 1);
        glEnd();
    };
    struct Case {
        float outer;  // the far form's share
        bool farForm; // which form's pattern is split
        float share;  // the first view's part of it
        int firstPx;  // its pixels in every 16
        int secondPx;
    } cases[] = {{0.5f, true, 0.5f, 4, 4},
                 {0.75f, true, 0.25f, 3, 9},
                 {0.25f, false, 0.5f, 6, 6},
                 {0.5f, true, 0.0f, 0, 8},
                 {0.5f, true, 1.0f, 8, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.outer << " " << c.farForm << " " << c.share);
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_TRUE(FadeOn(c.outer, c.farForm));
        FadePart(c.share, true);
        quad(1, 0, 0);
        FadePart(c.share, false);
        quad(0, 1, 0);
        FadeWhole();
        quad(0, 0, 1); // the whole pattern again
        FadeOff();
        const std::vector<uint8_t> px = ReadPixels(0, 0, kWidth, kHeight);
        int first = 0, second = 0, other = 0;
        for (size_t i = 0; i < px.size(); i += 4) {
            const bool r = px[i] > 128, g = px[i + 1] > 128, b = px[i + 2] > 128;
            if (r && !g && b)
                ++first;
            else if (g && !r && b)
                ++second;
            else if (r || g || b)
                ++other;
        }
        EXPECT_EQ(other, 0) << "drawn twice, or outside the pattern";
        EXPECT_EQ(first, kWidth * kHeight * c.firstPx / 16);
        EXPECT_EQ(second, kWidth * kHeight * c.secondPx / 16);
    }
    glDisable(GL_BLEND);
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_STIPPLE));
}

} // namespace
