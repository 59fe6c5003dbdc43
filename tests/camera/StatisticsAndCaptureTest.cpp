// Frame statistics, benchmark results, screenshot names and captured frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "camera/BenchmarkReport.h"
#include "camera/Capture.h"
#include "camera/FrameStatistics.h"
#include "foundation/RunValues.h"
#include "render/Pipeline.h"
#include "platform/fs/Fs.h"
#include "support/GlFixture.h"
#include "support/TempDir.h"
#include "textures/Jpeg.h"

namespace {

// The statistics are global, so they are reset before and after each test. The clock value 100 is
// late enough for windows to be ranked; tests of early windows set it to 3.
class StatisticsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EditRunSettings() = RunSettings{};
        g_switches.bShowFPS = 0;
        g_frameClock.envClock = 100;
        ResetFrameStatistics();
    }
    void TearDown() override { ResetFrameStatistics(); }

    // `frames` frames evenly spread over one second starting at `startMs`.
    static void Second(double startMs, int frames) {
        // The first frame falls on startMs and the last one short of the full second, so a window
        // stays open until a later frame closes it. Second(0, 40) puts frames at 0, 25 and so on
        // up to 975 ms.
        for (int i = 0; i < frames; i++) FrameStatisticsAt(startMs + 1000.0 * i / frames);
    }
};

TEST_F(StatisticsTest, ResultsFileLayout) {
    TempDir dir;
    EditRunSettings().demoMode = 1;
    EditRunSettings().benchCount = 100000;
    // A window closes on the first frame more than 1000 ms after its start, counting that frame.
    Second(0, 40);
    Second(1000.5, 38);
    // The first frame of each later second closes the window before it. The first window has its
    // 40 frames plus the one at 1000.5, so 41; the next has the remaining 37 plus the one at 2001,
    // so 38; the last has 23 plus the one at 3001.5, so 24.
    Second(2001, 24);
    FrameStatisticsAt(3001.5);
    ASSERT_EQ(FrameRateHistoryCount(), 3);
    WriteBenchmarkResults();
    const std::string text = dir.Read("fps_fly.txt");
    char average[32];
    // Formatted to two decimals like the file, so the whole text can be compared exactly.
    snprintf(average, sizeof average, "%.2f", double(AverageFrameRate()));
    EXPECT_EQ(text, std::string(average) + " Amber Reach Benchmark\r\n24 Min\r\n41 Max\r\n41 Second 1\r\n"
                                           "38 Second 2\r\n24 Second 3\r\n");
    // The average is taken before the frame is counted: 102 frames over 3.0015 seconds.
    EXPECT_NEAR(AverageFrameRate(), 102 / 3.0015, 0.01);
}

TEST_F(StatisticsTest, RunsWithoutAWholeMeasuredSecondKeepTheEarlierResults) {
    TempDir dir;
    EditRunSettings().benchCount = 10;
    // Indexed by demo mode. Modes 0 and 5 share the plain name.
    const char* names[] = {"fps.txt",      "fps_fly.txt",  "fps_bump.txt",
                           "fps_refl.txt", "fps_refr.txt", "fps.txt"};
    for (int mode = 0; mode <= 5; mode++) EXPECT_STREQ(BenchmarkResultsFileName(mode), names[mode]);
    EditRunSettings().demoMode = 3;
    // Stands for the results of an earlier run, which both writes below must leave untouched.
    dir.Write("fps_refl.txt", "37.50 Amber Reach Benchmark\r\n");
    // No statistics at all (failed start, frame capture), and a run shorter than the first
    // window (early Escape).
    WriteBenchmarkResults();
    // Five frames reach 800 ms, so no window has closed when the results are written.
    Second(0, 5);
    WriteBenchmarkResults();
    EXPECT_EQ(dir.Read("fps_refl.txt"), "37.50 Amber Reach Benchmark\r\n");
    EXPECT_FALSE(FsExists("fps_refl.json"));
    // One whole second, even one too early to be ranked, is a measurement.
    g_frameClock.envClock = 3;
    Second(5, 30);
    // 1006 is more than 1000 ms after the frames at 0 and at 5, so this frame closes the window.
    FrameStatisticsAt(1006);
    WriteBenchmarkResults();
    // 9999 and 0 are what minimum and maximum hold while no window has been ranked. The file is
    // written all the same, because a whole second was measured.
    EXPECT_NE(dir.Read("fps_refl.txt").find(" Amber Reach Benchmark\r\n9999 Min\r\n0 Max\r\n"),
              std::string::npos);
}

// The number after "key": in a results JSON (one field per line); NaN when it is missing.
double JsonNumber(const std::string& json, const std::string& key) {
    // The quotes around the key keep it from matching part of a longer one. The 4 added below
    // covers those two quotes, the colon and the space.
    const size_t at = json.find("\"" + key + "\": ");
    // A missing field gives NaN, which fails equality, nearness and ordering checks alike, so it
    // cannot pass unnoticed for a number. Otherwise atof stops at the comma ending the field.
    return at == std::string::npos ? std::nan("") : std::atof(json.c_str() + at + key.size() + 4);
}
std::string JsonString(const std::string& json, const std::string& key) {
    const size_t at = json.find("\"" + key + "\": \"");
    if (at == std::string::npos) return "(missing)";
    // One more than for a number, for the value's opening quote. The value ends at the next quote,
    // so this suits strings without escaped quotes.
    const size_t from = at + key.size() + 5;
    return json.substr(from, json.find('"', from) - from);
}

TEST_F(StatisticsTest, JsonResultsMatchTheTextFileAndTheRunsSettings) {
    TempDir dir;
    EditRunSettings().demoMode = 1;
    EditRunSettings().benchCount = 100000;
    EditRunSettings().renderMode = 1;
    EditRunSettings().advancedMode = false;
    EditRunSettings().skyBox = 0;
    EditRunSettings().shadows = 0;
    g_windowWidth = 800, g_windowHeight = 600;
    Second(0, 40);
    Second(1000.5, 38);
    Second(2001, 24);
    FrameStatisticsAt(3001.5);
    WriteBenchmarkResults();
    const std::string text = dir.Read("fps_fly.txt"), json = dir.Read("fps_fly.json");
    ASSERT_FALSE(json.empty());
    // The figures of the text file, the same run.
    double average = 0;
    int minimum = 0, maximum = 0;
    // Three conversions mean that the average, minimum and maximum were all read; the checks below
    // compare the JSON with them.
    ASSERT_EQ(
        sscanf(text.c_str(), "%lf Amber Reach Benchmark\r\n%d Min\r\n%d Max", &average, &minimum, &maximum),
        3);
    // The text file rounds to two decimals, so the two averages may differ by half a hundredth.
    EXPECT_NEAR(JsonNumber(json, "average_fps"), average, 0.005);
    EXPECT_EQ(JsonNumber(json, "min_fps"), minimum);
    EXPECT_EQ(JsonNumber(json, "max_fps"), maximum);
    // Counts the closing frame at 3001.5 as well: 40 + 38 + 24 + 1. The average above is still
    // taken over 102.
    EXPECT_EQ(JsonNumber(json, "frames"), 103);
    EXPECT_NEAR(JsonNumber(json, "seconds"), 3.0015, 0.001);
    // Frame times: 39 of 25 ms, one of 25.5, 37 of 26.3, one of 26.8, 23 of 41.7, one of 42.2.
    EXPECT_NEAR(JsonNumber(json, "frame_ms_p50"), 1000.0 / 38, 0.002);
    // There are 102 frame times. Nearest rank takes the 51st for p50, inside the 26.3 ms group,
    // and the 92nd and 101st for p90 and p99, both inside the 41.7 ms group. The single 42.2 ms is
    // left to the worst.
    EXPECT_NEAR(JsonNumber(json, "frame_ms_p90"), 1000.0 / 24, 0.002);
    EXPECT_NEAR(JsonNumber(json, "frame_ms_p99"), 1000.0 / 24, 0.002);
    EXPECT_NEAR(JsonNumber(json, "frame_ms_worst"), 3001.5 - (2001 + 1000.0 * 23 / 24), 0.002);
    // What was run.
    EXPECT_EQ(JsonNumber(json, "width"), 800);
    EXPECT_EQ(JsonNumber(json, "height"), 600);
    EXPECT_EQ(JsonString(json, "rendering_mode"), "basic");
    EXPECT_EQ(JsonNumber(json, "m_render_mode"), 1);
    EXPECT_EQ(JsonNumber(json, "m_demo_mode"), 1);
    EXPECT_EQ(JsonNumber(json, "m_skybox"), 0);
    EXPECT_EQ(JsonNumber(json, "m_shadows"), 0);
    // Not set by this test, so this is the default of a fresh RunSettings.
    EXPECT_EQ(JsonNumber(json, "m_trees"), 1);
    EXPECT_GE(JsonNumber(json, "cores"), 1);
    EXPECT_FALSE(JsonString(json, "version").empty());
    // The date changes with every run, so its length alone is compared, with a UTC time stamp of
    // the same form.
    EXPECT_EQ(JsonString(json, "date").size(), std::strlen("2026-01-01T00:00:00Z"));
    EXPECT_NE(json.find("\"passes\": ["), std::string::npos);
}

// Nearest rank picks an existing frame time and does not interpolate. Of ten times, p90 is the 9th
// and p99 the 10th, so one stall of 300 ms shows in p99 while p90 stays at 20. An empty list gives
// zeros.
TEST(BenchmarkReport, FrameTimePercentilesByNearestRank) {
    std::vector<float> hundred;
    // Filled from 100 down to 1, so picking by position without sorting would give wrong figures.
    for (int i = 100; i >= 1; --i) hundred.push_back(float(i));
    struct Case {
        const char* what;
        std::vector<float> times;
        double p50, p90, p99, worst;
    } cases[] = {
        {"none", {}, 0, 0, 0, 0},
        {"one frame", {17}, 17, 17, 17, 17},
        {"1 .. 100 ms, unsorted", hundred, 50, 90, 99, 100},
        {"one stall among even frames", {20, 20, 20, 20, 20, 20, 20, 20, 20, 300}, 20, 20, 300, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FrameTimePercentiles p = FrameTimePercentilesOf(c.times);
        EXPECT_EQ(p.p50, c.p50);
        EXPECT_EQ(p.p90, c.p90);
        EXPECT_EQ(p.p99, c.p99);
        EXPECT_EQ(p.worst, c.worst);
    }
}

TEST(BenchmarkReport, StringsAreEscaped) {
    BenchmarkReport r;
    r.glRenderer = "a \"quoted\" \\ name\n";
    r.passes.push_back({"scn rfl", 1.5, 0.25});
    const std::string json = BenchmarkJson(r);
    EXPECT_NE(json.find("\"gl_renderer\": \"a \\\"quoted\\\" \\\\ name\\u000a\","), std::string::npos)
        << json;
    EXPECT_NE(json.find("{\"name\": \"scn rfl\", \"ms\": 1.500, \"screens\": 0.250}"), std::string::npos)
        << json;
    EXPECT_STREQ(BenchmarkJsonFileName(1), "fps_fly.json");
    EXPECT_STREQ(BenchmarkJsonFileName(0), "fps.json");
}

// Results need both a demo mode and a benchmark count; each case lacks one of them.
TEST_F(StatisticsTest, NoFileWithoutBenchOrInTheInteractiveMode) {
    TempDir dir;
    struct Case {
        int demoMode, bench;
    } cases[] = {{1, 0}, {0, 100}};
    for (const Case& c : cases) {
        EditRunSettings().demoMode = c.demoMode;
        EditRunSettings().benchCount = c.bench;
        Second(0, 30);
        WriteBenchmarkResults();
        EXPECT_TRUE(dir.Read("fps_fly.txt").empty());
        EXPECT_TRUE(dir.Read("fps.txt").empty());
    }
}

// The looping movie runs for hours; only a benchmark, which ends and reports them, keeps frame times.
TEST_F(StatisticsTest, FrameTimesAreKeptForABenchmarkOnly) {
    struct Case {
        const char* what;
        int demoMode, bench;
        // Thirty frames have 29 intervals between them, as the first frame has no earlier one to
        // measure from.
        size_t kept;
    } cases[] = {
        {"looping movie", 1, 0, 0},
        {"interactive with a count", 0, 100, 0},
        {"benchmark", 1, 100, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's frame times, which would otherwise add to this count.
        ResetFrameStatistics();
        EditRunSettings().demoMode = c.demoMode;
        EditRunSettings().benchCount = c.bench;
        Second(0, 30);
        EXPECT_EQ(FrameTimes().size(), c.kept);
    }
}

// A window closed early in the run counts neither for the minimum and maximum nor for the history.
// The history also stops growing at 180 entries.
TEST_F(StatisticsTest, EarlyWindowsAreNotRankedAndHistoryStopsAt180) {
    g_frameClock.envClock = 3;
    Second(0, 50);
    FrameStatisticsAt(1000.5);
    EXPECT_EQ(MaximumFrameRate(), 0);
    EXPECT_EQ(FrameRateHistoryCount(), 0);
    g_frameClock.envClock = 100;
    // Each second's first frame closes the window before it, since the starts lie 1000.5 ms apart.
    // That makes 198 closed windows, more than the history holds, with rates from 10 to 16 as s %
    // 7 runs from 0 to 6.
    for (int s = 1; s < 200; s++) Second(1000.5 + (s - 1) * 1000.5, 10 + s % 7);
    EXPECT_EQ(FrameRateHistoryCount(), 180);
    EXPECT_EQ(MinimumFrameRate(), 10);
    EXPECT_EQ(MaximumFrameRate(), 16);
}

class StatisticsGlTest : public GlFixture {};

TEST_F(StatisticsGlTest, DeveloperModeAddsTextureAndVertexBufferLines) {
    const int width = g_windowWidth, height = g_windowHeight;
    // The expected positions below follow from this size; the old one is put back at the end
    // because the size is global.
    g_windowWidth = 1024, g_windowHeight = 768;
    CreateVertexPipeline();
    const std::vector<StatisticsLine> plain = StatisticsLines(false), developer = StatisticsLines(true);
    ASSERT_EQ(plain.size(), 5u);
    EXPECT_EQ(plain[0].x, 1024 - 140 - 20);
    // rfind with position 0 finds the text at the very start or not at all, so this tests the
    // prefix and leaves the changing figure open.
    EXPECT_EQ(plain[2].text.rfind("Current FPS ", 0), 0u);
    ASSERT_EQ(developer.size(), 7u);
    // 3 / 4 of 1024 is 768, less 140 gives 628. The second developer line starts 100 further left
    // and 18 lower.
    const int base = 3 * 1024 / 4 - 140;
    EXPECT_EQ(developer[5].x, base);
    EXPECT_EQ(developer[5].y, 768 - 108);
    EXPECT_EQ(developer[5].text.rfind("TexStat ", 0), 0u) << developer[5].text;
    EXPECT_EQ(developer[6].x, base - 100);
    EXPECT_EQ(developer[6].y, 768 - 126);
    EXPECT_EQ(developer[6].text.rfind("VAR: ", 0), 0u) << developer[6].text;
    DestroyVertexPipeline();
    g_windowWidth = width, g_windowHeight = height;
}

// The count has a single comma, before the last three digits, while the rate is grouped in threes
// throughout. Groups after a comma keep their zeros: 1005 becomes 1,005.
TEST(StatisticsText, PolygonFigures) {
    EXPECT_EQ(FormatPolygonCount(1234567), "Polygons 1234,567");
    EXPECT_EQ(FormatPolygonCount(1005), "Polygons 1,005");
    EXPECT_EQ(FormatPolygonRate(12003004), "Poly/Sec 12,003,004");
}

TEST(CaptureNames, NumberedFramesAndScreenshots) {
    EXPECT_EQ(CaptureFileName(0), "AVI\\frame_00000.jpg");
    EXPECT_EQ(CaptureFileName(42), "AVI\\frame_00042.jpg");
    EXPECT_EQ(CaptureFileName(99999), "AVI\\frame_99999.jpg");
    // Five digits are a minimum width, so the number grows past 99999 instead of being cut or
    // starting over.
    EXPECT_EQ(CaptureFileName(100000), "AVI\\frame_100000.jpg");
    struct tm t = {};
    // tm_mon counts from 0, so 2 is March and appears as 03. The name joins month, day, hour,
    // minute and second, two digits each.
    t.tm_mon = 2, t.tm_mday = 7, t.tm_hour = 9, t.tm_min = 5, t.tm_sec = 3;
    EXPECT_EQ(ScreenshotFileName(t), "SShots\\Shot_0307090503.jpg");
}

// A free name is returned as it is; a taken one gets the first unused suffix, counting from _2.
// The files are written with forward slashes and looked up with backslashes, so both spellings
// must reach the same file.
TEST(CaptureNames, ScreenshotsOfOneSecondNeverOverwrite) {
    TempDir dir;
    const std::string first = "SShots\\Shot_0307090503.jpg";
    EXPECT_EQ(UnusedScreenshotName(first, FsExists), first);
    dir.Write("SShots/Shot_0307090503.jpg", "a");
    EXPECT_EQ(UnusedScreenshotName(first, FsExists), "SShots\\Shot_0307090503_2.jpg");
    dir.Write("SShots/Shot_0307090503_2.jpg", "b");
    EXPECT_EQ(UnusedScreenshotName(first, FsExists), "SShots\\Shot_0307090503_3.jpg");
}

TEST(CaptureFlip, BottomUpRgbBecomesTopDownPaddedBgr) {
    // 3 x 2 pixels, bottom row first: every pixel distinct.
    const uint8_t rgb[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    std::vector<uint8_t> out;
    FlipToTopDownBGR(rgb, 3, 2, out);
    // Three pixels take 9 bytes, padded to the next multiple of four, 12. Two such rows make the
    // 24 bytes checked below.
    ASSERT_EQ(PaddedRowBytes(3), 12);
    ASSERT_EQ(out.size(), 24u);
    // The source's second row, 10 to 18, is the upper one and so comes first. Each pixel has its
    // red and blue swapped, and three zero bytes fill up each row.
    const uint8_t want[] = {12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0, 3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0};
    EXPECT_EQ(memcmp(out.data(), want, sizeof want), 0);
}

class CaptureGlTest : public GlFixture {};

TEST_F(CaptureGlTest, CapturedFramesAreNumberedAndUpright) {
    TempDir dir;
    // Restarts the numbering, so the files begin at frame_00000 whatever was captured before.
    ResetCapture();
    g_frameCapture = true;
    const int oldW = g_windowWidth, oldH = g_windowHeight;
    g_windowWidth = kWidth, g_windowHeight = kHeight;

    // Frame: red top half, blue bottom half, drawn into the back buffer.
    auto drawFrame = [](float topR, float topB) {
        // The whole buffer is cleared to blue first; the scissored clear then overwrites the upper
        // half.
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        // OpenGL counts y from the bottom, so the box starting at half the height is the top half.
        glScissor(0, kHeight / 2, kWidth, kHeight / 2);
        glClearColor(topR, 0, topB, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Left on, the scissor test would limit the next frame's first clear to the top half as
        // well.
        glDisable(GL_SCISSOR_TEST);
    };
    drawFrame(1, 0);
    // The grab takes the picture while it is still in the back buffer, so it comes after drawing
    // and before CaptureFrame, which counts the frame.
    GrabFrameBeforeSwap();
    CaptureFrame();
    // The top is black this time, so the two files can be told apart and a repeated first picture
    // would fail.
    drawFrame(0, 0);
    GrabFrameBeforeSwap();
    CaptureFrame();
    EXPECT_EQ(CapturedFrameCount(), 2);

    struct Expect {
        const char* file;
        int topRed;
    } frames[] = {{"AVI/frame_00000.jpg", 255}, {"AVI/frame_00001.jpg", 0}};
    for (const Expect& e : frames) {
        int w = 0, h = 0;
        unsigned char* px = loadJPG(e.file, &w, &h); // bottom row first
        ASSERT_NE(px, nullptr) << e.file;
        ASSERT_EQ(w, kWidth);
        ASSERT_EQ(h, kHeight);
        // The rows start at the bottom, so row h - 4 lies near the top and row 4 near the bottom.
        // Both samples are 4 pixels in from the left, away from the border between the colours,
        // which JPEG blurs.
        const unsigned char* top = px + size_t(h - 4) * w * 3 + 4 * 3;
        const unsigned char* bottom = px + size_t(4) * w * 3 + 4 * 3;
        // JPEG is lossy, so the colours may be off by up to 8 of 255.
        EXPECT_NEAR(top[0], e.topRed, 8) << e.file;
        EXPECT_NEAR(bottom[0], 0, 8) << e.file;
        EXPECT_NEAR(bottom[2], 255, 8) << e.file;
        FreeJPG(px);
    }
    // Capture mode and window size are global and are put back for the tests that follow.
    g_frameCapture = false;
    ResetCapture();
    g_windowWidth = oldW, g_windowHeight = oldH;
}

} // namespace
