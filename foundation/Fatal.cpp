// The single fatal-error path: report the reason, let the application shut down, end.
#include "foundation/Fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {
struct FatalState {
    FatalHandler handler = nullptr;
    bool inHandler = false; // a fatal error during the shutdown must not start it again
};
FatalState s_fatal;
} // namespace

void SetFatalHandler(FatalHandler handler) {
    s_fatal.handler = handler;
}

void FatalError(int status, const char* format, ...) {
    char reason[512];
    va_list args;
    va_start(args, format);
    vsnprintf(reason, sizeof reason, format ? format : "", args);
    va_end(args);
    fprintf(stderr, "Fatal error: %s\n", reason);
    fflush(stderr);
    LogPrintf("Fatal error: %s", reason);
    FlushLogRepeats();
    if (s_fatal.handler && !s_fatal.inHandler) {
        s_fatal.inHandler = true;
        s_fatal.handler(status, reason); // does not return; if it does, end here
    }
    // The one exit below the application: the last resort when no shutdown can run.
    std::_Exit(status);
}
