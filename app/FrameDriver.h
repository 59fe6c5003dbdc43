#pragma once
// One frame: updates, the drawing passes in their fixed order, presentation, the timing step
// after it, the music fade, the eye drop and the exit flight. The frame-time factor and the
// clocks are foundation/RunValues.h, their timing foundation/FrameTiming.h, the profiler
// render/Profiler.h.

// The view's projection: vertical field of view in degrees and aspect ratio. Under water (more
// than 2 below the water level, with the ground shown) it wobbles with the environment clock.
struct ViewProjection {
    float fovY;
    float aspect;
};
ViewProjection ComputeViewProjection(float windowAspect, float cameraZ, float waterLevel, float envClock,
                                     bool showGround);

// One whole frame (the main loop calls it once per pass).
void ProcessAll();
// Draws the frame: view setup, frustum and the passes (called by ProcessAll only).
void RenderAll();
// The view setup's polygon mode for the scene: the "P" key's wireframe or fill, front and back.
// The overlays and texts after the scene are drawn filled in any case.
void ApplyScenePolygonMode();
// Frame timing after the frame is presented; reads the counter and the frame-capture state.
void UpdateFrameTime();
// True from the start of the first RenderAll on; the loading screen then stops presenting.
bool RenderingStarted();

extern float g_eyeDrop;     // 0 .. 0.9, lowering of the eye while crouching
extern float g_musicVolume; // 0 .. 1

// Music fade toward the wanted state (+0.02 / -0.01 per frame-time unit).
extern bool g_musicWanted;
void StepMusicFade(bool editorMode);
// Eye drop toward 0.9 while crouching, toward 0 otherwise.
void StepEyeDrop(bool crouching);

// The exit flight that Escape starts: the camera glides to the target, then the program quits.
bool ExitFlightRunning();
void StartExitFlight(float targetX, float targetY, float targetZ);
void StopExitFlight();
// One frame of the flight (ProcessAll runs it while the flight is on).
void StepExitFlight();
