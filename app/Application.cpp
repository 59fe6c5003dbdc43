// The life of the program: start-up checks and steps in their order, the main loop, shutdown.
#include "app/Application.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "IntegritySums.h"
#include "app/FrameDriver.h"
#include "app/Keys.h"
#include "app/LoadingScreen.h"
#include "app/MainWindow.h"
#include "app/RunSettings.h"
#include "app/SettingsDialog.h"
#include "app/ToolWindows.h"
#include "editor/EditorDialogs.h"
#include "editor/EditorSelection.h"
#include "editor/EditorTools.h"
#include "platform/window/InputScript.h"
#include "camera/Camera.h"
#include "camera/Capture.h"
#include "camera/FrameStatistics.h"
#include "characters/Creatures.h"
#include "characters/Timeline.h"
#include "effects/Butterflies.h"
#include "effects/PlacedEffects.h"
#include "environment/CubeMaps.h"
#include "environment/Fog.h"
#include "external/anim/OrbAnim.h"
#include "external/terrain/TerrainDLL.h"
#include "foundation/List.h"
#include "foundation/Log.h"
#include "foundation/RunValues.h"
#include "foundation/Settings.h"
#include "platform/fs/Fs.h"
#include "platform/gl/Gl.h"
#include "platform/ui/Ui.h"
#include "platform/window/SystemServices.h"
#include "platform/window/Window.h"
#include "render/Caps.h"
#include "render/Profiler.h"
#include "render/Pipeline.h"
#include "render/RenderState.h"
#include "render/TextDraw.h"
#include "sound/Sound.h"
#include "textures/BaseTextures.h"
#include "textures/BumpMaps.h"
#include "textures/EffectImages.h"
#include "textures/TextureRegistry.h"
#include "world/Grass.h"
#include "world/StaticObjects.h"

namespace {

// Carries the program from its command line to its exit status. InitInstance turns the words into
// options and a benchmark count; RunApplication then checks files, confirms the settings, opens
// the window, starts the subsystems and enters the main loop. Failures before there is a window
// with a GL context return early and undo only what was done, while later ones go through the same
// shutdown as a normal run. The order matters: hooks are installed before the first step that may
// report something, and water level and fog colour are set before the terrain receives them.
// Settings pass between the steps through globals such as g_run.
constexpr const char* kAppName = "Amber Reach";
constexpr const char* kSettingsFile = "engine.ini";

struct ApplicationState {
    WinId window = 0;     // the main window once it is open
    bool loading = false; // between the window and the main loop
    std::string failure;  // the error that ended the start, when a later line would hide it
};
ApplicationState s_app;

// The fatal-error path (foundation/Fatal.h): the part of the shutdown the outside world sees --
// tool-window placements, the sound device, the display mode, the window and the cursor -- in the
// order of Shutdown; the world's memory goes with the process.
[[noreturn]] void EndProcess(int status) {
    if (g_run.editorMode && s_app.window) SaveToolWindowPlacementsAndDestroy(s_app.window);
    ShutdownSound();
    ReleaseGLContext();
    SetDisplayMode(0, 0, 0);
    DestroyMainWindow();
    WinShowCursor(true);
    WinShutdownVideo();
    FlushLogRepeats();
    std::exit(status);
}

void OnFatalError(int status, const char* reason) {
    (void)reason; // already on standard error and in the log
    EndProcess(status);
}

// A close request (SIGINT, SIGTERM) while the start-up is still loading ends the run now rather
// than after a long first start; every cache file is replaced atomically, and a sibling left
// half-written is removed at the next start.
void EndIfClosedWhileLoading() {
    if (!s_app.loading || !WinCloseSignalled()) return;
    LogPrintf("Closed while loading");
    s_app.loading = false;
    EndProcess(kStartupOk);
}

// Every loading-screen refresh of the start-up, also those of the lower layers and the terrain.
void RefreshWhileLoading(const char* text) {
    UpdateLoadingScreen(text);
    EndIfClosedWhileLoading();
}

// Asks with z fixed at 0 and flips the sign, so a result of -12 reaches the map preview as 12.
float MapPreviewHeight(float x, float y) {
    return -CTerrainDLL::GetFlyHight(x, y, 0.0f);
}

std::string WorkingFolder() {
    std::error_code ec;
    const std::string folder = std::filesystem::current_path(ec).string();
    return ec ? std::string("the working folder") : folder;
}

void ShowStartupBox(const char* text) {
    WinMessageBox(kAppName, text, WinBoxKind::Error);
}

// Step 3: generated caches need room on the current drive.
void CheckFreeSpace() {
    // The shift turns bytes into whole megabytes of 1048576, rounding down: 26000000 bytes count
    // as 24 and bring up the warning. It is only a warning, and start-up goes on after it.
    uint64_t freeBytes = FsFreeBytes();
    if ((freeBytes >> 20) < 25)
        WinMessageBox(kAppName,
                      "Warning: Some files can be generated during run time\nPlease make sure you have at "
                      "least 25MB of free space on current disk",
                      WinBoxKind::Warning);
}

// Step 8: the window, full screen or centred on the usable screen area.
WinId OpenMainWindow() {
    const int width = g_run.windowWidth;
    const int height = g_run.windowHeight;
    if (g_run.fullScreen) {
        SetDisplayMode(width, height, g_run.colorDepth != 0 ? 32 : 16);
        WinId w = CreateMainWindow(kMainWindowTitle, 0, 0, width, height, true);
        if (w) WinShowCursor(false);
        return w;
    }
    int screenW = 0, screenH = 0;
    WinScreenSize(&screenW, &screenH);
    int x = (screenW - width) / 2, y = (screenH - height) / 2;
    // Centred, but never with the title bar above the screen (a window larger than the desktop).
    const WinRect area = WinWorkArea();
    x += area.x;
    y += area.y;
    WinFitInWorkArea(area, width, height, &x, &y);
    return CreateMainWindow(kMainWindowTitle, x, y, width, height, false);
}

// Without a window nothing can be shown: the reason goes to the log and to the failed start's
// line on standard error.
void ReportNoWindow() {
    char text[900];
    const char* failure = WinVideoFailure();
    if (std::strcmp(failure, "no display") == 0)
        snprintf(text, sizeof text,
                 "Error: no display: neither DISPLAY nor WAYLAND_DISPLAY is set, so no window can open.\n"
                 "       To run without a screen: SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null amber-reach "
                 "nodialog,\n"
                 "       or scripts/demo, which records the fly-through headless.");
    else if (failure[0])
        snprintf(text, sizeof text, "Error: %s", failure);
    else
        snprintf(text, sizeof text, "Error: the main window could not be created (see %s)", "demo.log");
    LogPrintf("%s", text);
    s_app.failure = text; // the failed start's line on standard error carries it
}

bool InitTerrain() {
    float detailScale = GetIniValue("det_tex_sacle", kSettingsFile, 0.25f);
    int lowRes = static_cast<int>(GetIniValue("low_res_textures", kSettingsFile, 0.0f));
    CTerrainDLL* t =
        terrain.Initialize("Data", "Data\\Textures\\detail.jpg", g_waterLevel, g_fogColor, 0.6666f, 16.0f,
                           detailScale, g_camera.x, g_camera.y, g_camera.z, g_windowWidth, g_windowHeight,
                           lowRes, ConsolePrintf, ConsoleAppendf, RefreshWhileLoading, LoadTextureForLibrary,
                           512, GLCaps.s3tc, 0, PipelineGetPointer, PipelineReleasePointer);
    if (!t) {
        s_app.failure = LastErrorLine(); // the library's own reason, before our summary line
        ConsolePrintf("terrain.Initialize error");
        return false;
    }
    LogPrintf("  Terrain ready");
    return true;
}

// Steps 17 to 29: everything that needs the window and its context. Returns kStartupOk to run
// the main loop, or the status to shut down with.
int InitSubsystems() {
    SetInitialGLState();
    RefreshWhileLoading(nullptr);
    for (int i = 0; i < 50; ++i) PumpToolWindows();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (!LoadBaseTextures(g_switches.bShowGround != 0, &g_rain)) return kStartupDataFileMissing;

    float wlevel = GetIniValue("wlevel", "ted_map.ini", 16.0f);
    RefreshWhileLoading("Initializing terrain . . .");
    RefreshWhileLoading(nullptr);
    g_waterLevel = wlevel * 0.6666f;
    g_camera.maxHeight = kReferenceHeight;

    ReadFogColour();
    if (g_switches.bShowGround && !InitTerrain()) return kStartupTerrainFailed;

    SetMapPreviewTerrain(MapPreviewHeight, g_waterLevel);
    LoadMapPreviewTexture("Data\\map_preview.jpg", kMapPreviewTexture);
    glClearColor(fog_r, fog_g, fog_b, 1.0f);

    RefreshWhileLoading("Initializing sound . . .");
    InitSound();
    ResetRenderState();
    CreateVertexPipeline();
    ResetRenderState();
    InitButterflies();

    RefreshWhileLoading("Initializing character animation . . . ");
    const bool hwSkinning = HardwareSkinningChosen(GLCaps.vertexProgram, GLCaps.textureShader);
    InitOrbAnimationSubsystem(ConsolePrintf, hwSkinning, hwSkinning, LoadTextureForLibrary,
                              GenUnsignedNormalMap, GenBumpHILOForAnim);

    InstallStaticObjectDrawing();
    PreloadStaticObjects(LoadCreatureKinds);
    LoadGrass();
    LoadPlacedEffects();

    glViewport(0, 0, g_windowWidth, g_windowHeight);
    LogPrintf("Entering mainloop . . .");
    LogPrintf("%.2f MB used for decal&normal maps", GetTextureMemoryBytes() / 1048576.0);
    LogPrintf("%.2f MB used for hilo maps", GetHiloMemoryBytes() / 1048576.0);

    if (!g_run.editorMode) {
        PlayMusic("data\\sound\\music\\halvor.cmf", 0);
        SetMusicVolume(0.0f);
    }
    return kStartupOk;
}

// One frame, then at most 50 messages, then the tool windows twice; until the quit message.
void MainLoop(WinId window, const StartOptions& options) {
    int frames = 0;
    while (WinIsWindow(window)) {
        ++frames;
        // The shot is grabbed from the back buffer of the next frame, just before it is shown.
        if (frames == options.shotFrame) TakeScreenshot();
        if (frames == options.escapeFrame) OnChar(VK_ESCAPE);
        ProcessAll();
        ++g_frameClock.parity;
        if (DispatchPendingMessages(window) < 0) return;
        PumpToolWindows();
        PumpToolWindows();
    }
}

void Shutdown(WinId window) {
    ReleaseGrass();
    ReleaseStaticObjectDrawing();
    ReleaseStaticObjectTypes();
    ReleaseCreatures();
    ReleaseAnimModels();
    ReleaseButterflies();
    ReleaseRain();
    ReleasePlacedEffects();
    ReleaseCubeMapClients();
    DestroyVertexPipeline();

    WriteBenchmarkResults();
    if (g_run.editorMode) SaveToolWindowPlacementsAndDestroy(window);
    ShutdownSound();
    WinSleep(100);
    terrain.Release();
    ReleaseGLContext();
    SetDisplayMode(0, 0, 0);

    if (const char* warning = CapabilityWarningText(g_run.renderMode))
        WinMessageBox(CapabilityWarningTitle, warning, WinBoxKind::Warning);
    if (GetResultText()[0]) WinMessageBox(kAppName, GetResultText(), WinBoxKind::Information);
    DestroyMainWindow();
    WinShowCursor(true);
    FlushLogRepeats();
}

} // namespace

// Peeks before each fetch and stops at the limit: with 120 messages waiting, three frames handle
// 50, 50 and 20. A quit message overrides the count, so seven handled messages followed by quit
// still return -1.
int DispatchPendingMessages(WinId window) {
    int handled = 0;
    while (handled < kMessagesPerFrame && WinPeekMessage(window)) {
        WinMessage m;
        if (!WinGetMessage(window, &m)) {
            if (m.type == WinMessageType::Quit) return -1;
            break;
        }
        HandleMainWindowMessage(m);
        ++handled;
    }
    return handled;
}

int ParseBenchCount(const char* commandLine) {
    if (!commandLine) return 0;
    // The first match wins: "bench=10 bench=20" gives 10. Text after the digits is ignored, and a
    // minus sign is accepted, so "bench=-5" gives -5.
    const char* p = std::strstr(commandLine, "bench=");
    if (!p) return 0;
    // As atoi, but a number too long for an int is held at the limit instead of overflowing.
    long long v = std::strtoll(p + 6, nullptr, 10);
    // strtoll itself stops at the limits of long long, so even a number of thirty digits arrives
    // here as a large value and ends up as INT_MAX.
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Words are matched with exact case and unknown ones are passed over without a message. When an
// option is repeated, the last one decides.
StartOptions ParseStartOptions(int argc, const char* const* argv) {
    StartOptions o;
    for (int i = 0; i < argc; ++i) {
        if (!argv[i]) continue;
        if (std::strcmp(argv[i], "nodialog") == 0) o.noDialog = true;
        if (std::strcmp(argv[i], "passes") == 0) o.passTimes = true;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) o.help = true;
        if (std::strncmp(argv[i], "demo=", 5) == 0) {
            long v = std::strtol(argv[i] + 5, nullptr, 10);
            // Anything outside 0 to 4 becomes -1, the value for no override, so demo=7 behaves as
            // if the option had not been given, even after an earlier demo=2.
            o.demoMode = v >= 0 && v <= 4 ? static_cast<int>(v) : -1;
        }
        if (std::strncmp(argv[i], "shot=", 5) == 0) {
            long v = std::strtol(argv[i] + 5, nullptr, 10);
            // The strict comparison with INT_MAX also catches overflow where long is as narrow as
            // int: strtol then returns exactly that limit, and the result is 0, no screenshot.
            o.shotFrame = v > 0 && v < INT_MAX ? static_cast<int>(v) : 0;
        }
        if (std::strncmp(argv[i], "input=", 6) == 0) o.inputScript = argv[i] + 6;
        if (std::strncmp(argv[i], "escape=", 7) == 0) {
            long v = std::strtol(argv[i] + 7, nullptr, 10);
            o.escapeFrame = v > 0 && v < INT_MAX ? static_cast<int>(v) : 0;
        }
    }
    return o;
}

const char* StartOptionsHelp() {
    return "Usage: amber-reach [bench=N] [nodialog] [demo=N] [shot=N] [escape=N] [passes] [input=FILE] "
           "[--help]\n"
           "  bench=N   benchmark: end after N frames, write the frame-rate statistics and show a summary\n"
           "  nodialog  confirm the settings stored in engine.ini without showing the settings dialog\n"
           "  demo=N    play demo mode N this run (0 interactive, 1 fly-through, 2 bumpmapping,\n"
           "            3 reflections, 4 refractions); engine.ini keeps its stored mode\n"
           "  shot=N    save a screenshot of frame N into SShots\\\n"
           "  escape=N  type Escape before frame N (the exit flight, for scripted runs)\n"
           "  passes    measuring mode: each profiler mark waits for the GL work before it, so the\n"
           "            per-pass times include the rasterisation (slower; for scripts/bench --passes)\n"
           "  input=FILE play the mouse and key actions listed in FILE (platform/window/InputScript.h),\n"
           "            for driving the editor or dialogs without a person\n"
           "  --help    print these options\n"
           "Run it in the folder holding engine.ini and the data tree. Without a display set\n"
           "SDL_VIDEODRIVER=offscreen (and ALSOFT_DRIVERS=null) to run headless.\n";
}

// The missing pointer may be null when the caller does not care why the check failed. Binary mode
// keeps line ends as stored, since translating them would change the bytes being summed.
bool CheckSettingsIntegrity(const char* file, bool* missing) {
    if (missing) *missing = false;
    FILE* f = FsOpen(file, "rb");
    if (!f) {
        if (missing) *missing = true;
        return false;
    }
    // The dialog's lines are left out of the sum, so look further than the summed bytes.
    std::vector<char> text(kIniMaxBytes);
    // The buffer is usually larger than the file; passing the count actually read keeps the zero
    // bytes behind the text out of the sum.
    size_t got = fread(text.data(), 1, text.size(), f);
    fclose(f);
    int sum = IntegritySum(text.data(), got);
    return sum == kIntegritySum1 || sum == kIntegritySum2;
}

int CheckStartupFiles(bool developerMode) {
    // Each box says what is wrong first, then which file in which folder, then what to do.
    char text[1400];
    const std::string folder = WorkingFolder();
    constexpr const char* kRunInIsland =
        "Start the program in the folder that holds the island and its engine.ini\n"
        "(build/island; scripts/make-island makes it, scripts/demo makes it and starts there).";
    if (!developerMode) {
        bool missing = false;
        if (!CheckSettingsIntegrity(kSettingsFile, &missing)) {
            if (missing) {
                // Nothing to run with; say so instead of ending without a word.
                snprintf(text, sizeof text, "Error: %s not found\n\nThere is no %s in %s.\n%s", kSettingsFile,
                         kSettingsFile, folder.c_str(), kRunInIsland);
                ShowStartupBox(text);
                return kStartupSettingsMissing;
            }
            snprintf(text, sizeof text,
                     "Error: data corrupted\n\n%s in %s was changed outside its m_ keys.\n"
                     "Take the shipped file again (scripts/make-island writes it), or turn on developer\n"
                     "mode (see the README) to run with your own settings.",
                     kSettingsFile, folder.c_str());
            ShowStartupBox(text);
            return kStartupCorruptSettings;
        }
    }
    FILE* cover = FsOpen("data\\cover.ctc", "rb");
    if (!cover) cover = FsOpen("data\\cover.ctu", "rb");
    if (!cover) {
        snprintf(text, sizeof text,
                 "Level data not found\n\nNeither data/cover.ctc nor data/cover.ctu is in %s.\n%s",
                 folder.c_str(), kRunInIsland);
        ShowStartupBox(text);
        return kStartupLevelDataMissing;
    }
    fclose(cover);
    return kStartupOk;
}

// Needs a current context. It leaves the modelview matrix selected, so matrix calls that follow
// without choosing a mode act on that one.
void SetInitialGLState() {
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_CLIP_PLANE1);
    glDisable(GL_CLIP_PLANE2);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_POLYGON_SMOOTH);
    glDisable(GL_POINT_SMOOTH);
    glDisable(GL_LINE_SMOOTH);
    const GLfloat ambient[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
}

void PumpToolWindows() {
    PumpToolWindowMessages();
}

namespace {
void ShowListError(const char* title, const char* text) {
    WinMessageBox(title, text, WinBoxKind::Error);
}

// Reads the selection at the moment of the call, so the hook follows the editor without being
// installed again.
const WaypointPath* EditorSelectedPath() {
    return g_editor.path;
}

bool AskCreatureQuestion(const char* text) {
    return AskOkCancel("Characters", text);
}
} // namespace

bool HardwareSkinningChosen(bool vertexPrograms, bool textureShaders) {
    return vertexPrograms && textureShaders &&
           GetIniValue("anim_allow_hw_skinning", kSettingsFile, 1.0f) > 0.0f;
}

void InstallLayerHooks() {
    ConsoleHooks console;
    console.refreshLoadingScreen = RefreshWhileLoading;
    console.windowHasContext = MainWindowHasContext;
    console.windowKnown = MainWindowKnown;
    console.drawConsole = DrawConsole;
    console.loadFont = LoadFontTexture;
    InstallConsoleHooks(console);
    SetListErrorBox(ShowListError);
    SetTimingWindowTest(ToolWindowsExist);
    SetSelectedPathQuery(EditorSelectedPath);
    SetCreatureQuestion(AskCreatureQuestion);
}

// The window ids are read here, so CreateToolWindows must have run first. All tool windows share
// one drawer and one message handler, told apart by their index.
void InstallEditorTools() {
    for (int i = 0; i < kToolWindowCount; ++i) {
        SetEditorToolWindow(i, ToolWindowId(i));
        SetToolWindowDrawer(i, DrawEditorTool);
        SetToolWindowHandler(i, OnEditorToolMessage);
    }
}

int RunApplication(int* benchCount, const StartOptions& options) {
    InstallLayerHooks();
    SetFatalHandler(OnFatalError);
    SetProfilerWaitsForGl(options.passTimes);
    if (!options.inputScript.empty()) InputScriptLoad(options.inputScript.c_str());
    int status = CheckStartupFiles(IsDeveloperMode());
    if (status != kStartupOk) return status;
    CheckFreeSpace();
    DeleteLogFile();
    InitLog();
    // Siblings of files a killed run was saving; the files themselves are whole.
    if (int removed = FsRemoveLeftoverSiblings(""))
        LogPrintf("Removed %d unfinished file(s) of an earlier run", removed);
    SeedRandomNumbers();

    if (!RunSettingsDialog(benchCount, options.noDialog, options.demoMode)) return kStartupOk;

    LogPrintf("Creating OpenGL window . . .");
    WinId window = OpenMainWindow();
    s_app.window = window;
    if (!window) {
        ReportNoWindow();
        SetDisplayMode(0, 0, 0);
        return kStartupNoWindow;
    }
    if (!MainWindowHasContext()) {
        // Nothing GL may run without a context; only the window and the display mode to undo.
        DestroyMainWindow();
        SetDisplayMode(0, 0, 0);
        WinShowCursor(true);
        return kStartupNoContext;
    }
    if (g_run.editorMode) {
        CreateToolWindows(window);
        InstallEditorTools();
    }

    status = kStartupOk;
    if (!CheckCapabilities(g_run.renderMode, g_run.vsyncOff)) {
        status = kStartupMissingCapability;
    } else {
        WinShowWindow(window, true);
        SetMainWindowKnown();
        LogExtensionString();
        s_app.loading = true;
        status = InitSubsystems();
        s_app.loading = false;
        if (status == kStartupOk) MainLoop(window, options);
    }
    Shutdown(window);
    s_app.window = 0;
    return status;
}

const char* FailedStartText(int status) {
    switch (status) {
    case kStartupLevelDataMissing:
        return "Level data not found";
    case kStartupNoWindow:
        return "the main window could not be opened";
    case kStartupNoContext:
        return "no OpenGL context could be made for the main window";
    case kStartupMissingCapability:
        return "a required OpenGL capability is missing";
    case kStartupCorruptSettings:
        return "Error: data corrupted (engine.ini was changed)";
    case kStartupSettingsMissing:
        return "engine.ini not found in the working directory";
    case kStartupTerrainFailed:
        return "the terrain could not be initialised";
    case kStartupDataFileMissing:
        return "a data file the start-up needs is missing";
    default:
        return "the start-up failed";
    }
}

void ReportFailedStart(int status) {
    // Also with a display: a script sees why the start ended, not only the status.
    const char* last = s_app.failure.empty() ? LastErrorLine() : s_app.failure.c_str();
    if (last[0])
        fprintf(stderr, "Start-up failed (exit status %d): %s: %s\n", status, FailedStartText(status), last);
    else
        fprintf(stderr, "Start-up failed (exit status %d): %s\n", status, FailedStartText(status));
}

int InitInstance(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    StartOptions options = ParseStartOptions(argc - 1, argv + 1);
    WinSetMessageBoxPresenter(UiMessageBox);
    if (options.help) {
        fputs(StartOptionsHelp(), stdout);
        static char keys[6000];
        FormatKeyList(keys, sizeof keys);
        printf("\nKeys (h or ? shows them on screen too):\n%s", keys);
        return 0;
    }
    int benchCount = ParseBenchCount(commandLine.c_str());
    DetectFrameCapture();
    int status = RunApplication(&benchCount, options);
    WinShutdownVideo();
    if (status != kStartupOk) ReportFailedStart(status);
    return status;
}
