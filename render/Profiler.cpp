// The built-in profiler: per-pass times averaged over frames and their on-screen table.
#include "render/Profiler.h"

#include <cstdio>

#include "foundation/RunValues.h"
#include "platform/gl/Gl.h"
#include "platform/window/SystemServices.h"
#include "render/TextDraw.h"

namespace {
struct ProfileSlot {
    char name[kProfileNameBytes];
    float average;
    float last;
    float pixelsAverage;
    float pixelsLast;
};
struct ProfilerState {
    ProfileSlot slots[kProfileSlots] = {};
    int count = 0;
    bool marked = false;
    double previousMark = 0.0;
    bool waitForGl = false;
    GLuint pixelQuery = 0; // counts the open section's samples in the measuring mode
    bool queryOpen = false;
};
ProfilerState s_profiler;

float Averaged(float average, double value) {
    return static_cast<float>((average * 50.0 + value) / 51.0);
}

// Closes the open section's pixel count (0 when none was open).
GLuint ClosePixelCount() {
    if (!s_profiler.queryOpen) return 0;
    s_profiler.queryOpen = false;
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint samples = 0;
    glGetQueryObjectuiv(s_profiler.pixelQuery, GL_QUERY_RESULT, &samples);
    return samples;
}

void OpenPixelCount() {
    if (!s_profiler.pixelQuery) glGenQueries(1, &s_profiler.pixelQuery);
    glBeginQuery(GL_SAMPLES_PASSED, s_profiler.pixelQuery);
    s_profiler.queryOpen = true;
}
} // namespace

void ProfileMark(const char* name, bool show) {
    GLuint pixels = 0;
    if (s_profiler.waitForGl) {
        glFinish();
        pixels = ClosePixelCount();
        OpenPixelCount();
    }
    const double now = GetMilliseconds();
    const double elapsed = s_profiler.marked ? now - s_profiler.previousMark : 0.0;
    s_profiler.previousMark = now;
    s_profiler.marked = true;

    if (name && name[0] && s_profiler.count < kProfileSlots) {
        ProfileSlot& slot = s_profiler.slots[s_profiler.count];
        snprintf(slot.name, sizeof slot.name, "%s", name);
        // Slots are positional: slot i averages whatever mark comes i-th in the frame.
        slot.average = Averaged(slot.average, elapsed);
        slot.last = static_cast<float>(elapsed);
        slot.pixelsAverage = Averaged(slot.pixelsAverage, double(pixels));
        slot.pixelsLast = static_cast<float>(pixels);
        s_profiler.count++;
        return;
    }
    glColor4f(1, 1, 1, 1);
    if (show) {
        // Under the minimap (the upper right fifth of the window), headed so the figures read as
        // milliseconds per pass; rows that would fall off a small window are skipped.
        const int x = g_windowWidth - 140, top = ProfilerTableTop(g_windowHeight);
        if (x >= 0 && top >= 0) DrawScreenText(unsigned(x), unsigned(top), 20, "    pass ms");
        for (int i = 0, row = 1; i < s_profiler.count; i++) {
            const ProfileSlot& slot = s_profiler.slots[i];
            const int y = top - 20 * row;
            if (!slot.name[0] || slot.average <= 1.0f) continue;
            ++row;
            if (x >= 0 && y >= 0)
                DrawScreenText(unsigned(x), unsigned(y), 20, "%8s %.2f", slot.name, slot.average);
        }
    }
    s_profiler.count = 0;
}

int ProfilerTableTop(int windowHeight) {
    // The minimap's frame reaches down to 0.763 of the height.
    return windowHeight * 74 / 100 - 20;
}

int ProfileSlotCount() {
    return s_profiler.count;
}
const char* ProfileSlotName(int slot) {
    return slot >= 0 && slot < kProfileSlots ? s_profiler.slots[slot].name : "";
}
float ProfileSlotAverage(int slot) {
    return slot >= 0 && slot < kProfileSlots ? s_profiler.slots[slot].average : 0.0f;
}
float ProfileSlotLast(int slot) {
    return slot >= 0 && slot < kProfileSlots ? s_profiler.slots[slot].last : 0.0f;
}
float ProfileSlotPixels(int slot) {
    return slot >= 0 && slot < kProfileSlots ? s_profiler.slots[slot].pixelsAverage : 0.0f;
}
float ProfileSlotPixelsLast(int slot) {
    return slot >= 0 && slot < kProfileSlots ? s_profiler.slots[slot].pixelsLast : 0.0f;
}

void SetProfilerWaitsForGl(bool on) {
    if (!on) ClosePixelCount();
    s_profiler.waitForGl = on;
}
bool ProfilerWaitsForGl() {
    return s_profiler.waitForGl;
}
