// The settings dialog's engine.ini keys and what confirming them makes of the run settings.
#include "app/RunSettings.h"

#include "camera/Camera.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"

#include <cstdio>

namespace {

struct DialogKey {
    const char* name;
    int DialogValues::*field;
};

// The order the dialog reads its keys in.
const DialogKey kReadOrder[] = {
    {"m_skybox", &DialogValues::m_skybox},
    {"m_clouds", &DialogValues::m_clouds},
    {"m_play_demo", &DialogValues::m_play_demo},
    {"m_full_screen", &DialogValues::m_full_screen},
    {"m_nRes", &DialogValues::m_nRes},
    {"m_trees", &DialogValues::m_trees},
    {"m_show_ground", &DialogValues::m_show_ground},
    {"m_flymode", &DialogValues::m_flymode},
    {"m_anim_obj", &DialogValues::m_anim_obj},
    {"m_vsync_off", &DialogValues::m_vsync_off},
    {"m_shadows", &DialogValues::m_shadows},
    {"m_useLMaps", &DialogValues::m_useLMaps},
    {"m_pvs", &DialogValues::m_pvs},
    {"m_prec_pvs", &DialogValues::m_prec_pvs},
    {"m_func_obj", &DialogValues::m_func_obj},
    {"m_light_test", &DialogValues::m_light_test},
    {"m_exit_time", &DialogValues::m_exit_time},
    {"m_editor_mode", &DialogValues::m_editor_mode},
    {"m_snd", &DialogValues::m_snd},
    {"m_music", &DialogValues::m_music},
    {"m_color_depth", &DialogValues::m_color_depth},
    {"m_z_depth", &DialogValues::m_z_depth},
    {"m_render_mode", &DialogValues::m_render_mode},
    {"m_demo_mode", &DialogValues::m_demo_mode},
};

// The order it writes them back in (new keys are appended in this order).
const DialogKey kWriteOrder[] = {
    {"m_skybox", &DialogValues::m_skybox},
    {"m_clouds", &DialogValues::m_clouds},
    {"m_play_demo", &DialogValues::m_play_demo},
    {"m_full_screen", &DialogValues::m_full_screen},
    {"m_nRes", &DialogValues::m_nRes},
    {"m_trees", &DialogValues::m_trees},
    {"m_show_ground", &DialogValues::m_show_ground},
    {"m_flymode", &DialogValues::m_flymode},
    {"m_anim_obj", &DialogValues::m_anim_obj},
    {"m_vsync_off", &DialogValues::m_vsync_off},
    {"m_shadows", &DialogValues::m_shadows},
    {"m_light_test", &DialogValues::m_light_test},
    {"m_exit_time", &DialogValues::m_exit_time},
    {"m_useLMaps", &DialogValues::m_useLMaps},
    {"m_pvs", &DialogValues::m_pvs},
    {"m_prec_pvs", &DialogValues::m_prec_pvs},
    {"m_func_obj", &DialogValues::m_func_obj},
    {"m_editor_mode", &DialogValues::m_editor_mode},
    {"m_snd", &DialogValues::m_snd},
    {"m_music", &DialogValues::m_music},
    {"m_color_depth", &DialogValues::m_color_depth},
    {"m_z_depth", &DialogValues::m_z_depth},
    {"m_render_mode", &DialogValues::m_render_mode},
    {"m_demo_mode", &DialogValues::m_demo_mode},
};

struct Resolution {
    int width, height;
    const char* text;
};
const Resolution kResolutions[] = {
    {1600, 1200, "1600x1200"}, {1280, 1024, "1280x1024"}, {1152, 864, " 1152x864"}, {1024, 768, " 1024x768"},
    {800, 600, "  800x600"},   {640, 480, "  640x480"},   {320, 240, "  320x240"},
};

int Flag(int v) {
    return v != 0 ? 1 : 0;
}

} // namespace

bool ResolutionSize(int index, int* width, int* height) {
    if (index < 0 || index >= static_cast<int>(sizeof kResolutions / sizeof kResolutions[0])) return false;
    *width = kResolutions[index].width;
    *height = kResolutions[index].height;
    return true;
}

int ResolutionCount(bool longList) {
    return longList ? 7 : 4;
}

const char* ResolutionText(int index) {
    if (index < 0 || index >= 7) return "";
    return kResolutions[index].text;
}

// A stored value the dialog cannot show: to standard error and the log, since no window may
// ever show it.
void WarnAboutStoredValue(const char* key, int value, const char* what) {
    char line[200];
    snprintf(line, sizeof line, "Warning: %s=%d in engine.ini %s", key, value, what);
    fprintf(stderr, "%s\n", line);
    LogPrintf("%s", line);
}

void ReadDialogValues(DialogValues* v, const char* file) {
    for (const DialogKey& k : kReadOrder) ReadIniInt(v->*k.field, k.name, file);
}

void WriteDialogValues(const DialogValues& v, const char* file) {
    for (const DialogKey& k : kWriteOrder) WriteIniInt(v.*k.field, k.name, file);
}

void ShowDialogValuesInControls(DialogValues* v, bool longList) {
    // A stored index the list does not hold selects no entry, and an empty selection reads -1.
    // Say so: headless and nodialog runs would otherwise open at 640 x 480 without a reason.
    if (v->m_nRes != -1 && (v->m_nRes < 0 || v->m_nRes >= ResolutionCount(longList))) {
        WarnAboutStoredValue("m_nRes", v->m_nRes,
                             longList ? "is not a resolution; the window opens at 640x480"
                                      : "is only offered in developer mode or with frame capture; the "
                                        "window opens at 640x480");
        v->m_nRes = -1;
    }
    // Only five demo modes exist; anything else would name level folders and shading modes
    // that are not there.
    if (v->m_demo_mode < 0 || v->m_demo_mode > 4) {
        WarnAboutStoredValue("m_demo_mode", v->m_demo_mode,
                             "is not a demo mode; using 0 (Interactive educational)");
        v->m_demo_mode = DialogValues{}.m_demo_mode;
    }
    // Check boxes hold ticked or not.
    int* checks[] = {&v->m_skybox,      &v->m_clouds,  &v->m_play_demo, &v->m_full_screen, &v->m_trees,
                     &v->m_show_ground, &v->m_flymode, &v->m_anim_obj,  &v->m_vsync_off,   &v->m_shadows,
                     &v->m_useLMaps,    &v->m_pvs,     &v->m_prec_pvs,  &v->m_func_obj,    &v->m_editor_mode,
                     &v->m_snd,         &v->m_music};
    for (int* c : checks) *c = Flag(*c);
}

RunSettings ApplyDialogValues(DialogValues* v, int benchCount, bool developerMode) {
    RunSettings s;
    // a. Scene components; no landscape means flying (and is saved so).
    s.skyBox = Flag(v->m_skybox);
    s.fullScreen = v->m_full_screen != 0;
    s.skyOn = Flag(v->m_clouds);
    s.veget = Flag(v->m_trees);
    s.demoMode = v->m_demo_mode;
    s.showGround = Flag(v->m_show_ground);
    s.benchCount = benchCount;
    if (!s.showGround) v->m_flymode = 1;
    // b.
    s.colorDepth = v->m_color_depth;
    s.zDepth = v->m_z_depth;
    s.animObj = Flag(v->m_anim_obj);
    s.vsyncOff = v->m_vsync_off != 0;
    s.usePVS = v->m_pvs != 0;
    s.lightTest = Flag(v->m_light_test);
    s.shadows = Flag(v->m_shadows);
    s.useLMaps = v->m_useLMaps != 0;
    s.precPVS = v->m_prec_pvs != 0;
    s.funcObj = Flag(v->m_func_obj);
    // c. The editor needs developer mode; ticking it otherwise only turns flying on.
    const bool editorTicked = v->m_editor_mode != 0;
    if (!v->m_flymode && !editorTicked) {
        s.flyMode = false;
        s.editorMode = false;
    } else {
        s.flyMode = true;
        s.editorMode = editorTicked && developerMode;
    }
    // d.
    s.snd = Flag(v->m_snd);
    s.music = Flag(v->m_music);
    s.renderMode = v->m_render_mode;
    if (v->m_render_mode > 1) s.animObj = 0;
    s.advancedMode = v->m_render_mode == 0;
    // e. The movie modes fly the recorded paths.
    if (s.demoMode > 0 && !editorTicked) {
        s.flyMode = true;
        s.userControl = false;
    }
    // f. The shader demos fix the creature shading and play without music.
    if (s.demoMode > 1) {
        s.animRenderMode = s.demoMode - 2;
        s.music = 0;
    } else {
        s.animRenderMode = -1;
    }
    // g.
    if (editorTicked) s.benchCount = 0;
    // h.
    ResolutionSize(v->m_nRes, &s.windowWidth, &s.windowHeight);
    // j. The editor works in a window of fixed size; the keys keep the chosen values.
    if (s.editorMode) {
        s.windowWidth = 1024;
        s.windowHeight = 768;
        s.fullScreen = false;
    }
    return s;
}

void ConfirmDialogValues(DialogValues* v, int benchCount, bool developerMode, const char* file) {
    RunSettings s = ApplyDialogValues(v, benchCount, developerMode);
    WriteDialogValues(*v, file);
    PublishRunSettings(s);
}

void PublishRunSettings(const RunSettings& s) {
    SetRunSettings(s);
    ApplyDialogSwitches(s);
    g_userControl = s.userControl ? 1 : 0;
    g_windowWidth = s.windowWidth;
    g_windowHeight = s.windowHeight;
}
