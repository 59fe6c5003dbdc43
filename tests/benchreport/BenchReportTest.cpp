// The report page read back: one plot point per frame, percentile lines where the results put
// them, the comparison's ratios; results written by the program's own JSON writer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "camera/BenchmarkReport.h"
#include "tools/benchreport/BenchResults.h"
#include "tools/benchreport/ReportPage.h"

namespace {

// Builds a made-up run whose figures agree with each other. SampleRun(250, 50) lasts 250 / 50 = 5
// seconds, ranges from 45 to 55 fps and has frame times cycling through 20 to 29 ms.
BenchmarkReport SampleRun(int frames, double fps) {
    BenchmarkReport r;
    r.version = "test";
    // The angle brackets are there for the page to escape; the first test looks for them as
    // entities.
    r.glRenderer = "llvmpipe <test>";
    r.cores = 2, r.width = 1024, r.height = 768;
    r.frames = frames, r.seconds = frames / fps, r.averageFps = fps;
    r.minFps = int(fps) - 5, r.maxFps = int(fps) + 5;
    for (int i = 0; i < frames; ++i) {
        r.frameMs.push_back(float(1000.0 / fps) + float(i % 10)); // 10 distinct times, repeating
        r.frameClocks.push_back(float(i));
    }
    // Taken from the same frame times, so each percentile is the time of some frame in the list.
    // The height check of the percentile lines relies on that.
    r.frameTimeMs = FrameTimePercentilesOf(r.frameMs);
    r.settings = {{"m_trees", 1}, {"m_render_mode", 1}};
    r.passes = {{"sky", 2.5}, {"ground", 4.0}, {"water", 1.5}};
    return r;
}

// Sends the report through the JSON writer and the parser, so the pages are tested on what a
// results file would hold. A parse failure is recorded but does not stop the test, since a
// function returning a value cannot use ASSERT.
BenchResults Parsed(const BenchmarkReport& r) {
    BenchResults out;
    std::string error;
    EXPECT_TRUE(ParseBenchResults(BenchmarkJson(r), &out, &error)) << error;
    return out;
}

// The value of attribute NAME in the first element starting with OPENING, or "".
std::string Attribute(const std::string& page, const std::string& opening, const std::string& name) {
    const size_t at = page.find(opening);
    if (at == std::string::npos) return "";
    const size_t end = page.find('>', at);
    // The space in front keeps a short name from matching the tail of a longer one, such as name
    // inside data-name.
    const size_t a = page.find(" " + name + "=\"", at);
    // The search runs on to the end of the page, so a hit past this element's closing bracket
    // belongs to a later element and counts as missing.
    if (a == std::string::npos || a > end) return "";
    // The 3 covers the space, the equals sign and the opening quote.
    const size_t from = a + name.size() + 3;
    return page.substr(from, page.find('"', from) - from);
}

// Reads a list of the form "x,y x,y" up to the first thing that is not a pair. An empty list,
// which Attribute also gives for a missing element, yields no points, so the size checks fail.
std::vector<std::pair<double, double>> Points(const std::string& list) {
    std::vector<std::pair<double, double>> out;
    const char* p = list.c_str();
    while (*p) {
        char* end = nullptr;
        const double x = std::strtod(p, &end);
        if (end == p || *end != ',') break;
        const double y = std::strtod(end + 1, &end);
        out.push_back({x, y});
        p = end;
        while (*p == ' ') ++p;
    }
    return out;
}

} // namespace

TEST(BenchReport, OnePlotPointPerFrameAndThePercentileLinesAtTheResultsValues) {
    const BenchmarkReport report = SampleRun(250, 50);
    const BenchResults run = Parsed(report);
    ASSERT_EQ(run.frameMs.size(), 250u);
    const std::string page = ReportPage(run, "fps_fly.json");

    const auto frames = Points(Attribute(page, "<polyline class=\"frames run-a\"", "points"));
    ASSERT_EQ(frames.size(), 250u);
    EXPECT_EQ(Points(Attribute(page, "<polyline class=\"clock run-a\"", "points")).size(), 250u);
    for (size_t i = 1; i < frames.size(); ++i) ASSERT_GT(frames[i].first, frames[i - 1].first) << i;

    // Each percentile line carries the results' figure and sits at the height of a frame that took
    // exactly that long (nearest-rank percentiles are frame times of the run).
    for (const char* name : {"p50", "p90", "p99"}) {
        const std::string opening =
            std::string("<line class=\"percentile\" data-run=\"a\" data-name=\"") + name;
        const double ms = std::strtod(Attribute(page, opening, "data-ms").c_str(), nullptr);
        // With 25 frames at each of 20 to 29 ms, nearest rank puts p50 at the 125th sorted time,
        // 24 ms, and p99 at the 248th, 29 ms.
        const double expected = name[1] == '5'                     ? report.frameTimeMs.p50
                                : name[1] == '9' && name[2] == '0' ? report.frameTimeMs.p90
                                                                   : report.frameTimeMs.p99;
        EXPECT_NEAR(ms, expected, 1e-3) << name;
        const double y = std::strtod(Attribute(page, opening, "y1").c_str(), nullptr);
        bool met = false;
        // Many frames share the percentile's time; one of them at the line's height is enough.
        for (size_t i = 0; i < frames.size(); ++i)
            if (std::abs(report.frameMs[i] - ms) < 1e-3) met = met || std::abs(frames[i].second - y) < 0.11;
        EXPECT_TRUE(met) << name << " line at y " << y;
    }
    // The passes as a stacked bar, the run's strings escaped.
    EXPECT_NE(page.find("<rect class=\"pass\" data-name=\"ground\" data-ms=\"4.000\""), std::string::npos);
    EXPECT_NE(page.find("llvmpipe &lt;test&gt;"), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("http://"), page.find("http://www.w3.org/2000/svg"));
}

TEST(BenchReport, ComparisonOverlaysBothRunsWithRatios) {
    // Ratios are the second run over the first: 80 / 40 fps gives 2.000, 120 / 100 frames gives
    // 1.200, and equal core counts give 1.000.
    const BenchResults a = Parsed(SampleRun(100, 40)), b = Parsed(SampleRun(120, 80));
    const std::string page = ComparisonPage(a, "before.json", b, "after.json");
    EXPECT_EQ(Points(Attribute(page, "<polyline class=\"frames run-a\"", "points")).size(), 100u);
    EXPECT_EQ(Points(Attribute(page, "<polyline class=\"frames run-b\"", "points")).size(), 120u);
    const struct {
        const char* key;
        const char* ratio;
    } cases[] = {{"average_fps", "2.000"}, {"frames", "1.200"}, {"cores", "1.000"}};
    for (const auto& c : cases)
        EXPECT_NE(page.find(std::string("data-key=\"") + c.key + "\">" + c.ratio + "<"), std::string::npos)
            << c.key;
    // A text field has no ratio.
    EXPECT_EQ(page.find("data-key=\"version\""), std::string::npos);
}

TEST(BenchReport, DamagedResultsAreRefusedWithWhereTheyBreak) {
    const std::string good = BenchmarkJson(SampleRun(10, 50));
    const struct {
        const char* what;
        std::string text;
    } cases[] = {{"cut", good.substr(0, good.size() / 2)},
                 {"not an object", "[1, 2]"},
                 {"garbage after", good + "x"},
                 {"deep nesting", std::string(100, '[') + std::string(100, ']')}};
    for (const auto& c : cases) {
        // Fresh for each case, so a message left by an earlier one cannot satisfy the check below.
        BenchResults out;
        std::string error;
        EXPECT_FALSE(ParseBenchResults(c.text, &out, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    BenchResults out;
    std::string error;
    EXPECT_FALSE(ReadBenchResults("/nonexistent/fps_fly.json", &out, &error));
    EXPECT_NE(error.find("/nonexistent/fps_fly.json"), std::string::npos);
}
