// demo.log and the console lines.
#include "foundation/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/Settings.h"
#include "platform/fs/Fs.h"

namespace {

struct LogState {
    bool logIniChecked = false;
    bool logIniPresent = false;
    bool fontRequested = false;
    bool refreshing = false; // the loading screen may print errors of its own
    bool forcedWindow = false;
    ConsoleHooks hooks;
    void (*refresh)(const char*) = nullptr; // the error refresh when not the loading screen's
    char lines[kConsoleSlots][kConsoleLineBytes] = {};
    // A line logged again and again (an error every frame, or per object) is written once and
    // then counted; the count is written before the next different line.
    char lastLine[kLogPrintfBytes] = {};
    long repeats = 0;
    char lastError[kConsoleLineBytes] = {};
};
LogState s_log;

void WriteToLog(const char* text, bool lineEnd) {
    FILE* f = FsOpen(kLogFileName, "ab");
    if (!f) return; // skipped silently, message by message
    fputs(text, f);
    if (lineEnd) fputs("\r\n", f);
    fclose(f);
}

void WriteRepeatCount() {
    if (s_log.repeats == 0) return;
    char line[96];
    snprintf(line, sizeof line, "  (the line above repeated %ld more times)", s_log.repeats);
    s_log.repeats = 0;
    WriteToLog(line, true);
}

void AppendToLog(const char* text, bool lineEnd) {
    if (lineEnd && s_log.lastLine[0] && strcmp(text, s_log.lastLine) == 0) {
        ++s_log.repeats;
        return;
    }
    WriteRepeatCount();
    if (lineEnd)
        snprintf(s_log.lastLine, sizeof s_log.lastLine, "%s", text);
    else
        s_log.lastLine[0] = '\0'; // a partial line: what follows is not a repeat
    WriteToLog(text, lineEnd);
}

void RememberError(const char* text) {
    if (!strstr(text, "rror")) return;
    // Cut to the slot: a start-up failure names it on one line.
    size_t n = strnlen(text, sizeof s_log.lastError - 1);
    memcpy(s_log.lastError, text, n);
    s_log.lastError[n] = '\0';
}

// Writes the text over the CR LF that ends the log, then a new CR LF. A log that does not end
// in CR LF (written by someone else or cut short) is only appended to, never overwritten.
void ContinueLogLine(const char* text) {
    if (s_log.repeats > 0) {
        // The repeated line is being continued: the log shows it once more to continue it.
        --s_log.repeats;
        WriteRepeatCount();
        WriteToLog(s_log.lastLine, true);
    }
    s_log.lastLine[0] = '\0';
    FILE* f = FsOpen(kLogFileName, "r+b");
    if (!f) return;
    long end = 0;
    if (fseek(f, 0, SEEK_END) == 0) end = ftell(f);
    long at = end;
    char tail[2];
    if (end >= 2 && fseek(f, end - 2, SEEK_SET) == 0 && fread(tail, 1, 2, f) == 2 && tail[0] == '\r' &&
        tail[1] == '\n')
        at = end - 2;
    if (at >= 0 && fseek(f, at, SEEK_SET) == 0) {
        fputs(text, f);
        fputs("\r\n", f);
    }
    fclose(f);
}

void AppendToSlot0(const char* text) {
    char* line = s_log.lines[0];
    size_t used = strnlen(line, kConsoleLineBytes - 1);
    // With 120 characters in the slot, room is 7, so a longer text is cut and the terminator lands
    // on the last byte, 127.
    size_t room = size_t(kConsoleLineBytes - 1) - used;
    size_t n = strnlen(text, room);
    memcpy(line + used, text, n);
    line[used + n] = '\0';
}

} // namespace

void InitLog() {
    s_log.logIniPresent = FsExists("log.ini");
    s_log.logIniChecked = true;
}

void DeleteLogFile() {
    FsDelete(kLogFileName);
    s_log.lastLine[0] = '\0';
    s_log.repeats = 0;
}

void FlushLogRepeats() {
    WriteRepeatCount();
}

const char* LastErrorLine() {
    return s_log.lastError;
}

bool IsLogEnabled() {
    if (!s_log.logIniChecked) InitLog();
    return s_log.logIniPresent || IsDeveloperMode();
}

void LogPrintf(const char* format, ...) {
    if (!format) return;
    if (!IsLogEnabled()) {
        // Errors are kept also without a log: a failed start names the last one on stderr.
        if (!strstr(format, "rror")) return;
        char text[kConsoleLineBytes];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
        RememberError(text);
        return;
    }
    char text[kLogPrintfBytes];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    RememberError(text);
    AppendToLog(text, true);
}

void LogAppendf(const char* format, ...) {
    if (!format || !IsLogEnabled()) return;
    char text[kLogPrintfBytes];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ContinueLogLine(text);
}

void LogAppendLine(const char* text) {
    AppendToLog(text ? text : "", true);
}

void LogAppendText(const char* text) {
    if (text) AppendToLog(text, false);
}

void ConsolePrintf(const char* format, ...) {
    if (!format) {
        if (s_log.hooks.drawConsole) s_log.hooks.drawConsole();
        return;
    }
    if (!ConsoleWindowHasContext()) {
        // Not shown, but an error is remembered: a failed start names it on stderr.
        char text[kConsolePrintfBytes];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
        RememberError(text);
        return;
    }
    if (!s_log.fontRequested && s_log.hooks.loadFont) {
        s_log.fontRequested = true;
        s_log.hooks.loadFont();
    }
    char text[kConsolePrintfBytes];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);

    if (s_log.lines[0][0]) ScrollConsoleLines();
    AppendToSlot0(text); // slot 0 is empty here
    RememberError(text);
    if (text[0] != '>') LogPrintf("%s", text);
    // Errors show up while the program is still loading.
    if (strstr(format, "rror") && !s_log.refreshing) {
        s_log.refreshing = true;
        if (s_log.refresh)
            s_log.refresh(nullptr);
        else
            RefreshLoadingScreen(nullptr);
        s_log.refreshing = false;
    }
}

void ConsoleAppendf(const char* format, ...) {
    if (!format || !ConsoleWindowHasContext()) return;
    char text[kConsoleAppendfBytes];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    AppendToSlot0(text);
    if (text[0] != '>') LogAppendf("%s", text);
}

const char* ConsoleLine(int slot) {
    if (slot < 0 || slot >= kConsoleSlots) return "";
    return s_log.lines[slot];
}

void ScrollConsoleLines() {
    // The ranges overlap, hence memmove. Slots 0 to 18 move to 1 to 19 and the oldest line is
    // lost.
    memmove(s_log.lines[1], s_log.lines[0], sizeof(s_log.lines[0]) * (kConsoleSlots - 1));
    s_log.lines[0][0] = '\0';
}

void ClearConsole() {
    memset(s_log.lines, 0, sizeof s_log.lines);
}

void ForceConsoleWindow(bool present) {
    s_log.forcedWindow = present;
}
bool ConsoleWindowHasContext() {
    return s_log.forcedWindow || (s_log.hooks.windowHasContext && s_log.hooks.windowHasContext());
}
bool ConsoleWindowKnown() {
    return s_log.forcedWindow || (s_log.hooks.windowKnown && s_log.hooks.windowKnown());
}

void SetConsoleErrorRefresh(void (*refresh)(const char* text)) {
    s_log.refresh = refresh;
}

void InstallConsoleHooks(const ConsoleHooks& hooks) {
    s_log.hooks = hooks;
}

void RefreshLoadingScreen(const char* text) {
    if (s_log.hooks.refreshLoadingScreen) s_log.hooks.refreshLoadingScreen(text);
}
