// The two failures of list<>: both end up in a message box.
#include "foundation/List.h"

#include <cstdio>
#include <cstdlib>

#include "platform/window/SystemServices.h"

void ListOutOfMemory(double megabytes) {
    char text[128];
    snprintf(text, sizeof text, "list<>: no memory error %.2f MB", megabytes);
    WinMessageBox("list", text, WinBoxKind::Error);
    // There is no recovery; a non-zero status lets scripts tell this from a normal end.
    exit(EXIT_FAILURE);
}

void ListSaveFailed() {
    WinMessageBox("template <class T> class list: Save: fopen", "Internal error", WinBoxKind::Error);
}
