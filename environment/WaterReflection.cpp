// The water reflection texture: the scene from the camera mirrored in the water plane, drawn
// before the frame into a square texture (into the back buffer and copied where the driver
// cannot draw into the texture).
#include "environment/WaterReflection.h"

#include <cmath>

#include "environment/SkyBox.h"
#include "foundation/RunValues.h"
#include "foundation/Settings.h"
#include "platform/gl/Gl.h"
#include "render/Frustum.h"
#include "render/RenderState.h"
#include "render/StateBits.h"
#include "render/TextureTarget.h"

namespace {
struct ReflectionState {
    bool settingsRead = false;
    int size = 256;          // water_refl_tex_size, fitted to the window height
    bool doubleClip = false; // nv20_refl_double_clip
    unsigned int texture = 0;
    int allocatedSize = 0;
    bool alternation = false;
    bool haveCopy = false;
    Camera copy;
    double modelview[16] = {};
    double projection[16] = {};
    bool reflectFunctional = false; // reflect_func_obj
    TextureTarget target;
};
ReflectionState s_refl;

constexpr float kReflectionFar = 512.0f;

void ReadReflectionSettings() {
    if (s_refl.settingsRead) return;
    s_refl.size = int(GetIniValue("water_refl_tex_size", "engine.ini", 256.0f));
    // A size the texture cannot have would make every copy fail.
    if (s_refl.size < 1) s_refl.size = 1;
    if (s_refl.size > 2048) s_refl.size = 2048;
    s_refl.doubleClip = int(GetIniValue("nv20_refl_double_clip", "engine.ini", 0.0f)) != 0;
    s_refl.reflectFunctional = int(GetIniValue("reflect_func_obj", "engine.ini", 0.0f)) != 0;
    s_refl.settingsRead = true;
}

void ClipAboveWater(GLenum plane) {
    const double equation[4] = {0, 0, 1, -double(g_waterLevel)};
    glClipPlane(plane, equation);
    glEnable(plane);
}

// The camera mirrored in the water plane, square, a little wider with the camera's roll and
// without the roll itself.
View MirroredView(const Camera& camera, int size) {
    View v = MakePerspectiveView(camera.x, camera.y, 2.0f * g_waterLevel - camera.z, camera.yaw,
                                 -camera.pitch, 0.0f, std::fabs(camera.roll) * 0.4f + 90.0f, 1.0f, 0.2f,
                                 kReflectionFar, size, size);
    v.roll = camera.roll;
    v.terrainPass = TerrainView::Reflection;
    // The planes come from the window's corners through the square viewport, as they always did.
    BuildFrustum(v, g_windowWidth, g_windowHeight);
    return v;
}

// The mirrored view of the sky, the terrain and the vegetation above the water.
void DrawReflectedScene(const View& c, bool aboveWater, const ReflectedScene& scene) {
    LoadView(c);
    // Drawn before the frame's passes, after work that sets its state directly.
    ForgetState();
    if (g_switches.bSkyBox && !IsWireframe()) DrawSkyBox(c, false, true);
    ResetRenderState();
    if (g_switches.bShowGround) {
        ClipAboveWater(GL_CLIP_PLANE0);
        if (s_refl.doubleClip) ClipAboveWater(GL_CLIP_PLANE1);
        terrain.RenderReflections(c, aboveWater);
        if (g_switches.bVeget && scene.vegetation) terrain.RenderStaticObjects(c, scene.vegetation);
        ForgetState();
    }
    if (s_refl.reflectFunctional) {
        ClipAboveWater(GL_CLIP_PLANE1);
        if (s_refl.doubleClip) ClipAboveWater(GL_CLIP_PLANE0);
        if (scene.objects) scene.objects(c);
    }
    glDisable(GL_CLIP_PLANE0);
    glDisable(GL_CLIP_PLANE1);
    ResetRenderState();
}

// The texture, size x size; the 2D binding of the active unit stays what it was, for the
// scene drawn next.
void PrepareTexture(int size) {
    ReflectionState& s = s_refl;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    if (!s.texture) glGenTextures(1, &s.texture);
    glBindTexture(GL_TEXTURE_2D, s.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (size != s.allocatedSize) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        s.allocatedSize = size;
    }
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
}

void CopyIntoTexture(int size) {
    glBindTexture(GL_TEXTURE_2D, s_refl.texture);
    glReadBuffer(GL_BACK);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, size, size);
}
} // namespace

int FitReflectionTextureSize(int size, int windowHeight) {
    if (windowHeight < 1) return size;
    while (size > windowHeight && size > 1) size /= 2;
    return size;
}

bool CameraMovedSinceReflection(const Camera& a, const Camera& b) {
    auto off = [](float p, float q, float limit) { return std::fabs(p - q) > limit; };
    return off(a.x, b.x, 0.02f) || off(a.y, b.y, 0.02f) || off(a.z, b.z, 0.02f) || off(a.yaw, b.yaw, 0.3f) ||
           off(a.pitch, b.pitch, 0.3f) || off(a.roll, b.roll, 0.3f);
}

bool WaterReflectionRuns() {
    return g_run.advancedMode && g_run.demoMode <= 1;
}

bool ReflectionDueThisFrame(bool* flag, bool moved) {
    const bool wasOff = !*flag;
    *flag = !*flag;
    return !(wasOff && !moved);
}

void RenderWaterReflectionTexture(const ReflectedScene& scene) {
    ReflectionState& s = s_refl;
    if (!WaterReflectionRuns()) return;
    ReadReflectionSettings();
    const bool moved = !s.haveCopy || CameraMovedSinceReflection(s.copy, g_camera);
    if (!ReflectionDueThisFrame(&s.alternation, moved)) return;

    s.copy = g_camera;
    s.haveCopy = true;
    const bool aboveWater = g_camera.z > g_waterLevel;
    s.size = FitReflectionTextureSize(s.size, g_windowHeight);
    const View view = MirroredView(g_camera, s.size);

    PrepareTexture(s.size);
    const bool direct = s.target.Bind(s.texture, GL_TEXTURE_2D, s.size, s.size);
    glPushMatrix();
    glViewport(0, 0, s.size, s.size);
    // Only the square the texture takes is needed; clearing the whole window would double the
    // cost of the clears on a software rasteriser.
    glScissor(0, 0, s.size, s.size);
    glEnable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    DrawReflectedScene(view, aboveWater, scene);
    for (int i = 0; i < 16; ++i) s.projection[i] = view.projection[i], s.modelview[i] = view.modelview[i];
    glPopMatrix();
    if (direct) {
        TextureTarget::Unbind();
        glBindTexture(GL_TEXTURE_2D, s.texture); // as the copy leaves it
    } else {
        CopyIntoTexture(s.size);
    }
    glViewport(0, 0, g_windowWidth, g_windowHeight);
    // The frame's view setup clears colour and depth right after this, so no clear here.
}

unsigned int WaterReflectionTexture() {
    return s_refl.texture;
}
int WaterReflectionSize() {
    return s_refl.size;
}
const double* WaterReflectionModelview() {
    return s_refl.modelview;
}
const double* WaterReflectionProjection() {
    return s_refl.projection;
}
void ResetWaterReflectionForTest() {
    s_refl = ReflectionState{};
}
