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
#include "platform/sound/SoundDecoder.h"
#include "platform/sound/SoundErrors.h"
#include "support/TempDir.h"
#include "tests/e2e/E2eSupport.h"
#include "textures/Jpeg.h"
#include "tools/moviemotion/MovieMotion.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr int kFrames = 300;

// Runs the program in the current directory; its standard output goes to stdoutFile when given.
int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const char* stdoutFile = nullptr) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFile)
        posix_spawn_file_actions_addopen(&actions, 1, stdoutFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
    return (h(ix, iy) * (1 - fx) + h(ix + 1, iy) * fx) * (1 - fy) +
           (h(ix, iy + 1) * (1 - fx) + h(ix + 1, iy + 1) * fx) * fy;
}

// The generated island copied into the test's directory, set for a windowed 320 x 240
// fly-through; false when the island or the program is missing.
bool PrepareFlyThrough(const TempDir& dir, fs::path* program) {
    if (!CopyIslandAndFindProgram(dir.Path(), program)) return false;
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
    for (size_t i = 0; i < early.size(); i++)
        difference += std::abs(early[i] - late[i]), brightness += late[i];
    EXPECT_GT(difference / early.size(), 4.0);
    EXPECT_GT(brightness / late.size(), 20.0);
}

// A stretch of the movie from clock step `start`, recorded for `frames` frames. Stretches
// after the cut play camera 0's paths as camera 1's: a run that starts there begins with
// camera 1 active, and the switch only comes at a key.
int RecordStretch(const TempDir& dir, const fs::path& program, int start, int frames) {
    std::string ini = dir.Read("engine.ini");
    SetKey(ini, "m_time_start", std::to_string(start));
    dir.Write("engine.ini", ini);
    if (start >= 1500) {
        const fs::path paths = fs::path(dir.Path()) / "data" / "demo1" / "waypoint";
        fs::copy_file(paths / "camera.lst", paths / "camera1.lst", fs::copy_options::overwrite_existing);
        fs::copy_file(paths / "camera_target.lst", paths / "camera_target1.lst",
                      fs::copy_options::overwrite_existing);
    }
    fs::remove_all(fs::path(dir.Path()) / "AVI");
    return RunProgram(program.string(), {"nodialog", "bench=" + std::to_string(frames)});
}

// No part of the movie is a still picture: frames two seconds apart differ by five grey levels
// at least. CI records five stretches (the opening, the coast, the cut, the descent and the
// close); scripts/movie-motion measures the whole movie.
TEST(FlyThrough, EveryStretchOfTheMovieMoves) {
    TempDir dir;
    fs::path program;
    if (!PrepareFlyThrough(dir, &program))
        GTEST_SKIP() << "needs the generated island (scripts/make-island) and the program";
    dir.Write("avi.ini", "");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    for (int start : {0, 700, 1450, 2150, 3390}) {
        ASSERT_EQ(RecordStretch(dir, program, start, 110), 0);
        const MotionSummary m = MeasureMotion((fs::path(dir.Path()) / "AVI").string(), 50, 5.0f);
        EXPECT_EQ(m.pairs.size(), 60u) << "from step " << start;
        EXPECT_EQ(m.stillPairs, 0) << "from step " << start << ": smallest difference " << m.smallest
                                   << " at frame " << m.smallestAt;
    }
}

// Mean absolute difference of two captured frames over all channels, in grey levels; -1 when
// either does not decode or their sizes differ.
double MeanFrameDifference(const fs::path& a, const fs::path& b) {
    const std::string fa = ReadAll(a), fb = ReadAll(b);
    int wa = 0, ha = 0, wb = 0, hb = 0;
    unsigned char* pa =
        DecodeJpegMemory(reinterpret_cast<const unsigned char*>(fa.data()), fa.size(), 3, &wa, &ha);
    unsigned char* pb =
        DecodeJpegMemory(reinterpret_cast<const unsigned char*>(fb.data()), fb.size(), 3, &wb, &hb);
    double mean = -1;
    if (pa && pb && wa == wb && ha == hb && wa > 0 && ha > 0) {
        const size_t n = size_t(wa) * size_t(ha) * 3;
        double sum = 0;
        for (size_t i = 0; i < n; ++i) sum += std::abs(int(pa[i]) - int(pb[i]));
        mean = sum / double(n);
    }
    FreeJPG(pa);
    FreeJPG(pb);
    return mean;
}

// Two captures of the same run are the same frames in the advanced mode too (its water distorted
// the reflection by a noise the clock-seeded generator made differently on every start: a mean
// difference of about half a grey level all over the sea). Under load the first frames' shoreline
// still comes out in one of two ways, a few levels apart in one row of blocks (mean 0.006); that
// much is allowed.
TEST(FlyThrough, TwoCapturesOfTheAdvancedModeAreTheSameFrames) {
    TempDir dir;
    fs::path program;
    if (!PrepareFlyThrough(dir, &program))
        GTEST_SKIP() << "needs the generated island (scripts/make-island) and the program";
    std::string ini = dir.Read("engine.ini");
    SetKey(ini, "m_render_mode", "0");
    dir.Write("engine.ini", ini);
    dir.Write("avi.ini", "");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    const fs::path frames = fs::path(dir.Path()) / "AVI", first = fs::path(dir.Path()) / "first";
    constexpr int kShort = 6;
    ASSERT_EQ(RunProgram(program.string(), {"nodialog", "bench=" + std::to_string(kShort)}), 0);
    fs::rename(frames, first);
    ASSERT_EQ(RunProgram(program.string(), {"nodialog", "bench=" + std::to_string(kShort)}), 0);
    for (int f = 1; f < kShort; ++f) {
        const std::string name = CaptureFileName(f).substr(4); // without "AVI\"
        const double mean = MeanFrameDifference(first / name, frames / name);
        ASSERT_GE(mean, 0.0) << name << " is missing or unreadable";
        EXPECT_LT(mean, 0.05) << name << " differs between the two runs";
    }
}

// A matched filter: the normalised cross-correlation of a call with the captured sound at
// every offset (both mono, reduced alike). Returns how far its peak stands above the spread of
// the correlation elsewhere (in standard deviations), so music and surf under the call do not
// hide it: a call that is there stands out far above anything else.
float CallContrast(const std::vector<float>& sound, const std::vector<float>& call) {
    if (call.empty() || sound.size() < call.size() * 2) return 0;
    double cc = 0;
    for (float v : call) cc += double(v) * v;
    std::vector<float> ncc;
    for (size_t at = 0; at + call.size() <= sound.size(); at++) {
        double dot = 0, ss = 0;
        for (size_t i = 0; i < call.size(); i++)
            dot += double(sound[at + i]) * call[i], ss += double(sound[at + i]) * sound[at + i];
        ncc.push_back(ss > 0 && cc > 0 ? float(dot / std::sqrt(ss * cc)) : 0.0f);
    }
    double sum = 0, sq = 0;
    for (float v : ncc) sum += v, sq += double(v) * v;
    const double mean = sum / double(ncc.size()),
                 sd = std::sqrt(std::max(1e-12, sq / double(ncc.size()) - mean * mean));
    const float peak = *std::max_element(ncc.begin(), ncc.end());
    return float((peak - mean) / sd);
}

// Mono, averaged over blocks so that the search stays small: 44.1 kHz -> 5.5 kHz.
std::vector<float> Reduced(const DecodedSound& s, int toRate) {
    const int block = std::max(1, s.rate / toRate);
    std::vector<float> out;
    const int64_t frames = s.Frames();
    for (int64_t f = 0; f + block <= frames; f += block) {
        float sum = 0;
        for (int64_t k = f; k < f + block; k++)
            for (int c = 0; c < s.channels; c++) sum += s.pcm[size_t(k * s.channels + c)];
        out.push_back(sum / float(block * s.channels));
    }
    return out;
}

// The movie is heard: when the camera comes in onto the beach, a T-Rex's threat call is in the
// captured sound (OpenAL Soft's wave-file output), and the mix of music, surf and calls stays
// below full scale.
TEST(FlyThrough, TheTRexIsHeardWhenTheCameraPassesAndTheMixKeepsItsHeadroom) {
    TempDir dir;
    fs::path program;
    if (!PrepareFlyThrough(dir, &program))
        GTEST_SKIP() << "needs the generated island (scripts/make-island) and the program";
    dir.Write("avi.ini", ""); // frame for frame, whatever the machine's speed
    const std::string wave = (fs::path(dir.Path()) / "movie.wav").string();
    dir.Write("alsoft.conf", "[general]\ndrivers=wave\n[wave]\nfile=" + wave + "\n");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    setenv("ALSOFT_CONF", (fs::path(dir.Path()) / "alsoft.conf").c_str(), 1);
    const int status = RecordStretch(dir, program, 250, 400);
    setenv("ALSOFT_DRIVERS", "null", 1);
    unsetenv("ALSOFT_CONF");
    ASSERT_EQ(status, 0);
    DecodedSound sound;
    ASSERT_EQ(DecodeSoundFile(wave.c_str(), &sound), kSoundOk);
    ASSERT_GT(sound.Frames(), sound.rate); // a second at least
    size_t full = 0;
    for (int16_t v : sound.pcm) full += v >= 32767 || v <= -32767;
    EXPECT_EQ(full, 0u) << "samples at full scale";

    constexpr int kRate = 5512;
    const std::vector<float> heard = Reduced(sound, kRate);
    auto contrast = [&](const char* call) {
        DecodedSound c;
        EXPECT_EQ(DecodeSoundFile((fs::path(dir.Path()) / call).c_str(), &c), kSoundOk) << call;
        // The call at the output's rate (as the player plays it), then reduced the same way.
        DecodedSound up = c;
        if (c.rate != sound.rate && c.rate > 0) {
            const double k = double(sound.rate) / c.rate;
            up.rate = sound.rate;
            up.pcm.assign(size_t(double(c.Frames()) * k) * size_t(c.channels), 0);
            for (int64_t f = 0; f < up.Frames(); f++)
                for (int ch = 0; ch < c.channels; ch++)
                    up.pcm[size_t(f * c.channels + ch)] = c.pcm[size_t(
                        std::min<int64_t>(int64_t(double(f) / k), c.Frames() - 1) * c.channels + ch)];
        }
        return CallContrast(heard, Reduced(up, kRate));
    };
    // One of the T-Rex's two threat calls (the player picks one) stands out; the herd's bellow,
    // far away at the lagoon, does not.
    constexpr float kFound = 9;
    const float best =
        std::max(contrast("data/sound/trex_threat1.wav"), contrast("data/sound/trex_threat2.wav"));
    EXPECT_GT(best, kFound) << "the T-Rex's threat call is not in the captured sound";
    // The sound is recorded in real time while frames are captured as fast as they come, so the
    // stretch runs long enough for the call to finish on a fast machine too; a longer recording
    // (a slow machine records more real time per frame) raises every
    // contrast a little, so the call that was not played is held against the one that was.
    EXPECT_LT(contrast("data/sound/brachio_threat1.wav"), best / 2) << "a call that was not played";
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
    for (size_t at = log.find("Loading lighmaps"); at != std::string::npos;
         at = log.find("Loading lighmaps", at + 1))
        ++loads;
    EXPECT_EQ(loads, 4u) << "the two huts, the cave and the station";
    EXPECT_NE(log.find("welded mesh from cache"), std::string::npos);
}
