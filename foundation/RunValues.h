#pragma once
// The values every subsystem reads for the whole run, under their own names: the frame-time
// factor and the clocks, the water level, the window size, the run settings, the run-time
// switches and the result text. GL-free, so every layer can read them; app/ sets them.
//
// The high-resolution counter (GetSeconds, GetMilliseconds) is platform/window/SystemServices.h.

// --- frame time and clocks (advanced by the frame driver, foundation/FrameTiming.h) ---------

// Every per-frame rate is multiplied by this (1.0 at 25 frames per second, capped at 16,
// exactly 1 while frames are captured; 0.01 before the first frame).
extern float g_frameTimeFactor;
extern float g_envClock;            // 0 .. 2400, + 0.1 x factor per frame
extern float g_modelAnimClock;      // 1.5 at start, + 0.06 x factor per frame
extern unsigned char g_secondsByte; // low 8 bits of the counter's whole seconds
extern int g_framePolygons;         // polygons drawn by the terrain this frame
extern unsigned char g_frameParity; // increased once per main-loop pass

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

// --- the run settings -----------------------------------------------------------------------

// What confirming the settings dialog produces (app/RunSettings.h turns engine.ini into it).
struct RunSettings {
    bool fullScreen = false;
    int benchCount = 0;
    int skyBox = 1;     // bSkyBox
    int skyOn = 1;      // bSkyON
    int veget = 1;      // bVeget
    int demoMode = 0;   // 0 interactive, 1 fly-through, 2..4 shader demos
    int showGround = 1; // bShowGround
    int colorDepth = 0; // 0: 16 bits, 1: 32 bits
    int zDepth = 0;     // 0: 16, 1: 24, 2: 32 bits
    int animObj = 1;    // bAnimObj
    bool vsyncOff = false;
    bool usePVS = true;
    int lightTest = 0; // bLightTest
    int shadows = 1;   // bShadows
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

// The run settings of this run (set once by the dialog, read everywhere).
extern RunSettings g_run;
// The three named settings other modules read under their own names.
extern int m_func_obj;
extern int m_snd;
extern int m_music;

// --- the run-time switches, flipped by the typed keys (app/Keys.h); boolean ones hold 0 or 1 -

extern int bShowGround;    // landscape passes and terrain
extern int bSkyBox;        // sky box
extern int bSkyON;         // clouds, sun and flares
extern int bVeget;         // vegetation and static objects
extern int bAnimObj;       // creatures
extern int bShadows;       // shadows of static objects and creatures
extern int bLightTest;     // light test drawing of animated models
extern int bDetailTex;     // terrain detail texture
extern int bGLFog;         // OpenGL fog in terrain and water
extern int bShowFPS;       // frame statistics display
extern int bShowTime;      // profiler table
extern int bShowConsole;   // console drawing at the end of the frame
extern int bStopAll;       // freezes animated textures and creatures
extern int bVegetPH;       // an additional static-object drawing step
extern int bRecalcThisPVS; // recompute the current object's visibility set
extern int bRipling;       // water ripples
extern int bSunRefl;       // sun reflection on the water
extern int g_polygonMode;  // kPolygonFill or kPolygonLine for front and back faces
extern int anim_render_mode;
extern int anim_specular_on;
extern int anim_polygon_mode;
extern int anim_bump_factor; // 1 .. 10, handed on as factor x 0.1
extern int test_int;         // developer test number

// GL_FILL and GL_LINE, spelled out so that this header needs no GL (checked where GL is known).
constexpr int kPolygonFill = 0x1B02;
constexpr int kPolygonLine = 0x1B01;

// True while the polygon mode is wireframe (the fill-only passes are skipped).
bool IsWireframe();

// The switches whose start value the settings dialog gives.
struct DialogSwitches {
    int showGround = 1;
    int skybox = 1;
    int clouds = 1;
    int trees = 1;
    int animObj = 1;
    int shadows = 1;
    int lightTest = 0;
    int animRenderMode = -1;
};
void ApplyDialogSwitches(const DialogSwitches& values);
// Every switch back to its start value (dialog ones to the DialogSwitches defaults); the
// switches hold these values from the start of the program too.
void ResetSwitches();

// --- the result text ------------------------------------------------------------------------

// The text other modules append to (the benchmark summary); shown at the very end of the run.
// Bounded: what does not fit is dropped.
void AppendResultText(const char* text);
const char* GetResultText();
