// Frames per second in one-second windows, the benchmark end, its results file and figures.
#include "camera/FrameStatistics.h"

#include <cstdio>

#include "camera/BenchmarkReport.h"

#include "foundation/FrameTiming.h"
#include "foundation/List.h"
#include "foundation/Log.h"
#include "foundation/RunValues.h"
#include "foundation/Settings.h"
#include "platform/fs/Fs.h"
#include "platform/gl/Gl.h"
#include "platform/window/SystemServices.h"
#include "platform/window/Window.h"
#include "render/FillRate.h"
#include "render/Pipeline.h"
#include "render/Profiler.h"
#include "render/TextDraw.h"
#include "textures/TextureRegistry.h"

namespace {

// Windows after the first three minutes still update minimum and maximum but are not listed.
constexpr int kHistorySeconds = 180;

struct StatisticsState {
    bool started = false;
    double runStart = 0; // seconds
    float frameTotal = 0;
    float average = 0;
    double windowStart = 0; // milliseconds
    int windowFrames = 0;
    int wholeSeconds = 0; // one-second windows completed
    float current = 0;
    int minimum = 9999;
    int maximum = 0;
    list<int> history;
    double lastFrameMs = 0;
    double lastUpdate = 0;          // seconds, the clock of the last average
    std::vector<float> frameTimes;  // every frame's time in milliseconds, benchmark runs only (bounded)
    std::vector<float> frameClocks; // the movie clock of each of those frames
};
StatisticsState s_stats;

// About 4.19 million entries, or 16 MiB of floats; later frames are no longer stored.
constexpr size_t kMaxFrameTimes = size_t(1) << 22;

// A run that ends by itself and writes its results. The frame times serve only those results:
// the looping movie, left running for hours, would otherwise gather every frame's time for nothing.
bool BenchmarkRun() {
    return g_run.demoMode > 0 && g_run.benchCount > 0;
}

void UpdateAverage(double now) {
    s_stats.lastUpdate = now;
    const double elapsed = now - s_stats.runStart;
    // The first frame has no elapsed time, so the average keeps its old value instead of dividing
    // by zero.
    if (elapsed > 0) s_stats.average = float(s_stats.frameTotal / elapsed);
}

void CloseWindow(double nowMs) {
    s_stats.wholeSeconds++;
    // A sparse frame-rate trace for long runs (scripts/soak); the log is a developer's tool.
    if (s_stats.wholeSeconds % 10 == 0) LogPrintf("Frame rate %d", s_stats.windowFrames);
    // The first seconds after the environment clock starts (or wraps) are loading noise.
    if (g_frameClock.envClock > 4) {
        s_stats.current = float(s_stats.windowFrames);
        if (s_stats.windowFrames < s_stats.minimum) s_stats.minimum = s_stats.windowFrames;
        if (s_stats.windowFrames > s_stats.maximum) s_stats.maximum = s_stats.windowFrames;
        if (s_stats.history.count < kHistorySeconds) s_stats.history.Add(s_stats.windowFrames);
    }
    if (g_run.benchCount > 0 && s_stats.frameTotal >= float(g_run.benchCount)) {
        glFinish();
        UpdateAverage(nowMs / 1000.0);
        WinPostQuitMessage();
    }
}

void DrawStatistics() {
    if (!g_switches.bShowFPS || g_run.benchCount <= 0) return;
    if (g_run.demoMode <= 0 && !IsDeveloperMode()) return;
    for (const StatisticsLine& line : StatisticsLines(IsDeveloperMode()))
        DrawScreenText(unsigned(line.x), unsigned(line.y), 20, "%s", line.text.c_str());
}

} // namespace

std::vector<StatisticsLine> StatisticsLines(bool developer) {
    const int w = g_windowWidth, h = g_windowHeight;
    const int base = developer ? 3 * w / 4 - 140 : w - 140;
    const long long perSecond = (long long)(double(g_frameClock.polygons) * double(s_stats.current));
    char fps[3][48];
    snprintf(fps[0], sizeof fps[0], "Current FPS %d", int(s_stats.current));
    snprintf(fps[1], sizeof fps[1], "Min FPS %d", s_stats.minimum);
    snprintf(fps[2], sizeof fps[2], "Max FPS %d", s_stats.maximum);
    std::vector<StatisticsLine> lines = {
        {base - 20, h - 18, FormatPolygonCount(g_frameClock.polygons)},
        {base - 50, h - 36, FormatPolygonRate(perSecond)},
        {base - 10, h - 54, fps[0]},
        {base + 30, h - 72, fps[1]},
        {base + 30, h - 90, fps[2]},
    };
    if (developer) {
        lines.push_back({base, h - 108, GetTextureStats()});
        if (g_pipeline) lines.push_back({base - 100, h - 126, g_pipeline->GetStats()});
    }
    return lines;
}

void FrameStatistics(float movieClock) {
    FrameStatisticsAt(GetMilliseconds(), movieClock);
}

void FrameStatisticsAt(double nowMs, float movieClock) {
    const double nowSeconds = nowMs / 1000.0;
    if (!s_stats.started) {
        s_stats.started = true;
        s_stats.runStart = nowSeconds;
        s_stats.windowStart = nowMs;
    } else if (BenchmarkRun() && s_stats.frameTimes.size() < kMaxFrameTimes) {
        s_stats.frameTimes.push_back(float(nowMs - s_stats.lastFrameMs));
        s_stats.frameClocks.push_back(movieClock);
    }
    s_stats.lastFrameMs = nowMs;
    UpdateAverage(nowSeconds);
    s_stats.frameTotal += 1;

    s_stats.windowFrames++;
    if (nowMs - s_stats.windowStart > 1000) {
        CloseWindow(nowMs);
        s_stats.windowFrames = 0;
        s_stats.windowStart = nowMs;
    }
    DrawStatistics();
}

const std::vector<float>& FrameTimes() {
    return s_stats.frameTimes;
}

const std::vector<float>& FrameClocks() {
    return s_stats.frameClocks;
}

void WriteBenchmarkJson() {
    BenchmarkReport r = CollectBenchmarkReport();
    r.frames = s_stats.frameTotal;
    r.seconds = s_stats.lastUpdate - s_stats.runStart;
    r.averageFps = s_stats.average;
    r.minFps = s_stats.minimum, r.maxFps = s_stats.maximum;
    r.frameTimeMs = FrameTimePercentilesOf(s_stats.frameTimes);
    if (r.passTimes) {
        // After the run, so the measurement costs the measured frames nothing.
        SetProfilerWaitsForGl(false);
        const double rate = MeasureFillRate(r.width, r.height, FillState::Textured, 8);
        r.fillRateMpixels = rate / 1e6;
        if (rate > 0) r.fillLimitMs = 1000.0 * r.depthComplexity * double(r.width) * double(r.height) / rate;
    }
    r.frameMs = s_stats.frameTimes;
    r.frameClocks = s_stats.frameClocks;
    const std::string text = BenchmarkJson(r);
    FsAtomicWrite out;
    FILE* f = FsBeginReplace(&out, BenchmarkJsonFileName(g_run.demoMode));
    if (!f) return;
    fwrite(text.data(), 1, text.size(), f);
    FsCommitReplace(&out);
}

// Each of the demo modes 1 to 4 has its own file, so one benchmark does not replace another's
// results; other values share the default.
const char* BenchmarkResultsFileName(int demoMode) {
    switch (demoMode) {
    case 1:
        return "fps_fly.txt";
    case 2:
        return "fps_bump.txt";
    case 3:
        return "fps_refl.txt";
    case 4:
        return "fps_refr.txt";
    default:
        return "fps.txt";
    }
}

void WriteBenchmarkResults() {
    if (!BenchmarkRun()) return;
    // A run that never measured a whole second (failed start, early Escape, frame capture)
    // has nothing to report and must not replace the results of a real one.
    if (s_stats.wholeSeconds == 0) return;
    FsAtomicWrite out;
    FILE* f = FsBeginReplace(&out, BenchmarkResultsFileName(g_run.demoMode));
    if (!f) return; // skipped without a message
    fprintf(f, "%.2f Amber Reach Benchmark\r\n", double(s_stats.average));
    fprintf(f, "%d Min\r\n", s_stats.minimum);
    fprintf(f, "%d Max\r\n", s_stats.maximum);
    for (int i = 0; i < s_stats.history.count; i++) fprintf(f, "%d Second %d\r\n", s_stats.history[i], i + 1);
    FsCommitReplace(&out);
    WriteBenchmarkJson();
    // The per-pass times of the profiler go to the log beside the results (scripts/bench).
    for (int i = 0; i < kProfileSlots; i++)
        if (ProfileSlotName(i)[0])
            LogPrintf("Profile %-10s %.2f ms", ProfileSlotName(i), double(ProfileSlotAverage(i)));
    if (s_stats.average > 0) {
        char summary[160];
        snprintf(summary, sizeof summary, "Average FPS: %.2f\nMin FPS: %d\nMax FPS: %d\n",
                 double(s_stats.average), s_stats.minimum, s_stats.maximum);
        AppendResultText(summary);
    }
}

float AverageFrameRate() {
    return s_stats.average;
}
float CurrentFrameRate() {
    return s_stats.current;
}
int MinimumFrameRate() {
    return s_stats.minimum;
}
int MaximumFrameRate() {
    return s_stats.maximum;
}
int FrameRateHistoryCount() {
    return s_stats.history.count;
}
// An index outside the history gives 0 instead of reading past the list.
int FrameRateHistoryEntry(int index) {
    return index >= 0 && index < s_stats.history.count ? s_stats.history[index] : 0;
}

// Restarts the average and the frame count that the benchmark end is checked against; minimum,
// maximum, history and stored frame times carry on.
void RestartAverageFrameRate() {
    s_stats.runStart = GetMilliseconds() / 1000.0;
    s_stats.frameTotal = 0;
    s_stats.average = 0;
}

void ResetFrameStatistics() {
    s_stats.history.Clear();
    s_stats.frameTimes.clear();
    s_stats.frameClocks.clear();
    s_stats.lastFrameMs = s_stats.lastUpdate = 0;
    s_stats.started = false;
    s_stats.runStart = s_stats.windowStart = 0;
    s_stats.frameTotal = s_stats.average = s_stats.current = 0;
    s_stats.windowFrames = 0;
    s_stats.wholeSeconds = 0;
    s_stats.minimum = 9999;
    s_stats.maximum = 0;
}

std::string FormatPolygonCount(int count) {
    char text[64];
    // The padding keeps the zeros of the last group: 5007 becomes "5,007" and 950 becomes "0,950".
    snprintf(text, sizeof text, "Polygons %d,%03d", count / 1000, count % 1000);
    return text;
}

std::string FormatPolygonRate(long long p) {
    char text[96];
    // Three groups are always printed, so 45000 reads "0,045,000".
    snprintf(text, sizeof text, "Poly/Sec %lld,%03lld,%03lld", p / 1000000, (p % 1000000) / 1000, p % 1000);
    return text;
}
