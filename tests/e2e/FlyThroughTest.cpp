// Runs the real program on the generated island: the fly-through, headless, with frame capture,
// for a few hundred frames; then checks the captured frames and the flight the log traced.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "camera/Capture.h"
#include "characters/Timeline.h"
#include "characters/Waypoints.h"
#include "external/terrain/TerrainFiles.h"
#include "support/TempDir.h"
#include "tests/e2e/E2eSupport.h"
#include "textures/Jpeg.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr int kFrames = 300;

// Runs the program in the current directory; its standard output goes to stdoutFile when given.
int RunProgram(const std::string& program, const std::vector<std::string>& args, const char* stdoutFile = nullptr) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFile) posix_spawn_file_actions_addopen(&actions, 1, stdoutFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

float GroundAt(const HeightGrid& g, float x, float y) {
    const int ix = std::clamp(int(x), 0, g.size - 2), iy = std::clamp(int(y), 0, g.size - 2);
    const float fx = x - ix, fy = y - iy;
    auto h = [&](int i, int j) { return float(g.raw[size_t(j) * g.size + i]) / kHeightSteps * 0.6666f; };
    return (h(ix, iy) * (1 - fx) + h(ix + 1, iy) * fx) * (1 - fy) + (h(ix, iy + 1) * (1 - fx) + h(ix + 1, iy + 1) * fx) * fy;
}

// The generated island copied into the test's directory, set for a windowed 320 x 240
// fly-through; false when the island or the program is missing.
bool PrepareFlyThrough(const TempDir& dir, fs::path* program) {
    const fs::path island = Env("AMBER_ISLAND_DIR");
    *program = fs::path(Env("AMBER_BIN_DIR")) / "amber-reach";
    if (island.empty() || !fs::exists(island / "engine.ini") || !fs::exists(*program)) return false;
    fs::copy(island, dir.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // With their times: a cache is used only when it is not older than its source.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(island))
        if (e.is_regular_file())
            fs::last_write_time(fs::path(dir.Path()) / fs::relative(e.path(), island), e.last_write_time());
    std::string ini = ReadAll(fs::path(dir.Path()) / "engine.ini");
    SetKey(ini, "m_demo_mode", "1");
    SetKey(ini, "m_nRes", "6"); // 320 x 240, offered while capturing
    SetKey(ini, "m_full_screen", "0");
    // Music and effects on: captured frames keep their exact step although the music plays on.
    SetKey(ini, "m_music", "1");
    SetKey(ini, "m_snd", "1");
    dir.Write("engine.ini", ini);
    return true;
}

TEST(FlyThrough, CapturedFlightFollowsThePathAboveTheIsland) {
    TempDir dir;
    fs::path program;
    if (!PrepareFlyThrough(dir, &program))
        GTEST_SKIP() << "needs the generated island (scripts/make-island) and the program";
    dir.Write("avi.ini", "");
    dir.Write("log.ini", "");
    const std::string earlierResults = "61.16 Amber Reach Benchmark\r\n53 Min\r\n67 Max\r\n";
    dir.Write("fps_fly.txt", earlierResults);

    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    ASSERT_EQ(RunProgram(program.string(), {"nodialog", "bench=" + std::to_string(kFrames)}), 0);

    // Numbered frames, one per frame of the run.
    EXPECT_TRUE(fs::exists(fs::path(dir.Path()) / "AVI" / "frame_00000.jpg"));
    EXPECT_TRUE(fs::exists(fs::path(dir.Path()) / "AVI" / "frame_00299.jpg"));
    EXPECT_FALSE(fs::exists(fs::path(dir.Path()) / "AVI" / "frame_00300.jpg"));
    // Frame capture measures nothing: the results of an earlier benchmark stay as they were.
    EXPECT_EQ(dir.Read("fps_fly.txt"), earlierResults);

    // The flight: every traced position lies on the smoothed camera path and clears the ground.
    WaypointPath path;
    ASSERT_TRUE(LoadWaypointFile("data\\demo1\\waypoint\\camera1.lst", path));
    HeightGrid ground;
    ASSERT_TRUE(ReadHeightFile("data\\terrain.hgt", &ground));
    std::istringstream log(ReadAll(fs::path(dir.Path()) / "demo.log"));
    std::string line;
    int traced = 0;
    float firstX = 0, firstY = 0, lastX = 0, lastY = 0;
    while (std::getline(log, line)) {
        float t, x, y, z;
        int camera;
        if (sscanf(line.c_str(), "Timeline %f camera %d at %f %f %f", &t, &camera, &x, &y, &z) != 5) continue;
        // One clock step per captured frame, never pulled toward the music.
        EXPECT_FLOAT_EQ(std::fmod(t, 50.0f), 0.0f) << line;
        if (camera != 1) continue;
        const Vector3 want = (ProcessKeyPoints(path, t - 5) + ProcessKeyPoints(path, t + 5)) * 0.5f;
        EXPECT_NEAR(x, want.x, 0.5f) << line;
        EXPECT_NEAR(y, want.y, 0.5f) << line;
        EXPECT_GE(z, GroundAt(ground, x, y) + 3.0f) << line;
        if (traced == 0) firstX = x, firstY = y;
        lastX = x, lastY = y;
        traced++;
    }
    EXPECT_GE(traced, kFrames / 50 - 1);
    const std::string text = ReadAll(fs::path(dir.Path()) / "demo.log");
    EXPECT_NE(text.find("Starting song: data\\sound\\music\\halvor.cmf"), std::string::npos);
    EXPECT_NE(text.find("Sample loaded: data\\sound\\Ambient\\4A_CRIC2_loop.WAV"), std::string::npos);
    EXPECT_EQ(text.find("Amber Sound error"), std::string::npos);
    EXPECT_GT(std::hypot(lastX - firstX, lastY - firstY), 50.0f) << "the camera moved along the path";

    // The pictures change as the camera flies, and show something.
    auto load = [&](int n) {
        int w = 0, h = 0;
        unsigned char* px = loadJPG(CaptureFileName(n).c_str(), &w, &h);
        std::vector<unsigned char> v;
        if (px) v.assign(px, px + size_t(w) * h * 3), FreeJPG(px);
        return v;
    };
    const std::vector<unsigned char> early = load(20), late = load(290);
    ASSERT_FALSE(early.empty());
    ASSERT_EQ(early.size(), late.size());
    double difference = 0, brightness = 0;
    for (size_t i = 0; i < early.size(); i++) difference += std::abs(early[i] - late[i]), brightness += late[i];
    EXPECT_GT(difference / early.size(), 4.0);
    EXPECT_GT(brightness / late.size(), 20.0);
}

} // namespace

// A benchmark run that ends through its frame count exits 0 after writing its results, and the
// closing summary of a headless run goes to standard output.
TEST(Benchmark, EndsAfterItsFramesWithResultsAndSummary) {
    TempDir dir;
    fs::path program;
    if (!PrepareFlyThrough(dir, &program))
        GTEST_SKIP() << "needs the generated island (scripts/make-island) and the program";

    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    ASSERT_EQ(RunProgram(program.string(), {"nodialog", "bench=60"}, "stdout.txt"), 0);
    const std::string results = ReadAll(fs::path(dir.Path()) / "fps_fly.txt");
    EXPECT_NE(results.find("Amber Reach Benchmark\r\n"), std::string::npos) << results;
    const std::string out = ReadAll(fs::path(dir.Path()) / "stdout.txt");
    EXPECT_NE(out.find("Average FPS: "), std::string::npos) << out;
}

// The island as scripts/make-island leaves it holds every cache of the first start: a later
// start loads them all and generates nothing.
TEST(SecondStart, LoadsEveryCacheAndGeneratesNothing) {
    TempDir dir;
    fs::path program;
    if (!PrepareFlyThrough(dir, &program))
        GTEST_SKIP() << "needs the generated island (scripts/make-island) and the program";
    dir.Write("log.ini", "");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    ASSERT_EQ(RunProgram(program.string(), {"nodialog", "bench=2"}, "stdout.txt"), 0);
    const std::string log = ReadAll(fs::path(dir.Path()) / "demo.log");
    for (const char* made : {"Generating lightmaps", "Lightmaps of", "sprite views", "Indexing . . ."})
        EXPECT_EQ(log.find(made), std::string::npos) << made;
    size_t loads = 0;
    for (size_t at = log.find("Loading lighmaps"); at != std::string::npos; at = log.find("Loading lighmaps", at + 1))
        ++loads;
    EXPECT_EQ(loads, 4u) << "the two huts, the cave and the station";
    EXPECT_NE(log.find("welded mesh from cache"), std::string::npos);
}
