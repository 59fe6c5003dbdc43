#pragma once
// The high-resolution counter, sleep and message boxes.
#include <cstdint>

int64_t WinQueryCounter();
int64_t WinCounterFrequency();
// The counter in seconds / milliseconds since the program started (the frame clock).
double GetSeconds();
double GetMilliseconds();
void WinSleep(int milliseconds);

enum class WinBoxKind { Information, Warning, Error };
// Shows a message box and waits for the user. Headless it prints "title: text" (information
// to stdout, warnings and errors to stderr) and
// the log instead and returns at once. The text is shown as it is (never a format).
void WinMessageBox(const char* title, const char* text, WinBoxKind kind);
// Shows boxes with a display (platform/ui installs its dialog here); without one, or when none is
// installed, SDL's own box is used, which a close signal cannot end.
using WinBoxPresenter = void (*)(const char* title, const char* text, WinBoxKind kind);
void WinSetMessageBoxPresenter(WinBoxPresenter present);
// Test hook: the text of the last message box (empty when none); cleared by WinClearLastMessageBox.
const char* WinLastMessageBox();
void WinClearLastMessageBox();
