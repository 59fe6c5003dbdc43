// The profiler's measuring mode on llvmpipe: on a fixed, fill-bound scene the per-pass times add
// up to the frame's time, because every mark waits for the GL work before it.
#include <cmath>
#include <cstdio>

#include "platform/window/SystemServices.h"
#include "render/Profiler.h"
#include "support/GlFixture.h"

namespace {

class ProfilerGl : public GlFixture {
  protected:
    void SetUp() override {
        const char* why = nullptr;
        if (!EnsureContext(&why)) GTEST_SKIP() << why;
        GlFixture::SetUp();
        glGenFramebuffers(1, &fbo_);
        glGenRenderbuffers(1, &colour_);
        glBindRenderbuffer(GL_RENDERBUFFER, colour_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSide, kSide);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, kSide, kSide);
    }
    void TearDown() override {
        SetProfilerWaitsForGl(false);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo_);
        glDeleteRenderbuffers(1, &colour_);
        glViewport(0, 0, kWidth, kHeight);
        GlFixture::TearDown();
    }
    // Blended layers over a large target: work the rasteriser does long after the calls return.
    static void Fill(int layers) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (int i = 0; i < layers; ++i) {
            glColor4f(0.1f * float(i % 10), 0.5f, 1.0f - 0.05f * float(i % 20), 0.3f);
            DrawFullQuad(0);
        }
        glDisable(GL_BLEND);
    }

    // One frame of two passes; returns the frame's time in milliseconds, from the table's reset
    // to the end of all its GL work.
    static double Frame() {
        glFinish();
        ProfileMark("", false); // empties the table and starts the first section
        const double start = GetMilliseconds();
        Fill(40);
        ProfileMark("fill", false);
        Fill(20);
        ProfileMark("more", false);
        glFinish();
        return GetMilliseconds() - start;
    }

    static constexpr int kSide = 1024;
    GLuint fbo_ = 0, colour_ = 0;
};

TEST_F(ProfilerGl, WaitingMarksAddUpToTheFrameTime) {
    SetProfilerWaitsForGl(true);
    ASSERT_TRUE(ProfilerWaitsForGl());
    Frame(); // warm up the driver's shader variants
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        const double total = Frame();
        ASSERT_EQ(ProfileSlotCount(), 2);
        const double sum = double(ProfileSlotLast(0)) + double(ProfileSlotLast(1));
        std::printf("frame %.2f ms, passes %.2f + %.2f ms\n", total, ProfileSlotLast(0), ProfileSlotLast(1));
        ASSERT_GT(total, 5.0) << "the scene is too light to measure";
        EXPECT_NEAR(sum, total, 0.1 * total);
    }
}

} // namespace

namespace {

// A quad over the part x0..x1 of the viewport (normalised device coordinates).
void Band(float x0, float x1) {
    glBegin(GL_QUADS);
    glVertex2f(x0, -1);
    glVertex2f(x1, -1);
    glVertex2f(x1, 1);
    glVertex2f(x0, 1);
    glEnd();
}

TEST_F(ProfilerGl, MeasuringModeCountsThePixelsEachSectionWrites) {
    SetProfilerWaitsForGl(true);
    for (int frame = 0; frame < 2; ++frame) {
        ProfileMark("", false);
        DrawFullQuad(0);
        DrawFullQuad(0); // overdraw counts twice
        ProfileMark("twice", false);
        Band(-1, 0);
        ProfileMark("half", false);
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_NEVER, 0); // every fragment discarded: nothing written
        DrawFullQuad(0);
        glDisable(GL_ALPHA_TEST);
        ProfileMark("none", false);
    }
    const float screen = float(kSide) * float(kSide);
    EXPECT_EQ(ProfileSlotPixelsLast(0), 2 * screen);
    EXPECT_EQ(ProfileSlotPixelsLast(1), screen / 2);
    EXPECT_EQ(ProfileSlotPixelsLast(2), 0.0f);
    // Outside the measuring mode nothing is counted.
    SetProfilerWaitsForGl(false);
    ProfileMark("", false);
    DrawFullQuad(0);
    ProfileMark("twice", false);
    EXPECT_EQ(ProfileSlotPixelsLast(0), 0.0f);
}

} // namespace
