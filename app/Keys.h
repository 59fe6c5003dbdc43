#pragma once
// Single key presses, typed characters and mouse buttons of the main window.
// Handlers take Windows virtual-key codes and typed characters; the window's event handling
// maps SDL keys with VirtualKeyFromSdlKey and passes text input as characters, so "A" and "a"
// are different characters.

// The virtual keys the program uses.
constexpr int kVkBack = 0x08;
constexpr int kVkTab = 0x09;
constexpr int kVkReturn = 0x0D;
constexpr int kVkShift = 0x10;
constexpr int kVkControl = 0x11;
constexpr int kVkMenu = 0x12;
constexpr int kVkEscape = 0x1B;
constexpr int kVkSpace = 0x20;
constexpr int kVkPrior = 0x21; // Page Up
constexpr int kVkNext = 0x22;  // Page Down
constexpr int kVkEnd = 0x23;
constexpr int kVkHome = 0x24;
constexpr int kVkLeft = 0x25;
constexpr int kVkUp = 0x26;
constexpr int kVkRight = 0x27;
constexpr int kVkDown = 0x28;
constexpr int kVkInsert = 0x2D;
constexpr int kVkDelete = 0x2E;
constexpr int kVkF1 = 0x70; // F1 .. F12 are consecutive
constexpr int kVkF2 = 0x71;
constexpr int kVkF12 = 0x7B;
// Letters and digits are their upper-case ASCII codes ('A' = 0x41, '0' = 0x30).

// An SDL keycode (SDL_Keycode value) as a virtual key; 0 for keys the program does not use.
int VirtualKeyFromSdlKey(int sdlKeycode);

void OnKeyDown(int virtualKey);
void OnChar(int character);
// button 1 = left, 2 = right.
void OnMouseButton(int button, bool down);

// The command posted to the waypoint tool window by Delete.
constexpr int kWaypointDeleteCommand = 1051;
