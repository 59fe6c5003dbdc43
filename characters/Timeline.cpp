#include "characters/Timeline.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "camera/Camera.h"
#include "foundation/FrameTiming.h"
#include "camera/Capture.h"
#include "foundation/Log.h"
#include "foundation/RunValues.h"
#include "foundation/Settings.h"
#include "platform/gl/Gl.h"
#include "sound/Sound.h"

// One clock step equals 40 ms of music, so 3500 steps last 140 seconds.
float g_timelineClock = 0;
// Index of the path pair in use, 0 or 1; keys on the position path can change it during playback.
int g_activeCamera = 1;

namespace {

constexpr const char* kSettingsFile = "engine.ini";
constexpr const char* kMusicFile = "data\\sound\\music\\halvor.cmf";
constexpr float kClockWrap = 30000;
// The music may slow the frame step to half or speed it to double, never more.
constexpr float kLowestPull = 0.5f, kHighestPull = 2.0f;
// Keys closer than this count as one place: the path waits there.
constexpr float kSamePlace = 0.1f;
// Less than this across the look-ahead is no direction to face.
constexpr float kHeadingStep = 1e-3f;
constexpr float kSmoothing = 5; // clock steps either side of the camera's position sample
constexpr float kOrange[3] = {1.0f, 0.5f, 0.0f};

struct TimelineState {
    int modeDecided = 0; // 0 unknown, 1 off, 2 on
    bool windowRead = false;
    float start = 0, stop = 3500;
    bool editorPlaying = false;
    bool wasPlaying = false;
    bool backedUp = false;
    Camera backup;
    int lastTraceMark = -1;
    bool (*timingWindowExists)() = nullptr;
    const WaypointPath* (*selectedPath)() = nullptr; // the editor's selected path
    int musicDrift = 0;                              // ms the music was ahead of the clock at the last pull
    int largestDrift = 0;                            // largest |drift| since the start
};
TimelineState s_timeline;

bool TimingWindowExists() {
    return s_timeline.timingWindowExists && s_timeline.timingWindowExists();
}

// Reads the settings on first use only. SetTimeWindow sets the same flag, so a window set by code
// is not overwritten from the file.
void ReadTimeWindow() {
    if (s_timeline.windowRead) return;
    s_timeline.windowRead = true;
    // From demo mode 2 on, the stop comes from timed_demo_end, cut to a whole number, and
    // m_time_stop is not used.
    const float wholeStop =
        g_run.demoMode >= 2 ? float(int(GetIniValue("timed_demo_end", kSettingsFile, 624))) : 3500.0f;
    s_timeline.start = GetIniValue("m_time_start", kSettingsFile, 0);
    s_timeline.stop = g_run.demoMode >= 2 ? wholeStop : GetIniValue("m_time_stop", kSettingsFile, 3500);
    // An empty window would restart the movie on every frame; play it whole instead.
    if (!(s_timeline.start < s_timeline.stop)) {
        ConsolePrintf("Warning: empty time window (start %.0f, stop %.0f); the whole movie plays",
                      double(s_timeline.start), double(s_timeline.stop));
        // A start of 4000 with a stop of 3500, for instance, becomes 0 to 3500.
        s_timeline.start = 0;
        s_timeline.stop = wholeStop > 0 ? wholeStop : 3500.0f;
    }
}

Vector3 KeyPosition(const WaypointPath& path, int i) {
    return {path[i].x, path[i].y, path[i].z};
}

// Tangent from `from` to `to`, scaled to the key's curve weight (a zero tangent stays zero).
Vector3 ScaledTangent(const Vector3& from, const Vector3& to, float weight) {
    Vector3 t = to - from;
    const float length = Length(t);
    // Two keys at the same place have length 0; dividing by it would spread NaN through the whole
    // curve.
    if (length > 0) t *= weight / length;
    return t;
}

// A cubic Bezier from key a (f = 0) to key b (f = 1). The tangent at a runs along prev to b and
// the one at b along next to a, so adjoining segments meet without a corner. Each control point
// lies chord * (curve + 0.25) from its key: with a chord of 8 and a curve of 0.25 that is 4 units.
Vector3 CurveSegment(const WaypointPath& path, int prev, int a, int b, int next, float f) {
    const Vector3 pa = KeyPosition(path, a), pb = KeyPosition(path, b);
    const float chord = Length(pa - pb);
    const Vector3 ta = ScaledTangent(KeyPosition(path, prev), pb, path[a].curve + 0.25f);
    const Vector3 tb = ScaledTangent(KeyPosition(path, next), pa, path[b].curve + 0.25f);
    const Vector3 ca = pa + chord * ta;
    const Vector3 cb = pb + chord * tb;
    const float g = 1 - f;
    return g * g * g * pa + 3 * f * g * g * ca + 3 * f * f * g * cb + f * f * f * pb;
}

void DrawCube(float half) {
    static const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                    {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    glBegin(GL_QUADS);
    // The bits of a corner number choose the signs: 4 for x, 2 for y, 1 for z, so corner 5 is (+,
    // -, +).
    for (const auto& face : faces)
        for (int corner : face)
            glVertex3f(corner & 4 ? half : -half, corner & 2 ? half : -half, corner & 1 ? half : -half);
    glEnd();
}

// The editor's view of a stopped camera path: the eye as a cube with its view pyramid, a line
// to the target and the target as a small sphere.
void DrawCameraMarker(const Vector3& p, const Vector3* q, float heading, float elevation, float roll,
                      float d) {
    glDisable(GL_TEXTURE_2D);
    glColor3fv(kOrange);
    glPushMatrix();
    glTranslatef(p.x, p.y, p.z);
    if (q) {
        // HeadingOf adds 90 degrees; taking them off turns the marker's x axis toward the target,
        // the axis along which the pyramid is drawn.
        glRotatef(heading - 90, 0, 0, 1);
        glRotatef(elevation, 0, 1, 0);
        glRotatef(roll, 1, 0, 0);
    }
    DrawCube(0.27f);
    if (q) {
        // The base lies at distance d with half-width d and half-height 0.75 d. With d equal to
        // the distance to the target, the base passes through the target.
        const float w = d, h = 0.75f * d;
        glBegin(GL_LINES);
        const float base[4][2] = {{w, h}, {-w, h}, {-w, -h}, {w, -h}};
        for (int i = 0; i < 4; i++) {
            glVertex3f(0, 0, 0);
            glVertex3f(d, base[i][0], base[i][1]);
            glVertex3f(d, base[i][0], base[i][1]);
            glVertex3f(d, base[(i + 1) % 4][0], base[(i + 1) % 4][1]);
        }
        glEnd();
    }
    glPopMatrix();
    if (!q) return;
    glBegin(GL_LINES);
    glVertex3f(p.x, p.y, p.z);
    glVertex3f(q->x, q->y, q->z);
    glEnd();
    glPushMatrix();
    glTranslatef(q->x, q->y, q->z);
    GLUquadric* sphere = gluNewQuadric();
    gluSphere(sphere, 0.125, 8, 8);
    gluDeleteQuadric(sphere);
    glPopMatrix();
    glColor3f(1, 1, 1);
    glEnable(GL_TEXTURE_2D);
}

} // namespace

// Decided on the first call and then kept, so later changes of the setting or of editorMode count
// only after ResetTimeline.
bool TimelineModeOn() {
    if (s_timeline.modeDecided == 0) {
        const bool on = GetIniValue("m_play_demo", kSettingsFile, 1) != 0 || g_run.editorMode;
        s_timeline.modeDecided = on ? 2 : 1;
    }
    return s_timeline.modeDecided == 2;
}

// Without a timing window playback always runs; SetTimelinePlaying matters only while one exists.
bool TimelinePlaying() {
    return !TimingWindowExists() || s_timeline.editorPlaying;
}
void SetTimingWindowTest(bool (*exists)()) {
    s_timeline.timingWindowExists = exists;
}

void SetTimelinePlaying(bool playing) {
    s_timeline.editorPlaying = playing;
}

float TimeWindowStart() {
    ReadTimeWindow();
    return s_timeline.start;
}

float TimeWindowStop() {
    ReadTimeWindow();
    return s_timeline.stop;
}

void SetTimeWindow(float start, float stop) {
    s_timeline.windowRead = true;
    s_timeline.start = start;
    s_timeline.stop = stop;
}

// The window includes its start but not its stop. Outside it the clock goes back to the start and
// the music is restarted at the matching time: a start of 100 gives 4000 ms.
void CheckTimeWindow() {
    ReadTimeWindow();
    if (g_timelineClock < s_timeline.stop && g_timelineClock >= s_timeline.start) return;
    g_timelineClock = s_timeline.start;
    if (!TimingWindowExists()) {
        ConsolePrintf("Demo playback restarted");
        ConsolePrintf("FPS = %2.f", double(g_averageFrameRate));
        RequestFrameRateReset();
    }
    PlayMusic(kMusicFile, int(s_timeline.start * 40));
}

// Adds 0.0025 steps per millisecond of drift, a tenth of the drift each frame. With a step of 1,
// music 200 ms ahead gives 1.5; 800 ms ahead would give 3 and is held at 2; 400 ms behind would
// give 0 and is held at 0.5.
float MusicPulledStep(float step, int musicMs, float clock) {
    const float pulled = step + (float(musicMs) - clock * 40) * 0.0025f;
    // A seek, a stalled device or a long frame would otherwise drive the step to zero or below,
    // and the camera and creatures would run backwards or divide by it.
    const float lowest = step * kLowestPull, highest = step * kHighestPull;
    // Written as a negation so that a NaN also falls back to the lowest step.
    if (!(pulled >= lowest)) return lowest;
    return pulled > highest ? highest : pulled;
}

void TimelineStep(Camera& camera) {
    if (!TimelineModeOn()) return;
    if (!s_timeline.backedUp) {
        s_timeline.backup = camera;
        s_timeline.backedUp = true;
    }
    const bool playing = TimelinePlaying();
    if (playing) {
        if (!s_timeline.wasPlaying) s_timeline.backup = camera;
        // Pull the frame step toward the music so that picture and sound stay together; captured
        // frames keep their fixed step and the music goes its own way.
        const int music = GetMusicTime();
        if (music > 0 && !g_frameCapture) {
            s_timeline.musicDrift = int(float(music) - g_timelineClock * 40);
            if (std::abs(s_timeline.musicDrift) > s_timeline.largestDrift)
                s_timeline.largestDrift = std::abs(s_timeline.musicDrift);
            g_frameClock.timeFactor = MusicPulledStep(g_frameClock.timeFactor, music, g_timelineClock);
        }
        g_timelineClock += g_frameClock.timeFactor;
        CheckTimeWindow();
        if (g_timelineClock >= kClockWrap) g_timelineClock = 0;
    } else if (s_timeline.wasPlaying) {
        camera = s_timeline.backup;
    }
    s_timeline.wasPlaying = playing;
    // Stopped, the camera paths are only drawn (DrawTimelineMarkers, inside the passes).
    if (playing) CameraKeyPoints(g_timelineClock, g_activeCamera, &camera);
    // A sparse trace of the flight for checking runs afterwards (only when the log is on).
    const int mark = int(g_timelineClock / 50);
    if (playing && mark != s_timeline.lastTraceMark) {
        s_timeline.lastTraceMark = mark;
        LogPrintf("Timeline %.1f camera %d at %.2f %.2f %.2f, music drift %d ms (largest %d ms)",
                  double(g_timelineClock), g_activeCamera, double(camera.x), double(camera.y),
                  double(camera.z), s_timeline.musicDrift, s_timeline.largestDrift);
    }
}

// Skips keys at the same place as key i, so tangents get a real direction. At the end of the path
// it returns the last key, which can be i itself.
int GetNextPoint(const WaypointPath& path, int i) {
    const int n = path.count;
    if (n == 0) {
        ConsolePrintf("Error: GetNextPoint: wayPoints.Count()==0");
        return 0;
    }
    for (int j = i + 1; j < n; j++)
        if (Distance(KeyPosition(path, j), KeyPosition(path, i)) > kSamePlace) return j;
    return n - 1;
}

// The backward counterpart of GetNextPoint; when no earlier key lies elsewhere it returns key 0.
int GetPrevPoint(const WaypointPath& path, int i) {
    if (path.count == 0) {
        ConsolePrintf("Error: GetPrevPoint: wayPoints.Count()==0");
        return 0;
    }
    for (int j = i - 1; j >= 0; j--)
        if (Distance(KeyPosition(path, j), KeyPosition(path, i)) > kSamePlace) return j;
    return 0;
}

Vector3 ProcessKeyPoints(const WaypointPath& path, float t, float* heading, float* pitch, float* roll,
                         int* keyIndex) {
    const int n = path.count;
    if (n == 0) {
        ConsolePrintf("Error: ProcessKeyPoints: wayPoints.Count()==0");
        if (keyIndex) *keyIndex = 0;
        return {0, 0, 0};
    }
    int a = 0;
    while (a < n && !(path[a].time > t)) a++;
    a--;
    if (a < 0) a = 0;
    if (a > n - 1) a = n - 1;

    const int prev = GetPrevPoint(path, a);
    const int b = GetNextPoint(path, a);
    const int next = GetNextPoint(path, b);

    float f = (t - path[a].time) / (path[b].time - path[a].time);
    // Equal times (0/0 or x/0) and a key waiting at the same place both hold the segment start.
    if (!(f >= 0 && f <= 1) || b > a + 1) f = 0;

    const Vector3 position = CurveSegment(path, prev, a, b, next, f);

    if (heading) {
        const float ahead = f + 0.1f;
        const Vector3 later = ahead < 1 ? CurveSegment(path, prev, a, b, next, ahead)
                                        : CurveSegment(path, a, b, next, GetNextPoint(path, next), ahead - 1);
        // A key that stands still (the path's end, a wait) moves only by rounding: its heading
        // from that noise spun standing creatures round from one frame to the next.
        const Vector3 step = later - position;
        if (step.x * step.x + step.y * step.y > kHeadingStep * kHeadingStep)
            *heading = HeadingOf(step.x, step.y);
    }
    const int following = a + 1 < n ? a + 1 : 0;
    if (pitch) *pitch = (1 - f) * path[a].pitch + f * path[following].pitch;
    if (roll) *roll = (1 - f) * path[a].roll + f * path[following].roll;
    if (keyIndex) *keyIndex = a;
    return position;
}

// Sums short chords at 0.01 clock steps with two curve evaluations each, so a stretch of 100 steps
// costs about 20000 of them. An index out of range, or a key j not later than i, gives 0.
float PathLength(const WaypointPath& path, int i, int j) {
    if (i < 0 || j < 0 || i >= path.count || j >= path.count) return 0;
    float s = 0;
    for (float u = path[i].time + 0.0001f; u < path[j].time; u += 0.01f)
        s += Distance(ProcessKeyPoints(path, u + 0.01f), ProcessKeyPoints(path, u));
    return s;
}

void CameraKeyPoints(float t, int k, Camera* camera) {
    if (CameraPositionPath(k).count == 0) k = 1 - k;
    const WaypointPath& positions = CameraPositionPath(k);
    if (positions.count == 0) return;
    const WaypointPath& targets = CameraTargetPath(k);
    const float dt = g_frameClock.timeFactor;

    int i = 0, j = 0;
    const Vector3 p = (ProcessKeyPoints(positions, t - kSmoothing) +
                       ProcessKeyPoints(positions, t + kSmoothing, nullptr, nullptr, nullptr, &i)) *
                      0.5f;
    ProcessKeyPoints(positions, t - dt, nullptr, nullptr, nullptr, &j);
    if (i != j || t == 0) {
        if (strstr(positions[i].animation, "camera0")) g_activeCamera = 0;
        if (strstr(positions[i].animation, "camera1")) g_activeCamera = 1;
    }

    const bool playing = TimelinePlaying() && camera;
    if (playing) {
        camera->x = p.x;
        camera->y = p.y;
        camera->z = p.z;
    }
    if (targets.count == 0) {
        if (!playing) DrawCameraMarker(p, nullptr, 0, 0, 0, 0);
        return;
    }

    const Vector3 q = ProcessKeyPoints(targets, t);
    const float h = HeadingOf(q.x - p.x, q.y - p.y);
    const float e = std::atan2(p.z - q.z, std::hypot(q.x - p.x, q.y - p.y)) * kRadToDeg;
    float roll = 0;
    ProcessKeyPoints(positions, t - dt, nullptr, nullptr, &roll);

    if (playing) {
        camera->roll = roll;
        camera->yaw = 180 - h;
        camera->pitch = -e;
        UpdateCamera();
        return;
    }
    const WaypointPath* selected = s_timeline.selectedPath ? s_timeline.selectedPath() : nullptr;
    const bool shown = selected && (selected == &positions || selected == &targets);
    DrawCameraMarker(p, &q, h, e, roll, shown ? Distance(p, q) : 1.0f);
}

Vector3 KeySegmentPoint(const WaypointPath& path, int prev, int a, int b, int next, float f) {
    return CurveSegment(path, prev, a, b, next, f);
}

void SetSelectedPathQuery(const WaypointPath* (*selected)()) {
    s_timeline.selectedPath = selected;
}

void DrawTimelineMarkers() {
    if (TimelineModeOn() && !TimelinePlaying()) CameraKeyPoints(g_timelineClock, g_activeCamera, nullptr);
}

// Mode and time window are read from the settings again on next use; only the two hooks survive.
void ResetTimeline() {
    const auto hook = s_timeline.timingWindowExists; // installed once, kept
    const auto selected = s_timeline.selectedPath;
    s_timeline = TimelineState{};
    s_timeline.timingWindowExists = hook;
    s_timeline.selectedPath = selected;
    g_timelineClock = 0;
    g_activeCamera = 1;
}
