// One frame: the updates before drawing, the view setup, the passes in their fixed order,
// presentation and the bookkeeping after it.
#include "app/FrameDriver.h"

#include <cmath>

#include "app/Application.h"
#include "app/LoadingScreen.h"
#include "app/MainWindow.h"
#include "app/Overlays.h"
#include "app/RunSettings.h"
#include "camera/Camera.h"
#include "camera/Capture.h"
#include "camera/FrameStatistics.h"
#include "characters/CreatureShadows.h"
#include "characters/Creatures.h"
#include "characters/InfoOverlay.h"
#include "characters/Timeline.h"
#include "editor/EditorOverlay.h"
#include "effects/Butterflies.h"
#include "effects/PlacedEffects.h"
#include "environment/CubeMaps.h"
#include "environment/Fog.h"
#include "environment/SkyBox.h"
#include "environment/Water.h"
#include "external/terrain/TerrainDLL.h"
#include "foundation/FrameTiming.h"
#include "foundation/Log.h"
#include "foundation/RunValues.h"
#include "platform/gl/Gl.h"
#include "platform/window/SystemServices.h"
#include "platform/window/Window.h"
#include "render/Caps.h"
#include "render/Frustum.h"
#include "render/View.h"
#include "render/GlErrors.h"
#include "render/Profiler.h"
#include "render/RenderState.h"
#include "render/StateBits.h"
#include "sound/Sound.h"
#include "world/Grass.h"
#include "world/StaticObjects.h"

// Runs one frame from off-screen textures to the presented picture. ProcessAll updates cube maps
// and shadows, moves the camera, draws through RenderAll, swaps the buffers and only then measures
// the frame time that scales the next movements. RenderAll sets up the view and runs the passes in
// a fixed order, with the eye lowered for crouching while it draws. The private state record links
// the steps: the visibility found during view setup serves the later passes, and the exit flight
// target is followed frame by frame until the program is told to quit.
float g_eyeDrop = 0.0f;
// Starts at 0 to agree with the silent volume set when the music is started.
float g_musicVolume = 0.0f;
bool g_musicWanted = true;

namespace {
struct FrameDriverState {
    bool renderingStarted = false;
    bool exitFlight = false;
    float exitTarget[3] = {0, 0, 0};
    int musicCounter = 0;
    int capturedSteps = 0; // frames processed under frame capture
    View view;             // this frame's main view
};
FrameDriverState s_frame;

// The frame's seconds: the counter's, or under frame capture the nominal steps' (25 a second).
double FrameSeconds() {
    if (g_frameCapture) return double(s_frame.capturedSteps++) / 25.0;
    return GetSeconds();
}

constexpr float kFarPlane = 512.0f;

// Sky, far sea and water seen from above are left out in wireframe mode by this test.
bool Filled() {
    return !IsWireframe();
}

// The main view: the camera's eye lowered by the eye drop, the frame's projection, the whole
// window, and the indoor visibility of the object holding the viewer.
View BuildMainView(const IndoorView& indoor) {
    const Camera& c = g_camera;
    const bool indoors = indoor.indoors;

    float nearPlane = std::fabs(CTerrainDLL::GetFlyHight(c.x, c.y, c.z) * 0.02f) +
                      std::fabs(c.z - g_waterLevel) * 0.00390625f + 0.2f;
    if (indoors) nearPlane *= 0.25f;
    if (!g_switches.bShowGround) nearPlane /= 8.0f;
    const ViewProjection projection =
        ComputeViewProjection(float(g_windowWidth) / float(g_windowHeight), c.z, g_waterLevel,
                              g_frameClock.envClock, g_switches.bShowGround != 0);
    StepEyeDrop(g_crouch != 0);
    View view = MakePerspectiveView(c.x, c.y, c.z - g_eyeDrop, c.yaw, c.pitch, c.roll, c.forward, c.side,
                                    c.up, projection.fovY, projection.aspect, nearPlane, kFarPlane,
                                    g_windowWidth, g_windowHeight);
    view.indoorVisibility = indoor.visibility;
    view.indoors = indoors;
    return view;
}

void SetUpView() {
    DrainGLErrors("RenderAll1");
    s_frame.renderingStarted = true;
    // Indoors the terrain pass gets the visibility bytes of the object holding the viewer; in a
    // cave, or with the sets off, there are none, and the viewer is indoors all the same. (Made
    // here on first need, which draws, so before the clear.)
    const IndoorView indoor = FindIndoorView(g_camera.x, g_camera.y, g_camera.z);
    // Colour too: without the sky box (or with a thin one) old frames would show through.
    glClearColor(fog_r, fog_g, fog_b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ProfileMark("prp&clr", false);

    s_frame.view = BuildMainView(indoor);
    LoadView(s_frame.view);
    ApplyScenePolygonMode();
    DrainGLErrors("RenderAll2");
    BuildFrustum(s_frame.view, g_windowWidth, g_windowHeight);
    PublishMainView(s_frame.view);
}

} // namespace

void ApplyScenePolygonMode() {
    glPolygonMode(GL_FRONT_AND_BACK, GLenum(g_switches.polygonMode));
}

namespace {

// --- the passes' conditions -------------------------------------------------------------------

bool Always(const View&) {
    return true;
}
bool SkyBoxShown(const View&) {
    return g_switches.bSkyBox && g_switches.bShowGround && Filled();
}
bool CloudsShown(const View&) {
    return g_switches.bSkyON && g_switches.bShowGround && Filled();
}
bool FarSeaShown(const View& v) {
    return g_switches.bShowGround && Filled() && v.z > g_waterLevel + 4.0f;
}
bool GroundShown(const View&) {
    return g_switches.bShowGround != 0;
}
bool WaterFromAboveShown(const View& v) {
    return g_switches.bShowGround && Filled() && v.z > g_waterLevel && v.pitch < 45.0f;
}
bool StaticObjectsShown(const View&) {
    return g_switches.bShowGround && (g_switches.bVeget || g_run.funcObj) && StaticObjectClassesLoaded();
}
bool WaterFromBelowShown(const View& v) {
    return g_switches.bShowGround && !(v.z > g_waterLevel);
}
bool EditorShown(const View&) {
    return g_run.editorMode;
}
bool SunShown(const View&) {
    return g_switches.bSkyON && g_switches.bShowGround;
}
bool NotCapturing(const View&) {
    return !g_frameCapture;
}
bool ConsoleShown(const View&) {
    return g_switches.bShowConsole != 0;
}

// --- the passes' simulation and drawing ------------------------------------------------------

// The sky and the far sea are the backdrop: drawn after the opaque ground and behind it, they
// fill only the pixels it left clear (the picture of painting them first, without shading the
// covered pixels).
void SkyBoxPass(const View& v) {
    DrawSkyBox(v, false, false, Backdrop::BehindScene);
}
void CloudsPass(const View& v) {
    DrawClouds(v, Backdrop::BehindScene);
}
void FarSeaPass(const View& v) {
    DrawFarSea(v, Backdrop::BehindScene);
}
void TerrainPass(const View& v) {
    g_frameClock.polygons +=
        terrain.Render(v, g_switches.bDetailTex != 0, g_switches.bGLFog != 0,
                       g_switches.bVeget || g_run.funcObj, 0, v.indoorVisibility, g_frameClock.timeFactor);
}
void Nothing(const View&) {}
void CreatureBehaviour(const View&) {
    UpdateCreatures();
}
void CreaturesPass(const View& v) {
    DrawTimelineMarkers();
    DrawAnimations(v);
}
void ButterflyFlight(const View& v) {
    UpdateAmbientButterflies(v);
}
void RainFall(const View& v) {
    UpdateRain(v);
}
void ButterfliesPass(const View& v) {
    ResetRenderState();
    DrawAmbientButterflies(v);
}
// The reflection half of the water seen from above: the sea bed and, without texture shaders,
// the mirrored sky and world clipped near.
void WaterReflectionPass(const View& v) {
    if (!CTerrainDLL::IsWaterVisible()) return;
    ResetRenderState();
    DrawSeaBed(v);
    if (GLCaps.textureShader) return;
    SetReflectionClipPlane(v, g_windowWidth, g_windowHeight);
    DrawSkyBox(v, true, false);
    glDisable(GL_CLIP_PLANE0);
    glDisable(GL_CLIP_PLANE1);
    if (v.z - g_waterLevel < 100.0f && !v.indoors) DrawMirroredWorld(v, DrawMirroredObjects);
}
void WaterSurfaceFromAbovePass(const View& v) {
    if (CTerrainDLL::IsWaterVisible()) DrawWater(v, false, true);
}
void StaticObjectsPass(const View& v) {
    DrawStaticObjectsPass(v, g_switches.bVeget != 0);
}
void IndoorBoundsPass(const View&) {
    DrawIndoorObjectBounds();
}
void WaterFromBelowPass(const View& v) {
    DrawSeaBed(v);
    DrawWater(v, false, false);
}
void PlacedEffectsPass(const View& v) {
    DrawPlacedEffects(v);
}
void EditorPass(const View& v) {
    DrawEditorOverlay(v);
}
// The overlays and texts on top of the scene are always filled.
void FillPolygons(const View&) {
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}
void MapPass(const View&) {
    ShowMapPreview();
}
void LogosPass(const View&) {
    DrawLogos();
}
void ProfilerPass(const View&) {
    ProfileMark("", g_switches.bShowTime != 0);
}
void StatisticsPass(const View&) {
    FrameStatistics(g_timelineClock);
}
void InfoOverlayPass(const View& v) {
    DrawInfoOverlay(v);
    DrawViewerOverlays();
}
void FadePass(const View&) {
    ShowFadeScreen();
}
void ConsolePass(const View&) {
    ConsolePrintf(nullptr);
}

// One pass of the frame. After a pass that ran, the profiler mark closes its section and the
// pending GL errors are drained under its label; marksWhenSkipped keeps both for a pass that
// did not run (the sections the profiler table always has). A pass that sets its GL state by
// bits (render/StateBits.h), or restores what it changed, says so; after any other the state
// bits know nothing.
// A pass marked flush hands what is queued to the rasterisers when it ends (a swap that
// waits would otherwise find the whole frame still to rasterise); the marked ones are the
// large passes, whose rasterisation overlaps the creatures', butterflies' and objects' work
// that follows.
struct FramePass {
    bool (*runs)(const View&);
    void (*draw)(const View&);
    const char* mark;       // profiler section ending here, or null
    const char* errorLabel; // label of the error drain after it, or null
    bool marksWhenSkipped;
    bool stateByBits;
    bool flush; // hand the queued drawing to the rasterisers now, while the next passes run
};

// The frame, in its fixed order.
// clang-format off
const FramePass kFramePasses[] = {
    // runs                draw                        mark         error label                when skipped  bits  flush
    {GroundShown,          TerrainPass,                "ground",    "RenderAll4",              true,         true,  true},
    {SkyBoxShown,          SkyBoxPass,                 nullptr,     nullptr,                   false,        true,  false},
    {CloudsShown,          CloudsPass,                 "sky",       nullptr,                   true,         true,  true},
    {FarSeaShown,          FarSeaPass,                 "farground", "RenderAll3",              true,         true,  false},
    {Always,               Nothing,                    "marks",     "before DrawAnimations",   true,         true,  false},
    {Always,               CreatureBehaviour,          nullptr,     nullptr,                   false,        true,  false},
    {Always,               CreaturesPass,              "anim",      "after DrawAnimations",    true,         false, false},
    {Always,               ButterflyFlight,            nullptr,     nullptr,                   false,        true,  false},
    {Always,               ButterfliesPass,            "bf",        nullptr,                   true,         true,  false},
    {WaterFromAboveShown,  WaterReflectionPass,        "wrefl",     nullptr,                   false,        true,  false},
    {WaterFromAboveShown,  WaterSurfaceFromAbovePass,  "water",     "after water1",            false,        true,  true},
    {StaticObjectsShown,   StaticObjectsPass,          nullptr,     nullptr,                   false,        true,  true},
    {Always,               IndoorBoundsPass,           "statobj",   "before DrawDetailGrass",  true,         true,  false},
    {Always,               DrawDetailGrass,            "grass",     "after DrawDetailGrass",   true,         true,  false},
    {WaterFromBelowShown,  WaterFromBelowPass,         "water",     "after water2",            false,        true,  false},
    {Always,               PlacedEffectsPass,          "part",      "after part",              true,         false, false},
    {Always,               RainFall,                   nullptr,     nullptr,                   false,        true,  false},
    {Always,               DrawRain,                   "rain",      "after RAIN",              true,         true,  false},
    {EditorShown,          EditorPass,                 "edit",      "after editor",            false,        false, false},
    {SunShown,             DrawSunAndFlares,           "sun+bl",    "after sun",               false,        false, false},
    {Always,               FillPolygons,               nullptr,     nullptr,                   false,        true,  false},
    {GroundShown,          DrawUnderWaterFog,          nullptr,     "after DrawUnderWaterFog", false,        false, false},
    {Always,               MapPass,                    "hud",       "after ShowMapPreview",    true,         false, false},
    {Always,               LogosPass,                  "logos",     "after logos",             true,         false, false},
    {Always,               ProfilerPass,               nullptr,     nullptr,                   false,        false, false},
    {NotCapturing,         StatisticsPass,             nullptr,     nullptr,                   false,        false, false},
    {Always,               InfoOverlayPass,            "text",      nullptr,                   true,         false, false},
    {NotCapturing,         FadePass,                   nullptr,     "after ShowFadeScreen",    false,        false, false},
    {ConsoleShown,         ConsolePass,                "cons",      nullptr,                   false,        false, false},
};
// clang-format on

void DrawPasses(const View& view) {
    g_frameClock.polygons = 0;
    // What ran before the passes (the reflection, the cube maps, last frame's overlays) set its
    // state directly.
    ForgetState();
    // A swap that waits for the frame's rasterisation (a window on a display) leaves the
    // rasterisers idle while the passes are built and the main thread idle while they work:
    // flushing after the large passes lets the two overlap. Offscreen surfaces are rasterised
    // while the next frame is built anyway; there the extra flushes only cost.
    const bool flushes = WinSwapWaitsForFrame();
    for (const FramePass& pass : kFramePasses) {
        const bool runs = pass.runs(view);
        if (runs) pass.draw(view);
        if (runs && flushes && pass.flush) glFlush();
        if (runs && !pass.stateByBits) ForgetState();
        if (!runs && !pass.marksWhenSkipped) continue;
        if (pass.mark) ProfileMark(pass.mark, false);
        if (pass.errorLabel) DrainGLErrors(pass.errorLabel);
    }
}

// What the water reflection shows standing above the water: the functional objects (with the
// vegetation switch) and the creatures the main view saw last frame.
void DrawObjectsAboveWater(const View& view) {
    if (g_switches.bVeget) DrawFunctionalObjects(view, false);
    DrawCreatures(view, false);
}
} // namespace

// The field of view is 95 divided by the aspect, so 4:3 gives 71.25 degrees. With the water level
// at 10 and the camera at 4, the weight is (10 - 2 - 4) * 0.125 = 0.5, and the view swings by up
// to 1.5 degrees. The weight starts from 0 at 2 below the surface, so diving in causes no jump,
// and reaches its full 1 at 10 below.
ViewProjection ComputeViewProjection(float windowAspect, float cameraZ, float waterLevel, float envClock,
                                     bool showGround) {
    ViewProjection view{95.0f / windowAspect, windowAspect};
    if (showGround && cameraZ < waterLevel - 2.0f) {
        float w = (waterLevel - 2.0f - cameraZ) * 0.125f;
        if (w > 1.0f) w = 1.0f;
        const float s = std::sin(envClock) * w;
        view.fovY += 3.0f * s;
        view.aspect -= 0.1f * s;
    }
    return view;
}

void RenderAll() {
    SetUpView();
    DrawPasses(s_frame.view);
    DrainGLErrors("End RenderAll");
    StepMusicFade(g_run.editorMode);
    AdvanceModelAnimClock();
    if (g_frameCapture) CaptureFrame();
}

void ProcessAll() {
    g_frameClock.seconds = FrameSeconds();
    g_frameClock.secondsByte =
        static_cast<unsigned char>(static_cast<long long>(g_frameClock.seconds) & 0xFF);
    ProfileMark("system", false);
    DrainGLErrors("ProcessAll");
    if (g_switches.bAnimObj) UpdateCubeMaps(DrawMirroredObjects);
    ProfileMark("cube", false);
    if (g_switches.bShadows && g_run.advancedMode) UpdateShadowTextures();
    ProfileMark("shad", false);
    ProfileMark("test sh", false);
    ProfileMark("pred", false);
    UpdateCubeMapClients(DrawMirroredObjects);
    ProfileMark("cube", false);
    UpdateCamera();
    if (s_frame.exitFlight) StepExitFlight();
    TimelineStep(g_camera);
    ProfileMark("camera", false);
    if (g_camera.pitch < 45.0f && g_camera.z > g_waterLevel && CTerrainDLL::IsWaterVisible()) {
        ProfileMark("srt0", false);
        RenderWaterReflectionTexture({DrawReflectionObjects, DrawObjectsAboveWater});
        ProfileMark("scn rfl", false);
    }
    RenderAll();
    GrabFrameBeforeSwap();
    SwapMainWindow();
    ProfileMark("swapbuf", false);
    UpdateFrameTime();
    CameraInput();
    AdvanceEnvironmentClock();
    UpdateAmbientSounds();
    ProfileMark("sound", false);
    DrainGLErrors("End ProcessAll");
}

void UpdateFrameTime() {
    glColor4f(1, 1, 1, 1);
    UpdateFrameTimeAt(GetMilliseconds(), g_frameCapture);
}

bool RenderingStarted() {
    return s_frame.renderingStarted;
}

void StepMusicFade(bool editorMode) {
    s_frame.musicCounter++;
    if (s_frame.musicCounter <= 4 || editorMode) return;
    s_frame.musicCounter = 0;
    g_musicVolume += g_musicWanted ? 0.02f * g_frameClock.timeFactor : -0.01f * g_frameClock.timeFactor;
    if (g_musicVolume < 0.0f) g_musicVolume = 0.0f;
    if (g_musicVolume > 1.0f) g_musicVolume = 1.0f;
    SetMusicVolume(g_musicVolume);
}

void StepEyeDrop(bool crouching) {
    g_eyeDrop += (crouching ? 0.2f : -0.2f) * g_frameClock.timeFactor;
    if (g_eyeDrop < 0.0f) g_eyeDrop = 0.0f;
    if (g_eyeDrop > 0.9f) g_eyeDrop = 0.9f;
}

bool ExitFlightRunning() {
    return s_frame.exitFlight;
}

void StartExitFlight(float targetX, float targetY, float targetZ) {
    s_frame.exitFlight = true;
    s_frame.exitTarget[0] = targetX;
    s_frame.exitTarget[1] = targetY;
    s_frame.exitTarget[2] = targetZ;
    g_switches.flyMode = true;
    // User control is off from now on, so the keys no longer update these: a walk held when
    // Escape came would otherwise push against the flight for good.
    g_camera.forwardInput = 0;
    g_camera.sideInput = 0;
}

// Clears just the running flag; fly mode, which the start switched on, stays on.
void StopExitFlight() {
    s_frame.exitFlight = false;
}

void StepExitFlight() {
    Camera& c = g_camera;
    const float f = g_frameClock.timeFactor;
    c.x += (s_frame.exitTarget[0] - c.x) * f * 0.00125f;
    c.y += (s_frame.exitTarget[1] - c.y) * f * 0.00125f;
    c.z += (s_frame.exitTarget[2] - c.z) * f * 0.0016666667f;
    const float dx = s_frame.exitTarget[0] - c.x;
    const float dy = s_frame.exitTarget[1] - c.y;
    const float dz = s_frame.exitTarget[2] - c.z;
    const float horizontal = std::sqrt(dx * dx + dy * dy);
    const float wantYaw = static_cast<float>(std::atan2(dx, dy) * kRadToDeg);
    const float wantPitch = static_cast<float>(std::atan2(dz + 2.5f, horizontal) * kRadToDeg);
    c.yaw += AngleDifference(wantYaw, c.yaw) * f * 0.04f;
    c.pitch += AngleDifference(wantPitch, c.pitch) * f * 0.04f;
    SetAngles(c, c.yaw, c.pitch);
    if (horizontal < 6.0f) WinPostQuitMessage();
}
