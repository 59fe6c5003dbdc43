#pragma once
// The run-time switches: global values read by every subsystem under their names, flipped by
// the typed keys (app/Keys.h). Boolean ones hold 0 or 1.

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
extern int g_polygonMode;  // GL_FILL or GL_LINE for front and back faces
extern int anim_render_mode;
extern int anim_specular_on;
extern int anim_polygon_mode;
extern int anim_bump_factor; // 1 .. 10, handed on as factor x 0.1
extern int test_int;         // developer test number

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
// Every switch back to its start value (dialog ones to the DialogSwitches defaults).
void ResetSwitches();
