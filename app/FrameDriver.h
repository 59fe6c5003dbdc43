#pragma once
// One frame: updates, the drawing passes in their fixed order, presentation, frame timing,
// the clocks every simulation step reads, and the built-in profiler.

// Every per-frame rate is multiplied by this (1.0 at 25 frames per second, capped at 16,
// exactly 1 while frames are captured; 0.01 before the first frame).
extern float g_frameTimeFactor;

// The high-resolution counter in seconds / milliseconds.
double GetSeconds();
double GetMilliseconds();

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
// Frame timing after the frame is presented; reads the counter and the frame-capture state.
void UpdateFrameTime();
// The same step with the time and capture state given (tests, scripted frame times).
void UpdateFrameTimeAt(double nowMs, bool capturing);

// Clocks and per-frame values.
extern float g_envClock;            // 0 .. 2400, + 0.1 x factor per frame
extern float g_modelAnimClock;      // 1.5 at start, + 0.06 x factor per frame
extern unsigned char g_secondsByte; // low 8 bits of the counter's whole seconds
extern int g_framePolygons;         // polygons drawn by the terrain this frame
extern float g_eyeDrop;             // 0 .. 0.9, lowering of the eye while crouching
extern float g_musicVolume;         // 0 .. 1
extern float g_rawFrameTime;        // ms, capped at 100
extern float g_smoothFrameTime;     // ms
extern float g_averageFrameRate;    // frames per second since the last reset
void AdvanceEnvironmentClock();
void AdvanceModelAnimClock();
// Asks the next UpdateFrameTime to restart the average frame rate (the timeline does this).
void RequestFrameRateReset();
// True from the start of the first RenderAll on; the loading screen then stops presenting.
bool RenderingStarted();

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

// Profiler: with a name, closes the section since the previous mark into the next slot; with
// an empty name, draws the table when show is set and empties it in any case.
constexpr int kProfileSlots = 35;
constexpr int kProfileNameBytes = 32;
void ProfileMark(const char* name, bool show);
int ProfileSlotCount();
const char* ProfileSlotName(int slot);
float ProfileSlotAverage(int slot);

// Keeps *value within -limit .. limit.
void ClampSymmetric(float* value, float limit);
