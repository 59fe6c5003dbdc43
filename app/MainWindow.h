#pragma once
// The main window, its device and rendering context, and the display mode.

// Client size in pixels; 640 x 480 until the settings dialog sets it, then kept equal to the
// client area by the window's event handling.
extern int g_windowWidth;
extern int g_windowHeight;
// 1 while the main window is the active window.
extern unsigned char g_windowActive;

// True once the window's device context exists; console output before that is dropped.
bool MainWindowHasContext();
// True once start-up has shown the window and recorded it as the main window.
bool MainWindowKnown();
