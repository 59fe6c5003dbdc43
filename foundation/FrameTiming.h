#pragma once
// Frame timing: the frame-time factor from the measured frame times, the average frame rate, and
// the two clocks every simulation step reads (foundation/RunValues.h holds the values).

extern float g_rawFrameTime;     // ms, capped at 100
extern float g_smoothFrameTime;  // ms
extern float g_averageFrameRate; // frames per second since the last reset

// The timing step after a frame is presented, at time nowMs (the counter's milliseconds), with
// the frame-capture state (captured frames advance by exactly one nominal step).
void UpdateFrameTimeAt(double nowMs, bool capturing);
// Asks the next timing step to restart the average frame rate (the timeline does this).
void RequestFrameRateReset();

void AdvanceEnvironmentClock();
void AdvanceModelAnimClock();
