#pragma once
// The benchmark report page: one self-contained HTML file (inline SVG and CSS, no scripts, nothing
// fetched) with the frame time over the run and its percentiles, the movie clock under it, the
// per-pass times as a stacked bar and what was run; or two runs overlaid with their ratios.
#include <string>

#include "tools/benchreport/BenchResults.h"

std::string ReportPage(const BenchResults& run, const std::string& name);
// B against A: both frame-time lines in one plot, every figure side by side with B/A.
std::string ComparisonPage(const BenchResults& a, const std::string& nameA, const BenchResults& b,
                           const std::string& nameB);
