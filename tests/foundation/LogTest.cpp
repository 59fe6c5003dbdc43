// demo.log and the console lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "support/TempDir.h"

namespace {

// Tests the console's stored lines and the log file demo.log, and the rules by which text passes
// from one to the other. A console call formats its text, keeps it if there is a window, and
// copies it to the log if that is enabled; some formats also refresh the loading screen. Tests
// write log.ini or engine.ini into the fixture's folder before InitLog, and ForceConsoleWindow
// takes the place of a real window. Window flag, developer mode, lines and hooks belong to the
// whole process, so the fixture resets them before and after each test, and the last test removes
// the hooks it installs.
int s_refreshes = 0;
void CountRefresh(const char*) {
    s_refreshes++;
}

class LogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ForceConsoleWindow(false);
        ForgetDeveloperMode();
        ClearConsole();
        DeleteLogFile(); // also forgets the last line of an earlier test
        s_refreshes = 0;
        SetConsoleErrorRefresh(CountRefresh);
    }
    void TearDown() override {
        ForceConsoleWindow(false);
        SetConsoleErrorRefresh(nullptr);
        ForgetDeveloperMode();
        ClearConsole();
    }
    void EnableLog() {
        dir.Write("log.ini", "");
        InitLog();
    }
    TempDir dir;
};

TEST_F(LogTest, LogIsOffWithoutLogIniOrDeveloperMode) {
    InitLog();
    EXPECT_FALSE(IsLogEnabled());
    LogPrintf("x %d", 1);
    LogAppendf("y");
    // Console lines are kept only while there is a window, so without this line "console 2" would
    // be dropped and not merely left out of the log.
    ForceConsoleWindow(true);
    ConsolePrintf("console %d", 2);
    EXPECT_STREQ(ConsoleLine(0), "console 2"); // still stored
    EXPECT_FALSE(std::filesystem::exists("demo.log"));

    // The two unconditional writers.
    LogAppendLine("line");
    LogAppendText("text");
    EXPECT_EQ(dir.Read("demo.log"), "line\r\ntext");
}

TEST_F(LogTest, DeveloperModeEnablesTheLog) {
    dir.Write("engine.ini", "debug_mode=oryx\r\n");
    InitLog();
    EXPECT_TRUE(IsLogEnabled());
    LogPrintf("a%d", 5);
    EXPECT_EQ(dir.Read("demo.log"), "a5\r\n");
}

TEST_F(LogTest, LinesAndContinuations) {
    EnableLog();
    const struct {
        const char* before; // null: no log file
        const char* append;
        const char* after; // null: still no log file
    } cases[] = {
        {"abc\r\n", "def", "abcdef\r\n"},
        {"one\r\ntwo\r\n", "+", "one\r\ntwo+\r\n"},
        {"cut", "def", "cutdef\r\n"}, // no CR LF to write over: nothing is lost
        {"x", "y", "xy\r\n"},
        {"", "z", "z\r\n"},
        {nullptr, "z", nullptr},
    };
    for (const auto& c : cases) {
        std::filesystem::remove("demo.log");
        if (c.before) dir.Write("demo.log", c.before);
        // LogAppendf continues the last line: it writes over a closing CR LF and ends the line
        // anew. "abc\r\n" is 5 bytes, so "def" goes in at offset 3. Without a CR LF at the end it
        // starts at the end of the file, and a missing file is not created.
        LogAppendf("%s", c.append);
        if (c.after)
            EXPECT_EQ(dir.Read("demo.log"), c.after) << c.before;
        else
            EXPECT_FALSE(std::filesystem::exists("demo.log"));
    }
    DeleteLogFile();
    EXPECT_FALSE(std::filesystem::exists("demo.log"));
}

// An error logged per object and per frame would fill the disk: equal lines are counted.
TEST_F(LogTest, RepeatedLinesAreCountedNotRepeated) {
    EnableLog();
    for (int i = 0; i < 1000; ++i) LogPrintf("Error: far list full");
    LogPrintf("other");
    LogPrintf("other");
    FlushLogRepeats();
    EXPECT_EQ(dir.Read("demo.log"), "Error: far list full\r\n  (the line above repeated 999 more times)\r\n"
                                    "other\r\n  (the line above repeated 1 more times)\r\n");

    // A continued line is shown once more and continued; a partial line is never a repeat.
    DeleteLogFile();
    LogPrintf("step");
    LogPrintf("step");
    LogPrintf("step");
    LogAppendf(" done");
    LogAppendText("a");
    LogAppendText("a");
    FlushLogRepeats();
    EXPECT_EQ(dir.Read("demo.log"), "step\r\n  (the line above repeated 1 more times)\r\nstep done\r\naa");
}

TEST_F(LogTest, TheLastErrorIsKeptAlsoWithoutLog) {
    InitLog();
    ASSERT_FALSE(IsLogEnabled());
    LogPrintf("Error: %s is damaged", "x.grd");
    LogPrintf("fine");
    EXPECT_STREQ(LastErrorLine(), "Error: x.grd is damaged");
    ConsolePrintf("terrain: %s", "Error at cell"); // no window: not shown, still remembered
    EXPECT_STREQ(LastErrorLine(), "terrain: Error at cell");
}

// The log is enabled here, yet a line that finds no window is lost to the log as well.
TEST_F(LogTest, ConsoleLinesAreDroppedBeforeTheWindowExists) {
    EnableLog();
    ConsolePrintf("early %d", 1);
    ConsoleAppendf("more");
    EXPECT_STREQ(ConsoleLine(0), "");
    EXPECT_FALSE(std::filesystem::exists("demo.log"));
}

TEST_F(LogTest, ConsoleLinesGoToTheLogExceptThoseStartingWithGreaterThan) {
    EnableLog();
    ForceConsoleWindow(true);
    ConsolePrintf("first %s", "100% sure");
    ConsolePrintf(">hidden %d", 3);
    ConsolePrintf("%s", "%d %s"); // arguments are not formatted a second time
    ConsoleAppendf(" and %d", 4);
    // The ">" rule looks at the text of each call, not at the line it joins: this piece shows in
    // slot 0 but stays out of the log, although the rest of that line was logged.
    ConsoleAppendf(">not logged");
    EXPECT_STREQ(ConsoleLine(0), "%d %s and 4>not logged");
    EXPECT_STREQ(ConsoleLine(1), ">hidden 3");
    EXPECT_STREQ(ConsoleLine(2), "first 100% sure");
    EXPECT_EQ(dir.Read("demo.log"), "first 100% sure\r\n%d %s and 4\r\n");
}

// Slot 0 is the newest line and slot 19 the oldest. Indexes outside 0..19 give an empty string,
// not null.
TEST_F(LogTest, TwentySlotsNewestFirst) {
    ForceConsoleWindow(true);
    for (int i = 1; i <= 21; i++) ConsolePrintf("line %d", i);
    EXPECT_STREQ(ConsoleLine(0), "line 21");
    EXPECT_STREQ(ConsoleLine(19), "line 2"); // line 1 fell off the old end
    EXPECT_STREQ(ConsoleLine(20), "");
    EXPECT_STREQ(ConsoleLine(-1), "");
    ScrollConsoleLines();
    EXPECT_STREQ(ConsoleLine(0), "");
    EXPECT_STREQ(ConsoleLine(1), "line 21");
    ConsolePrintf("fills the empty slot");
    EXPECT_STREQ(ConsoleLine(0), "fills the empty slot");
    EXPECT_STREQ(ConsoleLine(1), "line 21");
}

TEST_F(LogTest, LongLinesAreCutTo127CharactersButTheLogContinues) {
    EnableLog();
    ForceConsoleWindow(true);
    std::string longText(200, 'x');
    ConsolePrintf("%s", longText.c_str());
    EXPECT_EQ(std::string(ConsoleLine(0)), std::string(127, 'x'));
    // The slot is full at 127 characters and takes none of this, but the log still gets it: 200
    // times 'x', then "tail", on one line.
    ConsoleAppendf("tail");
    EXPECT_EQ(std::string(ConsoleLine(0)), std::string(127, 'x'));
    EXPECT_EQ(dir.Read("demo.log"), longText + "tail\r\n");

    // Formatting is bounded by the console buffer (255 characters).
    std::string huge(5000, 'y');
    ConsolePrintf("%s", huge.c_str());
    EXPECT_EQ(dir.Read("demo.log"), longText + "tail\r\n" + std::string(255, 'y') + "\r\n");
}

TEST_F(LogTest, FormatsContainingRrorRefreshTheLoadingScreen) {
    ForceConsoleWindow(true);
    // The search is for "rror" in the format string, which catches both Error and error. Text that
    // only comes in as an argument does not count, and neither does ConsoleAppendf.
    const struct {
        const char* format;
        const char* argument;
        int refreshes;
    } cases[] = {
        {"Error: %s", "x", 1},
        {"read error %s", "x", 1},
        {"%s", "Error: in the argument", 0},
        {"fine %s", "", 0},
    };
    for (const auto& c : cases) {
        s_refreshes = 0;
        ConsolePrintf(c.format, c.argument);
        EXPECT_EQ(s_refreshes, c.refreshes) << c.format;
    }
    s_refreshes = 0;
    ConsoleAppendf("Error");
    EXPECT_EQ(s_refreshes, 0);
}

} // namespace

// What the console reaches above itself goes through the hooks the application installs; without
// them there is no window, no drawing, no font and no loading screen.
namespace {
// Counts the hook calls and supplies the answers: the test sets context and known, and the lambdas
// return them. lastText starts as "unset" so that a call with null can be told from no call at
// all.
struct HookCalls {
    int refreshes = 0, draws = 0, fonts = 0;
    bool context = false, known = false;
    const char* lastText = "unset";
};
// At namespace scope because the hook lambdas capture nothing.
HookCalls s_calls;
} // namespace

TEST_F(LogTest, ConsoleReachesTheWindowOnlyThroughTheInstalledHooks) {
    s_calls = {};
    InstallConsoleHooks({});
    SetConsoleErrorRefresh(nullptr);
    EXPECT_FALSE(ConsoleWindowHasContext());
    EXPECT_FALSE(ConsoleWindowKnown());
    ConsolePrintf("dropped");
    EXPECT_STREQ(ConsoleLine(0), "");
    RefreshLoadingScreen("nothing to refresh"); // no hook: nothing happens
    ConsolePrintf(nullptr);

    ConsoleHooks hooks;
    hooks.refreshLoadingScreen = [](const char* text) {
        s_calls.refreshes++;
        s_calls.lastText = text;
    };
    hooks.windowHasContext = [] { return s_calls.context; };
    hooks.windowKnown = [] { return s_calls.known; };
    hooks.drawConsole = [] { s_calls.draws++; };
    hooks.loadFont = [] { s_calls.fonts++; };
    InstallConsoleHooks(hooks);

    // The hooks are installed, but windowHasContext still answers false, so the line is dropped
    // and no font is loaded.
    ConsolePrintf("still no context");
    EXPECT_STREQ(ConsoleLine(0), "");
    EXPECT_EQ(s_calls.fonts, 0);
    s_calls.context = true;
    s_calls.known = true;
    EXPECT_TRUE(ConsoleWindowHasContext());
    EXPECT_TRUE(ConsoleWindowKnown());
    ConsolePrintf("first");
    ConsolePrintf("second");
    EXPECT_STREQ(ConsoleLine(0), "second");
    EXPECT_EQ(s_calls.fonts, 1); // once, before the first line that is kept
    // A null format adds no line and asks for the console to be drawn; the two lines before it did
    // not draw.
    ConsolePrintf(nullptr);
    EXPECT_EQ(s_calls.draws, 1);

    // Errors refresh the loading screen through the hook unless a refresh of its own is set.
    ConsolePrintf("Error: %s", "x");
    EXPECT_EQ(s_calls.refreshes, 1);
    // An error refresh passes null as its text, while RefreshLoadingScreen hands on its argument.
    EXPECT_EQ(s_calls.lastText, nullptr);
    RefreshLoadingScreen("Loading textures . . .");
    EXPECT_EQ(s_calls.refreshes, 2);
    EXPECT_STREQ(s_calls.lastText, "Loading textures . . .");
    SetConsoleErrorRefresh(CountRefresh);
    ConsolePrintf("Error: %s", "y");
    // A refresh function set with SetConsoleErrorRefresh takes the place of the hook, so the
    // hook's count stays at 2.
    EXPECT_EQ(s_calls.refreshes, 2);
    EXPECT_EQ(s_refreshes, 1);

    // TearDown clears only the error refresh, so the hooks have to be removed here or they would
    // still answer in later tests.
    InstallConsoleHooks({});
}
