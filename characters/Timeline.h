#pragma once
// The timeline of the real-time movie: one clock in steps of 40 ms, kept in step with the
// music, drives the creatures that have waypoints and one of two cameras along smooth paths
// through their key points.
#include "characters/Waypoints.h"
#include "foundation/Math.h"

struct Camera;

// The clock, in 40 ms steps; wraps at 30000.
extern float g_timelineClock;
// 0 or 1; "goto camera0"/"goto camera1" keys switch it. Starts at 1.
extern int g_activeCamera;

// Once per frame, right after the camera step and before anything is drawn: advances the
// clock, keeps it inside the time window and moves the camera along the active camera path,
// so every pass of the frame sees the camera where the view was set up. dt is the frame's step.
// The camera is the application's main camera, given so that the timeline writes no camera of
// its own choosing (it keeps a copy to restore when the timeline stops).
void TimelineStep(Camera& camera);
// In the creature pass: while the timeline is stopped (editor), the camera paths' markers.
void DrawTimelineMarkers();
// The frame step pulled toward the music position (ms) from the clock's (40 ms steps), kept
// within half and double the step.
float MusicPulledStep(float step, int musicMs, float clock);
// Whether the timeline runs at all (m_play_demo or editor mode) and whether it is playing now.
bool TimelineModeOn();
bool TimelinePlaying();
// The editor's timing window reports its play/stop state through this.
void SetTimelinePlaying(bool playing);
// Whether the editor's tool windows (the timing window among them) exist: installed by the
// application at start-up; without it there are none.
void SetTimingWindowTest(bool (*exists)());

// The path the editor has selected (null for none): installed by the editor. A stopped camera
// whose path is selected shows its view pyramid at its real size, reaching the target.
void SetSelectedPathQuery(const WaypointPath* (*selected)());

// The time window: m_time_start / m_time_stop (timed_demo_end in demo modes 2 and above).
float TimeWindowStart();
float TimeWindowStop();
void SetTimeWindow(float start, float stop);
// Restarts the clock (and the music) at the window start when the clock has left the window.
void CheckTimeWindow();

// Position on a key-point path at time t. Optional outputs: heading, pitch, roll (degrees) and
// the index of the key the segment starts from. An empty path gives (0, 0, 0) and an error line.
Vector3 ProcessKeyPoints(const WaypointPath& path, float t, float* heading = nullptr, float* pitch = nullptr,
                         float* roll = nullptr, int* keyIndex = nullptr);
// Neighbouring keys at least 0.1 away from key i (n - 1 / 0 when there is none).
int GetNextPoint(const WaypointPath& path, int i);
int GetPrevPoint(const WaypointPath& path, int i);
// The point at f (0 .. 1) of the curve from key a to key b, shaped by the keys before and after.
Vector3 KeySegmentPoint(const WaypointPath& path, int prev, int a, int b, int next, float f);
// Length of the path between the times of keys i and j, in steps of 0.01 clock units.
float PathLength(const WaypointPath& path, int i, int j);
// Moves `moved` (the main camera; null only draws the markers while stopped) along camera k's
// paths at time t (the other camera when k has none).
void CameraKeyPoints(float t, int k, Camera* moved);

// Forgets the clock, the backup and the window settings read so far (tests).
void ResetTimeline();
