#pragma once
// The built-in profiler: named marks close the time since the previous mark into positional
// slots averaged over frames; the table is drawn at the top right when asked.

// With a name, closes the section since the previous mark into the next slot; with an empty
// name, draws the table when show is set and empties it in any case.
constexpr int kProfileSlots = 35;
constexpr int kProfileNameBytes = 32;
void ProfileMark(const char* name, bool show);
// The profiler table's heading row in window pixels (rows go down from it, clear of the minimap).
int ProfilerTableTop(int windowHeight);
int ProfileSlotCount();
const char* ProfileSlotName(int slot);
float ProfileSlotAverage(int slot);
// The time the slot's mark closed in the latest frame, in milliseconds.
float ProfileSlotLast(int slot);
// In the measuring mode, the pixels the slot's section wrote (samples that passed the depth and
// stencil tests, counted by an occlusion query per section), averaged over frames and in the
// latest frame; 0 outside it. Divided by the window's pixels this is the section's share of the
// frame's depth complexity.
float ProfileSlotPixels(int slot);
float ProfileSlotPixelsLast(int slot);

// The measuring mode (off by default): every mark first waits for the GL work submitted since
// the previous one to finish, so a pass's time holds its rasterisation too, and counts the
// pixels the section wrote. Without it a software rasteriser runs behind the CPU and the buffer
// swap pays for every pass.
void SetProfilerWaitsForGl(bool on);
bool ProfilerWaitsForGl();
