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
};
struct ProfilerState {
    ProfileSlot slots[kProfileSlots] = {};
    int count = 0;
    bool marked = false;
    double previousMark = 0.0;
    bool waitForGl = false;
};
ProfilerState s_profiler;
} // namespace

void ProfileMark(const char* name, bool show) {
    if (s_profiler.waitForGl) glFinish();
    const double now = GetMilliseconds();
    const double elapsed = s_profiler.marked ? now - s_profiler.previousMark : 0.0;
    s_profiler.previousMark = now;
    s_profiler.marked = true;

    if (name && name[0] && s_profiler.count < kProfileSlots) {
        ProfileSlot& slot = s_profiler.slots[s_profiler.count];
        snprintf(slot.name, sizeof slot.name, "%s", name);
        // Slots are positional: slot i averages whatever mark comes i-th in the frame.
        slot.average = static_cast<float>((slot.average * 50.0 + elapsed) / 51.0);
        slot.last = static_cast<float>(elapsed);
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

void SetProfilerWaitsForGl(bool on) {
    s_profiler.waitForGl = on;
}
bool ProfilerWaitsForGl() {
    return s_profiler.waitForGl;
}
