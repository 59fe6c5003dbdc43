#pragma once
// One frame: updates, the drawing passes in their fixed order, presentation, frame timing.

// Every per-frame rate is multiplied by this (1.0 at 25 frames per second).
extern float g_frameTimeFactor;

double GetSeconds();
double GetMilliseconds();
