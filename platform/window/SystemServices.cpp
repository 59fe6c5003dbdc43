// The high-resolution counter, sleep and message boxes (printed when headless).
#include "platform/window/SystemServices.h"

#include <SDL.h>
#include <cstdio>
#include <string>

#include "foundation/Log.h"
#include "platform/window/Window.h"

namespace {
// Provides time from SDL's performance counter, and message boxes by whichever route the run
// allows. A box's text is stored first; then a headless run prints it, an installed presenter
// shows it, or SDL's own box does, with stderr as the fallback if that fails.
struct ServicesState {
    std::string lastBox;
    WinBoxPresenter presenter = nullptr;
};
ServicesState s_services;
// Set during static initialisation, so GetSeconds counts from about program start.
const int64_t s_counterStart = static_cast<int64_t>(SDL_GetPerformanceCounter());
} // namespace

int64_t WinQueryCounter() {
    return static_cast<int64_t>(SDL_GetPerformanceCounter());
}
int64_t WinCounterFrequency() {
    return static_cast<int64_t>(SDL_GetPerformanceFrequency());
}
double GetSeconds() {
    // The subtraction is done on integers, before the conversion, so a large counter value costs
    // no precision.
    return static_cast<double>(WinQueryCounter() - s_counterStart) /
           static_cast<double>(WinCounterFrequency());
}
double GetMilliseconds() {
    return GetSeconds() * 1000.0;
}

void WinSleep(int milliseconds) {
    // A negative value cast to Uint32 would become a sleep of weeks, so it is turned into 0.
    SDL_Delay(milliseconds > 0 ? static_cast<Uint32>(milliseconds) : 0);
}

void WinMessageBox(const char* title, const char* text, WinBoxKind kind) {
    if (!title) title = "";
    if (!text) text = "";
    // Stored before a route is chosen, so WinLastMessageBox reports the text however the box is
    // shown.
    s_services.lastBox = text;
    if (WinIsHeadless()) {
        // Nobody could press a button: report and go on. Information (the benchmark summary)
        // is the run's result and goes to standard output; warnings and errors to stderr.
        FILE* out = kind == WinBoxKind::Information ? stdout : stderr;
        fprintf(out, "%s: %s\n", title, text);
        fflush(out);
        LogPrintf("%s: %s", title, text);
        return;
    }
    if (s_services.presenter) {
        s_services.presenter(title, text, kind);
        return;
    }
    Uint32 flags = kind == WinBoxKind::Error     ? SDL_MESSAGEBOX_ERROR
                   : kind == WinBoxKind::Warning ? SDL_MESSAGEBOX_WARNING
                                                 : SDL_MESSAGEBOX_INFORMATION;
    if (SDL_ShowSimpleMessageBox(flags, title, text, nullptr) != 0) fprintf(stderr, "%s: %s\n", title, text);
}

// Passing null goes back to SDL's own box.
void WinSetMessageBoxPresenter(WinBoxPresenter present) {
    s_services.presenter = present;
}

const char* WinLastMessageBox() {
    // The pointer belongs to the stored string; the next box or a clear can invalidate it, so copy
    // the text to keep it.
    return s_services.lastBox.c_str();
}
void WinClearLastMessageBox() {
    s_services.lastBox.clear();
}
