#pragma once
// Frame-rate measurement, the benchmark's end and its results file.
//
// Frames per second are counted in one-second windows; the minimum, maximum and a history of
// the first 180 seconds are kept, and the average runs since the first counted frame. With a
// benchmark frame count the run ends by itself once that many frames are counted.
#include <string>
#include <vector>

// The benchmark frame count is g_run.benchCount ("bench=N"; 0 or less: no benchmark); the
// polygon figure is g_frameClock.polygons (foundation/RunValues.h), counted by the passes.

// The per-frame step (from RenderAll while frames are not being captured): counts the frame,
// closes one-second windows, ends a benchmark run and draws the figures. movieClock is the
// timeline's clock of the frame, kept beside its time for the benchmark report.
void FrameStatistics(float movieClock);
// The same step with the clock given in milliseconds (tests).
void FrameStatisticsAt(double nowMs, float movieClock = 0);
// Writes "fps_fly.txt" and its kin (demo modes above 0 with a benchmark count, once at least one
// whole second was measured; atomically) and appends the summary to the result text shown at
// the very end (AppendResultText, app/Application.h).
void WriteBenchmarkResults();

// The same run as JSON beside it (camera/BenchmarkReport.h), written atomically by
// WriteBenchmarkResults right after the text file.
void WriteBenchmarkJson();
// Every counted frame's time since the one before, in milliseconds; kept in benchmark runs
// (a demo mode above 0 with a benchmark frame count) only, empty otherwise.
const std::vector<float>& FrameTimes();
// The movie clock of each of those frames (same length).
const std::vector<float>& FrameClocks();

// The results file of a demo mode: 1 fps_fly.txt, 2 fps_bump.txt, 3 fps_refl.txt,
// 4 fps_refr.txt, anything else fps.txt.
const char* BenchmarkResultsFileName(int demoMode);

float AverageFrameRate();
float CurrentFrameRate();
int MinimumFrameRate();
int MaximumFrameRate();
int FrameRateHistoryCount();
int FrameRateHistoryEntry(int index);
// Starts the average again from now (the timeline's restart of the demo).
void RestartAverageFrameRate();
// Forgets everything measured (tests).
void ResetFrameStatistics();

// The figures the statistics step draws, in its order: polygons, polygon rate, current,
// minimum and maximum frame rate, and in developer mode the texture residency and the vertex
// buffer's use.
struct StatisticsLine {
    int x, y;
    std::string text;
};
std::vector<StatisticsLine> StatisticsLines(bool developer);

// "Polygons %d,%s" split of a count: thousands and the last three digits with leading zeros.
std::string FormatPolygonCount(int count);
// "Poly/Sec %d,%s,%s" split of a per-second figure.
std::string FormatPolygonRate(long long perSecond);
