// Hands each tool window's drawing and commands to the tool's module.
#include "editor/EditorTools.h"

namespace {
// Routes work to the five tools by index. Windows are registered in s_tools first; drawing then
// looks up the tool's function and its window, while a command message goes to the matching
// handler. An index outside the range is ignored, or answered with window 0.
struct ToolsState {
    WinId windows[kEditorToolCount] = {};
};
ToolsState s_tools;

using Drawer = void (*)(WinId);
using Commander = void (*)(int);
// Order must follow the EditorTool enum, here and in kCommanders, since the tool number is the
// index.
const Drawer kDrawers[kEditorToolCount] = {DrawStaticObjectTool, DrawCreatureTool, DrawEffectsTool,
                                           DrawEnvironmentTool, DrawWaypointTool};
const Commander kCommanders[kEditorToolCount] = {OnStaticObjectCommand, OnCreatureCommand, OnEffectsCommand,
                                                 OnEnvironmentCommand, OnWaypointCommand};
} // namespace

void SetEditorToolWindow(int tool, WinId window) {
    if (tool >= 0 && tool < kEditorToolCount) s_tools.windows[tool] = window;
}

WinId EditorToolWindow(int tool) {
    return tool >= 0 && tool < kEditorToolCount ? s_tools.windows[tool] : 0;
}

void DrawEditorTool(int tool) {
    if (tool >= 0 && tool < kEditorToolCount) kDrawers[tool](s_tools.windows[tool]);
}

void OnEditorToolMessage(int tool, const WinMessage& message) {
    // `a` carries the command number; other message types are dropped.
    if (tool >= 0 && tool < kEditorToolCount && message.type == WinMessageType::Command)
        kCommanders[tool](message.a);
}
