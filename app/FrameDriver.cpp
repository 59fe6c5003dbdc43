#include "app/FrameDriver.h"

float g_frameTimeFactor = 0.01f;
float g_envClock = 0.0f, g_modelAnimClock = 1.5f;
unsigned char g_secondsByte = 0;
int g_framePolygons = 0;
float g_eyeDrop = 0.0f, g_musicVolume = 0.0f;
float g_rawFrameTime = 50.0f, g_smoothFrameTime = 50.0f, g_averageFrameRate = 0.0f;
bool g_musicWanted = true;

double GetSeconds() {
    return 0.0;
}
double GetMilliseconds() {
    return 0.0;
}
void ProcessAll() {}
void RenderAll() {}
void UpdateFrameTime() {}
void UpdateFrameTimeAt(double, bool) {}
void AdvanceEnvironmentClock() {}
void AdvanceModelAnimClock() {}
void RequestFrameRateReset() {}
bool RenderingStarted() {
    return false;
}
void StepMusicFade(bool) {}
void StepEyeDrop(bool) {}
bool ExitFlightRunning() {
    return false;
}
void StartExitFlight(float, float, float) {}
void StopExitFlight() {}
void ProfileMark(const char*, bool) {}
int ProfileSlotCount() {
    return 0;
}
const char* ProfileSlotName(int) {
    return "";
}
float ProfileSlotAverage(int) {
    return 0.0f;
}
void ClampSymmetric(float*, float) {}
void DrainGlErrors(const char*) {}
