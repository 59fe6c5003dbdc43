#include "app/FrameDriver.h"

float g_frameTimeFactor = 0.01f;

double GetSeconds() { return 0.0; }
double GetMilliseconds() { return 0.0; }
