// "- Environment -": the sky path, the rain and butterfly switches of "data\map.ini", and holes in
// the terrain at the editor cursor.
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/EditorSelection.h"
#include "editor/EditorTools.h"
#include "editor/EnvironmentSettings.h"
#include "editor/ObjectToolForm.h"
#include "effects/Butterflies.h"
#include "effects/Rain.h"
#include "external/terrain/TerrainDLL.h"
#include "foundation/RunValues.h"
#include "foundation/Settings.h"
#include "imgui.h"
#include "platform/ui/Ui.h"
#include "textures/BaseTextures.h"

namespace {

constexpr int kCmdSkyBox = 1041, kCmdRain = 1002, kCmdBflies = 1004, kCmdTagHole = 1048;

struct EnvironmentToolState {
    bool initialised = false;
    char skyPath[kSkyPathBytes] = {};
    bool rain = false, butterflies = false;
};
EnvironmentToolState s_env;

void Initialise() {
    s_env.initialised = true;
    ReadSkyPath(s_env.skyPath, sizeof s_env.skyPath);
    int rain = g_rain, butterflies = bBFlies;
    ReadEnvironmentEffectSettings(&rain, &butterflies);
    s_env.rain = rain != 0;
    s_env.butterflies = butterflies != 0;
}

void ChooseSkyBox() {
    // The dialog lists the sky's folder and may move up and down from it.
    char chosen[512] = {};
    const bool ok =
        UiOpenFileDialog("Open", s_env.skyPath[0] ? s_env.skyPath : ".", "", chosen, sizeof chosen);
    if (ok) SkyPathFromChosenFile(chosen, s_env.skyPath, sizeof s_env.skyPath);
    WriteIniString(s_env.skyPath, "skybox", kMapIniFile);
    // The reload reads `rain` again; the box shows what it found.
    LoadBaseTextures(bShowGround != 0, &g_rain);
    s_env.rain = g_rain != 0;
}

} // namespace

bool EnvironmentToolRainBox() {
    return s_env.rain;
}

void DrawEnvironmentTool(WinId window) {
    if (!s_env.initialised) Initialise();
    // The button shows the sky path.
    char label[kSkyPathBytes + 16];
    std::snprintf(label, sizeof label, "%s##1041", s_env.skyPath[0] ? s_env.skyPath : "SkyBox");
    if (ImGui::Button(label, ImVec2(-1, 0))) PostToolCommand(window, kCmdSkyBox);
    if (ImGui::Checkbox("Rain", &s_env.rain)) PostToolCommand(window, kCmdRain);
    ImGui::SameLine();
    if (ImGui::Checkbox("Bflies", &s_env.butterflies)) PostToolCommand(window, kCmdBflies);
    ImGui::SameLine();
    if (ImGui::Button("Tag Hole")) PostToolCommand(window, kCmdTagHole);
}

void OnEnvironmentCommand(int command) {
    switch (command) {
    case kCmdSkyBox:
        ChooseSkyBox();
        break;
    case kCmdRain:
        SetRainSetting(s_env.rain ? 1 : 0);
        break;
    case kCmdBflies:
        SetButterflySetting(s_env.butterflies ? 1 : 0);
        break;
    case kCmdTagHole:
        CTerrainDLL::TagHole(g_editor.cursorX, g_editor.cursorY);
        break;
    default:
        break;
    }
}
