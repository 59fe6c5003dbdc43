#pragma once
// Scripted user input: a plain-text list of actions played into the event queue as the events
// a user's mouse and keyboard would make, paced by the frames the windows present. It lets a run
// without a screen (or a test) drive the main window, the tool windows and modal dialogs.
//
// One action a line ('#' starts a comment):
//   window TITLE        later actions go to the window with this title (waits until it exists)
//   wait N              N presented frames of that window
//   move X Y            pointer to client position (X, Y)
//   down [right] / up [right]
//   click X Y [right]   move, press, release
//   drag X1 Y1 X2 Y2    press at the first point, move in steps, release at the second
//   key NAME            press and release a key (SDL key names: Delete, Return, Escape, a, ...)
//   text CHARACTERS     typed text (the rest of the line, at most 31 bytes)
//   close               asks the window to close
#include "platform/window/Window.h"

// Reads a script file / text; false (with an "Error:" line) when it cannot be read or a line is
// not understood. A loaded script replaces the one before.
bool InputScriptLoad(const char* path);
bool InputScriptLoadText(const char* text);
// True while actions are left.
bool InputScriptActive();
// Called by the window layer after each presented frame of a window.
void InputScriptOnSwap(WinId window);
