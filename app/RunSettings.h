#pragma once
// The settings dialog's values: the engine.ini m_ keys, read and written in the dialog's orders,
// and what confirming them makes of the run settings (foundation/RunValues.h), the named
// settings and the start values of the run-time switches.
#include "foundation/RunValues.h"

// The dialog's values, one per m_ key of engine.ini, with the dialog defaults.
struct DialogValues {
    int m_skybox = 1;
    int m_clouds = 1;
    int m_play_demo = 1;
    int m_full_screen = 1;
    int m_nRes = 3;
    int m_trees = 1;
    int m_show_ground = 1;
    int m_flymode = 0;
    int m_anim_obj = 1;
    int m_vsync_off = 1;
    int m_shadows = 1;
    int m_useLMaps = 1;
    int m_pvs = 1;
    int m_prec_pvs = 0;
    int m_func_obj = 1;
    int m_light_test = 0;
    int m_exit_time = 0;
    int m_editor_mode = 0;
    int m_snd = 0;
    int m_music = 0;
    int m_color_depth = 0;
    int m_z_depth = 0;
    int m_render_mode = 0;
    int m_demo_mode = 0;
};

// The resolution table: index -> window size; false (size untouched) for any other index.
bool ResolutionSize(int index, int* width, int* height);
// Entries of the resolution list: 4, or 7 in developer mode or with frame capture on.
int ResolutionCount(bool longList);
const char* ResolutionText(int index);

// Reads every m_ key from the settings file into v (missing keys keep their values), in the
// dialog's reading order.
void ReadDialogValues(DialogValues* v, const char* file);
// Writes every m_ key back in the dialog's writing order (missing keys are appended in that
// order; a missing file is not created).
void WriteDialogValues(const DialogValues& v, const char* file);
// What the controls make of the stored values when the dialog shows them: an m_nRes the list
// (4 entries, 7 with `longList`) does not hold becomes -1, check boxes become 0 or 1.
void ShowDialogValuesInControls(DialogValues* v, bool longList);
// The confirm step without the writing: turns the values into run settings. May change v
// (landscape off forces m_flymode = 1, which is then saved).
RunSettings ApplyDialogValues(DialogValues* v, int benchCount, bool developerMode);
// Confirm as "&Fire!" does: apply, write back, publish as the run settings of this run.
void ConfirmDialogValues(DialogValues* v, int benchCount, bool developerMode, const char* file);
// Makes s the run settings of this run: g_run, the named settings and the start values of the
// run-time switches.
void PublishRunSettings(const RunSettings& s);
