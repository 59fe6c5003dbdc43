/*
 * Defines the global switches as plain ints and sets them in bulk, through one function for the
 * dialog's share that both startup and the full reset reuse.
 */
#include "app/Switches.h"

#include "platform/gl/Gl.h"

// Zero until g_dialogStart's constructor runs, so another file's static initialiser may still read
// 0 here.
int bShowGround, bSkyBox, bSkyON, bVeget, bAnimObj, bShadows, bLightTest;
int bDetailTex = 1, bGLFog = 1, bShowFPS = 1, bShowTime = 0, bShowConsole = 1;
int bStopAll = 0, bVegetPH = 0, bRecalcThisPVS = 0, bRipling = 1, bSunRefl = 1;
int g_polygonMode = GL_FILL;
int anim_render_mode = -1, anim_specular_on = 1, anim_polygon_mode = 0, anim_bump_factor = 10;
int test_int = 0;

namespace {
// Until the settings dialog has run, the dialog switches hold the dialog's defaults.
struct DialogStart {
    DialogStart() { ApplyDialogSwitches(DialogSwitches{}); }
} g_dialogStart;
} // namespace

bool IsWireframe() {
    return g_polygonMode == GL_LINE;
}

// Values are copied unclamped; demo mode 3, for example, arrives as animRenderMode 3 - 2 = 1.
void ApplyDialogSwitches(const DialogSwitches& values) {
    bShowGround = values.showGround;
    bSkyBox = values.skybox;
    bSkyON = values.clouds;
    bVeget = values.trees;
    bAnimObj = values.animObj;
    bShadows = values.shadows;
    bLightTest = values.lightTest;
    anim_render_mode = values.animRenderMode;
}

// Discards confirmed dialog choices: trees confirmed as 0 return to 1. The literals repeat the
// initialisers above, so change both together.
void ResetSwitches() {
    ApplyDialogSwitches(DialogSwitches{});
    bDetailTex = 1;
    bGLFog = 1;
    bShowFPS = 1;
    bShowTime = 0;
    bShowConsole = 1;
    bStopAll = 0;
    bVegetPH = 0;
    bRecalcThisPVS = 0;
    bRipling = 1;
    bSunRefl = 1;
    g_polygonMode = GL_FILL;
    anim_specular_on = 1;
    anim_polygon_mode = 0;
    anim_bump_factor = 10;
    test_int = 0;
}
