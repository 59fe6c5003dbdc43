// The loading screen's progress bar, drawn on llvmpipe and read back.
#include <gtest/gtest.h>

#include "app/LoadingScreen.h"
#include "app/MainWindow.h"
#include "foundation/Settings.h"
#include "support/GlFixture.h"
#include "support/TempDir.h"

namespace {

// A 640 x 480 framebuffer, so the bar has the size a real window gives it.
class LoadingScreen : public GlFixture {
  protected:
    static constexpr int kW = 640, kH = 480;
    void SetUp() override {
        GlFixture::SetUp();
        glGenFramebuffers(1, &fbo_);
        glGenRenderbuffers(2, rb_);
        glBindRenderbuffer(GL_RENDERBUFFER, rb_[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kW, kH);
        glBindRenderbuffer(GL_RENDERBUFFER, rb_[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kW, kH);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb_[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb_[1]);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, kW, kH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        g_windowWidth = kW;
        g_windowHeight = kH;
        ForgetDeveloperMode(); // no engine.ini here: the user's loading screen
    }
    void TearDown() override {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteRenderbuffers(2, rb_);
        glDeleteFramebuffers(1, &fbo_);
        GlFixture::TearDown();
        ForgetDeveloperMode();
    }
    // The reddest / bluest of two neighbouring pixels (a line on a pixel edge may land on either).
    static Rgba8 Either(int x0, int y, int channel) {
        const Rgba8 a = ReadPixel(x0, y), b = ReadPixel(x0 + 1, y);
        return a[channel] >= b[channel] ? a : b;
    }
    TempDir dir_;
    GLuint fbo_ = 0, rb_[2] = {};
};

TEST_F(LoadingScreen, BarGrowsWithTheStepsAndRunsBlueToRed) {
    // 640 x 480: x0 = 128, y0 = 60, y1 = 69, full length 384 pixels.
    const int row = 64;
    const double first = LoadingStepCount();
    while (LoadingStepCount() - first < 62) DrawLoadingScreen();
    const double steps = LoadingStepCount();
    if (steps < 125) {
        const int end = 128 + int(384 * steps * 0.008);
        const Rgba8 inside = ReadPixel(end - 2, row), beyond = ReadPixel(end + 2, row);
        EXPECT_LT(inside[1], 10) << "bar colour inside its length";
        EXPECT_GT(beyond[1], 240) << "the picture beyond the bar";
    }
    while (LoadingStepCount() < 125) DrawLoadingScreen();
    DrawLoadingScreen(); // the bar is full from now on
    const Rgba8 left = ReadPixel(128, row), middle = ReadPixel(320, row), right = ReadPixel(511, row);
    EXPECT_TRUE(ColourNear(left, Rgba8{0, 0, 255, 255}, 3));
    EXPECT_TRUE(ColourNear(right, Rgba8{255, 0, 0, 255}, 3));
    EXPECT_TRUE(ColourNear(middle, Rgba8{128, 0, 128, 255}, 3));
    EXPECT_TRUE(ColourNear(ReadPixel(516, row), Rgba8{255, 255, 255, 255}, 3)) << "bar ends at w - x0";
    // The outline, one pixel outside the bar: red on the left edge, blue on the right edge.
    EXPECT_TRUE(ColourNear(Either(126, row, 0), Rgba8{255, 0, 0, 255}, 3));
    EXPECT_TRUE(ColourNear(Either(512, row, 2), Rgba8{0, 0, 255, 255}, 3));
    // Above the bar the picture (plain white without the loading image) remains.
    EXPECT_TRUE(ColourNear(ReadPixel(320, 300), Rgba8{255, 255, 255, 255}, 3));
}

} // namespace
