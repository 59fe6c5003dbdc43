#pragma once
// The values every subsystem reads for the whole run, grouped by role: the frame clock (moves
// every frame), the water level and the window size, the run settings (fixed once the dialog is
// confirmed), the run-time switches (live, flipped by the keys) and the result text. GL-free,
// so every layer can read them; app/ sets them.
//
// The high-resolution counter (GetSeconds, GetMilliseconds) is platform/window/SystemServices.h.

// --- the frame clock (advanced by the frame driver, foundation/FrameTiming.h) --------------

struct FrameClock {
    // Every per-frame rate is multiplied by this (1.0 at 25 frames per second, capped at 16,
    // exactly 1 while frames are captured; 0.01 before the first frame). Passes that must not
    // move (a stopped creature, a cube-map face) are handed 0 as an argument; nobody swaps it.
    float timeFactor = 0.01f;
    float envClock = 0.0f;       // 0 .. 2400, + 0.1 x factor per frame
    float modelAnimClock = 1.5f; // + 0.06 x factor per frame
    // Seconds of the counter (under frame capture the nominal steps', 25 a second, so two
    // captures make their once-in-a-while choices in the same frames) and their whole part's
    // low 8 bits.
    double seconds = 0.0;
    unsigned char secondsByte = 0;
    int polygons = 0;         // polygons drawn by the terrain this frame
    unsigned char parity = 0; // increased once per main-loop pass
};
extern FrameClock g_frameClock;

// --- the island -----------------------------------------------------------------------------

// The water level of this run ("wlevel" of ted_map.ini x 0.6666) and the reference height.
extern float g_waterLevel;
constexpr float kReferenceHeight = 173.316f;

// --- the main window ------------------------------------------------------------------------

// Client size in pixels; 640 x 480 until the settings dialog sets it, then kept equal to the
// client area by the window's event handling.
extern int g_windowWidth;
extern int g_windowHeight;
// 1 while the main window is the active window.
extern unsigned char g_windowActive;

// --- the run settings: what the settings dialog chose, fixed for the whole run --------------

// What confirming the settings dialog produces (app/RunSettings.h turns engine.ini into it).
// The defaults are also the start values of the dialog-started switches below.
struct RunSettings {
    bool fullScreen = false;
    int benchCount = 0;
    int skyBox = 1;     // m_skybox
    int skyOn = 1;      // m_clouds
    int veget = 1;      // m_trees
    int demoMode = 0;   // 0 interactive, 1 fly-through, 2..4 shader demos
    int showGround = 1; // m_show_ground
    int colorDepth = 0; // 0: 16 bits, 1: 32 bits
    int zDepth = 0;     // 0: 16, 1: 24, 2: 32 bits
    int animObj = 1;    // m_anim_obj
    bool vsyncOff = false;
    bool usePVS = true;
    int lightTest = 0; // m_light_test
    int shadows = 1;   // m_shadows
    bool useLMaps = true;
    bool precPVS = false;
    int funcObj = 1; // m_func_obj
    bool flyMode = false;
    bool editorMode = false;
    int snd = 0;        // m_snd
    int music = 0;      // m_music
    int renderMode = 0; // as stored; above 1 works as the basic mode
    bool advancedMode = true;
    int animRenderMode = -1; // anim_render_mode
    bool userControl = true;
    int windowWidth = 640;
    int windowHeight = 480;
};

// The run settings of this run: read-only for everyone; set whole, once, when the dialog is
// confirmed (app/RunSettings.cpp; tests set their own).
extern const RunSettings& g_run;
void SetRunSettings(const RunSettings& settings);
// Tests only: single settings changed in place (the program sets them whole, above).
RunSettings& EditRunSettings();

// --- the run-time switches: the live values, flipped by the typed keys (app/Keys.cpp) --------
// Boolean ones hold 0 or 1. A switch marked "dialog" starts from the run setting of the same
// meaning (ApplyDialogSwitches); the modules named "dialog value" read that setting, fixed for
// the run, on purpose (what was loaded at start-up stays loaded); the ones named "live" read
// the switch and follow the keys.

// GL_FILL and GL_LINE, spelled out so that this header needs no GL (checked where GL is known).
constexpr int kPolygonFill = 0x1B02;
constexpr int kPolygonLine = 0x1B01;

struct RunSwitches {
    // dialog; dialog value: world/Grass (loading), world/StaticCatalogue (loading),
    // characters/AnimMesh (ground occlusion), effects/Butterflies; live: the frame driver's
    // landscape passes and near plane, environment/CubeMaps, environment/WaterReflection,
    // characters/CreatureBehaviour, characters/Roster, editor/EnvironmentTool.
    int bShowGround = RunSettings{}.showGround;
    // dialog; live: the frame driver's sky box pass, environment/CubeMaps, WaterReflection.
    int bSkyBox = RunSettings{}.skyBox;
    // dialog; live: the frame driver's cloud, sun and flare passes.
    int bSkyON = RunSettings{}.skyOn;
    // dialog; dialog value: world/StaticCatalogue (what is loaded), characters/ObstacleMap,
    // editor/StaticObjectTool; live: world/StaticObjects, the frame driver's static-object
    // pass, environment/Water, CubeMaps and WaterReflection.
    int bVeget = RunSettings{}.veget;
    // dialog; dialog value: characters/CreatureKinds (what is loaded), editor/CreatureTool;
    // live: characters/Creatures, CreatureBehaviour, CreatureShadows, InfoOverlay, the frame
    // driver.
    int bAnimObj = RunSettings{}.animObj;
    // dialog; dialog value: world/StaticCatalogue (shadow sharing at loading),
    // characters/AnimMesh (shadow texture use); live: world/StaticShadows, StaticObjects,
    // characters/CreatureShadows, the frame driver.
    int bShadows = RunSettings{}.shadows;
    // dialog; dialog value: characters/AnimMesh (light test drawing); live: only the key's
    // console line.
    int bLightTest = RunSettings{}.lightTest;
    int bDetailTex = 1;     // live: terrain detail texture (world/StaticObjects, StaticTypeDraw)
    int bGLFog = 1;         // live: OpenGL fog in terrain and water (environment/Fog, world)
    int bShowFPS = 1;       // live: frame statistics display (camera/FrameStatistics, overlays)
    int bShowTime = 0;      // live: profiler table (the frame driver)
    int bShowConsole = 1;   // live: console drawing at the end of the frame (overlays)
    int bStopAll = 0;       // live: freezes animated textures and creatures; the editor sets it
    int bVegetPH = 0;       // live: an additional static-object drawing step
    int bRecalcThisPVS = 0; // live: recompute the current object's visibility set (world/Visibility)
    int bRipling = 1;       // live: water ripples (render/ShaderSetups)
    int bSunRefl = 1;       // live: sun reflection on the water (environment/Water)
    // live: kPolygonFill or kPolygonLine for front and back faces (the frame driver).
    int polygonMode = kPolygonFill;
    // dialog (-1, or the demo mode - 2 in the shader demos); live: characters/AnimMesh.
    int anim_render_mode = RunSettings{}.animRenderMode;
    int anim_specular_on = 1;  // live: characters/AnimMesh
    int anim_polygon_mode = 0; // live: characters/AnimMesh
    int anim_bump_factor = 10; // live: 1 .. 10, handed on as factor x 0.1 (characters/AnimMesh)
    int test_int = 0;          // live: developer test number (characters/AnimMesh)

    // Not typed keys, but live values that start from the dialog and change during the run:
    // fly mode goes on for the exit flight (the frame driver), read by camera/, the overlays
    // and the keys; precomputed visibility goes on when world/Visibility made a set, so
    // world/StaticCatalogue saves it.
    bool flyMode = RunSettings{}.flyMode;
    bool precPVS = RunSettings{}.precPVS;
};
extern RunSwitches g_switches;

// True while the polygon mode is wireframe (the fill-only passes are skipped).
bool IsWireframe();

// The dialog-started switches (and the live values above) from the confirmed settings.
void ApplyDialogSwitches(const RunSettings& settings);
// Every switch back to its start value (dialog ones to the RunSettings defaults); the switches
// hold these values from the start of the program too.
void ResetSwitches();

// --- the result text ------------------------------------------------------------------------

// The text other modules append to (the benchmark summary); shown at the very end of the run.
// Bounded: what does not fit is dropped.
void AppendResultText(const char* text);
const char* GetResultText();
