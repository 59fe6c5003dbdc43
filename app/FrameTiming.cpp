// Frame timing, the clocks and the profiler of the frame driver.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "app/FrameDriver.h"
#include "app/MainWindow.h"
#include "foundation/TextDraw.h"
#include "platform/gl/Gl.h"
#include "render/GlErrors.h"

float g_frameTimeFactor = 0.01f;
float g_envClock = 0.0f;
float g_modelAnimClock = 1.5f;
unsigned char g_secondsByte = 0;
int g_framePolygons = 0;
float g_eyeDrop = 0.0f;
float g_musicVolume = 0.0f;
// Starts at the same 50 ms as the smoothed time; the first UpdateFrameTimeAt call measures 0 and
// pulls that smoothed time to 40.
float g_rawFrameTime = 50.0f;
float g_smoothFrameTime = 50.0f;
float g_averageFrameRate = 0.0f;
bool g_musicWanted = true;

namespace {
struct FrameTiming {
    bool started = false;
    unsigned previousStart = 0;
    double resetTime = 0.0;
    double frameCount = 1.0;
    bool resetRequested = false;
};
FrameTiming g_timing;

struct ProfileSlot {
    char name[kProfileNameBytes];
    float average;
};
struct Profiler {
    ProfileSlot slots[kProfileSlots] = {};
    int count = 0;
    bool marked = false;
    double previousMark = 0.0;
};
Profiler g_profiler;

using Clock = std::chrono::steady_clock;
// Origin of GetSeconds and GetMilliseconds, taken at static initialisation. The steady clock
// ignores changes to the system time, so later readings never run backwards.
const Clock::time_point g_counterStart = Clock::now();
} // namespace

double GetSeconds() {
    return std::chrono::duration<double>(Clock::now() - g_counterStart).count();
}
double GetMilliseconds() {
    return GetSeconds() * 1000.0;
}

void UpdateFrameTimeAt(double nowMs, bool capturing) {
    // Frame start times are 32-bit milliseconds; the unsigned difference survives their wrap.
    const unsigned now = static_cast<unsigned>(static_cast<unsigned long long>(nowMs));
    // The first call has no earlier frame, so it measures against itself and gets 0 ms. The
    // smoothed time then goes from 50 to 40, which makes the first factor exactly 1.
    if (!g_timing.started) {
        g_timing.previousStart = now;
        g_timing.resetTime = nowMs;
    }
    unsigned raw = now - g_timing.previousStart;
    // A long stall, such as loading, counts as 100 ms at most, so the clocks and movements scaled
    // by the factor don't leap afterwards.
    if (raw > 100) raw = 100;
    g_rawFrameTime = static_cast<float>(raw);
    // Four parts old value to one part new: from 50, a 20 ms frame gives (200 + 20) * 0.2 = 44.
    g_smoothFrameTime = (4.0f * g_smoothFrameTime + g_rawFrameTime) * 0.2f;

    glColor4f(1, 1, 1, 1);

    g_averageFrameRate = static_cast<float>(1000.0 / ((now - g_timing.resetTime) / g_timing.frameCount));
    g_timing.frameCount += 1.0;
    // Handled after the average is computed, so this frame still reports the old span and the next
    // one starts the new count.
    if (g_timing.resetRequested) {
        g_timing.frameCount = 1.0;
        g_timing.resetTime = nowMs;
        g_timing.resetRequested = false;
    }

    // The factor is 1 at 40 ms per frame and 0.5 at 20 ms. Steps multiplied by it therefore cover
    // the same distance per second at either rate.
    g_frameTimeFactor = g_smoothFrameTime * 0.025f;
    if (g_frameTimeFactor > 16.0f) g_frameTimeFactor = 16.0f;
    // While capturing, each frame advances by one fixed step, however long it took to produce.
    if (capturing) g_frameTimeFactor = 1.0f;

    g_timing.previousStart = now;
    g_timing.started = true;
}

void RequestFrameRateReset() {
    g_timing.resetRequested = true;
}

void AdvanceEnvironmentClock() {
    g_envClock += 0.1f * g_frameTimeFactor;
    // Restarts at exactly 0; the part beyond 2400 is dropped.
    if (g_envClock >= 2400.0f) g_envClock = 0.0f;
}

void AdvanceModelAnimClock() {
    g_modelAnimClock += 0.06f * g_frameTimeFactor;
}

// Moves by 0.2 per unit of the time factor and stays within 0 to 0.9, so going fully down or up
// takes five frames at factor 1.
void StepEyeDrop(bool crouching) {
    g_eyeDrop += (crouching ? 0.2f : -0.2f) * g_frameTimeFactor;
    if (g_eyeDrop < 0.0f) g_eyeDrop = 0.0f;
    if (g_eyeDrop > 0.9f) g_eyeDrop = 0.9f;
}

// The limit must not be negative: with -1, a value of 0 is first set to -1 and then to 1.
void ClampSymmetric(float* value, float limit) {
    if (*value > limit) *value = limit;
    if (*value < -limit) *value = -limit;
}

// A named mark books the time since the previous mark into the next slot. A null or empty name, or
// a name when the slots are full, closes the round instead: it draws the table if asked and starts
// again at slot 0.
void ProfileMark(const char* name, bool show) {
    const double now = GetMilliseconds();
    const double elapsed = g_profiler.marked ? now - g_profiler.previousMark : 0.0;
    g_profiler.previousMark = now;
    g_profiler.marked = true;

    if (name && name[0] && g_profiler.count < kProfileSlots) {
        // The old average weighs 50 and the new time 1: an average of 10 ms and a mark of 61 ms
        // give (500 + 61) / 51 = 11.
        ProfileSlot& slot = g_profiler.slots[g_profiler.count];
        snprintf(slot.name, sizeof slot.name, "%s", name);
        // Slots are positional: slot i averages whatever mark comes i-th in the frame.
        slot.average = static_cast<float>((slot.average * 50.0 + elapsed) / 51.0);
        g_profiler.count++;
        return;
    }
    glColor4f(1, 1, 1, 1);
    if (show) {
        for (int i = 0; i < g_profiler.count; i++) {
            const ProfileSlot& slot = g_profiler.slots[i];
            const int x = g_windowWidth - 140, y = g_windowHeight - 60 - 20 * i;
            // Rows that would fall off a small window are skipped rather than wrapped.
            if (slot.name[0] && slot.average > 1.0f && x >= 0 && y >= 0)
                DrawScreenText(unsigned(x), unsigned(y), 20, "%8s %.2f", slot.name, slot.average);
        }
    }
    // Just the count is cleared. Names and averages stay, so the averages carry on from frame to
    // frame.
    g_profiler.count = 0;
}

int ProfileSlotCount() {
    return g_profiler.count;
}
// Checked against the capacity, not the current count, so a slot can still be read after the
// closing mark has set the count to 0.
const char* ProfileSlotName(int slot) {
    return slot >= 0 && slot < kProfileSlots ? g_profiler.slots[slot].name : "";
}
float ProfileSlotAverage(int slot) {
    return slot >= 0 && slot < kProfileSlots ? g_profiler.slots[slot].average : 0.0f;
}
