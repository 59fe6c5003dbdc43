// Key-point paths, camera paths, the time window and the waypoint files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "camera/Camera.h"
#include "camera/Capture.h"
#include "characters/Timeline.h"
#include "characters/Waypoints.h"
#include "foundation/Log.h"
#include "foundation/RunValues.h"
#include "sound/Sound.h"
#include "support/SoundKit.h"
#include "support/TempDir.h"
#include "tests/camera/TestTerrain.h"

namespace {

WaypointPath MakePath(std::initializer_list<Waypoint> keys) {
    WaypointPath path;
    for (const Waypoint& k : keys) path.Add(k);
    return path;
}

Waypoint Key(float x, float y, float z, float time, const char* animation = "") {
    return MakeWaypoint(x, y, z, time, animation);
}

void ExpectNear(const Vector3& got, const Vector3& want, float tol, const char* what) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

TEST(KeyPoints, PositionsAlongAPath) {
    const WaypointPath path =
        MakePath({Key(0, 0, 10, 100), Key(10, 0, 10, 200), Key(20, 0, 10, 300), Key(30, 0, 10, 400)});
    struct Case {
        const char* what;
        float t;
        Vector3 want;
        int key;
    } cases[] = {
        {"before the first key", 0, {0, 0, 10}, 0},
        {"at the first key", 100, {0, 0, 10}, 0},
        {"half way along a straight run", 250, {15, 0, 10}, 1},
        {"at a later key", 300, {20, 0, 10}, 2},
        {"after the last key", 900, {30, 0, 10}, 3},
    };
    for (const Case& c : cases) {
        int key = -1;
        ExpectNear(ProcessKeyPoints(path, c.t, nullptr, nullptr, nullptr, &key), c.want, 1e-3f, c.what);
        EXPECT_EQ(key, c.key) << c.what;
    }
}

TEST(KeyPoints, EqualTimesAndKeysAtOnePlaceHoldTheSegmentStart) {
    // Keys 1 and 2 share one time: no division by zero, the path stands at key 1.
    const WaypointPath sameTime = MakePath({Key(0, 0, 0, 0), Key(10, 0, 0, 100), Key(20, 0, 0, 100)});
    const Vector3 p = ProcessKeyPoints(sameTime, 100);
    EXPECT_TRUE(std::isfinite(p.x));
    ExpectNear(p, {20, 0, 0}, 1e-3f, "the later of two equal keys is the segment start");

    // Keys 1 and 2 closer than 0.1: the path waits at key 1 until key 2's time, then goes on.
    const WaypointPath wait =
        MakePath({Key(0, 0, 0, 0), Key(10, 0, 0, 100), Key(10.05f, 0, 0, 200), Key(20, 0, 0, 300)});
    ExpectNear(ProcessKeyPoints(wait, 150), {10, 0, 0}, 1e-3f, "waiting");
    ExpectNear(ProcessKeyPoints(wait, 199), {10, 0, 0}, 1e-3f, "still waiting");
    EXPECT_GT(ProcessKeyPoints(wait, 250).x, 12.0f);
    EXPECT_EQ(GetNextPoint(wait, 1), 3);
    EXPECT_EQ(GetPrevPoint(wait, 2), 0);
    EXPECT_EQ(GetNextPoint(wait, 3), 3);
    EXPECT_EQ(GetPrevPoint(wait, 0), 0);
}

TEST(KeyPoints, CurveBendsThroughTheKeysAndHeadingFollowsIt) {
    WaypointPath path =
        MakePath({Key(0, 0, 0, 0), Key(10, 0, 0, 100), Key(10, 10, 0, 200), Key(0, 10, 0, 300)});
    // At the keys the curve passes exactly through them.
    ExpectNear(ProcessKeyPoints(path, 100), {10, 0, 0}, 1e-3f, "key 1");
    ExpectNear(ProcessKeyPoints(path, 200), {10, 10, 0}, 1e-3f, "key 2");
    // Between keys 1 and 2 the tangents bulge the curve outward (x > 10).
    EXPECT_GT(ProcessKeyPoints(path, 150).x, 10.0f);
    // A larger curve value bulges more.
    const float bulge = ProcessKeyPoints(path, 150).x;
    path[1].curve = path[2].curve = 0.5f;
    EXPECT_GT(ProcessKeyPoints(path, 150).x, bulge);

    float heading = -1;
    const WaypointPath east = MakePath({Key(0, 0, 0, 0), Key(10, 0, 0, 100)});
    ProcessKeyPoints(east, 50, &heading);
    EXPECT_NEAR(heading, 90, 1e-3f); // towards +x
    const WaypointPath north = MakePath({Key(0, 0, 0, 0), Key(0, 10, 0, 100)});
    ProcessKeyPoints(north, 50, &heading);
    EXPECT_NEAR(heading, 180, 1e-3f); // towards +y
}

TEST(KeyPoints, ACreatureStandingAtItsLastKeyKeepsItsHeading) {
    // Far from the origin the standing key's look-ahead differs from it by rounding alone; that
    // is no direction, so the heading the walk arrived with holds.
    const WaypointPath path =
        MakePath({Key(589.564f, 660.548f, 25.585f, 0), Key(599.564f, 670.548f, 25.585f, 100)});
    float heading = -1;
    ProcessKeyPoints(path, 90, &heading);
    const float arrived = heading;
    EXPECT_NEAR(arrived, 135, 1.0f);
    for (float t = 100; t < 140; t += 1.01f) {
        ProcessKeyPoints(path, t, &heading);
        EXPECT_FLOAT_EQ(heading, arrived) << "t " << t;
    }
}

TEST(KeyPoints, PitchAndRollAreInterpolated) {
    WaypointPath path = MakePath({Key(0, 0, 0, 0), Key(10, 0, 0, 100)});
    path[0].pitch = 10, path[1].pitch = 30;
    path[0].roll = -20, path[1].roll = 20;
    float pitch = 0, roll = 0;
    ProcessKeyPoints(path, 25, nullptr, &pitch, &roll);
    EXPECT_NEAR(pitch, 15, 1e-4f);
    EXPECT_NEAR(roll, -10, 1e-4f);
}

TEST(KeyPoints, PathLengthOfAStraightRun) {
    const WaypointPath path = MakePath({Key(0, 0, 0, 0), Key(3, 4, 0, 10)});
    EXPECT_NEAR(PathLength(path, 0, 1), 5.0f, 0.02f);
}

class CameraPathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EditRunSettings() = RunSettings{};
        g_switches.flyMode = true;
        TestTerrain::Install([](float, float) { return 0.0f; });
        InitCamera(g_camera, false);
        ResetCameraMotion();
        ResetTimeline();
        for (WaypointPath& p : g_cameraPaths) p.Clear();
        g_frameClock.timeFactor = 1;
    }
    void TearDown() override {
        for (WaypointPath& p : g_cameraPaths) p.Clear();
        ResetTimeline();
    }
};

TEST_F(CameraPathTest, CameraFollowsTheSmoothedPathAndLooksAtTheTarget) {
    CameraPositionPath(0).Add(Key(100, 100, 50, 0));
    CameraPositionPath(0).Add(Key(200, 100, 50, 100));
    CameraTargetPath(0).Add(Key(300, 100, 50, 0));
    CameraTargetPath(0).Add(Key(400, 100, 50, 100));
    // Camera 1 has no path: camera 0's is used.
    CameraKeyPoints(50, 1, &g_camera);
    // The mean of t - 5 and t + 5 on a straight run is the point at t.
    EXPECT_NEAR(g_camera.x, 150, 0.01f);
    EXPECT_NEAR(g_camera.z, 50, 0.01f);
    EXPECT_NEAR(g_camera.forward.x, 1, 1e-3f); // looking along +x, towards the target
    EXPECT_NEAR(g_camera.pitch, 0, 1e-3f);

    // Target below the camera: the camera pitches down.
    CameraTargetPath(0)[0].z = CameraTargetPath(0)[1].z = -150;
    CameraKeyPoints(50, 0, &g_camera);
    EXPECT_LT(g_camera.forward.z, -0.5f);
}

TEST_F(CameraPathTest, GotoKeysSwitchTheActiveCamera) {
    CameraPositionPath(1).Add(Key(0, 0, 50, 0));
    CameraPositionPath(1).Add(Key(10, 0, 50, 100, "goto camera0"));
    CameraPositionPath(0).Add(Key(500, 500, 50, 0, "goto camera1"));
    CameraPositionPath(0).Add(Key(510, 500, 50, 400));
    g_activeCamera = 1;
    CameraKeyPoints(50, g_activeCamera, &g_camera);
    EXPECT_EQ(g_activeCamera, 1);
    // At t = 96 the sample at t + 5 enters key 1 for the first time: the switch happens.
    CameraKeyPoints(96, g_activeCamera, &g_camera);
    EXPECT_EQ(g_activeCamera, 0);
    // Staying within one key does not switch back.
    CameraKeyPoints(200, g_activeCamera, &g_camera);
    EXPECT_EQ(g_activeCamera, 0);
    EXPECT_NEAR(g_camera.x, 505, 1.0f);
}

TEST_F(CameraPathTest, ClockLeavingTheWindowRestarts) {
    SetTimeWindow(10, 50);
    g_timelineClock = 60;
    CheckTimeWindow();
    EXPECT_FLOAT_EQ(g_timelineClock, 10);
    g_timelineClock = 5;
    CheckTimeWindow();
    EXPECT_FLOAT_EQ(g_timelineClock, 10);
    g_timelineClock = 30;
    CheckTimeWindow();
    EXPECT_FLOAT_EQ(g_timelineClock, 30);
}

// A start at or after the stop (m_time_start may be edited freely; demo modes 2-4 stop at 624)
// would restart the movie on every frame: the whole movie plays instead.
TEST_F(CameraPathTest, EmptyTimeWindowPlaysTheWholeMovie) {
    struct Case {
        int demoMode;
        const char* ini;
        float start, stop;
    } cases[] = {
        {1, "m_time_start=700\r\nm_time_stop=700\r\n", 0, 3500},
        {1, "m_time_start=900\r\nm_time_stop=100\r\n", 0, 3500},
        {3, "m_time_start=700\r\ntimed_demo_end=624\r\n", 0, 624},
        {3, "m_time_start=100\r\ntimed_demo_end=624\r\n", 100, 624},
        {1, "m_time_start=100\r\nm_time_stop=3000\r\n", 100, 3000},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.Write("engine.ini", c.ini);
        ResetTimeline();
        EditRunSettings().demoMode = c.demoMode;
        EXPECT_FLOAT_EQ(TimeWindowStart(), c.start) << c.ini;
        EXPECT_FLOAT_EQ(TimeWindowStop(), c.stop) << c.ini;
        g_timelineClock = 300;
        CheckTimeWindow();
        EXPECT_FLOAT_EQ(g_timelineClock, c.start <= 300 && 300 < c.stop ? 300 : c.start) << c.ini;
    }
}

TEST_F(CameraPathTest, TimelineStepAdvancesTheClockAndMovesTheCamera) {
    TempDir dir;
    dir.Write("engine.ini", "m_play_demo=1\r\nm_time_start=0\r\nm_time_stop=3500\r\n");
    CameraPositionPath(0).Add(Key(100, 100, 50, 0));
    CameraPositionPath(0).Add(Key(200, 100, 50, 100));
    for (int i = 0; i < 30; i++) TimelineStep(g_camera);
    EXPECT_FLOAT_EQ(g_timelineClock, 30);
    // Mean of the curve at 25 and 35 (the ease of the key tangents keeps it short of 130).
    EXPECT_NEAR(g_camera.x, 127.97f, 0.05f);
}

TEST(MusicPull, StepIsPulledTowardTheMusicWithinABand) {
    struct Case {
        const char* what;
        float step;
        int musicMs;
        float clock, want;
    } cases[] = {
        {"in step", 1, 4000, 100, 1},
        {"music 100 ms ahead", 1, 4100, 100, 1.25f},
        {"music 100 ms behind", 1, 3900, 100, 0.75f},
        {"after a seek far ahead", 1, 60000, 100, 2},
        {"stalled device far behind", 1, 40, 1000, 0.5f},
        {"short frames stay short", 0.1f, 9000, 100, 0.2f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(MusicPulledStep(c.step, c.musicMs, c.clock), c.want, 1e-4f) << c.what;
}

// Music two seconds ahead of the clock: played frames are pulled (at most to double), captured
// frames keep their exact step.
TEST_F(CameraPathTest, CapturedFramesKeepTheirStepWhileTheMusicRunsAhead) {
    TempDir dir;
    dir.Write("engine.ini", "m_play_demo=1\r\nm_time_start=0\r\nm_time_stop=3500\r\n");
    dir.Write("data/sound/music/halvor.cmf", WavBytes(Tone(440, 5.0f), 1, 44100));
    EditRunSettings().music = 1;
    UseSoundLoopbackOutput(true);
    InitSound();
    PlayMusic("data\\sound\\music\\halvor.cmf", 2000);
    CameraPositionPath(0).Add(Key(100, 100, 50, 0));
    CameraPositionPath(0).Add(Key(200, 100, 50, 100));
    ASSERT_NEAR(GetMusicTime(), 2000, 30);

    g_frameCapture = true;
    TimelineStep(g_camera);
    EXPECT_EQ(g_frameClock.timeFactor, 1.0f);
    EXPECT_FLOAT_EQ(g_timelineClock, 1);

    g_frameCapture = false;
    TimelineStep(g_camera);
    EXPECT_FLOAT_EQ(g_frameClock.timeFactor, 2.0f);
    EXPECT_FLOAT_EQ(g_timelineClock, 3);
    ShutdownSound();
    UseSoundLoopbackOutput(false);
    EditRunSettings().music = 0;
}

TEST(WaypointFiles, RoundTripAndBadFiles) {
    TempDir dir;
    WaypointPath keys;
    keys.Add(Key(1.5f, 2.5f, 3.5f, 40, "goto camera1"));
    keys.Add(Key(-4, 5, 6, 80, "walk"));
    keys[1].pitch = 7, keys[1].roll = -8, keys[1].curve = 0.5f, keys[1].lookForward = 1;
    dir.Write("data/demo1/waypoint/.keep", "");
    ASSERT_TRUE(SaveWaypointFile("data\\demo1\\waypoint\\camera.lst", keys));

    const std::string bytes = dir.Read("data/demo1/waypoint/camera.lst");
    ASSERT_EQ(bytes.size(), 4u + 2 * 80u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x50\0\0\0", 4));
    float time = 0;
    memcpy(&time, bytes.data() + 4 + 80 + 44, 4);
    EXPECT_EQ(time, 80.0f);
    EXPECT_EQ(std::string(bytes.data() + 4 + 12), "goto camera1");

    WaypointPath back;
    ASSERT_TRUE(LoadWaypointFile("data\\demo1\\waypoint\\camera.lst", back));
    ASSERT_EQ(back.count, 2);
    EXPECT_EQ(back[1].x, -4.0f);
    EXPECT_EQ(back[1].roll, -8.0f);
    EXPECT_EQ(back[1].curve, 0.5f);
    EXPECT_EQ(back[1].lookForward, 1);
    EXPECT_STREQ(back[0].animation, "goto camera1");

    // A wrong element size loads as an empty path; a short last record is dropped; a name
    // without its terminator is cut.
    std::string bad = bytes;
    bad[0] = 81;
    dir.Write("bad.lst", bad);
    EXPECT_FALSE(LoadWaypointFile("bad.lst", back));
    EXPECT_EQ(back.count, 0);
    std::string cut = bytes.substr(0, 4 + 80 + 30);
    memset(&cut[4 + 12], 'A', 32);
    dir.Write("cut.lst", cut);
    EXPECT_TRUE(LoadWaypointFile("cut.lst", back));
    ASSERT_EQ(back.count, 1);
    EXPECT_EQ(strlen(back[0].animation), 31u);
}

// A camera path read with keys out of time order keeps their order (an editor drag makes such
// paths) and says where the first one is, once a file.
TEST(WaypointFiles, KeysOutOfTimeOrderAreReported) {
    TempDir dir;
    dir.Write("log.ini", "");
    InitLog();
    WaypointPath keys;
    const float fileTimes[] = {0, 40, 20, 60, 20, 10};
    for (int i = 0; i < 6; ++i) keys.Add(Key(float(i), 0, 0, fileTimes[i])); // x: the file index
    ASSERT_TRUE(SaveWaypointFile("camera.lst", keys));
    WaypointPath back;
    ASSERT_TRUE(LoadWaypointFile("camera.lst", back));
    ASSERT_EQ(back.count, 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(back[i].x, float(i)) << "stored order";
    const std::string log = dir.Read("demo.log");
    EXPECT_NE(log.find("Warning: camera.lst: key 2 is earlier than the key before it"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("key 4 is earlier"), std::string::npos) << "one line a file";
}

TEST(WaypointFiles, InsertKeepsTimeOrder) {
    WaypointPath path;
    EXPECT_EQ(InsertWaypoint(path, Key(0, 0, 0, 10)), 0);
    EXPECT_EQ(InsertWaypoint(path, Key(1, 0, 0, 30)), 1);
    EXPECT_EQ(InsertWaypoint(path, Key(2, 0, 0, 20)), 1);
    EXPECT_EQ(InsertWaypoint(path, Key(3, 0, 0, 20)), 2); // after an equal time
    ASSERT_EQ(path.count, 4);
    const float order[] = {0, 2, 3, 1};
    for (int i = 0; i < 4; i++) EXPECT_EQ(path[i].x, order[i]);
    RemoveWaypoint(path, 7);
    EXPECT_EQ(path.count, 4);
    RemoveWaypoint(path, 0);
    EXPECT_EQ(path[0].x, 2.0f);
}

} // namespace
