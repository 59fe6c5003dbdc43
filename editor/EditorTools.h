#pragma once
// The contents of the editor's five tool windows: each window's widgets, drawn once per message
// pump, and its commands (its buttons' and the main window's Delete key), handled between frames
// with the main window's GL context current.
#include "platform/window/Window.h"

enum EditorTool {
    kStaticObjectTool = 0, // "Static objects"
    kCreatureTool = 1,     // "Characters"
    kEffectsTool = 2,      // "Particle systems"
    kEnvironmentTool = 3,  // "- Environment -"
    kWaypointTool = 4,     // "Monster Way Points / Timing"
    kEditorToolCount = 5,
};

// The window each tool draws into (set once the windows exist).
void SetEditorToolWindow(int tool, WinId window);
WinId EditorToolWindow(int tool);
void DrawEditorTool(int tool);
void OnEditorToolMessage(int tool, const WinMessage& message);

// Ctrl+Z undo, Ctrl+Y and Ctrl+Shift+Z redo, Ctrl+S save all, pressed in the main window or a
// tool window (virtual key and kWinMod... bits); true when it was one of them.
bool OnEditorShortcut(int virtualKey, int modifiers);
// The command "Save all" posts to a tool window.
constexpr int kCmdSaveAll = 2001;
// Before the editor quits (Escape, closing the window): with unsaved edits it asks "Save
// changes?". True to go on quitting (saved, or discarded), false to stay (Cancel, or a save that
// failed). A close signal, or a headless run nobody can answer, quits without asking.
bool EditorMayQuit();

// One tool's parts, kept by its own module.
void DrawStaticObjectTool(WinId window);
void OnStaticObjectCommand(int command);
// The pick's row selection: type t selects row t - 1 when it is a row, otherwise none.
void SelectStaticObjectRow(int type);
void DrawEffectsTool(WinId window);
void OnEffectsCommand(int command);
void DrawEnvironmentTool(WinId window);
void OnEnvironmentCommand(int command);
// The environment tool's "Rain" check box as shown.
bool EnvironmentToolRainBox();
void DrawCreatureTool(WinId window);
void OnCreatureCommand(int command);
void DrawWaypointTool(WinId window);
void OnWaypointCommand(int command);
// The timing window's "Del" (the selected key goes); the main window's Delete key posts it too.
constexpr int kWaypointDeleteCommand = 1051;
