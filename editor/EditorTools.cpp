// Hands each tool window's drawing and commands to the tool's module; the editor's shortcuts and
// its question before quitting.
#include "editor/EditorTools.h"

#include <string>

#include "editor/EditHistory.h"
#include "editor/EditorDialogs.h"
#include "foundation/Log.h"
#include "platform/window/InputScript.h"

namespace {
// A window of 0 means that none has been set for the tool.
struct ToolsState {
    WinId windows[kEditorToolCount] = {};
};
ToolsState s_tools;

using Drawer = void (*)(WinId);
using Commander = void (*)(int);
// Both tables are indexed by the EditorTool value, so their order must follow that enum. A new
// tool needs an entry in each, or its slot holds a null pointer that would be called.
const Drawer kDrawers[kEditorToolCount] = {DrawStaticObjectTool, DrawCreatureTool, DrawEffectsTool,
                                           DrawEnvironmentTool, DrawWaypointTool};
const Commander kCommanders[kEditorToolCount] = {OnStaticObjectCommand, OnCreatureCommand, OnEffectsCommand,
                                                 OnEnvironmentCommand, OnWaypointCommand};
} // namespace

void SetEditorToolWindow(int tool, WinId window) {
    if (tool >= 0 && tool < kEditorToolCount) s_tools.windows[tool] = window;
}

// An index out of range gives 0, the same answer as a tool without a window, so callers need a
// single test.
WinId EditorToolWindow(int tool) {
    return tool >= 0 && tool < kEditorToolCount ? s_tools.windows[tool] : 0;
}

void DrawEditorTool(int tool) {
    if (tool >= 0 && tool < kEditorToolCount) kDrawers[tool](s_tools.windows[tool]);
}

// A key press is offered to the shortcuts and goes no further; only commands reach the tool. "Save
// all" is taken out before the table lookup, so it works alike in every tool window and no tool
// has to handle it.
void OnEditorToolMessage(int tool, const WinMessage& message) {
    if (tool < 0 || tool >= kEditorToolCount) return;
    if (message.type == WinMessageType::KeyDown) OnEditorShortcut(message.a, message.b);
    if (message.type != WinMessageType::Command) return;
    if (message.a == kCmdSaveAll)
        SaveAllEdits();
    else
        kCommanders[tool](message.a);
}

// Letter keys have their capital's character code as virtual key, hence the comparison with 'Z',
// 'Y' and 'S'. The comma operator runs the action and then yields true: the key counts as handled
// even when a save fails.
bool OnEditorShortcut(int virtualKey, int modifiers) {
    if (!(modifiers & kWinModCtrl)) return false;
    const bool shift = (modifiers & kWinModShift) != 0;
    if (virtualKey == 'Z' && !shift) return UndoEdit(), true;
    if (virtualKey == 'Y' || (virtualKey == 'Z' && shift)) return RedoEdit(), true;
    if (virtualKey == 'S') return SaveAllEdits(), true;
    return false;
}

bool EditorMayQuit() {
    const unsigned unsaved = UnsavedEdits();
    if (unsaved == kEditsNothing) return true;
    // With nobody to answer, the question would block the exit, so the changes are given up and a
    // log line says so.
    if (WinCloseSignalled() || (WinIsHeadless() && !InputScriptActive())) {
        LogPrintf("Unsaved editor changes were not saved (nobody to ask)");
        return true;
    }
    std::string text = "Unsaved changes to:";
    // The parts are separate bits, so several lines can appear in one question.
    if (unsaved & kEditsStaticGrid) text += "\n  static objects (data\\statobj.grd)";
    if (unsaved & kEditsCreatures) text += "\n  creatures, key points and camera paths";
    if (unsaved & kEditsEffects) text += "\n  effects (data\\partsys.lst)";
    text += "\nSave changes?";
    switch (AskSaveChanges(text.c_str())) {
    case kAnswerSave:
        // The save's own result decides: if it fails, the editor stays open with the edits still
        // in memory.
        return SaveAllEdits();
    case kAnswerDiscard:
        ConsolePrintf("Changes discarded");
        return true;
    default:
        return false;
    }
}
