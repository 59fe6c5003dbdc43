// "- Environment -": the sky path, the rain and butterfly switches of "data\map.ini", and holes in
// the terrain at the editor cursor.
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/EditHistory.h"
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

// The ids need to be unique only within this tool, because commands are routed by tool first. The
// timing window uses 1048 as well, for adding a key.
constexpr int kCmdSkyBox = 1041, kCmdRain = 1002, kCmdBflies = 1004, kCmdTagHole = 1048;

// The widgets edit these values directly, so they can be ahead of the running settings until the
// posted command is handled.
struct EnvironmentToolState {
    bool initialised = false;
    char skyPath[kSkyPathBytes] = {};
    bool rain = false, butterflies = false;
};
EnvironmentToolState s_env;

// Runs on the first draw. The boxes start from the running values, which the settings reader
// receives by pointer and may replace.
void Initialise() {
    s_env.initialised = true;
    ReadSkyPath(s_env.skyPath, sizeof s_env.skyPath);
    int rain = g_rain, butterflies = bBFlies;
    ReadEnvironmentEffectSettings(&rain, &butterflies);
    s_env.rain = rain != 0;
    s_env.butterflies = butterflies != 0;
}

// Choosing, undo and redo all come through here. A path of more than 128 characters is cut to fit
// the buffer. The ini file is written before the reload starts, so a reload that reads it meets
// the new path.
void ApplySkyPath(const std::string& path) {
    std::snprintf(s_env.skyPath, sizeof s_env.skyPath, "%s", path.c_str());
    WriteIniString(s_env.skyPath, "skybox", kMapIniFile);
    // The reload reads `rain` again; the box shows what it found.
    LoadBaseTextures(g_switches.bShowGround != 0, &g_rain);
    s_env.rain = g_rain != 0;
}

void ChooseSkyBox() {
    // The dialog lists the sky's folder and may move up and down from it.
    char chosen[512] = {};
    // A copy is needed because the chosen path is written into the same buffer. It also serves as
    // the undo value.
    const std::string before = s_env.skyPath;
    const bool ok =
        UiOpenFileDialog("Open", s_env.skyPath[0] ? s_env.skyPath : ".", "", chosen, sizeof chosen);
    if (ok) SkyPathFromChosenFile(chosen, s_env.skyPath, sizeof s_env.skyPath);
    const std::string after = s_env.skyPath;
    // This runs after a cancelled dialog too, with the path unchanged; the comparison below then
    // keeps it out of the edit history.
    ApplySkyPath(after);
    // Written to data\map.ini at once: undoable, never unsaved.
    if (after != before)
        RecordEdit(
            "SkyBox", kEditsNothing, [before] { ApplySkyPath(before); }, [after] { ApplySkyPath(after); });
}

// Sets the box as well as the setting, because undo and redo arrive without a click on the box.
void ApplyRain(bool on) {
    s_env.rain = on;
    SetRainSetting(on ? 1 : 0);
}

void ApplyButterflies(bool on) {
    s_env.butterflies = on;
    SetButterflySetting(on ? 1 : 0);
}

} // namespace

bool EnvironmentToolRainBox() {
    return s_env.rain;
}

void DrawEnvironmentTool(WinId window) {
    if (!s_env.initialised) Initialise();
    // The button shows the sky path.
    char label[kSkyPathBytes + 16];
    // ImGui shows only the text before "##". The 16 extra bytes keep that suffix from being cut
    // off behind a path of full length.
    std::snprintf(label, sizeof label, "%s##1041", s_env.skyPath[0] ? s_env.skyPath : "SkyBox");
    if (ImGui::Button(label, ImVec2(-1, 0))) PostToolCommand(window, kCmdSkyBox);
    // The box flips its value while it is drawn; the command only applies what the box then holds.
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
    case kCmdRain: {
        // This is the value after the click, so undo applies the opposite: ticking the box gives
        // true, and undo calls ApplyRain(false). The lambdas hold a copy because they run after
        // this function has returned.
        const bool on = s_env.rain;
        ApplyRain(on);
        RecordEdit(
            "Rain", kEditsNothing, [on] { ApplyRain(!on); }, [on] { ApplyRain(on); });
        break;
    }
    case kCmdBflies: {
        const bool on = s_env.butterflies;
        ApplyButterflies(on);
        RecordEdit(
            "Bflies", kEditsNothing, [on] { ApplyButterflies(!on); }, [on] { ApplyButterflies(on); });
        break;
    }
    case kCmdTagHole: {
        const int x = g_editor.cursorX, y = g_editor.cursorY;
        // The cell is copied into the lambda, so the hole stays tied to this cell even if the
        // cursor moves later.
        EditStaticCells("Tag Hole", x, y, 0, [x, y] { CTerrainDLL::TagHole(x, y); });
        break;
    }
    default:
        break;
    }
}
