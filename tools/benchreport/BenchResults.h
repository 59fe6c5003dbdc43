#pragma once
// A benchmark results file (fps_fly.json and its kin) read back for the report page: the
// program's own JSON shape, one run per file.
#include <string>
#include <utility>
#include <vector>

struct BenchResults {
    std::vector<std::pair<std::string, std::string>> fields; // scalar fields in file order, as text
    std::vector<std::pair<std::string, double>> settings;    // the dialog's m_ keys
    std::vector<std::pair<std::string, double>> passes;      // profiler passes, ms
    std::vector<double> passScreens; // per pass: pixels written over the window's pixels (measuring mode)
    std::vector<double> frameMs, movieClock; // per counted frame
    // A scalar field's text ("" when absent) and number (0 when absent or not a number).
    std::string Text(const char* key) const;
    double Number(const char* key) const;
};

// Reads and parses PATH; false with a reason in *error ("cannot read ...", "... at byte N").
bool ReadBenchResults(const std::string& path, BenchResults* out, std::string* error);
// Parses JSON text of that shape; false with a reason.
bool ParseBenchResults(const std::string& text, BenchResults* out, std::string* error);
