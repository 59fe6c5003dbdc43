#pragma once
// The editor's five modeless tool windows (editor mode only), in their fixed order, and the
// placement files under "wpos\".
#include "platform/window/Window.h"

enum ToolWindowIndex : int {
    kToolStaticObjects = 0, // edit_dlg, template 141
    kToolCreatures = 1,     // anim_dlg, template 141
    kToolEffects = 2,       // eff_dlg, template 141
    kToolEnvironment = 3,   // env_dlg, template 149
    kToolWaypoints = 4,     // wpt_dlg, template 163
    kToolWindowCount = 5,
};

// Placement file names ("wpos\" + name); the main window's is "main_wnd".
const char* ToolWindowName(int index);
constexpr const char* kMainWindowPlacementName = "main_wnd";

// A tool window's contents: the editor sets a handler per window; it gets each message taken for
// it and draws the window's widgets.
using ToolWindowHandler = void (*)(int index, const WinMessage& message);
void SetToolWindowHandler(int index, ToolWindowHandler handler);
// Builds the window's widgets (Dear ImGui, "imgui.h"); called once per pump with the window's
// own UI current, so it is drawn between frames like every other window message.
using ToolWindowDrawer = void (*)(int index);
void SetToolWindowDrawer(int index, ToolWindowDrawer drawer);

// Creates the five windows owned by the main window, shows each, then applies the placement
// files (tool windows in order, the main window last).
void CreateToolWindows(WinId mainWindow);
bool ToolWindowsExist();
WinId ToolWindowId(int index);
// Takes at most one pending message per tool window, in their order.
void PumpToolWindowMessages();
// Writes every placement (tool windows in order, main window last) into "wpos\", creating the
// folder, then destroys the tool windows.
void SaveToolWindowPlacementsAndDestroy(WinId mainWindow);
