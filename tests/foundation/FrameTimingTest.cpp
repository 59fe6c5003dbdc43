// Frame-time factor and the clocks over scripted frame times.
#include <gtest/gtest.h>

#include "foundation/FrameTiming.h"
#include "foundation/RunValues.h"

namespace {

// Feeds frames `stepMs` apart starting at `startMs`; returns the time after the last frame.
double RunFrames(double startMs, double stepMs, int frames, bool capturing = false) {
    double t = startMs;
    for (int i = 0; i < frames; i++) {
        t += stepMs;
        UpdateFrameTimeAt(t, capturing);
    }
    return t;
}

TEST(FrameTiming, FactorFollowsTheFrameRate) {
    struct Case {
        const char* what;
        double stepMs;
        float factor;
    } cases[] = {
        {"25 fps", 40, 1.0f},
        {"50 fps", 20, 0.5f},
        {"10 fps", 100, 2.5f},
        {"stalls count for at most 100 ms", 2000, 2.5f},
    };
    double t = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t = RunFrames(t, c.stepMs, 200);
        EXPECT_NEAR(g_frameClock.timeFactor, c.factor, 1e-3f);
    }
}

TEST(FrameTiming, StallRaisesTheFactorGradually) {
    double t = RunFrames(50000, 40, 200);
    ASSERT_NEAR(g_frameClock.timeFactor, 1.0f, 1e-3f);
    UpdateFrameTimeAt(t + 2000, false); // one 2-second frame
    EXPECT_EQ(g_rawFrameTime, 100.0f);
    // (4 x 40 + 100) x 0.2 = 52 ms smoothed.
    EXPECT_NEAR(g_smoothFrameTime, 52.0f, 1e-3f);
    EXPECT_NEAR(g_frameClock.timeFactor, 1.3f, 1e-4f);
}

TEST(FrameTiming, CaptureForcesFactorOne) {
    double t = RunFrames(90000, 100, 50);
    ASSERT_GT(g_frameClock.timeFactor, 2.0f);
    RunFrames(t, 100, 3, true);
    EXPECT_EQ(g_frameClock.timeFactor, 1.0f);
}

TEST(FrameTiming, CounterWrapKeepsTheFrameTime) {
    // Frame start times are 32-bit; a frame across the wrap still measures 40 ms.
    const double wrap = 4294967296.0;
    RunFrames(wrap - 420, 40, 10); // the last frame starts 20 ms before the wrap
    UpdateFrameTimeAt(wrap + 20, false);
    EXPECT_EQ(g_rawFrameTime, 40.0f);
}

TEST(FrameClocks, EnvironmentClockWrapsAt2400) {
    g_frameClock.timeFactor = 1.0f;
    g_frameClock.envClock = 2399.95f;
    AdvanceEnvironmentClock();
    EXPECT_EQ(g_frameClock.envClock, 0.0f);
    AdvanceEnvironmentClock();
    EXPECT_NEAR(g_frameClock.envClock, 0.1f, 1e-6f);

    g_frameClock.timeFactor = 0.5f;
    const float before = g_frameClock.modelAnimClock;
    AdvanceModelAnimClock();
    EXPECT_NEAR(g_frameClock.modelAnimClock - before, 0.03f, 1e-5f);
}

} // namespace
