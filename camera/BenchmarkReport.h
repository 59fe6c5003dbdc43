#pragma once
// The benchmark's results as JSON, beside the text file: what was run (version, date, driver,
// cores, resolution, mode, dialog settings) and what it measured (frames, seconds, frame rates,
// frame-time percentiles, the profiler's per-pass times), for scripts and comparisons.
#include <string>
#include <vector>

// "fps_fly.json" and its kin, by demo mode as the text file.
const char* BenchmarkJsonFileName(int demoMode);

// Nearest-rank percentiles of the frame times (milliseconds); all 0 without frames.
struct FrameTimePercentiles {
    double p50 = 0, p90 = 0, p99 = 0, worst = 0;
};
FrameTimePercentiles FrameTimePercentilesOf(std::vector<float> frameTimes);

struct BenchmarkSetting {
    const char* key; // the dialog's m_ key
    int value;
};
struct BenchmarkPass {
    std::string name;
    double ms;
    double screens = 0; // pixels written over the window's pixels (measuring mode only)
};
struct BenchmarkReport {
    std::string version, date, glVendor, glRenderer, glVersion;
    int cores = 0, width = 0, height = 0;
    bool advancedMode = false;
    bool passTimes = false; // measured in the profiler's waiting mode
    std::vector<BenchmarkSetting> settings;
    double frames = 0, seconds = 0, averageFps = 0;
    int minFps = 0, maxFps = 0;
    FrameTimePercentiles frameTimeMs;
    std::vector<float> frameMs, frameClocks; // per counted frame: its time and the movie clock
    std::vector<BenchmarkPass> passes;
    double depthComplexity = 0; // the passes' screens added up: pixels written per window pixel
    // Measuring mode: the driver's fill rate for window-sized textured quads, and the time the
    // frame's pixels alone take at that rate (depth complexity x window pixels / rate).
    double fillRateMpixels = 0, fillLimitMs = 0;
};

// The JSON text: one field per line (the per-frame series each on one line), strings escaped.
std::string BenchmarkJson(const BenchmarkReport& report);

// The run's own figures: build version, UTC date, the GL strings, the processors this process
// may run on, the window, the run settings and the profiler's slots. The measured figures are
// left for the statistics module to fill in.
BenchmarkReport CollectBenchmarkReport();
