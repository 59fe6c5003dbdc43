// Key presses, typed characters and mouse buttons of the main window.
#include "app/Keys.h"

#include "app/FrameDriver.h"
#include "app/RunSettings.h"
#include "app/ToolWindows.h"
#include "editor/EditorPick.h"
#include "camera/Camera.h"
#include "camera/Capture.h"
#include "characters/Creatures.h"
#include "characters/InfoOverlay.h"
#include "effects/Butterflies.h"
#include "effects/PlacedEffects.h"
#include "external/anim/OrbAnim.h"
#include "external/terrain/TerrainDLL.h"
#include "foundation/Log.h"
#include "foundation/RunValues.h"
#include "foundation/Settings.h"
#include "platform/gl/Gl.h"
#include "platform/window/Window.h"
#include "textures/BaseTextures.h"
#include "textures/TextureRegistry.h"

namespace {

// A switch that a character toggles, with the name its message prints (none: silent).
struct ToggleKey {
    char character;
    int* value;
    const char* name;
};

// DeveloperChar searches this table before its own switch, so a letter listed here would hide a
// case for the same letter there. Upper and lower case are separate keys.
const ToggleKey kDeveloperToggles[] = {
    {'A', &bAnimObj, "bAnimObj"},     {'B', &bSkyBox, "bSkyBox"},
    {'D', &bDetailTex, "bDetailTex"}, {'E', &bShowTime, "bShowTime"},
    {'F', &bGLFog, "bGLFog"},         {'G', &bShowGround, "bShowGround"},
    {'H', &bShadows, "bShadows"},     {'I', &bShowFPS, "bShowFPS"},
    {'L', &bLightTest, "bLightTest"}, {'O', &bStopAll, "bStopAll"},
    {'S', &bSkyON, "bSkyON"},         {'T', &bVeget, "bVeget"},
    {'V', &bVegetPH, "bVegetPH"},     {'X', &bRecalcThisPVS, "bRecalcThisPVS"},
    {'`', &bShowConsole, nullptr},
};

// These also work outside developer mode. 'l' flips the same switch as the developer's 'L'.
const ToggleKey kCommonToggles[] = {
    {'l', &bLightTest, "bLightTest"},
    {'r', &bRipling, "bRipling"},
    {'t', &bSunRefl, "bSunRefl"},
};

// A counter that a character steps, wrapping after `last` to 0.
struct CounterKey {
    char character;
    int* value;
    int last;
    const char* name;
};

const CounterKey kCommonCounters[] = {
    {'b', &anim_render_mode, 2, "anim_render_mode"},
    {'s', &anim_specular_on, 1, "anim_specular_on"},
    {'w', &anim_polygon_mode, 2, "anim_polygon_mode"},
};

// The first matching entry wins. The switch ends up as 0 or 1 whatever it held, so 5 becomes 0 and
// then 1. True tells the caller that the character is used up.
bool ApplyToggle(const ToggleKey* table, int count, int c) {
    for (int i = 0; i < count; i++) {
        if (table[i].character != c) continue;
        *table[i].value = !*table[i].value;
        if (table[i].name) ConsolePrintf("%s %d", table[i].name, *table[i].value);
        return true;
    }
    return false;
}

// The next value is worked out in a local and stored once it is in range: with last = 2 the cycle
// is 0, 1, 2, 0, and a start of -1 or -5 gives 0.
bool ApplyCounter(int c) {
    for (const CounterKey& k : kCommonCounters) {
        if (k.character != c) continue;
        int v = *k.value + 1;
        // A negative start (no mode chosen) also begins the cycle at 0.
        if (v > k.last || v < 0) v = 0;
        *k.value = v;
        ConsolePrintf("%s %d", k.name, v);
        return true;
    }
    return false;
}

// Keeps the factor within 1 to 10 and passes a tenth of it on, 0.1 to 1.0. At a limit the key
// changes nothing, but the value is still printed and sent again.
void StepBumpFactor(int delta) {
    anim_bump_factor += delta;
    if (anim_bump_factor > 10) anim_bump_factor = 10;
    if (anim_bump_factor < 1) anim_bump_factor = 1;
    ConsolePrintf("anim_bump_factor %d", anim_bump_factor);
    OrbAnimSetBumpFactor(anim_bump_factor * 0.1f);
}

// Returns false for a character it doesn't use, which lets OnChar offer it to CommonChar.
bool DeveloperChar(int c) {
    if (ApplyToggle(kDeveloperToggles, int(sizeof kDeveloperToggles / sizeof kDeveloperToggles[0]), c))
        return true;
    switch (c) {
    case ')':
        g_camera.x = 512;
        g_camera.y = 512;
        // The height is looked up at the same point the camera is moved to, plus 2, so the two
        // coordinate pairs must be changed together.
        g_camera.z = CTerrainDLL::GetAprZ(512, 512) + 2;
        return true;
    case 'C':
        RestoreCamera();
        ConsolePrintf("Camera position restored");
        return true;
    case 'c':
        StoreCamera();
        ConsolePrintf("Camera position stored");
        return true;
    case 'P':
        // Anything other than GL_LINE turns into GL_LINE, so the first press shows wireframe from
        // any other starting mode.
        g_polygonMode = g_polygonMode == GL_LINE ? GL_FILL : GL_LINE;
        return true;
    case 'R':
        ReloadTextures(true);
        return true;
    case 'U':
        ReloadTextures(false);
        LoadBaseTextures(bShowGround != 0, &g_rain);
        return true;
    default:
        return false;
    }
}

// The toggle, counter and switch characters don't overlap, so the order of the three lookups has
// no effect. A new key must keep it that way or it will be shadowed.
bool CommonChar(int c) {
    if (ApplyToggle(kCommonToggles, int(sizeof kCommonToggles / sizeof kCommonToggles[0]), c)) return true;
    if (ApplyCounter(c)) return true;
    switch (c) {
    case ' ':
        NextInfoPage();
        return true;
    case '+':
        StepBumpFactor(+1);
        return true;
    case '-':
        StepBumpFactor(-1);
        return true;
    default:
        return false;
    }
}

// Starts a flight out of the scene, or quits at once when that flight is already running or fly
// mode is on. A second Escape during the flight thus ends the program.
void OnEscape() {
    g_musicWanted = false;
    if (ExitFlightRunning() || g_run.flyMode) {
        WinPostQuitMessage();
        return;
    }
    // From here OnChar ignores typed characters except Escape, which it tests before this flag.
    g_userControl = 0;
    const float tx = g_camera.x - 16, ty = g_camera.y;
    // The flight ends 16 units back along x and 14 above the ground there, but never below the
    // present height: with ground at 30 the target is 44, or 60 if the camera is already at 60.
    float tz = CTerrainDLL::GetAprZ(tx, ty) + 14;
    if (tz < g_camera.z) tz = g_camera.z;
    StartExitFlight(tx, ty, tz);
    // A butterfly swarm rises where the flight ends.
    RemoveAllPlacedEffects();
    // Must follow the removal, which would otherwise take this new effect away as well.
    AddPlacedEffect(int(tx), int(ty), kPlacedEffectStorm, 0, 12, 16);
}

} // namespace

// Doesn't look at g_userControl, so these keys also act while OnChar is dropping characters. Page
// Up and Page Down alone need developer mode.
void OnKeyDown(int virtualKey) {
    switch (virtualKey) {
    case VK_PRIOR:
    case VK_NEXT:
        if (!IsDeveloperMode()) return;
        test_int += virtualKey == VK_PRIOR ? -1 : 1;
        ConsolePrintf("test_int %d", test_int);
        // The value passed on is shifted by 5, so a test_int of 5 arrives as 0 and lower ones as
        // negative numbers.
        OrbAnimSetTestInt(test_int - 5);
        return;
    case VK_F1:
        JumpToCreature("rex.");
        return;
    case VK_F2:
        JumpToCreature("brach.");
        return;
    case VK_DELETE:
        // The window id is asked for only once the tool windows exist.
        if (ToolWindowsExist()) WinPostCommand(ToolWindowId(kToolWaypoints), kWaypointDeleteCommand);
        return;
    case VK_F12:
        TakeScreenshot();
        return;
    default:
        return;
    }
}

void OnChar(int character) {
    // Tested before the control flag, so the user can still leave while control is taken away.
    if (character == VK_ESCAPE) {
        OnEscape();
        return;
    }
    if (!g_userControl) return;
    // Developer keys come first; what they don't use falls through, so a developer has the common
    // keys too.
    if (IsDeveloperMode() && DeveloperChar(character)) return;
    CommonChar(character);
}

// Editor mode takes over the mouse completely: the left button picks and the others do nothing.
// The right button jumps only outside it, while the main camera is controlled.
void OnMouseButton(int button, bool down, int x, int y) {
    if (g_run.editorMode) {
        if (button == 1 && down) PickAtCursor(x, y, g_windowWidth, g_windowHeight);
        return;
    }
    if (MainCameraIsControlled() && button == 2 && down) Jump();
}
