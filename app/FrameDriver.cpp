#include "app/FrameDriver.h"

void ProcessAll() {}
void RenderAll() {}
void UpdateFrameTime() {
    UpdateFrameTimeAt(GetMilliseconds(), false);
}
bool RenderingStarted() {
    return false;
}
void StepMusicFade(bool) {}
bool ExitFlightRunning() {
    return false;
}
void StartExitFlight(float, float, float) {}
void StopExitFlight() {}
