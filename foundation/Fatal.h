#pragma once
// One way out for failures the program cannot go on from, and checks of programmer errors.
//
// FatalError names its reason on standard error and in the log, then calls the handler the
// application installs: it runs the shutdown (display mode, sound, window) and ends the process
// with the status given. Without a handler (tests of the lower layers, or a fatal error inside
// the handler itself) the process ends at once with that status.
#include "foundation/Log.h"

// Exit statuses of the process (the README's table).
enum ExitStatus : int {
    kExitOk = 0,
    kExitLevelDataMissing = 2,
    kExitNoWindow = 3,
    kExitNoContext = 4,
    kExitMissingCapability = 5,
    kExitCorruptSettings = 6,
    kExitSettingsMissing = 7,
    kExitTerrainFailed = 8,
    kExitDataFileMissing = 9,
    kExitOutOfMemory = 10,  // memory or a fixed buffer ran out
    kExitProgramError = 11, // a check of AMBER_ASSERT failed
};

using FatalHandler = void (*)(int status, const char* reason);
// Null restores the default (end at once).
void SetFatalHandler(FatalHandler handler);

// Never returns. The reason is formatted as printf does (never pass file text as the format).
[[noreturn]] void FatalError(int status, const char* format, ...) AMBER_PRINTF(2, 3);

// A programmer error: the condition must hold; the sentence says what was expected.
#define AMBER_ASSERT(condition, sentence)                                                                    \
    do {                                                                                                     \
        if (!(condition)) FatalError(kExitProgramError, "%s (%s:%d)", sentence, __FILE__, __LINE__);         \
    } while (0)
