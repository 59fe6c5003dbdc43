// The benchmark's JSON results: what was run and what it measured.
#include "camera/BenchmarkReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

#include "Version.h"
#include "foundation/RunValues.h"
#include "platform/gl/Gl.h"
#include "render/Profiler.h"

namespace {

std::string Escaped(const std::string& text) {
    std::string out;
    for (unsigned char ch : text) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += char(ch);
        } else if (ch < 0x20) {
            char code[8];
            snprintf(code, sizeof code, "\\u%04x", ch);
            out += code;
        } else {
            out += char(ch);
        }
    }
    return out;
}

std::string GlString(GLenum name) {
    const GLubyte* s = glGetString(name);
    // glGetString returns null on an error, and building a std::string from null is undefined, so
    // null becomes an empty string.
    return s ? reinterpret_cast<const char*>(s) : "";
}

int UsableCores() {
#if defined(__linux__)
    cpu_set_t set;
    // The affinity mask holds the processors this process may be scheduled on, so a run pinned to
    // 2 of 8 cores reports 2.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
    // Reached off Linux or when the mask cannot be read; hardware_concurrency may return 0 if the
    // count is unknown.
    return int(std::thread::hardware_concurrency());
}

std::string UtcDate() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // gmtime_r fills the caller's own struct instead of the static one that gmtime shares.
    gmtime_r(&now, &utc);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

void Field(std::string& s, const char* key, const std::string& value, bool last = false) {
    s += "  \"" + std::string(key) + "\": \"" + Escaped(value) + (last ? "\"\n" : "\",\n");
}
void Field(std::string& s, const char* key, int value) {
    s += "  \"" + std::string(key) + "\": " + std::to_string(value) + ",\n";
}
void Field(std::string& s, const char* key, double value) {
    char text[64];
    // JSON has no NaN or infinity, so a non-finite value is written as 0.000.
    snprintf(text, sizeof text, "%.3f", std::isfinite(value) ? value : 0.0);
    s += "  \"" + std::string(key) + "\": " + text + ",\n";
}

void Series(std::string& s, const char* key, const std::vector<float>& values) {
    s += "  \"" + std::string(key) + "\": [";
    char text[32];
    for (size_t i = 0; i < values.size(); ++i) {
        // The separator goes in front of each value but the first, so no trailing comma is left
        // and an empty series becomes [].
        snprintf(text, sizeof text, i ? ", %.3f" : "%.3f",
                 std::isfinite(values[i]) ? double(values[i]) : 0.0);
        s += text;
    }
    s += "],\n";
}

} // namespace

const char* BenchmarkJsonFileName(int demoMode) {
    switch (demoMode) {
    case 1:
        return "fps_fly.json";
    case 2:
        return "fps_bump.json";
    case 3:
        return "fps_refl.json";
    case 4:
        return "fps_refr.json";
    default:
        return "fps.json";
    }
}

// Takes the vector by value, so sorting it leaves the caller's times in frame order.
FrameTimePercentiles FrameTimePercentilesOf(std::vector<float> t) {
    FrameTimePercentiles p;
    if (t.empty()) return p;
    std::sort(t.begin(), t.end());
    auto rank = [&](double q) {
        // The quantile times the count is rounded up to a rank counted from 1, then lowered by 1
        // to an index. With 4 times, p50 has rank 2 and index 1, and p90 has rank ceil(3.6) = 4
        // and index 3. The minimum of 1 keeps the unsigned index from wrapping.
        return double(t[size_t(std::max(1.0, std::ceil(q * double(t.size())))) - 1]);
    };
    p.p50 = rank(0.50), p.p90 = rank(0.90), p.p99 = rank(0.99), p.worst = t.back();
    return p;
}

// The Field and Series calls here each end their line with a comma, so something must follow them.
// The passes array closes without one and therefore has to stay last.
std::string BenchmarkJson(const BenchmarkReport& r) {
    std::string s = "{\n";
    Field(s, "version", r.version);
    Field(s, "date", r.date);
    Field(s, "gl_vendor", r.glVendor);
    Field(s, "gl_renderer", r.glRenderer);
    Field(s, "gl_version", r.glVersion);
    Field(s, "cores", r.cores);
    Field(s, "width", r.width);
    Field(s, "height", r.height);
    Field(s, "rendering_mode", r.advancedMode ? std::string("advanced") : std::string("basic"));
    Field(s, "pass_times_wait_for_gl", r.passTimes ? 1 : 0);
    s += "  \"settings\": {\n";
    // Setting keys go out unescaped, so they must hold no quotes or backslashes; the last entry
    // drops its comma.
    for (size_t i = 0; i < r.settings.size(); ++i)
        s += "    \"" + std::string(r.settings[i].key) + "\": " + std::to_string(r.settings[i].value) +
             (i + 1 < r.settings.size() ? ",\n" : "\n");
    s += "  },\n";
    Field(s, "frames", int(r.frames));
    Field(s, "seconds", r.seconds);
    Field(s, "average_fps", r.averageFps);
    Field(s, "min_fps", r.minFps);
    Field(s, "max_fps", r.maxFps);
    Field(s, "frame_ms_p50", r.frameTimeMs.p50);
    Field(s, "frame_ms_p90", r.frameTimeMs.p90);
    Field(s, "frame_ms_p99", r.frameTimeMs.p99);
    Field(s, "frame_ms_worst", r.frameTimeMs.worst);
    Field(s, "depth_complexity", r.depthComplexity);
    Field(s, "fill_rate_mpixels_per_s", r.fillRateMpixels);
    Field(s, "fill_limit_ms", r.fillLimitMs);
    Series(s, "frame_ms", r.frameMs);
    Series(s, "movie_clock", r.frameClocks);
    s += "  \"passes\": [\n";
    for (size_t i = 0; i < r.passes.size(); ++i) {
        char ms[64];
        // The buffer holds the time and also the next key with its value, so the line below only
        // adds the closing brace: 1.5 ms and 0.25 screens give "ms": 1.500, "screens": 0.250.
        snprintf(ms, sizeof ms, "%.3f, \"screens\": %.3f", r.passes[i].ms, r.passes[i].screens);
        s += "    {\"name\": \"" + Escaped(r.passes[i].name) + "\", \"ms\": " + ms + "}" +
             (i + 1 < r.passes.size() ? ",\n" : "\n");
    }
    s += "  ]\n}\n";
    return s;
}

// Needs a current GL context for the driver strings.
BenchmarkReport CollectBenchmarkReport() {
    BenchmarkReport r;
    r.version = AMBER_VERSION;
    r.date = UtcDate();
    r.glVendor = GlString(GL_VENDOR);
    r.glRenderer = GlString(GL_RENDERER);
    r.glVersion = GlString(GL_VERSION);
    r.cores = UsableCores();
    r.width = g_windowWidth, r.height = g_windowHeight;
    r.advancedMode = g_run.advancedMode;
    r.passTimes = ProfilerWaitsForGl();
    const RunSettings& g = g_run;
    r.settings = {{"m_full_screen", g.fullScreen},
                  {"m_skybox", g.skyBox},
                  {"m_clouds", g.skyOn},
                  {"m_trees", g.veget},
                  {"m_demo_mode", g.demoMode},
                  {"m_show_ground", g.showGround},
                  {"m_color_depth", g.colorDepth},
                  {"m_z_depth", g.zDepth},
                  {"m_anim_obj", g.animObj},
                  {"m_vsync_off", g.vsyncOff},
                  {"m_pvs", g.usePVS},
                  {"m_light_test", g.lightTest},
                  {"m_shadows", g.shadows},
                  {"m_useLMaps", g.useLMaps},
                  {"m_prec_pvs", g.precPVS},
                  {"m_func_obj", g.funcObj},
                  {"m_flymode", g.flyMode},
                  {"m_editor_mode", g.editorMode},
                  {"m_snd", g.snd},
                  {"m_music", g.music},
                  {"m_render_mode", g.renderMode}};
    const double windowPixels = double(g_windowWidth) * double(g_windowHeight);
    for (int i = 0; i < kProfileSlots; i++) {
        // Slots with an empty name are left out of the list and of the depth complexity.
        if (!ProfileSlotName(i)[0]) continue;
        // A window without area gives 0 instead of a division by zero. In a 1024 x 768 window,
        // 1572864 pixels written make 2.0 screens.
        const double screens = windowPixels > 0 ? double(ProfileSlotPixels(i)) / windowPixels : 0.0;
        r.passes.push_back({ProfileSlotName(i), double(ProfileSlotAverage(i)), screens});
        r.depthComplexity += screens;
    }
    return r;
}
