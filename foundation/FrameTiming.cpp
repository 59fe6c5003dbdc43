// Frame timing: frame-time factor, average frame rate and the simulation clocks.
#include "foundation/FrameTiming.h"

#include "foundation/RunValues.h"

// Turns the time between presented frames into a factor that scales the simulation clocks.
// UpdateFrameTimeAt caps the measured time, blends it into a running average and stores the factor
// in g_frameClock; the two clock functions then advance by whatever factor the latest step left
// there.
float g_rawFrameTime = 50.0f;
float g_smoothFrameTime = 50.0f;
float g_averageFrameRate = 0.0f;

namespace {
struct FrameTimingState {
    bool started = false;
    unsigned previousStart = 0;
    double resetTime = 0.0;
    double frameCount = 1.0;
    bool resetRequested = false;
};
FrameTimingState s_timing;
} // namespace

void UpdateFrameTimeAt(double nowMs, bool capturing) {
    // Frame start times are 32-bit milliseconds; the unsigned difference survives their wrap.
    const unsigned now = static_cast<unsigned>(static_cast<unsigned long long>(nowMs));
    if (!s_timing.started) {
        s_timing.previousStart = now;
        s_timing.resetTime = nowMs;
    }
    unsigned raw = now - s_timing.previousStart;
    if (raw > 100) raw = 100;
    g_rawFrameTime = static_cast<float>(raw);
    // Four parts old value, one part new: a 100 ms frame after a steady 50 ms gives (200 + 100) *
    // 0.2 = 60 ms, so one slow frame moves the factor only partly.
    g_smoothFrameTime = (4.0f * g_smoothFrameTime + g_rawFrameTime) * 0.2f;

    g_averageFrameRate = static_cast<float>(1000.0 / ((now - s_timing.resetTime) / s_timing.frameCount));
    s_timing.frameCount += 1.0;
    // Handled after the average is computed, so a requested restart shows from the next step on.
    if (s_timing.resetRequested) {
        s_timing.frameCount = 1.0;
        s_timing.resetTime = nowMs;
        s_timing.resetRequested = false;
    }

    // A 40 ms frame is the nominal step: 40 * 0.025 = 1.
    g_frameClock.timeFactor = g_smoothFrameTime * 0.025f;
    if (g_frameClock.timeFactor > 16.0f) g_frameClock.timeFactor = 16.0f;
    if (capturing) g_frameClock.timeFactor = 1.0f;

    s_timing.previousStart = now;
    s_timing.started = true;
}

void RequestFrameRateReset() {
    s_timing.resetRequested = true;
}

void AdvanceEnvironmentClock() {
    g_frameClock.envClock += 0.1f * g_frameClock.timeFactor;
    if (g_frameClock.envClock >= 2400.0f) g_frameClock.envClock = 0.0f;
}

void AdvanceModelAnimClock() {
    g_frameClock.modelAnimClock += 0.06f * g_frameClock.timeFactor;
}
