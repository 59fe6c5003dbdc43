// The shared run values: their storage, the switch start values and the result text.
#include "foundation/RunValues.h"

#include <algorithm>
#include <cstring>
#include <string>

FrameClock g_frameClock;

float g_waterLevel = 16.0f * 0.6666f;

int g_windowWidth = 640;
int g_windowHeight = 480;
unsigned char g_windowActive = 1;

RunSwitches g_switches;

namespace {
// The result text is shown in one message box; more than this is not worth showing.
constexpr size_t kResultTextMax = 16384;

// Apart from the state struct: both are constant-initialised, so they hold their start values
// before any other module's start-up code can read them.
RunSettings s_run;

struct RunValuesState {
    std::string resultText;
};
RunValuesState s_runValues;
} // namespace

const RunSettings& g_run = s_run;

void SetRunSettings(const RunSettings& settings) {
    s_run = settings;
}

RunSettings& EditRunSettings() {
    return s_run;
}

bool IsWireframe() {
    return g_switches.polygonMode == kPolygonLine;
}

void ApplyDialogSwitches(const RunSettings& s) {
    g_switches.bShowGround = s.showGround;
    g_switches.bSkyBox = s.skyBox;
    g_switches.bSkyON = s.skyOn;
    g_switches.bVeget = s.veget;
    g_switches.bAnimObj = s.animObj;
    g_switches.bShadows = s.shadows;
    g_switches.bLightTest = s.lightTest;
    g_switches.anim_render_mode = s.animRenderMode;
    g_switches.flyMode = s.flyMode;
    g_switches.precPVS = s.precPVS;
}

// The start values are the member initialisers of RunSwitches (its one list).
void ResetSwitches() {
    g_switches = RunSwitches{};
}

void AppendResultText(const char* text) {
    if (!text) return;
    size_t room = kResultTextMax - s_runValues.resultText.size();
    s_runValues.resultText.append(text, std::min(room, std::strlen(text)));
}

const char* GetResultText() {
    return s_runValues.resultText.c_str();
}
