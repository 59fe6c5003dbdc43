#pragma once
// Single key presses, typed characters and mouse buttons of the main window.
// OnKeyDown takes the Windows virtual-key codes of platform/window/Window.h (VK_...), which the
// window's event handling maps from SDL keys with WinVirtualKeyFromSdl; OnChar takes typed
// characters from text input, so "A" and "a" are different characters, and Escape comes as 27.
#include "platform/window/Window.h"

void OnKeyDown(int virtualKey);
void OnChar(int character);
// button 1 = left, 2 = right.
// x, y: the client position of the pointer (the editor's pick).
void OnMouseButton(int button, bool down, int x = 0, int y = 0);

// The command posted to the waypoint tool window by Delete.
constexpr int kWaypointDeleteCommand = 1051;
