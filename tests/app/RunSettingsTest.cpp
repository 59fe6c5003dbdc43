// The dialog's keys, what confirming them makes of the run, and the dialog's layouts.
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/FrameDriver.h"
#include "app/MainWindow.h"
#include "app/RunSettings.h"
#include "app/SettingsDialog.h"
#include "foundation/RunValues.h"
#include "foundation/Settings.h"
#include "support/TempDir.h"
#include "tests/app/AppTestSupport.h"

namespace {

// Checks how the dialog's keys become the settings of a run. Values go from engine.ini into a
// DialogValues, are limited to what the controls can hold, are turned into a RunSettings, and end
// up back in the file and in the globals g_run and g_switches. Tables cover the single steps; the
// RunSettingsDialog tests take the whole way inside a TempDir and look at file and globals
// together. The globals outlive a test, so the tests that publish settings directly put g_run back
// at their end.
struct ApplyCase {
    const char* name;
    // Edits a default-built DialogValues, so a row names only the keys it is about.
    std::function<void(DialogValues&)> set;
    bool developer;
    // Gets the values as they are after ApplyDialogValues, which may change them through its
    // pointer; rows use this to tell what would be saved from what holds for this run only.
    std::function<void(const RunSettings&, const DialogValues&)> check;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<ApplyCase>& ApplyCases() {
    static const std::vector<ApplyCase> cases = {
        {"defaults", [](DialogValues&) {}, false,
         [](const RunSettings& s, const DialogValues&) {
             EXPECT_FALSE(s.flyMode);
             EXPECT_FALSE(s.editorMode);
             EXPECT_TRUE(s.userControl);
             EXPECT_TRUE(s.advancedMode);
             EXPECT_TRUE(s.fullScreen);
             EXPECT_EQ(s.animRenderMode, -1);
             // 40 is the count ApplyTable passes in, so a plain run hands it on unchanged; the
             // editor rows expect 0 from the same input.
             EXPECT_EQ(s.benchCount, 40);
             EXPECT_EQ(s.windowWidth, 1024);
             EXPECT_EQ(s.windowHeight, 768);
         }},
        {"no landscape flies and saves it", [](DialogValues& v) { v.m_show_ground = 0; }, false,
         [](const RunSettings& s, const DialogValues& v) {
             // Without ground the fly key itself is changed, not just the run's flyMode, so the
             // write-back stores it too.
             EXPECT_EQ(v.m_flymode, 1);
             EXPECT_TRUE(s.flyMode);
             EXPECT_EQ(s.showGround, 0);
         }},
        {"editor without developer mode only flies", [](DialogValues& v) { v.m_editor_mode = 1; }, false,
         [](const RunSettings& s, const DialogValues&) {
             EXPECT_TRUE(s.flyMode);
             EXPECT_FALSE(s.editorMode);
             // Ticking the editor drops the bench count even where developer mode is missing and
             // the editor does not start.
             EXPECT_EQ(s.benchCount, 0);
             EXPECT_TRUE(s.fullScreen);
         }},
        {"editor in developer mode",
         [](DialogValues& v) {
             v.m_editor_mode = 1;
             v.m_nRes = 0;
         },
         true,
         [](const RunSettings& s, const DialogValues& v) {
             EXPECT_TRUE(s.editorMode);
             EXPECT_TRUE(s.flyMode);
             EXPECT_EQ(s.benchCount, 0);
             // Only the editor that really starts leaves full screen; the row above, without
             // developer mode, keeps it.
             EXPECT_FALSE(s.fullScreen);
             EXPECT_EQ(s.windowWidth, 1024);
             EXPECT_EQ(s.windowHeight, 768);
             EXPECT_EQ(v.m_nRes, 0); // the key keeps the chosen value
         }},
        {"fly-through movie",
         [](DialogValues& v) {
             v.m_demo_mode = 1;
             v.m_music = 1;
         },
         false,
         [](const RunSettings& s, const DialogValues&) {
             EXPECT_TRUE(s.flyMode);
             // The movie takes control from the user but leaves the music on, unlike the
             // bumpmapping demo below.
             EXPECT_FALSE(s.userControl);
             EXPECT_EQ(s.animRenderMode, -1);
             EXPECT_EQ(s.music, 1);
         }},
        {"movie with the editor ticked keeps control",
         [](DialogValues& v) {
             v.m_demo_mode = 1;
             v.m_editor_mode = 1;
         },
         true, [](const RunSettings& s, const DialogValues&) { EXPECT_TRUE(s.userControl); }},
        {"bumpmapping demo",
         [](DialogValues& v) {
             v.m_demo_mode = 2;
             v.m_music = 1;
         },
         false,
         [](const RunSettings& s, const DialogValues& v) {
             // The render mode is the demo mode less two: 2 gives 0 here and 4 gives 2 in the next
             // row, while the rows with modes 0 and 1 expect -1.
             EXPECT_EQ(s.animRenderMode, 0);
             // The demo silences this run only; the stored key stays 1, so the user's choice is
             // not lost.
             EXPECT_EQ(s.music, 0);
             EXPECT_EQ(v.m_music, 1);
         }},
        {"refractions demo", [](DialogValues& v) { v.m_demo_mode = 4; }, false,
         [](const RunSettings& s, const DialogValues&) { EXPECT_EQ(s.animRenderMode, 2); }},
        {"basic mode", [](DialogValues& v) { v.m_render_mode = 1; }, false,
         [](const RunSettings& s, const DialogValues&) {
             EXPECT_FALSE(s.advancedMode);
             EXPECT_EQ(s.animObj, 1);
         }},
        {"render mode 2 works as basic without creatures", [](DialogValues& v) { v.m_render_mode = 2; },
         false,
         [](const RunSettings& s, const DialogValues&) {
             EXPECT_FALSE(s.advancedMode);
             EXPECT_EQ(s.animObj, 0);
         }},
        {"smallest resolution", [](DialogValues& v) { v.m_nRes = 6; }, false,
         [](const RunSettings& s, const DialogValues&) {
             EXPECT_EQ(s.windowWidth, 320);
             EXPECT_EQ(s.windowHeight, 240);
         }},
        {"unknown resolution keeps 640 x 480", [](DialogValues& v) { v.m_nRes = -1; }, false,
         [](const RunSettings& s, const DialogValues&) {
             EXPECT_EQ(s.windowWidth, 640);
             EXPECT_EQ(s.windowHeight, 480);
         }},
    };
    return cases;
}

TEST(RunSettings, ApplyTable) {
    for (const ApplyCase& c : ApplyCases()) {
        // The checks run inside lambdas shared by one test, so a failure would not show its row
        // without this trace.
        SCOPED_TRACE(c.name);
        DialogValues v;
        c.set(v);
        RunSettings s = ApplyDialogValues(&v, 40, c.developer);
        c.check(s, v);
    }
}

TEST(RunSettings, ControlsShowWhatTheListsHold) {
    DialogValues v;
    v.m_nRes = 4;
    v.m_skybox = 5;
    // The short list does not hold entry 4, so the selection becomes -1; the skybox value 5
    // becomes a plain 1.
    ShowDialogValuesInControls(&v, false);
    EXPECT_EQ(v.m_nRes, -1);
    EXPECT_EQ(v.m_skybox, 1);
    // Set again because the first call overwrote the 4 with -1; the long list then keeps it.
    v.m_nRes = 4;
    ShowDialogValuesInControls(&v, true);
    EXPECT_EQ(v.m_nRes, 4);
}

// Stored values the controls cannot hold are replaced, and the run says which and why.
TEST(RunSettings, StoredValuesOutsideTheListsAreReported) {
    struct Case {
        int nRes, demoMode;
        bool longList;
        int shownRes, shownDemo;
        // Looked for as a part of the output, so a row may give just the beginning, as the one for
        // -2 does.
        const char* warning; // empty: none
    } cases[] = {
        {5, 1, false, -1, 1, "Warning: m_nRes=5 in engine.ini is only offered in developer mode"},
        {9, 1, true, -1, 1, "Warning: m_nRes=9 in engine.ini is not a resolution"},
        {3, 7, false, 3, 0, "Warning: m_demo_mode=7 in engine.ini is not a demo mode; using 0"},
        {3, -2, false, 3, 0, "Warning: m_demo_mode=-2"},
        {-1, 4, false, -1, 4, ""},
        {6, 2, true, 6, 2, ""},
    };
    // A resolution the list lacks becomes -1, a demo mode out of range becomes 0. A stored -1
    // passes without a warning, which matters because confirming can itself write -1 to the file.
    for (const Case& c : cases) {
        DialogValues v;
        v.m_nRes = c.nRes;
        v.m_demo_mode = c.demoMode;
        // Capturing starts right before the call and ends right after it, so the text holds this
        // row's warnings alone.
        testing::internal::CaptureStderr();
        ShowDialogValuesInControls(&v, c.longList);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(v.m_nRes, c.shownRes) << c.nRes;
        EXPECT_EQ(v.m_demo_mode, c.shownDemo) << c.demoMode;
        if (*c.warning)
            EXPECT_NE(err.find(c.warning), std::string::npos) << err;
        else
            EXPECT_EQ(err, "");
    }
}

// Keys missing from the file are appended in the dialog's writing order.
TEST(RunSettings, WriteBackOrder) {
    TempDir dir;
    // One foreign key and none of the dialog's, so each of them has to be appended.
    dir.Write("engine.ini", "debug_mode=0\r\n");
    WriteDialogValues(DialogValues{}, "engine.ini");
    const char* order[] = {"m_skybox",      "m_clouds",      "m_play_demo",   "m_full_screen", "m_nRes",
                           "m_trees",       "m_show_ground", "m_flymode",     "m_anim_obj",    "m_vsync_off",
                           "m_shadows",     "m_light_test",  "m_exit_time",   "m_useLMaps",    "m_pvs",
                           "m_prec_pvs",    "m_func_obj",    "m_editor_mode", "m_snd",         "m_music",
                           "m_color_depth", "m_z_depth",     "m_render_mode", "m_demo_mode"};
    std::string text = dir.Read("engine.ini");
    size_t at = text.find("debug_mode=0\r\n");
    ASSERT_NE(at, std::string::npos);
    for (const char* key : order) {
        // The leading line end ties the match to the start of a line, so m_pvs cannot be found
        // inside another key. Searching from the previous match makes a key in the wrong order
        // come out as npos.
        size_t next = text.find(std::string("\r\n") + key + "=", at);
        ASSERT_NE(next, std::string::npos) << key;
        EXPECT_GT(next, at) << key;
        // Steps past the line end just matched. If the first key directly follows debug_mode=0,
        // its match is at 12 and the next search starts at 13.
        at = next + 1;
    }
    EXPECT_NE(text.find("\r\nm_nRes=3\r\n"), std::string::npos);
}

TEST(RunSettings, ReadKeepsDefaultsOfMissingKeys) {
    TempDir dir;
    // The second value has text behind it: reading takes the 3 and stops there. Keys not listed
    // keep what the DialogValues was built with.
    dir.Write("engine.ini", "m_nRes=5\r\nm_demo_mode=3 comment\r\nm_trees=0\r\n");
    DialogValues v;
    ReadDialogValues(&v, "engine.ini");
    EXPECT_EQ(v.m_nRes, 5);
    EXPECT_EQ(v.m_demo_mode, 3);
    EXPECT_EQ(v.m_trees, 0);
    EXPECT_EQ(v.m_skybox, 1);
    EXPECT_EQ(v.m_full_screen, 1);
}

// nodialog runs the same confirm as the button: apply, write back, publish.
TEST(RunSettings, NoDialogConfirmsTheStoredValues) {
    TempDir dir;
    std::string ini = Replaced(ShippedEngineIni(), "m_nRes=3", "m_nRes=5");
    ini = Replaced(ini, "m_show_ground=1", "m_show_ground=0");
    ini = Replaced(ini, "m_trees=1", "m_trees=0");
    dir.Write("engine.ini", ini);
    // Drops a developer mode answer left by an earlier test, which could bring in the long list
    // and change the result.
    ForgetDeveloperMode();
    int bench = 12;
    ASSERT_EQ(RunSettingsDialog(&bench, true), 1);
    EXPECT_EQ(bench, 12);
    // Outside developer mode the short list has no 640 x 480: the selection reads -1.
    std::string text = dir.Read("engine.ini");
    // The space closes the value, so a longer number such as -12 would not match.
    EXPECT_NE(text.find("\r\nm_nRes=-1 "), std::string::npos);
    EXPECT_NE(text.find("\r\nm_flymode=1 "), std::string::npos);
    // The stored 5 was shown as -1, and -1 runs at 640 x 480, so the window still gets a usable
    // size.
    EXPECT_EQ(g_windowWidth, 640);
    EXPECT_EQ(g_windowHeight, 480);
    EXPECT_EQ(g_switches.bShowGround, 0);
    EXPECT_EQ(g_switches.bVeget, 0);
    EXPECT_TRUE(g_switches.flyMode);
    EXPECT_EQ(g_run.benchCount, 12);
}

TEST(RunSettings, DemoModeOverrideIsForThisRunOnly) {
    TempDir dir;
    dir.Write("engine.ini", ShippedEngineIni());
    ForgetDeveloperMode();
    int bench = 0;
    // The last argument replaces the demo mode after the file's value; the run gets 1, while the
    // file must still say 0.
    ASSERT_EQ(RunSettingsDialog(&bench, true, 1), 1);
    EXPECT_EQ(g_run.demoMode, 1);
    EXPECT_FALSE(g_run.userControl);
    EXPECT_NE(dir.Read("engine.ini").find("\r\nm_demo_mode=0 "), std::string::npos);
}

TEST(RunSettings, NoDialogWithoutSettingsFileWritesNothing) {
    TempDir dir;
    ForgetDeveloperMode();
    int bench = 0;
    ASSERT_EQ(RunSettingsDialog(&bench, true), 1);
    // The relative name is looked up in the TempDir, which started empty, so a file here could
    // only come from the confirm.
    EXPECT_FALSE(std::ifstream("engine.ini").good());
    EXPECT_EQ(g_run.windowWidth, 1024);
}

} // namespace

namespace {
// The dialog draws in both layouts without tripping the toolkit (offscreen window).
// The switches whose start value the dialog gives, each with the setting it starts from.
struct DialogSwitch {
    const char* name;
    // Member pointers let one loop compare a setting with its switch although the two have
    // different names and live in different structs.
    int RunSettings::*setting;
    int RunSwitches::*live;
};
const DialogSwitch kDialogSwitches[] = {
    {"bShowGround", &RunSettings::showGround, &RunSwitches::bShowGround},
    {"bSkyBox", &RunSettings::skyBox, &RunSwitches::bSkyBox},
    {"bSkyON", &RunSettings::skyOn, &RunSwitches::bSkyON},
    {"bVeget", &RunSettings::veget, &RunSwitches::bVeget},
    {"bAnimObj", &RunSettings::animObj, &RunSwitches::bAnimObj},
    {"bShadows", &RunSettings::shadows, &RunSwitches::bShadows},
    {"bLightTest", &RunSettings::lightTest, &RunSwitches::bLightTest},
    {"anim_render_mode", &RunSettings::animRenderMode, &RunSwitches::anim_render_mode},
};

// Confirming starts each such switch from its setting; the keys then move the switch only, and
// a reset goes back to the settings' defaults.
TEST(RunSettings, ConfirmedSettingsStartTheDialogSwitches) {
    const RunSettings saved = g_run;
    for (const DialogSwitch& d : kDialogSwitches) {
        RunSettings s;
        // Picks a value that differs from the default: 1 becomes 0, anything else, such as -1,
        // becomes 1. Otherwise the reset below could not be told from doing nothing.
        s.*d.setting = s.*d.setting == 1 ? 0 : 1;
        PublishRunSettings(s);
        EXPECT_EQ(g_switches.*d.live, s.*d.setting) << d.name;
        // 5 is neither the published value nor one this loop sets, so it shows that the switch is
        // separate from g_run and gives the reset something to undo.
        g_switches.*d.live = 5;
        EXPECT_EQ(g_run.*d.setting, s.*d.setting) << d.name;
        ResetSwitches();
        // The reset goes to the values of a fresh RunSettings, not to those published above.
        EXPECT_EQ(g_switches.*d.live, RunSettings{}.*d.setting) << d.name;
    }
    SetRunSettings(saved);
}

// The exit flight turns fly mode on for the rest of the run; the setting stays as confirmed.
TEST(RunSettings, ExitFlightTurnsTheLiveFlyModeOn) {
    const RunSettings saved = g_run;
    PublishRunSettings(RunSettings{});
    // If fly mode were already on, finding it on after the exit flight would prove nothing.
    ASSERT_FALSE(g_switches.flyMode);
    StartExitFlight(10, 20, 30);
    EXPECT_TRUE(ExitFlightRunning());
    EXPECT_TRUE(g_switches.flyMode);
    EXPECT_FALSE(g_run.flyMode);
    // The flight and the live fly mode would carry over into later tests, so both are ended before
    // g_run is put back.
    StopExitFlight();
    ResetSwitches();
    SetRunSettings(saved);
}

TEST(SettingsDialog, DrawsBothLayouts) {
    // SDL reads this variable when video starts, so it has to be set before the first window is
    // opened.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EXPECT_TRUE(PreviewSettingsDialog(3, false));
    EXPECT_TRUE(PreviewSettingsDialog(3, true));
}
} // namespace
