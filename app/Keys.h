#pragma once
// Single key presses, typed characters and mouse buttons of the main window.
// OnKeyDown takes the Windows virtual-key codes of platform/window/Window.h (VK_...), which the
// window's event handling maps from SDL keys with WinVirtualKeyFromSdl; OnChar takes typed
// characters from text input, so "A" and "a" are different characters, and Escape comes as 27.
#include "platform/window/Window.h"

void OnKeyDown(int virtualKey);
void OnChar(int character);
// button 1 = left, 2 = right.
void OnMouseButton(int button, bool down);

// The command posted to the waypoint tool window by Delete.
constexpr int kWaypointDeleteCommand = 1051;
