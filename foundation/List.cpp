// The two failures of list<>: both end up in a message box.
#include "foundation/List.h"

#include "foundation/Fatal.h"

#include <cstdio>
#include <cstdlib>

namespace {
void PrintBox(const char* title, const char* text) {
    fprintf(stderr, "%s: %s\n", title, text);
}
struct ListState {
    void (*errorBox)(const char* title, const char* text) = PrintBox;
};
ListState s_list;
} // namespace

void SetListErrorBox(void (*box)(const char* title, const char* text)) {
    s_list.errorBox = box ? box : PrintBox;
}

void ListOutOfMemory(double megabytes) {
    char text[128];
    snprintf(text, sizeof text, "list<>: no memory error %.2f MB", megabytes);
    s_list.errorBox("list", text);
    // There is no recovery; a non-zero status lets scripts tell this from a normal end.
    FatalError(kExitOutOfMemory, "%s", text);
}

void ListSaveFailed(const char* why) {
    char text[kFsMaxPath + 160];
    if (why && *why)
        snprintf(text, sizeof text, "Internal error: %s", why);
    else
        snprintf(text, sizeof text, "Internal error");
    s_list.errorBox("template <class T> class list: Save: fopen", text);
}
