// The editor's modeless tool windows, their placements in "wpos\" and their messages.
#include "app/ToolWindows.h"

#include <cstdio>

#include "foundation/Log.h"
#include "platform/fs/Fs.h"
#include "platform/ui/Ui.h"
#include "platform/window/Placement.h"

namespace {

struct ToolWindowInfo {
    const char* name;
    const char* title;
    int dialogTemplate;
};
// The fixed order: creation, placements and destruction all follow it.
const ToolWindowInfo kTools[kToolWindowCount] = {
    {"edit_dlg", "Static objects", 141},
    {"anim_dlg", "Characters", 141},
    {"eff_dlg", "Particle systems", 141},
    {"env_dlg", "- Environment -", 149},
    {"wpt_dlg", "Monster Way Points / Timing", 163},
};
// Where a window stands without a placement file: the object tools in a column beside the main
// window, the timing window (827 x 50 dialog units, its slider 680 wide) under it.
constexpr int kToolWidth = 300;
constexpr int kNarrowToolWidth = 240; // "Save", "Load", "Info" and "Save all" in one row
constexpr int kToolHeight = 220;
constexpr int kEnvironmentHeight = 70;
constexpr int kTimingWidth = 1240;
constexpr int kTimingHeight = 96;

struct ToolWindowsState {
    WinId windows[kToolWindowCount] = {};
    ToolWindowHandler handlers[kToolWindowCount] = {};
    ToolWindowDrawer drawers[kToolWindowCount] = {};
    // Storage that outlives each draw call: the pump passes the address of an element as the
    // untyped user pointer, and DrawTool reads the window's number back through it.
    int indices[kToolWindowCount] = {0, 1, 2, 3, 4};
    bool exist = false;
};
ToolWindowsState s_tools;

void PlacementPath(const char* name, char* out, size_t size) {
    // snprintf cuts a path that is too long but still terminates it. "wpos\main_wnd" takes 13
    // characters, well within the callers' 64 bytes.
    snprintf(out, size, "wpos\\%s", name);
}

// Moves a placement inside the work area, keeping its size: a file written on a larger desktop
// (or edited) must not put the window where nobody can reach it.
WindowPlacement FittedPlacement(const WindowPlacement& p, const WinRect& area) {
    WindowPlacement q = p;
    const int w = p.right - p.left, h = p.bottom - p.top;
    int x = p.left, y = p.top;
    WinFitInWorkArea(area, w, h, &x, &y);
    q.left = x;
    q.top = y;
    q.right = x + w;
    q.bottom = y + h;
    return q;
}

void ApplyPlacementFile(WinId window, const char* name) {
    char path[64];
    PlacementPath(name, path, sizeof path);
    WindowPlacement p;
    if (ReadPlacementFile(path, &p)) WinSetPlacement(window, FittedPlacement(p, WinWorkArea()));
}

void SavePlacementFile(WinId window, const char* name) {
    FsCreateDirectory("wpos");
    char path[64];
    PlacementPath(name, path, sizeof path);
    // A failed write is only logged, so the remaining placements are still saved and the windows
    // still destroyed.
    if (!WritePlacementFile(path, WinGetPlacement(window))) ConsolePrintf("Warning: cannot write %s", path);
}

void DrawTool(void* user) {
    int index = *static_cast<int*>(user);
    if (s_tools.drawers[index]) s_tools.drawers[index](index);
}

} // namespace

const char* ToolWindowName(int index) {
    // An index out of range gives an empty string, not null, so the result can be used as text
    // directly.
    return index >= 0 && index < kToolWindowCount ? kTools[index].name : "";
}

void SetToolWindowHandler(int index, ToolWindowHandler handler) {
    if (index >= 0 && index < kToolWindowCount) s_tools.handlers[index] = handler;
}

void SetToolWindowDrawer(int index, ToolWindowDrawer drawer) {
    if (index >= 0 && index < kToolWindowCount) s_tools.drawers[index] = drawer;
}

void CreateToolWindows(WinId mainWindow) {
    if (s_tools.exist) return;
    int mx = 0, my = 0, mw = 0, mh = 0;
    WinGetWindowRect(mainWindow, &mx, &my, &mw, &mh);
    const WinRect area = WinWorkArea();
    // Where the column of tools does not fit beside the centred main window, the main window
    // moves to the left edge, so the tools cover as little of it as they must.
    if (mx + mw + 8 + kToolWidth > area.x + area.width - kWinFrameRoom && mx > area.x) {
        mx = area.x;
        WinSetWindowRect(mainWindow, mx, my, mw, mh);
    }
    // The column narrows (down to what its buttons need) to fit beside the main window.
    const int room = area.x + area.width - kWinFrameRoom - (mx + mw + 8);
    const int toolWidth = room >= kToolWidth         ? kToolWidth
                          : room >= kNarrowToolWidth ? room
                                                     : kNarrowToolWidth;
    for (int i = 0; i < kToolWindowCount; ++i) {
        int x = mx + mw + 8, y = my + i * (kToolHeight + 30), w = toolWidth, h = kToolHeight;
        if (i == kToolEnvironment) h = kEnvironmentHeight;
        if (i == kToolWaypoints) {
            x = mx;
            y = my + mh + 40;
            w = kTimingWidth < area.width ? kTimingWidth : area.width;
            h = kTimingHeight;
        }
        // On a small desktop the windows overlap the main window rather than leave the screen.
        WinFitInWorkArea(area, w, h, &x, &y);
        const WinId window = WinCreateWindow(kTools[i].title, x, y, w, h, false, false);
        s_tools.windows[i] = window;
        if (window && !UiCreateToolHost(window))
            ConsolePrintf("Warning: no UI for the %s window", kTools[i].name);
        WinShowWindow(window, true);
    }
    s_tools.exist = true;
    for (int i = 0; i < kToolWindowCount; ++i) ApplyPlacementFile(s_tools.windows[i], kTools[i].name);
    ApplyPlacementFile(mainWindow, kMainWindowPlacementName);
}

bool ToolWindowsExist() {
    return s_tools.exist;
}

WinId ToolWindowId(int index) {
    return s_tools.exist && index >= 0 && index < kToolWindowCount ? s_tools.windows[index] : 0;
}

void PumpToolWindowMessages() {
    if (!s_tools.exist) return;
    for (int i = 0; i < kToolWindowCount; ++i) {
        WinId w = s_tools.windows[i];
        if (!w) continue;
        WinMessage m;
        // Only messages addressed to this very window; the close signal belongs to the main loop.
        if (WinPeekMessage(w, &m) && m.window == w && m.type != WinMessageType::Quit &&
            WinGetMessage(w, &m)) {
            // Closing a tool window only hides it; the editor needs it for the whole run.
            if (m.type == WinMessageType::Close) WinShowWindow(w, false);
            // The handler also receives the close message, after the window has been hidden.
            if (s_tools.handlers[i]) s_tools.handlers[i](i, m);
        }
        // Requested whether or not a message arrived, and after the handler, so the drawer sees
        // what the handler changed.
        if (s_tools.drawers[i]) UiDrawToolWindow(w, DrawTool, &s_tools.indices[i]);
    }
}

void SaveToolWindowPlacementsAndDestroy(WinId mainWindow) {
    if (!s_tools.exist) return;
    // Placements are read from the live windows, so all of them are written before the first
    // window is destroyed.
    for (int i = 0; i < kToolWindowCount; ++i) SavePlacementFile(s_tools.windows[i], kTools[i].name);
    SavePlacementFile(mainWindow, kMainWindowPlacementName);
    for (int i = 0; i < kToolWindowCount; ++i) {
        UiDestroyToolHost(s_tools.windows[i]);
        WinDestroyWindow(s_tools.windows[i]);
        s_tools.windows[i] = 0;
    }
    // Clearing the flag lets CreateToolWindows build the set again.
    s_tools.exist = false;
}
