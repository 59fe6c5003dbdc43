// Runs the real program headless in a temporary working directory.
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/window/Placement.h"
#include "platform/window/Window.h"
#include "support/TempDir.h"
#include "tests/app/AppTestSupport.h"

extern char** environ;

namespace {

std::string ProgramPath() {
    return BinDir() + "/amber-reach";
}

// Starts the program in the current directory with stdout and stderr into files.
pid_t Start(const std::vector<std::string>& args, const char* videoDriver = "offscreen") {
    setenv("SDL_VIDEODRIVER", videoDriver, 1);
    // Sanitizer builds run by hand, without scripts/test's leak suppressions for the GL driver:
    // the exit status must tell about the program, not about the driver.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 0);
    setenv("ALSOFT_DRIVERS", "null", 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = ProgramPath();
    std::vector<char*> argv{program.data()};
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for the process; the exit status, or -1 when it died of a signal (or hangs: a guard
// against a test that never ends, not a speed requirement).
int Wait(pid_t pid) {
    for (int i = 0; i < 1200; ++i) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -2;
}

// Waits until the log holds `line` or the program has ended.
bool WaitForLog(const TempDir& dir, pid_t pid, const std::string& line) {
    for (int i = 0; i < 1200; ++i) {
        if (dir.Read("demo.log").find(line) != std::string::npos) return true;
        if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The shipped settings with the landscape off (only the cover file is there) and windowed.
void WriteLevel(const TempDir& dir, bool cover, const std::string& extra = "") {
    std::string ini = ShippedEngineIni();
    ini = Replaced(ini, "m_show_ground=1", "m_show_ground=0");
    ini = Replaced(ini, "m_full_screen=1", "m_full_screen=0");
    if (!extra.empty()) ini = Replaced(ini, "debug_mode=0", extra);
    dir.Write("engine.ini", ini);
    dir.Write("log.ini", "");
    if (cover) dir.Write("data/cover.ctc", "cover");
}

// A run ended by a signal, with the pixel-format request the colour and depth settings make.
struct RunCase {
    int signal;
    const char* colorDepth;
    const char* zDepth;
    const char* selected;
};

class EndToEnd : public ::testing::TestWithParam<RunCase> {};

TEST_P(EndToEnd, StartsRunsAndShutsDownOnSignal) {
    const RunCase& c = GetParam();
    TempDir dir;
    WriteLevel(dir, true);
    std::string ini =
        Replaced(dir.Read("engine.ini"), "m_color_depth=0", std::string("m_color_depth=") + c.colorDepth);
    dir.Write("engine.ini", Replaced(ini, "m_z_depth=0", std::string("m_z_depth=") + c.zDepth));
    pid_t pid = Start({"nodialog"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForLog(dir, pid, "Entering mainloop . . ."))
        << dir.Read("demo.log") << dir.Read("stderr.txt");
    kill(pid, c.signal);
    EXPECT_EQ(Wait(pid), 0) << dir.Read("stderr.txt");
    std::string log = dir.Read("demo.log");
    const char* lines[] = {"Creating OpenGL window . . .\r\n",
                           "  SetupPixelFormat . . .\r\n",
                           c.selected,
                           "    Using    cColorBits = ",
                           "OpenGL version: ",
                           "Renderer: ",
                           "Required extensions:\r\n",
                           "Extensions: ",
                           "Entering mainloop . . .\r\n",
                           "MB used for hilo maps\r\n"};
    size_t at = 0;
    for (const char* line : lines) {
        size_t next = log.find(line, at);
        ASSERT_NE(next, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        at = next;
    }
}

const RunCase kRuns[] = {
    {SIGINT, "0", "0", "    Selected cColorBits = 16, cDepthBits = 16\r\n"},
    {SIGTERM, "1", "1", "    Selected cColorBits = 32, cDepthBits = 24\r\n"},
    {SIGINT, "1", "2", "    Selected cColorBits = 32, cDepthBits = 32\r\n"},
};
INSTANTIATE_TEST_SUITE_P(Signals, EndToEnd, ::testing::ValuesIn(kRuns));

// Fatal start-up failures end with their own non-zero status and say why.
struct FailureCase {
    const char* name;
    bool cover;
    const char* edit;        // text replaced in engine.ini: "from|to", or "remove" for no file
    const char* noEmulation; // AMBER_GL_NO_EMULATION value ("" keeps the emulation)
    const char* video;       // SDL video driver; "x11" is aimed at a display that is not there
    int status;
    const char* where; // where the reason is named: stderr.txt (always), or demo.log
    const char* text;
};

const FailureCase kFailures[] = {
    {"no level data", false, "", "", "offscreen", 2, "stderr.txt", "Level data not found"},
    {"changed settings", true, "pip_allow_VAR=1|pip_allow_VAR=0", "", "offscreen", 6, "stderr.txt",
     "Error: data corrupted"},
    {"no settings file", true, "remove", "", "offscreen", 7, "stderr.txt", "engine.ini not found"},
    {"missing capability", true, "", "1", "offscreen", 5, "stderr.txt",
     "Error: This software supposed to be used only with geforce."},
    {"no screen", true, "", "", "x11", 3, "stderr.txt",
     "Start-up failed (exit status 3): the main window could not be opened: Error: the video driver x11 "
     "cannot start:"},
    {"no caustics frame", true, "m_show_ground=0|m_show_ground=1", "", "offscreen", 9, "stderr.txt",
     "Error: Data\\textures\\animation\\water\\caust00.bw not found"},
};

class EndToEndFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(EndToEndFailures, EndNonZero) {
    const FailureCase& c = GetParam();
    TempDir dir;
    WriteLevel(dir, c.cover);
    std::string edit = c.edit;
    if (edit == "remove") {
        unlink("engine.ini");
    } else if (!edit.empty()) {
        size_t bar = edit.find('|');
        dir.Write("engine.ini", Replaced(dir.Read("engine.ini"), edit.substr(0, bar), edit.substr(bar + 1)));
    }
    if (*c.noEmulation) setenv("AMBER_GL_NO_EMULATION", c.noEmulation, 1);
    const char* display = std::getenv("DISPLAY");
    std::string savedDisplay = display ? display : "";
    setenv("DISPLAY", ":4711", 1);
    // Without nodialog: a dialog that cannot be shown must not end the run as if it was left.
    pid_t pid = Start({}, c.video);
    unsetenv("AMBER_GL_NO_EMULATION");
    if (display)
        setenv("DISPLAY", savedDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Wait(pid), c.status) << dir.Read("stderr.txt");
    EXPECT_NE(dir.Read(c.where).find(c.text), std::string::npos) << dir.Read(c.where);
}

INSTANTIATE_TEST_SUITE_P(Table, EndToEndFailures, ::testing::ValuesIn(kFailures), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST(EndToEndOptions, HelpListsTheOptions) {
    TempDir dir;
    pid_t pid = Start({"--help"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Wait(pid), 0);
    std::string out = dir.Read("stdout.txt");
    EXPECT_NE(out.find("bench=N"), std::string::npos);
    EXPECT_NE(out.find("nodialog"), std::string::npos);
}

// Editor mode (developer only): the shutdown writes every window's placement.
TEST(EndToEndEditor, ShutdownWritesPlacements) {
    TempDir dir;
    WriteLevel(dir, true, "debug_mode=oryx");
    dir.Write("engine.ini", Replaced(dir.Read("engine.ini"), "m_editor_mode=0", "m_editor_mode=1"));
    pid_t pid = Start({"nodialog"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForLog(dir, pid, "Entering mainloop . . .")) << dir.Read("stderr.txt");
    kill(pid, SIGINT);
    EXPECT_EQ(Wait(pid), 0) << dir.Read("stderr.txt");
    for (const char* name : {"edit_dlg", "anim_dlg", "eff_dlg", "env_dlg", "wpt_dlg", "main_wnd"})
        EXPECT_EQ(dir.Read(std::string("wpos/") + name).size(), 44u) << name;
}

// Placements come back exactly on the next start (three restarts, no creeping), and one written
// for a larger desktop (x = 5000) is moved onto the screen.
TEST(EndToEndEditor, PlacementsRoundTripAndStayOnScreen) {
    TempDir dir;
    WriteLevel(dir, true, "debug_mode=oryx");
    dir.Write("engine.ini", Replaced(dir.Read("engine.ini"), "m_editor_mode=0", "m_editor_mode=1"));
    auto run = [&] {
        unlink("demo.log"); // the last run's line must not answer for this one
        pid_t pid = Start({"nodialog"});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitForLog(dir, pid, "Entering mainloop . . .")) << dir.Read("stderr.txt");
        kill(pid, SIGINT);
        EXPECT_EQ(Wait(pid), 0) << dir.Read("stderr.txt");
    };
    const char* names[] = {"edit_dlg", "anim_dlg", "eff_dlg", "env_dlg", "wpt_dlg", "main_wnd"};
    run();
    std::vector<std::string> first;
    for (const char* name : names) first.push_back(dir.Read(std::string("wpos/") + name));
    for (int restart = 0; restart < 3; ++restart) {
        run();
        for (size_t i = 0; i < first.size(); ++i)
            EXPECT_EQ(dir.Read(std::string("wpos/") + names[i]), first[i])
                << names[i] << " after restart " << restart;
    }

    WindowPlacement far;
    ASSERT_TRUE(ReadPlacementFile("wpos/edit_dlg", &far));
    const int w = far.right - far.left, h = far.bottom - far.top;
    far.left = 5000;
    far.right = 5000 + w;
    ASSERT_TRUE(WritePlacementFile("wpos/edit_dlg", far));
    run();
    WindowPlacement back;
    ASSERT_TRUE(ReadPlacementFile("wpos/edit_dlg", &back));
    const WinRect area = WinWorkArea();
    EXPECT_EQ(back.right - back.left, w);
    EXPECT_EQ(back.bottom - back.top, h);
    EXPECT_GE(back.left, area.x);
    EXPECT_LE(back.right, area.x + area.width);
    EXPECT_EQ(back.top, far.top); // only moved as far as it had to
}

} // namespace
