#pragma once
// Single key presses, typed characters and mouse buttons of the main window.
// OnKeyDown takes the Windows virtual-key codes of platform/window/Window.h (VK_...), which the
// window's event handling maps from SDL keys with WinVirtualKeyFromSdl; OnChar takes typed
// characters from text input, so "A" and "a" are different characters, and Escape comes as 27.
#include "platform/window/Window.h"

// modifiers: the kWinMod... bits held with the key (Ctrl+Z, Ctrl+S, ...).
void OnKeyDown(int virtualKey, int modifiers = 0);
void OnChar(int character);
// button 1 = left, 2 = right.
// x, y: the client position of the pointer (the editor's pick).
void OnMouseButton(int button, bool down, int x = 0, int y = 0);

// The keys a viewer can use, for the on-screen list ("h" or "?"), --help and the README.
// A row belongs to the modes of its mask.
enum KeyListMode : unsigned {
    kKeysWalk = 1,       // interactive walk (demo mode 0)
    kKeysFlyThrough = 2, // the recorded movies (demo modes 1 to 4, fly mode)
    kKeysEditor = 4,
    kKeysDeveloper = 8, // added to the others when developer mode is on
};
struct KeyListRow {
    unsigned modes;
    const char* keys;
    const char* action;
};
// The whole table and its row count.
const KeyListRow* KeyListRows(int* count);
// The modes that apply now (run settings, developer mode, editor mode).
unsigned CurrentKeyListModes();
// The table as plain text, one "  keys  action" line a row, grouped by mode (for --help).
void FormatKeyList(char* out, unsigned long size);

// What the viewer's own keys switch on: the key list, the frame-rate readout.
bool KeyListShown();
bool FrameRateShown();
// Forgets both (tests).
void ResetViewerKeys();
