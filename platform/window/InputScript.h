#pragma once
// Scripted user input: a plain-text list of actions played into the event queue as the events
// a user's mouse and keyboard would make, paced by the frames the windows present. It lets a run
// without a screen (or a test) drive the main window, the tool windows and modal dialogs.
//
// The script's lines are described in InputScriptParser.h.
#include "platform/window/Window.h"

// Reads a script file / text; false (with an "Error:" line) when it cannot be read or a line is
// not understood. A loaded script replaces the one before.
bool InputScriptLoad(const char* path);
bool InputScriptLoadText(const char* text);
// True while actions are left.
bool InputScriptActive();
// Called by the window layer after each presented frame of a window.
void InputScriptOnSwap(WinId window);
