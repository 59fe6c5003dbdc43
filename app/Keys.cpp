// Key presses, typed characters and mouse buttons of the main window.
#include "app/Keys.h"

#include <cstdio>

#include "app/FrameDriver.h"
#include "app/RunSettings.h"
#include "app/ToolWindows.h"
#include "editor/EditorPick.h"
#include "editor/EditorTools.h"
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

// The viewer's own keys, outside the switch tables.
struct ViewerKeysState {
    bool keyList = false;
    bool frameRate = false;
};
// OnChar flips these flags and ResetViewerKeys clears them; other files read them through
// KeyListShown and FrameRateShown.
ViewerKeysState s_viewer;

// Every key a viewer can press, by mode: what the on-screen list, --help and the README show.
const KeyListRow kKeyList[] = {
    {kKeysWalk, "Arrow keys", "walk forward, back and sideways"},
    {kKeysWalk, "Mouse", "look around"},
    {kKeysWalk, "Right button", "jump"},
    {kKeysWalk, "Space", "next page of the information (where the ? shows)"},
    {kKeysWalk, "F1 / F2", "go to the next T-Rex / Brachiosaur"},
    {kKeysWalk | kKeysEditor, "b / s / w", "creature shading / shine / wireframe"},
    {kKeysWalk | kKeysEditor, "+ / -", "creature bump strength"},
    {kKeysWalk | kKeysEditor, "l / r / t", "light test / water ripples / sun on the water"},
    {kKeysWalk, "Escape", "fly away and quit; Escape again quits at once"},
    {kKeysFlyThrough, "Escape", "quit"},
    {kKeysFlyThrough, "Shift+Ctrl+Tab+Backspace", "take the controls"},
    {kKeysEditor, "Left click", "pick an object, a creature, a key point or the ground"},
    {kKeysEditor, "Ctrl + mouse", "look around"},
    {kKeysEditor, "Arrow keys", "fly"},
    {kKeysEditor, "Delete", "delete the selected key point"},
    {kKeysEditor, "Ctrl+Z", "undo"},
    {kKeysEditor, "Ctrl+Y / Ctrl+Shift+Z", "redo"},
    {kKeysEditor, "Ctrl+S", "save all"},
    {kKeysEditor, "Escape", "quit (asks first when there are unsaved changes)"},
    {kKeysWalk | kKeysFlyThrough | kKeysEditor, "F12", "screenshot into SShots/"},
    {kKeysWalk | kKeysFlyThrough | kKeysEditor, "f", "frame rate on / off"},
    {kKeysWalk | kKeysFlyThrough | kKeysEditor, "h or ?", "this list on / off"},
    {kKeysDeveloper, "Shift / Ctrl", "faster / crouch"},
    {kKeysDeveloper, "A B S T", "creatures, sky box, clouds and sun, vegetation"},
    {kKeysDeveloper, "D F G H", "detail texture, fog, ground, shadows"},
    {kKeysDeveloper, "E I", "profiler, frame statistics"},
    {kKeysDeveloper, "L O P", "light test, freeze, wireframe"},
    {kKeysDeveloper, "R / U", "reload textures at the next / same quality"},
    {kKeysDeveloper, "V X", "extra object step, recompute visibility"},
    {kKeysDeveloper, "c / C", "store / restore the camera position"},
    {kKeysDeveloper, ") `", "camera to the island's centre, console"},
    {kKeysDeveloper, "Page Up / Down", "test value"},
};

// A switch that a character toggles, with the name its message prints (none: silent).
struct ToggleKey {
    // Compared exactly, so upper and lower case are separate entries.
    char character;
    int* value;
    const char* name;
};

// DeveloperChar searches this table before its own switch, and OnChar asks DeveloperChar before
// CommonChar. A character added here therefore hides the same character in those later places. 'L'
// here and 'l' in the common table flip the same switch.
const ToggleKey kDeveloperToggles[] = {
    {'A', &g_switches.bAnimObj, "bAnimObj"},     {'B', &g_switches.bSkyBox, "bSkyBox"},
    {'D', &g_switches.bDetailTex, "bDetailTex"}, {'E', &g_switches.bShowTime, "bShowTime"},
    {'F', &g_switches.bGLFog, "bGLFog"},         {'G', &g_switches.bShowGround, "bShowGround"},
    {'H', &g_switches.bShadows, "bShadows"},     {'I', &g_switches.bShowFPS, "bShowFPS"},
    {'L', &g_switches.bLightTest, "bLightTest"}, {'O', &g_switches.bStopAll, "bStopAll"},
    {'S', &g_switches.bSkyON, "bSkyON"},         {'T', &g_switches.bVeget, "bVeget"},
    {'V', &g_switches.bVegetPH, "bVegetPH"},     {'X', &g_switches.bRecalcThisPVS, "bRecalcThisPVS"},
    {'`', &g_switches.bShowConsole, nullptr},
};

// Open to whoever has the controls, developer mode or not.
const ToggleKey kCommonToggles[] = {
    {'l', &g_switches.bLightTest, "bLightTest"},
    {'r', &g_switches.bRipling, "bRipling"},
    {'t', &g_switches.bSunRefl, "bSunRefl"},
};

// A counter that a character steps, wrapping after `last` to 0.
struct CounterKey {
    char character;
    int* value;
    // The highest value itself still counts: with last = 2 the key steps 0, 1, 2 and then 0 again.
    int last;
    const char* name;
};

const CounterKey kCommonCounters[] = {
    {'b', &g_switches.anim_render_mode, 2, "anim_render_mode"},
    {'s', &g_switches.anim_specular_on, 1, "anim_specular_on"},
    {'w', &g_switches.anim_polygon_mode, 2, "anim_polygon_mode"},
};

// Flips the first entry that matches and returns true, which tells the caller to look no further;
// false leaves the character for the next table or switch.
bool ApplyToggle(const ToggleKey* table, int count, int c) {
    for (int i = 0; i < count; i++) {
        if (table[i].character != c) continue;
        *table[i].value = !*table[i].value;
        // Printed after the flip, so the message shows the new state. The flip leaves only 0 or 1:
        // a stored 2 becomes 0, and 1 on the press after that.
        if (table[i].name) ConsolePrintf("%s %d", table[i].name, *table[i].value);
        return true;
    }
    return false;
}

// Same contract as ApplyToggle, for switches with more than two states or a negative start. With
// last = 2, a stored 1 becomes 2, a stored 2 becomes 3 and wraps to 0, and a stored -5 becomes -4
// and is set to 0.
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

// Keeps the factor within 1 to 10; at a limit the key changes nothing but still prints and passes
// the value on. The animation code gets tenths: 10 is sent as 1.0 and 1 as 0.1.
void StepBumpFactor(int delta) {
    g_switches.anim_bump_factor += delta;
    if (g_switches.anim_bump_factor > 10) g_switches.anim_bump_factor = 10;
    if (g_switches.anim_bump_factor < 1) g_switches.anim_bump_factor = 1;
    ConsolePrintf("anim_bump_factor %d", g_switches.anim_bump_factor);
    OrbAnimSetBumpFactor(g_switches.anim_bump_factor * 0.1f);
}

// Returns false for characters it does not know, so that OnChar can offer them to CommonChar; the
// common keys thus keep working in developer mode.
bool DeveloperChar(int c) {
    if (ApplyToggle(kDeveloperToggles, int(sizeof kDeveloperToggles / sizeof kDeveloperToggles[0]), c))
        return true;
    switch (c) {
    case ')':
        g_camera.x = 512;
        g_camera.y = 512;
        // The height is taken at the new place, 2 above the ground there; keeping the old z could
        // leave the camera under the terrain.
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
        // Any value other than GL_LINE turns into GL_LINE, so the first press gives wireframe
        // whatever was stored before.
        g_switches.polygonMode = g_switches.polygonMode == GL_LINE ? GL_FILL : GL_LINE;
        return true;
    case 'R':
        ReloadTextures(true);
        return true;
    case 'U':
        ReloadTextures(false);
        LoadBaseTextures(g_switches.bShowGround != 0, &g_rain);
        return true;
    default:
        return false;
    }
}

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

// The first Escape normally starts the exit flight, and a second one during the flight quits. In
// fly mode the first one quits already.
void OnEscape() {
    // The editor asks before unsaved work is lost; Cancel keeps it running.
    if (g_run.editorMode && !EditorMayQuit()) return;
    // Set only after the editor's question, so a cancelled quit leaves the music playing.
    g_musicWanted = false;
    if (ExitFlightRunning() || g_switches.flyMode) {
        WinPostQuitMessage();
        return;
    }
    // From here OnChar ignores most characters, but it tests for Escape before it looks at this
    // flag, so the second Escape still gets through.
    g_userControl = 0;
    const float tx = g_camera.x - 16, ty = g_camera.y;
    float tz = CTerrainDLL::GetAprZ(tx, ty) + 14;
    // The flight never ends lower than it starts: with ground at 20 the target is 34, but a camera
    // already at 50 stays at 50.
    if (tz < g_camera.z) tz = g_camera.z;
    StartExitFlight(tx, ty, tz);
    // A butterfly swarm rises where the flight ends.
    RemoveAllPlacedEffects();
    // Must follow the removal above, which would otherwise take this effect away too. The casts
    // drop the fraction of the position.
    AddPlacedEffect(int(tx), int(ty), kPlacedEffectStorm, 0, 12, 16);
}

} // namespace

// The rows are static storage, so the caller must not free them; count may be null.
const KeyListRow* KeyListRows(int* count) {
    if (count) *count = int(sizeof kKeyList / sizeof kKeyList[0]);
    return kKeyList;
}

// Picks exactly one base mode, the editor winning over the control flag, then adds the developer
// bit: walking in developer mode gives 1 | 8 = 9.
unsigned CurrentKeyListModes() {
    unsigned modes = g_run.editorMode ? kKeysEditor : !g_userControl ? kKeysFlyThrough : kKeysWalk;
    if (IsDeveloperMode()) modes |= kKeysDeveloper;
    return modes;
}

// The result is always terminated and is cut off when the buffer is too small; a null or
// zero-sized buffer is left alone.
void FormatKeyList(char* out, unsigned long size) {
    if (!out || size == 0) return;
    out[0] = 0;
    size_t used = 0;
    auto add = [&](const char* text) {
        const int n = snprintf(out + used, size - used, "%s", text);
        // snprintf returns the length it wanted, not what it wrote. With size 10, used 4 and a
        // text of 8, only 5 characters fit, so used stops at 9 and later calls add nothing; adding
        // the full 8 would make size - used wrap around.
        if (n > 0) used += size_t(n) < size - used ? size_t(n) : size - used - 1;
    };
    const struct {
        unsigned mode;
        const char* title;
    } kGroups[] = {{kKeysWalk, "Walk (demo mode 0):\n"},
                   {kKeysFlyThrough, "Fly-through and the shader demos:\n"},
                   {kKeysEditor, "Editor (developer mode):\n"},
                   {kKeysDeveloper, "Developer mode, besides the keys above:\n"}};
    for (const auto& g : kGroups) {
        add(g.title);
        for (const KeyListRow& row : kKeyList) {
            // A row with several mode bits is printed once under each of its groups, so "F12"
            // appears three times.
            if (!(row.modes & g.mode)) continue;
            char line[160];
            // The padding lines up the actions. A key text longer than 26 characters is not cut
            // but pushes its action to the right.
            snprintf(line, sizeof line, "  %-26s %s\n", row.keys, row.action);
            add(line);
        }
    }
}

bool KeyListShown() {
    return s_viewer.keyList;
}
bool FrameRateShown() {
    return s_viewer.frameRate;
}
void ResetViewerKeys() {
    s_viewer = ViewerKeysState{};
}

// In editor mode a key that OnEditorShortcut takes never reaches the switch below.
void OnKeyDown(int virtualKey, int modifiers) {
    if (g_run.editorMode && OnEditorShortcut(virtualKey, modifiers)) return;
    switch (virtualKey) {
    case VK_PRIOR:
    case VK_NEXT:
        if (!IsDeveloperMode()) return;
        g_switches.test_int += virtualKey == VK_PRIOR ? -1 : 1;
        ConsolePrintf("test_int %d", g_switches.test_int);
        // The stored value is shifted by 5 on its way out: test_int 7 is sent as 2, and 5 as 0.
        OrbAnimSetTestInt(g_switches.test_int - 5);
        return;
    case VK_F1:
        JumpToCreature("rex.", g_camera);
        return;
    case VK_F2:
        JumpToCreature("brach.", g_camera);
        return;
    case VK_DELETE:
        if (ToolWindowsExist()) WinPostCommand(ToolWindowId(kToolWaypoints), kWaypointDeleteCommand);
        return;
    case VK_F12:
        TakeScreenshot();
        return;
    default:
        return;
    }
}

// The order of the tests sets who may use a key: Escape and the viewer's keys first, then the
// control flag, then developer keys, then common ones.
void OnChar(int character) {
    if (character == VK_ESCAPE) {
        OnEscape();
        return;
    }
    // The viewer's own keys work in every mode, also while the movie has the controls.
    if (character == 'h' || character == '?') {
        s_viewer.keyList = !s_viewer.keyList;
        return;
    }
    if (character == 'f') {
        s_viewer.frameRate = !s_viewer.frameRate;
        return;
    }
    if (!g_userControl) return;
    if (IsDeveloperMode() && DeveloperChar(character)) return;
    CommonChar(character);
}

// In editor mode the function ends after the pick, so the right button never makes the camera jump
// there. Releases do nothing in either mode.
void OnMouseButton(int button, bool down, int x, int y) {
    if (g_run.editorMode) {
        if (button == 1 && down) PickAtCursor(x, y, g_windowWidth, g_windowHeight);
        return;
    }
    if (MainCameraIsControlled() && button == 2 && down) Jump();
}
