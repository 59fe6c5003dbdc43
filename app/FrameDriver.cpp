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
#include "render/Caps.h"
#include "render/Frustum.h"
#include "render/GlErrors.h"
#include "render/Profiler.h"
#include "render/RenderState.h"
#include "sound/Sound.h"
#include "world/Grass.h"
#include "world/StaticObjects.h"

float g_eyeDrop = 0.0f;
float g_musicVolume = 0.0f;
bool g_musicWanted = true;

namespace {
struct FrameDriverState {
    bool renderingStarted = false;
    bool exitFlight = false;
    float exitTarget[3] = {0, 0, 0};
    int musicCounter = 0;
    IndoorView indoor;
};
FrameDriverState s_frame;

constexpr float kFarPlane = 512.0f;

// The terrain pass: the vegetation flag and the indoor visibility bytes go with it.
int RenderTerrain(const unsigned char* visibility) {
    const Camera& c = g_camera;
    return terrain.Render(c.x, c.y, c.z, c.yaw, c.pitch, bDetailTex != 0, bGLFog != 0, bVeget || m_func_obj,
                          0, visibility, g_frameTimeFactor);
}

bool Filled() {
    return !IsWireframe();
}

void SetUpView() {
    DrainGLErrors("RenderAll1");
    s_frame.renderingStarted = true;

    // Indoors the terrain pass gets the visibility bytes of the object holding the viewer; in a
    // cave, or with the sets off, there are none, and the viewer is indoors all the same.
    s_frame.indoor = FindIndoorView(g_camera.x, g_camera.y, g_camera.z);
    const bool indoors = s_frame.indoor.indoors;
    // Colour too: without the sky box (or with a thin one) old frames would show through.
    glClearColor(fog_r, fog_g, fog_b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ProfileMark("prp&clr", false);

    float nearPlane = std::fabs(CTerrainDLL::GetFlyHight(g_camera.x, g_camera.y, g_camera.z) * 0.02f) +
                      std::fabs(g_camera.z - g_waterLevel) * 0.00390625f + 0.2f;
    if (indoors) nearPlane *= 0.25f;
    if (!bShowGround) nearPlane /= 8.0f;

    const ViewProjection view = ComputeViewProjection(float(g_windowWidth) / float(g_windowHeight), g_camera.z,
                                                      g_waterLevel, g_envClock, bShowGround != 0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(view.fovY, view.aspect, nearPlane, kFarPlane);
    glViewport(0, 0, g_windowWidth, g_windowHeight);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    StepEyeDrop(g_crouch != 0);
    g_camera.z -= g_eyeDrop;
    if (g_camera.roll != 0.0f) glRotatef(g_camera.roll, 0, 0, 1);
    const Camera& c = g_camera;
    gluLookAt(c.x, c.y, c.z, c.x + c.forward.x, c.y + c.forward.y, c.z + c.forward.z, 0, 0, 1);
    ApplyScenePolygonMode();

    DrainGLErrors("RenderAll2");
    ExtractFrustum();
}

} // namespace

void ApplyScenePolygonMode() {
    glPolygonMode(GL_FRONT_AND_BACK, GLenum(g_polygonMode));
}

namespace {

void DrawWaterFromAbove(bool indoors) {
    const bool visible = CTerrainDLL::IsWaterVisible();
    if (visible) {
        ResetRenderState();
        DrawSeaBed();
        if (!GLCaps.textureShader) {
            // Without texture shaders the reflection is the mirrored scene, clipped near.
            SetReflectionClipPlane(g_camera.x, g_camera.y, g_camera.z);
            DrawSkyBox(true, false);
            glDisable(GL_CLIP_PLANE0);
            glDisable(GL_CLIP_PLANE1);
            if (g_camera.z - g_waterLevel < 100.0f && !indoors) DrawMirroredWorld();
        }
    }
    ProfileMark("wrefl", false);
    if (visible) DrawWater(false, true);
    ProfileMark("water", false);
    DrainGLErrors("after water1");
}

void DrawPasses() {
    const bool ground = bShowGround != 0;
    const bool aboveWater = g_camera.z > g_waterLevel;
    const bool indoors = s_frame.indoor.indoors;

    if (bSkyBox && ground && Filled()) DrawSkyBox(false, false);
    if (bSkyON && ground && Filled()) DrawClouds();
    ProfileMark("sky", false);
    if (ground && Filled() && g_camera.z > g_waterLevel + 4.0f) DrawFarSea();
    ProfileMark("farground", false);
    DrainGLErrors("RenderAll3");
    g_framePolygons = 0;
    if (ground) g_framePolygons += RenderTerrain(s_frame.indoor.visibility);
    ProfileMark("ground", false);
    DrainGLErrors("RenderAll4");
    ProfileMark("marks", false);
    DrainGLErrors("before DrawAnimations");
    DrawTimelineMarkers();
    DrawAnimations();
    ProfileMark("anim", false);
    DrainGLErrors("after DrawAnimations");
    ResetRenderState();
    DrawAmbientButterflies();
    ProfileMark("bf", false);
    if (ground && Filled() && aboveWater && g_camera.pitch < 45.0f) DrawWaterFromAbove(indoors);
    if (ground && (bVeget || m_func_obj) && StaticObjectClassesLoaded()) DrawStaticObjectsPass(bVeget != 0);
    DrawIndoorObjectBounds();
    ProfileMark("statobj", false);
    DrainGLErrors("before DrawDetailGrass");
    DrawDetailGrass();
    ProfileMark("grass", false);
    DrainGLErrors("after DrawDetailGrass");
    if (ground && !aboveWater) {
        DrawSeaBed();
        DrawWater(false, false);
        ProfileMark("water", false);
        DrainGLErrors("after water2");
    }
    DrawPlacedEffects();
    ProfileMark("part", false);
    DrainGLErrors("after part");
    DrawRain();
    ProfileMark("rain", false);
    DrainGLErrors("after RAIN");
    if (g_run.editorMode) {
        DrawEditorOverlay();
        ProfileMark("edit", false);
        DrainGLErrors("after editor");
    }
    if (bSkyON && ground) {
        DrawSunAndFlares();
        ProfileMark("sun+bl", false);
        DrainGLErrors("after sun");
    }
    // The overlays and texts on top of the scene are always filled.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (ground) {
        DrawUnderWaterFog();
        DrainGLErrors("after DrawUnderWaterFog");
    }
    ShowMapPreview();
    ProfileMark("hud", false);
    DrainGLErrors("after ShowMapPreview");
    DrawLogos();
    ProfileMark("logos", false);
    DrainGLErrors("after logos");
    ProfileMark("", bShowTime != 0);
    if (!g_frameCapture) FrameStatistics(g_timelineClock);
    DrawInfoOverlay();
    DrawViewerOverlays();
    ProfileMark("text", false);
    if (!g_frameCapture) {
        ShowFadeScreen();
        DrainGLErrors("after ShowFadeScreen");
    }
    if (bShowConsole) {
        ConsolePrintf(nullptr);
        ProfileMark("cons", false);
    }
}
} // namespace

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
    DrawPasses();
    g_camera.z += g_eyeDrop;
    DrainGLErrors("End RenderAll");
    StepMusicFade(g_run.editorMode);
    AdvanceModelAnimClock();
    if (g_frameCapture) CaptureFrame();
}

void ProcessAll() {
    g_secondsByte = static_cast<unsigned char>(static_cast<long long>(GetSeconds()) & 0xFF);
    ProfileMark("system", false);
    DrainGLErrors("ProcessAll");
    if (bAnimObj) UpdateCubeMaps();
    ProfileMark("cube", false);
    if (bShadows && g_run.advancedMode) UpdateShadowTextures();
    ProfileMark("shad", false);
    ProfileMark("test sh", false);
    ProfileMark("pred", false);
    UpdateCubeMapClients();
    ProfileMark("cube", false);
    UpdateCamera();
    if (s_frame.exitFlight) StepExitFlight();
    TimelineStep();
    ProfileMark("camera", false);
    if (g_camera.pitch < 45.0f && g_camera.z > g_waterLevel && CTerrainDLL::IsWaterVisible()) {
        ProfileMark("srt0", false);
        RenderWaterReflectionTexture();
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
    g_musicVolume += g_musicWanted ? 0.02f * g_frameTimeFactor : -0.01f * g_frameTimeFactor;
    if (g_musicVolume < 0.0f) g_musicVolume = 0.0f;
    if (g_musicVolume > 1.0f) g_musicVolume = 1.0f;
    SetMusicVolume(g_musicVolume);
}

void StepEyeDrop(bool crouching) {
    g_eyeDrop += (crouching ? 0.2f : -0.2f) * g_frameTimeFactor;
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
    g_run.flyMode = true;
    // User control is off from now on, so the keys no longer update these: a walk held when
    // Escape came would otherwise push against the flight for good.
    g_camera.forwardInput = 0;
    g_camera.sideInput = 0;
}

void StopExitFlight() {
    s_frame.exitFlight = false;
}

void StepExitFlight() {
    Camera& c = g_camera;
    const float f = g_frameTimeFactor;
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
