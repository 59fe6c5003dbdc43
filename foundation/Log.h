#pragma once
// The log file demo.log and the on-screen console lines.
//
// The log is written only in developer mode or when log.ini existed at start; lines are ended
// by CR LF and the file is opened and closed for every message. A line equal to the one before
// is counted instead of written again; the count follows before the next different line. Console lines are
// kept in 20 slots (slot 0 newest); console calls made before the window's device context exists are dropped.
// The console is drawn by DrawConsole (render/TextDraw.h), reached through the hooks below like everything
// else the console needs from the layers above.
#include <cstddef>

#if defined(__GNUC__)
#define AMBER_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define AMBER_PRINTF(fmt, args)
#endif

constexpr const char* kLogFileName = "demo.log";
constexpr int kLogPrintfBytes = 8000;
constexpr int kConsolePrintfBytes = 256;
constexpr int kConsoleAppendfBytes = 1024;
constexpr int kConsoleSlots = 20;
constexpr int kConsoleLineBytes = 128; // 127 characters and the terminator

// Tests for log.ini once; the start-up calls it before anything is logged (otherwise the first
// log call does it).
void InitLog();
// Deletes demo.log so that every run starts a new one.
void DeleteLogFile();
bool IsLogEnabled();
// Writes the count of a line that was logged repeatedly (the shutdown calls it last).
void FlushLogRepeats();
// The last console or log line containing "rror" (kept also when the log is off); "" if none.
const char* LastErrorLine();

// Formats, appends to demo.log and ends the line with CR LF (when the log is enabled).
void LogPrintf(const char* format, ...) AMBER_PRINTF(1, 2);
// Continues the last log line: writes over its CR LF, then ends with CR LF again.
void LogAppendf(const char* format, ...) AMBER_PRINTF(1, 2);
// Always written, also when the log is off: the text plus CR LF / the text as it is.
void LogAppendLine(const char* text);
void LogAppendText(const char* text);

// One console line (and a log line unless it begins with '>'). A null format draws the console.
// A format containing "rror" refreshes the loading screen at once.
void ConsolePrintf(const char* format, ...) AMBER_PRINTF(1, 2);
// Continues console slot 0 (as far as 127 characters allow) and the last log line.
void ConsoleAppendf(const char* format, ...) AMBER_PRINTF(1, 2);

// Console slots for drawing and tests: slot 0 is the newest line, never null.
const char* ConsoleLine(int slot);
// Moves every slot one place toward the old end, leaving slot 0 empty.
void ScrollConsoleLines();
// Empties every slot (tests).
void ClearConsole();

// Tests without a main window: true makes the console act as if the window and its device
// context existed; false follows the main window again.
void ForceConsoleWindow(bool present);
bool ConsoleWindowHasContext();
bool ConsoleWindowKnown();
// What a format containing "rror" calls; null restores the loading-screen refresh.
void SetConsoleErrorRefresh(void (*refresh)(const char* text));

// What the console reaches above itself, installed by the application at start-up; until then
// (and in tests of the lower layers) there is no window, no drawing and no loading screen.
struct ConsoleHooks {
    void (*refreshLoadingScreen)(const char* text) = nullptr; // text may be null: keep the last
    bool (*windowHasContext)() = nullptr;                     // the main window's device context
    bool (*windowKnown)() = nullptr;                          // the main window is shown
    void (*drawConsole)() = nullptr;                          // ConsolePrintf(nullptr)
    void (*loadFont)() = nullptr;                             // before the first console line
};
void InstallConsoleHooks(const ConsoleHooks& hooks);
// One refresh of the loading screen (start-up steps call it between their loads); text may be
// null (keep the last text). Nothing without the hook.
void RefreshLoadingScreen(const char* text);
