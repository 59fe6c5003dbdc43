// The fatal-error path: the installed handler gets the status and the reason; without one the
// process ends with that status and the reason on standard error.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "foundation/Fatal.h"

namespace {

// Runs fatal errors and failed assertions inside EXPECT_EXIT, so each one ends a child process
// whose exit status and standard error are then matched. The handler is process-wide state: set
// before EXPECT_EXIT it belongs to the test process and the child sees it, set inside the
// statement it changes only the child.
void ExitWithStatusPlusHundred(int status, const char* reason) {
    fprintf(stderr, "handler saw: %s\n", reason);
    // The added 100 shows who ended the process: 105 is the handler's exit for status 5, while a
    // plain 5 would mean it was bypassed.
    std::_Exit(status + 100);
}

void ReturningHandler(int, const char*) {}

TEST(Fatal, WithoutHandlerEndsWithTheStatusAndTheReason) {
    SetFatalHandler(nullptr);
    EXPECT_EXIT(FatalError(kExitOutOfMemory, "no memory for %d vertices", 42), ::testing::ExitedWithCode(10),
                "Fatal error: no memory for 42 vertices");
}

TEST(Fatal, TheInstalledHandlerRunsTheShutdown) {
    EXPECT_EXIT(
        {
            SetFatalHandler(ExitWithStatusPlusHundred);
            FatalError(kExitMissingCapability, "capability %s missing", "X");
        },
        ::testing::ExitedWithCode(105), "handler saw: capability X missing");
}

TEST(Fatal, AHandlerThatReturnsStillEnds) {
    EXPECT_EXIT(
        {
            SetFatalHandler(ReturningHandler);
            FatalError(kExitTerrainFailed, "terrain");
        },
        ::testing::ExitedWithCode(8), "Fatal error: terrain");
}

TEST(Fatal, AssertNamesTheSentenceAndTheLine) {
    SetFatalHandler(nullptr);
    const int count = -1;
    // This runs in the test process itself, so an assertion that fired here would end the whole
    // run.
    AMBER_ASSERT(count < 0, "never fires when the condition holds");
    EXPECT_EXIT(AMBER_ASSERT(count >= 0, "a block has a size of zero or more"), ::testing::ExitedWithCode(11),
                "a block has a size of zero or more \\(.*FatalTest.cpp:[0-9]+\\)");
}

} // namespace
