// The two failures of list<>: both end up in a message box.
#include "foundation/List.h"

#include <cstdio>
#include <cstdlib>

#include "platform/window/SystemServices.h"

// Weak until the window layer's message boxes are linked into every binary; stderr meanwhile.
void WinMessageBox(const char* title, const char* text, WinBoxKind kind) __attribute__((weak));

namespace {
void ShowListBox(const char* title, const char* text) {
    if (WinMessageBox) WinMessageBox(title, text, WinBoxKind::Error);
    else fprintf(stderr, "%s: %s\n", title, text);
}
} // namespace

void ListOutOfMemory(double megabytes) {
    char text[128];
    snprintf(text, sizeof text, "list<>: no memory error %.2f MB", megabytes);
    ShowListBox("list", text);
    // There is no recovery; a non-zero status lets scripts tell this from a normal end.
    exit(EXIT_FAILURE);
}

void ListSaveFailed() {
    ShowListBox("template <class T> class list: Save: fopen", "Internal error");
}
