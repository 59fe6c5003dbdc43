#pragma once
// The main window, its device and rendering context, and the display mode.
#include "platform/window/Window.h"

// The window size and activity it keeps up to date are in foundation/RunValues.h.
#include "foundation/RunValues.h"

// True once the window's device context exists; console output before that is dropped.
bool MainWindowHasContext();
// True once start-up has shown the window and recorded it as the main window.
bool MainWindowKnown();

constexpr const char* kMainWindowTitle = "- K-Vale Engine -";

// Creates the window (hidden) and, during its creation, its GL context through SetupPixelFormat.
// Returns the window or 0 (logged). `popup` is the full-screen style. A pixel-format or
// context failure posts the quit message and leaves the window without a context.
WinId CreateMainWindow(const char* title, int x, int y, int width, int height, bool popup);
// Requests (colour-depth setting + 1) x 16 colour bits and (depth-buffer setting + 2) x 8 depth
// bits and logs what the context really got. 1 on success, 0 on failure.
int SetupPixelFormat(WinId window);
// Switches the display (0, 0, 0 restores the desktop mode). Always 0.
int SetDisplayMode(int width, int height, int bitsPerPixel);
void ReleaseGLContext();

// The main window once created (0 before), and recording it as the main window (start-up).
WinId MainWindowId();
void SetMainWindowKnown();
// The window procedure: handles one message for the main window.
void HandleMainWindowMessage(const WinMessage& message);
// Presents the back buffer.
void SwapMainWindow();
// Releases the context and destroys the window (end of shutdown).
void DestroyMainWindow();
