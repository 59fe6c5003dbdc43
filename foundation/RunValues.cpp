// The shared run values: their storage, the switch start values and the result text.
#include "foundation/RunValues.h"

#include <algorithm>
#include <cstring>
#include <string>

float g_frameTimeFactor = 0.01f;
float g_envClock = 0.0f;
float g_modelAnimClock = 1.5f;
unsigned char g_secondsByte = 0;
int g_framePolygons = 0;
unsigned char g_frameParity = 0;

float g_waterLevel = 16.0f * 0.6666f;

int g_windowWidth = 640;
int g_windowHeight = 480;
unsigned char g_windowActive = 1;

RunSettings g_run;
int m_func_obj = 1;
int m_snd = 0;
int m_music = 0;

int bShowGround, bSkyBox, bSkyON, bVeget, bAnimObj, bShadows, bLightTest;
int bDetailTex, bGLFog, bShowFPS, bShowTime, bShowConsole;
int bStopAll, bVegetPH, bRecalcThisPVS, bRipling, bSunRefl;
int g_polygonMode;
int anim_render_mode, anim_specular_on, anim_polygon_mode, anim_bump_factor;
int test_int;

namespace {
// The result text is shown in one message box; more than this is not worth showing.
constexpr size_t kResultTextMax = 16384;

struct RunValuesState {
    // The switches hold their start values before anything runs (ResetSwitches is their one list).
    RunValuesState() { ResetSwitches(); }
    std::string resultText;
};
RunValuesState s_runValues;
} // namespace

bool IsWireframe() {
    return g_polygonMode == kPolygonLine;
}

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
    g_polygonMode = kPolygonFill;
    anim_specular_on = 1;
    anim_polygon_mode = 0;
    anim_bump_factor = 10;
    test_int = 0;
}

void AppendResultText(const char* text) {
    if (!text) return;
    size_t room = kResultTextMax - s_runValues.resultText.size();
    s_runValues.resultText.append(text, std::min(room, std::strlen(text)));
}

const char* GetResultText() {
    return s_runValues.resultText.c_str();
}
