#pragma once
// Dear ImGui host: modal dialogs in a window of their own, and ImGui over an existing GL window
// (editor tool windows). Callers include "imgui.h" for the widgets; this layer owns SDL.
#include "platform/window/SystemServices.h"

// One frame of a modal dialog: draw the widgets, return kUiContinue, or kUiOk / kUiCancel to end.
constexpr int kUiContinue = -1;
constexpr int kUiCancel = 0;
constexpr int kUiOk = 1;
constexpr int kUiNoWindow = -2; // the dialog could not be shown at all
using UiDialogFrame = int (*)(void* user);

// Opens a window of width x height pixels with its own GL context, runs the dialog until the
// frame returns kUiOk or kUiCancel (closing the window counts as cancel), closes the window and
// returns the result. kUiNoWindow when no window can be made (e.g. no screen).
int UiRunModal(const char* title, int width, int height, UiDialogFrame frame, void* user);
// The icon (a Windows bitmap file) that the modal dialogs opened from now on carry; none when
// the path is null or the file cannot be read.
void UiSetDialogIcon(const char* bmpPath);

// ImGui on an existing window whose GL context is current.
bool UiAttach(unsigned windowId);
void UiDetach();
bool UiAttached();
void UiBeginFrame();
void UiEndFrame(); // renders into the current back buffer

// Editor tool windows: each gets a GL context and a UI of its own. Drawing one frame builds the
// widgets with `frame` and presents the window; the GL context and UI that were current before
// (the main window's) are current again afterwards.
using UiToolFrame = void (*)(void* user);
bool UiCreateToolHost(unsigned windowId);
void UiDestroyToolHost(unsigned windowId);
bool UiDrawToolWindow(unsigned windowId, UiToolFrame frame, void* user);

// A message box as a modal dialog with one OK button; it also ends on SIGINT / SIGTERM. The text
// is shown as it is. Installed as the window layer's box presenter by the program at start-up.
void UiMessageBox(const char* title, const char* text, WinBoxKind kind);

// Asks for a file to open: a modal dialog listing the files of `folder` whose names end in
// `extension` (empty: all). Copies the chosen relative path into out (bounded); false on cancel.
bool UiOpenFileDialog(const char* title, const char* folder, const char* extension, char* out, int outSize);
