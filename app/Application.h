#pragma once
#include <string>
// The life of the program: start-up checks, settings dialog, window, subsystem start-up in a
// fixed order, the main loop, and shutdown in a fixed order.
#include <cstddef>

#include "app/IntegritySum.h"
#include "foundation/Fatal.h"

// Parses the command line, runs the program, returns the process exit status: 0 for a normal
// end, non-zero when start-up failed fatally.
int InitInstance(int argc, char** argv);

// The benchmark count of "bench=N" anywhere in the command line (also inside a longer word);
// 0 without it or when no digits follow.
int ParseBenchCount(const char* commandLine);

// Exit status of RunApplication: 0 normal end (also after a failure the program reports and
// then shuts down from), otherwise the fatal start-up failure.
enum StartupResult : int {
    kStartupOk = kExitOk,
    kStartupLevelDataMissing = kExitLevelDataMissing,
    kStartupNoWindow = kExitNoWindow,
    kStartupNoContext = kExitNoContext,
    kStartupMissingCapability = kExitMissingCapability,
    kStartupCorruptSettings = kExitCorruptSettings,
    kStartupSettingsMissing = kExitSettingsMissing,
    kStartupTerrainFailed = kExitTerrainFailed,
    kStartupDataFileMissing =
        kExitDataFileMissing, // a file the start-up cannot go without (a caustics frame)
};

// Start options besides bench=.
struct StartOptions {
    bool noDialog = false;   // confirm engine.ini's values without showing the dialog
    bool help = false;       // print the options and end
    int demoMode = -1;       // demo=N: play demo mode N this run (engine.ini keeps its own)
    int shotFrame = 0;       // shot=N: take a screenshot of frame N (0: none)
    int escapeFrame = 0;     // escape=N: Escape is typed before frame N (0: never), for scripted runs
    bool passTimes = false;  // passes: the profiler waits for the GL work at every mark
    std::string inputScript; // input=FILE: play the mouse and key actions of FILE (scripted runs)
};
// Reads the options from the command line words (argv without the program name).
StartOptions ParseStartOptions(int argc, const char* const* argv);
// The text --help prints.
const char* StartOptionsHelp();

// Whether the creatures skin in a vertex stage: vertex programs and texture shaders both there
// and `anim_allow_hw_skinning` of engine.ini (1 when missing) above 0.
bool HardwareSkinningChosen(bool vertexPrograms, bool textureShaders);

// Installs what the lower layers reach above themselves through hooks: the console's window
// tests, drawing, font and loading-screen refresh, the list's error box and the timeline's
// tool-window test. RunApplication does it first; tests of whole-program pieces may call it.
void InstallLayerHooks();
// Gives the editor's tool windows their contents and commands (editor mode, once they exist).
void InstallEditorTools();

// The whole run; returns the exit status above.
int RunApplication(int* benchCount, const StartOptions& options = {});

// Between two frames: handles at most kMessagesPerFrame pending messages of the main window
// (the rest wait for the next frame). Returns how many, or -1 when the quit message came.
constexpr int kMessagesPerFrame = 50;
int DispatchPendingMessages(unsigned window);

// Takes at most one pending message for each tool window (editor mode), in their fixed order.
void PumpToolWindows();

// Texturing and depth test on, identity matrices, clip planes 1 and 2, polygon offset and
// smoothing off, white light-model ambient.
void SetInitialGLState();

// True when engine.ini matches one of the two sums the build carries; false when it differs.
// A missing file is "missing" (*missing = true) rather than a mismatch.
bool CheckSettingsIntegrity(const char* file, bool* missing);

// Start-up steps that touch only files (integrity, level data); shared with the tests.
// Returns kStartupOk to go on, or the exit status to end with (already reported).
int CheckStartupFiles(bool developerMode);
