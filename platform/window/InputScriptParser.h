#pragma once
// The text form of a scripted input run, parsed into actions; no events are made here.
//
// One action a line ('#' starts a comment, a trailing '\r' is ignored):
//   window TITLE        later actions go to the window with this title (waits until it exists)
//   dialog TITLE        the same for a window opened after the previous action (a dialog that
//                       shares a title with its owner, e.g. the "Characters" question)
//   wait N              N presented frames of that window (0 .. 1000000)
//   move X Y            pointer to client position (X, Y); coordinates within -32768 .. 32767
//   down [right] / up [right]
//   click X Y [right]   move, press, release
//   drag X1 Y1 X2 Y2    press at the first point, move in steps, release at the second
//   wheel N             N mouse-wheel notches at the pointer (positive: away from the user)
//   key NAME            press and release a key (SDL key names: Delete, Return, Escape, a, ...);
//                       "Ctrl+" and "Shift+" in front hold those with it (key Ctrl+z)
//   text CHARACTERS     typed text (the rest of the line, at most 31 bytes)
//   close               asks the window to close
#include <cstddef>
#include <string>
#include <vector>

enum class ScriptAct { Window, Dialog, Wait, Move, Down, Up, Wheel, KeyDown, KeyUp, Text, Close };

struct ScriptAction {
    ScriptAct act;
    int x = 0, y = 0; // Move: position; Down/Up: 1 left, 3 right (in x); Wait, Wheel: count (in x);
                      // Key*: the kScriptMod... bits (in x)
    std::string text; // Window, Dialog: title; Key*: key name; Text: characters
};

constexpr int kScriptModCtrl = 1, kScriptModShift = 2;
constexpr int kScriptCoordinateLimit = 32767;
constexpr int kScriptWaitLimit = 1000000;

// Parses `size` bytes of script text into *out. False on the first line not understood, with
// *badLine its number and *why a short reason (the actions of earlier lines are then in *out).
bool ParseInputScript(const char* text, size_t size, std::vector<ScriptAction>* out, int* badLine,
                      std::string* why);
