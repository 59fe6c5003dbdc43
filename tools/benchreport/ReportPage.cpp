// Writes the benchmark report pages as HTML with inline SVG.
#include "tools/benchreport/ReportPage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The frame-time plot and the clock strip under it share their width and x scale.
constexpr double kWidth = 960, kLeft = 60, kRight = 20;
// The frame plot is 14 + 300 + 40 = 354 high. The clock strip uses the same top margin but has its
// own small allowance below.
constexpr double kPlotHeight = 300, kClockHeight = 90, kTop = 14, kBottom = 40;
// Run A, then run B. The .a and .b rules in Head repeat these values, so change them together.
const char* const kRunColours[2] = {"#1f6fb4", "#e0701b"};
// PassBars picks from these with a literal modulus of 12, which must follow the length of the
// list.
const char* const kPassColours[] = {"#4e79a7", "#f28e2b", "#e15759", "#76b7b2", "#59a14f", "#edc948",
                                    "#b07aa1", "#ff9da7", "#9c755f", "#bab0ac", "#86bcb6", "#d37295"};

// Works character by character, so the ampersands it writes are not escaped again. The double
// quote is included because results also go into quoted attributes. Apply it once, at the point of
// output.
std::string Html(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

// The format must take exactly one double. Infinite and NaN values print as 0, since they would
// make an SVG coordinate invalid.
std::string Num(double v, const char* format = "%.2f") {
    char text[48];
    snprintf(text, sizeof text, format, std::isfinite(v) ? v : 0.0);
    return text;
}

// A round upper bound for an axis: 1, 2 or 5 times a power of ten.
double NiceCeiling(double v) {
    // Written as a negation so that NaN lands here too. The result is always above zero, which
    // lets the axes divide by it.
    if (!(v > 0)) return 1;
    // For 37 the power is 10; 10 and 20 are too small, so the result is 50.
    const double p = std::pow(10.0, std::floor(std::log10(v)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= v) return m * p;
    // Reached only if rounding in log10 or pow left the power slightly too low.
    return 10 * p;
}

// The frame-time axis ends above the slowest percentile line with room, not at the worst frame:
// one loading hitch would otherwise flatten the whole run. Frames beyond it sit on the top edge.
double FrameAxisTop(const BenchResults& r) {
    double worst = 0;
    for (double ms : r.frameMs) worst = std::max(worst, ms);
    // With p99 at 33 ms and a worst frame of 400 ms the limit is 99, so the axis ends at 100. If
    // the worst frame is only 40 ms, it ends at 50. A missing p99 reads as 0 and limits the axis
    // to 1 ms.
    return NiceCeiling(std::min(worst, std::max(3 * r.Number("frame_ms_p99"), 1.0)));
}

// One scale shared by all runs and by both plots. The defaults of 1 keep the divisions defined
// when a run has no frames or no clock values.
struct Axis {
    size_t frames = 1;
    double msTop = 1, clockTop = 1;
    double X(size_t i) const {
        // Frame 0 sits on the left edge and the last frame on the right: with 101 frames, frame 50
        // lands at 60 + 880 * 0.5 = 500. A single frame stays on the left.
        return kLeft + (kWidth - kLeft - kRight) * (frames > 1 ? double(i) / double(frames - 1) : 0);
    }
    // SVG y grows downwards, hence the 1 minus. On a 100 ms axis 25 ms gives 14 + 300 * 0.75 =
    // 239. The clamp puts slower frames on the top edge.
    double Y(double ms) const { return kTop + kPlotHeight * (1 - std::clamp(ms / msTop, 0.0, 1.0)); }
    double ClockY(double c) const { return kTop + kClockHeight * (1 - std::clamp(c / clockTop, 0.0, 1.0)); }
};

// The index in the list is the frame number. The clock flag selects the vertical scale, while x is
// the same for both plots. Class and colour are inserted as they are, so pass plain literals.
std::string Polyline(const std::vector<double>& values, const Axis& axis, bool clock, const char* cls,
                     const char* colour) {
    std::string points;
    // An estimate of the characters per point, which saves regrowing for long runs.
    points.reserve(values.size() * 14);
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) points += ' ';
        points +=
            Num(axis.X(i), "%.1f") + "," + Num(clock ? axis.ClockY(values[i]) : axis.Y(values[i]), "%.1f");
    }
    return std::string("<polyline class=\"") + cls + "\" fill=\"none\" stroke=\"" + colour +
           "\" stroke-width=\"1\" points=\"" + points + "\"/>\n";
}

std::string FrameTimePlot(const std::vector<const BenchResults*>& runs) {
    Axis axis;
    // The axes are settled over all runs before anything is drawn, so two curves can be compared
    // directly. A shorter run ends before the right edge.
    for (const BenchResults* r : runs) {
        axis.frames = std::max(axis.frames, r->frameMs.size());
        axis.msTop = std::max(axis.msTop, FrameAxisTop(*r));
        for (double c : r->movieClock) axis.clockTop = std::max(axis.clockTop, NiceCeiling(c));
    }
    const double height = kTop + kPlotHeight + kBottom;
    std::string s = "<svg id=\"frame-times\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    Num(kWidth, "%.0f") + "\" height=\"" + Num(height, "%.0f") + "\" viewBox=\"0 0 " +
                    Num(kWidth, "%.0f") + " " + Num(height, "%.0f") +
                    "\" role=\"img\" aria-label=\"frame time over the run\">\n";
    // Six lines including both ends: a 50 ms axis is labelled 0, 10, 20, 30, 40 and 50.
    for (int g = 0; g <= 5; ++g) {
        const double ms = axis.msTop * g / 5, y = axis.Y(ms);
        s += "<line class=\"grid\" x1=\"" + Num(kLeft, "%.0f") + "\" x2=\"" + Num(kWidth - kRight, "%.0f") +
             "\" y1=\"" + Num(y, "%.1f") + "\" y2=\"" + Num(y, "%.1f") + "\"/>";
        s += "<text class=\"tick\" x=\"" + Num(kLeft - 6, "%.0f") + "\" y=\"" + Num(y + 4, "%.1f") +
             "\" text-anchor=\"end\">" + Num(ms, "%g") + "</text>\n";
    }
    for (int t = 0; t <= 10; ++t) {
        // Multiplied before dividing, because t / 10 alone would be 0 in integers until the last
        // tick. With 101 frames the ticks fall on 0, 10, up to 100.
        const size_t frame = (axis.frames - 1) * size_t(t) / 10;
        s += "<text class=\"tick\" x=\"" + Num(axis.X(frame), "%.1f") + "\" y=\"" +
             Num(kTop + kPlotHeight + 18, "%.0f") + "\" text-anchor=\"middle\">" + std::to_string(frame) +
             "</text>";
    }
    s += "<text class=\"axis\" x=\"" + Num((kLeft + kWidth - kRight) / 2, "%.0f") + "\" y=\"" +
         Num(kTop + kPlotHeight + 30, "%.0f") + "\" text-anchor=\"middle\">frame</text>";
    s += "<text class=\"axis\" x=\"14\" y=\"" + Num(kTop + kPlotHeight / 2, "%.0f") +
         "\" transform=\"rotate(-90 14 " + Num(kTop + kPlotHeight / 2, "%.0f") +
         ")\" text-anchor=\"middle\">frame time (ms)</text>\n";
    // Position decides identity: the first run is A and the second is B, in colours, classes and
    // data attributes alike.
    for (size_t n = 0; n < runs.size(); ++n) {
        const char* colour = kRunColours[n % 2];
        s += Polyline(runs[n]->frameMs, axis, false, n ? "frames run-b" : "frames run-a", colour);
        const struct {
            const char* key;
            const char* label;
        } lines[] = {{"frame_ms_p50", "p50"}, {"frame_ms_p90", "p90"}, {"frame_ms_p99", "p99"}};
        for (const auto& line : lines) {
            // A missing percentile reads as 0 and is drawn on the bottom line.
            const double ms = runs[n]->Number(line.key), y = axis.Y(ms);
            s += std::string("<line class=\"percentile\" data-run=\"") + (n ? "b" : "a") + "\" data-name=\"" +
                 line.label + "\" data-ms=\"" + runs[n]->Text(line.key) + "\" x1=\"" + Num(kLeft, "%.0f") +
                 "\" x2=\"" + Num(kWidth - kRight, "%.0f") + "\" y1=\"" + Num(y, "%.1f") + "\" y2=\"" +
                 Num(y, "%.1f") + "\" stroke=\"" + colour + "\"/>";
            s += "<text class=\"label\" x=\"" + Num(kWidth - kRight - 4, "%.0f") + "\" y=\"" +
                 Num(y - 3, "%.1f") + "\" text-anchor=\"end\" fill=\"" + colour + "\">" + line.label + " " +
                 Num(ms) + " ms</text>\n";
        }
    }
    s += "</svg>\n";

    // The strip is a separate SVG, but its equal width and shared X place each clock value
    // directly under its frame.
    const double clockHeight = kTop + kClockHeight + 8;
    s += "<svg id=\"movie-clock\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(kWidth, "%.0f") +
         "\" height=\"" + Num(clockHeight, "%.0f") + "\" viewBox=\"0 0 " + Num(kWidth, "%.0f") + " " +
         Num(clockHeight, "%.0f") + "\" role=\"img\" aria-label=\"movie clock\">\n";
    s += "<line class=\"grid\" x1=\"" + Num(kLeft, "%.0f") + "\" x2=\"" + Num(kWidth - kRight, "%.0f") +
         "\" y1=\"" + Num(axis.ClockY(0), "%.1f") + "\" y2=\"" + Num(axis.ClockY(0), "%.1f") + "\"/>";
    // Only the top value and 0 are labelled, as the strip is too low for a full scale.
    s += "<text class=\"tick\" x=\"" + Num(kLeft - 6, "%.0f") + "\" y=\"" +
         Num(axis.ClockY(axis.clockTop) + 4, "%.1f") + "\" text-anchor=\"end\">" + Num(axis.clockTop, "%g") +
         "</text>";
    s += "<text class=\"tick\" x=\"" + Num(kLeft - 6, "%.0f") + "\" y=\"" + Num(axis.ClockY(0), "%.1f") +
         "\" text-anchor=\"end\">0</text>\n";
    for (size_t n = 0; n < runs.size(); ++n)
        s += Polyline(runs[n]->movieClock, axis, true, n ? "clock run-b" : "clock run-a", kRunColours[n % 2]);
    s += "</svg>\n<p class=\"caption\">Movie clock (steps) of each frame: where in the fly-through the frame "
         "time above was measured.</p>\n";
    return s;
}

// Draws one stacked bar per run, then a table. The names belong to the runs by index, and at most
// two runs may be passed, because the table code holds its values in arrays of two.
std::string PassBars(const std::vector<const BenchResults*>& runs, const std::vector<std::string>& names) {
    double total = 0;
    for (const BenchResults* r : runs) {
        double sum = 0;
        for (const auto& p : r->passes) sum += p.second;
        // The slowest run sets the scale and fills the width; a faster run gets a visibly shorter
        // bar.
        total = std::max(total, sum);
    }
    // Without any pass time the whole section, heading included, is left out, and the division by
    // total below is avoided.
    if (!(total > 0)) return "";
    const double barWidth = kWidth - kLeft - kRight, rowHeight = 30;
    const double height = rowHeight * double(runs.size()) + 10;
    std::string s = "<h2>Passes</h2>\n<svg id=\"passes\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    Num(kWidth, "%.0f") + "\" height=\"" + Num(height, "%.0f") + "\" viewBox=\"0 0 " +
                    Num(kWidth, "%.0f") + " " + Num(height, "%.0f") + "\">\n";
    for (size_t n = 0; n < runs.size(); ++n) {
        // Restarts at the left margin for each run; every segment then begins where the one before
        // ended.
        double x = kLeft;
        const double y = 4 + rowHeight * double(n);
        s += "<text class=\"tick\" x=\"" + Num(kLeft - 6, "%.0f") + "\" y=\"" + Num(y + 16, "%.0f") +
             "\" text-anchor=\"end\">" + Html(names[n]) + "</text>";
        const auto& passes = runs[n]->passes;
        for (size_t i = 0; i < passes.size(); ++i) {
            // With a total of 20 ms, a 5 ms pass is 880 * 5 / 20 = 220 units wide.
            const double w = barWidth * passes[i].second / total;
            s += "<rect class=\"pass\" data-name=\"" + Html(passes[i].first) + "\" data-ms=\"" +
                 Num(passes[i].second, "%.3f") + "\" x=\"" + Num(x, "%.2f") + "\" y=\"" + Num(y, "%.0f") +
                 "\" width=\"" + Num(w, "%.2f") + "\" height=\"22\" fill=\"" + kPassColours[i % 12] +
                 "\"><title>" + Html(passes[i].first) + " " + Num(passes[i].second, "%.3f") +
                 " ms</title></rect>";
            // A name where the segment has room for it.
            if (w > 8.0 * double(passes[i].first.size()) + 8)
                s += "<text class=\"bar-label\" x=\"" + Num(x + w / 2, "%.1f") + "\" y=\"" +
                     Num(y + 15, "%.0f") + "\" text-anchor=\"middle\">" + Html(passes[i].first) + "</text>";
            x += w;
        }
        s += "\n";
    }
    s += "</svg>\n<table class=\"passes\"><tr><th></th><th>pass</th>";
    for (const std::string& name : names)
        s += "<th>" + Html(name) + " (ms)</th><th>share</th><th>screens</th>";
    if (runs.size() == 2) s += "<th>B/A</th>";
    s += "</tr>\n";
    // The first run decides which passes are listed and in which order. Swatches use its index,
    // which agrees with the second bar when both runs list their passes in the same order.
    const auto& order = runs[0]->passes;
    for (size_t i = 0; i < order.size(); ++i) {
        s += std::string("<tr><td><span class=\"swatch\" style=\"background:") + kPassColours[i % 12] +
             "\"></span></td><td>" + Html(order[i].first) + "</td>";
        // A pass that a run does not have keeps these zeros.
        double values[2] = {0, 0}, screens[2] = {0, 0};
        for (size_t n = 0; n < runs.size(); ++n) {
            const auto& passes = runs[n]->passes;
            // Matched by name and not by index, so the runs may order their passes differently. If
            // a name repeats, the last one counts.
            for (size_t k = 0; k < passes.size(); ++k)
                if (passes[k].first == order[i].first) {
                    values[n] = passes[k].second;
                    // passScreens may be shorter than the pass list in a hand-built result, so the
                    // index is checked.
                    if (k < runs[n]->passScreens.size()) screens[n] = runs[n]->passScreens[k];
                }
            // The share is of the run's own sum, unlike the bars, which use the common total: 5 ms
            // of 20 ms shows 25.0 % in either run.
            double sum = 0;
            for (const auto& p : runs[n]->passes) sum += p.second;
            s += "<td class=\"num\">" + Num(values[n], "%.3f") + "</td><td class=\"num\">" +
                 (sum > 0 ? Num(100 * values[n] / sum, "%.1f") + " %" : "") + "</td><td class=\"num\">" +
                 Num(screens[n]) + "</td>";
        }
        // The ratio cell stays empty when A has no time for the pass, instead of dividing by zero.
        if (runs.size() == 2)
            s += "<td class=\"num\">" + (values[0] > 0 ? Num(values[1] / values[0], "%.3f") : "") + "</td>";
        s += "</tr>\n";
    }
    s += "</table>\n";
    // An absent field also reads as 0 and shows the note. In a comparison only run A is asked.
    if (runs[0]->Number("pass_times_wait_for_gl") == 0)
        s += "<p class=\"caption\">Measured without waiting for the GL work at each mark: the buffer swap "
             "pays "
             "for the rasterisation of all passes (scripts/bench --passes times each pass with its "
             "own).</p>\n";
    return s;
}

// Keys looked up in the results, in display order for both pages. A key the file lacks gives an
// empty cell, so the table keeps its shape.
const char* const kRunFields[] = {
    "version",      "date",         "gl_vendor",    "gl_renderer",    "gl_version",
    "cores",        "width",        "height",       "rendering_mode", "pass_times_wait_for_gl",
    "frames",       "seconds",      "average_fps",  "min_fps",        "max_fps",
    "frame_ms_p50", "frame_ms_p90", "frame_ms_p99", "frame_ms_worst"};

// Takes the plain title and escapes it here. It leaves the body open, so the caller has to end the
// page with the closing tags.
std::string Head(const std::string& title) {
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>" + Html(title) +
           "</title>\n<style>\n"
           "body{font:14px/1.4 "
           "system-ui,sans-serif;margin:24px;color:#222;background:#fff;max-width:1000px}\n"
           "h1{font-size:20px;margin:0 0 4px}h2{font-size:16px;margin:24px 0 6px}\n"
           ".summary{font-size:16px;margin:4px 0 14px}.caption{color:#666;margin:2px 0 10px}\n"
           "svg text{font:11px system-ui,sans-serif;fill:#444}svg .label{font-weight:600}svg "
           ".bar-label{fill:#fff}\n"
           "svg .grid{stroke:#e4e4e4}svg .percentile{stroke-dasharray:5 4;stroke-width:1}\n"
           "table{border-collapse:collapse;margin:6px 0}td,th{padding:2px 10px;border-bottom:1px solid #eee;"
           "text-align:left}td.num{text-align:right;font-variant-numeric:tabular-nums}\n"
           ".swatch{display:inline-block;width:12px;height:12px}.a{color:#1f6fb4}.b{color:#e0701b}\n"
           "</style></head><body>\n";
}

// Returns plain text that the callers escape. The minimum and maximum appear as spelled in the
// file, while the other figures are rounded here.
std::string Summary(const BenchResults& r) {
    std::string s = Num(r.Number("average_fps"), "%.1f") + " fps average (min " + r.Text("min_fps") +
                    ", max " + r.Text("max_fps") + "); frame time p50 " + Num(r.Number("frame_ms_p50")) +
                    " ms, p90 " + Num(r.Number("frame_ms_p90")) + " ms, p99 " +
                    Num(r.Number("frame_ms_p99")) + " ms";
    // Runs without this measurement read as 0 and get no mention of it.
    if (r.Number("depth_complexity") > 0) s += "; depth complexity " + Num(r.Number("depth_complexity"));
    return s;
}

// Unescaped, because Head escapes it for the page title and ReportPage escapes it again separately
// for the heading.
std::string Title(const BenchResults& r) {
    return "Amber Reach benchmark: " + r.Text("width") + "x" + r.Text("height") + ", " +
           r.Text("rendering_mode") + ", " + r.Text("frames") + " frames, " + r.Text("cores") + " cores";
}

} // namespace

// Builds the page strictly from top to bottom in one string: head, summary, plots, passes, then
// the tables. The name is only shown, not opened.
std::string ReportPage(const BenchResults& run, const std::string& name) {
    std::string s = Head(Title(run));
    s += "<h1>" + Html(Title(run)) + "</h1>\n<p class=\"caption\">" + Html(name) + "</p>\n";
    s += "<p class=\"summary\">" + Html(Summary(run)) + "</p>\n";
    // The plot takes pointers, so the run is not copied; it only has to live through the call.
    s += FrameTimePlot({&run});
    s += PassBars({&run}, {"this run"});
    s += "<h2>Run</h2>\n<table class=\"run\">\n";
    for (const char* key : kRunFields)
        s += std::string("<tr><th>") + key + "</th><td>" + Html(run.Text(key)) + "</td></tr>\n";
    s += "</table>\n<h2>Settings</h2>\n<table class=\"settings\">\n";
    for (const auto& [key, value] : run.settings)
        s += "<tr><th>" + Html(key) + "</th><td class=\"num\">" + Num(value, "%g") + "</td></tr>\n";
    s += "</table>\n</body></html>\n";
    return s;
}

// A is the baseline throughout: ratios are B over A, and the settings listed are those of A.
std::string ComparisonPage(const BenchResults& a, const std::string& nameA, const BenchResults& b,
                           const std::string& nameB) {
    const std::string title = "Amber Reach benchmark: " + nameB + " against " + nameA;
    std::string s = Head(title);
    s += "<h1>" + Html(title) + "</h1>\n";
    s += "<p class=\"summary a\">A " + Html(nameA) + ": " + Html(Summary(a)) + "</p>\n";
    s += "<p class=\"summary b\">B " + Html(nameB) + ": " + Html(Summary(b)) + "</p>\n";
    s += FrameTimePlot({&a, &b});
    s += PassBars({&a, &b}, {"A", "B"});
    s += "<h2>Figures</h2>\n<table class=\"figures\"><tr><th></th><th>A</th><th>B</th><th>B/A</th></tr>\n";
    // Adds one table row and is used for both run fields and settings. It appends to s directly,
    // so calls must come in display order.
    auto row = [&](const std::string& key, const std::string& va, const std::string& vb) {
        char* endA = nullptr;
        char* endB = nullptr;
        const double x = std::strtod(va.c_str(), &endA), y = std::strtod(vb.c_str(), &endB);
        // A ratio needs both texts to be numbers to the last character: "1920" qualifies, while
        // "60 fps" stops at the blank and does not. Empty texts are excluded separately, because
        // for them the end test would pass.
        const bool numbers = !va.empty() && !vb.empty() && *endA == 0 && *endB == 0;
        s += "<tr><th>" + Html(key) + "</th><td>" + Html(va) + "</td><td>" + Html(vb) +
             "</td><td class=\"ratio num\"";
        // With 20 in A and 25 in B the cell shows 1.250. A zero in A leaves it empty and without
        // the data-key attribute.
        s += numbers && x != 0 ? " data-key=\"" + Html(key) + "\">" + Num(y / x, "%.3f") : ">";
        s += "</td></tr>\n";
    };
    for (const char* key : kRunFields) row(key, a.Text(key), b.Text(key));
    for (const auto& [key, value] : a.settings) {
        // Stays empty when B lacks the setting; the row then shows only A's value and no ratio.
        std::string vb;
        for (const auto& [k, v] : b.settings)
            if (k == key) vb = Num(v, "%g");
        // Both sides are printed with the same format, so equal settings look equal.
        row(key, Num(value, "%g"), vb);
    }
    s += "</table>\n</body></html>\n";
    return s;
}
