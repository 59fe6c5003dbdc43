// The haze colour, the linear fog ranges and the under-water tint.
#include "environment/Fog.h"

#include "foundation/RunValues.h"
#include "foundation/Settings.h"
#include "platform/gl/Gl.h"
#include "render/StateBits.h"
#include "render/Frustum.h"
#include "render/RenderState.h"

// Holds the haze colour, sets up linear fog with a colour the caller passes, and tints the part of
// the screen that lies below the water. ReadFogColour replaces the defaults with the settings, and
// WaterFogColour derives a darker colour from the result. The tint runs separately:
// DrawUnderWaterFogAt finds the heights at the screen's lower and upper edge, and
// UnderWaterFogFraction turns them into the share to cover.
constexpr float kFogScale = 0.8333333f;

// Defined before g_fogColor, whose initialiser reads these values.
float fog_r = 0.5f * kFogScale, fog_g = 0.7f * kFogScale, fog_b = 1.0f * kFogScale;
float g_fogColor[4] = {fog_r, fog_g, fog_b, 0.0f};

void ReadFogColour() {
    fog_r = GetIniValue("fog_r", "engine.ini", 0.5f) * kFogScale;
    fog_g = GetIniValue("fog_g", "engine.ini", 0.7f) * kFogScale;
    fog_b = GetIniValue("fog_b", "engine.ini", 1.0f) * kFogScale;
    // g_fogColor is a copy, so it has to be refreshed whenever the three floats change.
    g_fogColor[0] = fog_r;
    g_fogColor[1] = fog_g;
    g_fogColor[2] = fog_b;
    g_fogColor[3] = 0.0f;
}

void WaterFogColour(float out[4]) {
    out[0] = 0.7f * fog_r;
    out[1] = 0.7f * fog_g;
    out[2] = 0.7f * fog_b;
    out[3] = 0.0f;
}

void SetLinearFog(float start, float end, const float* colour) {
    if (!g_switches.bGLFog) return;
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, start);
    glFogf(GL_FOG_END, end);
    // OpenGL reads four floats here, so colour must point to at least four.
    glFogfv(GL_FOG_COLOR, colour);
    ApplyState(kStateFog, kStateFog);
}

float UnderWaterFogFraction(float waterLevel, double z0, double z1) {
    if (z0 == waterLevel || z0 == z1) return 0.0f;
    // Water at 10 with edges at 9.5 and 10.5 gives 0.5; water above both edges exceeds 1 and is
    // capped to the full screen.
    const double f = (waterLevel - z0) / (z1 - z0);
    if (f <= 0.0) return 0.0f;
    return f > 1.0 ? 1.0f : float(f);
}

float DrawUnderWaterFogAt(const View& view, float waterLevel, float eyeZ) {
    // An eye 2 or more above the water skips the unprojection.
    if (!(waterLevel + 2.0f > eyeZ)) return 0.0f;
    // Heights of the near-plane corners on the left edge of the saved view.
    double x, y, z0, z1;
    if (!UnprojectPoint(view, 0, 0, 0, &x, &y, &z0)) return 0.0f;
    if (!UnprojectPoint(view, 0, g_windowHeight, 0, &x, &y, &z1)) return 0.0f;
    const float f = UnderWaterFogFraction(waterLevel, z0, z1);
    if (f <= 0.0f) return 0.0f;

    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glShadeModel(GL_FLAT);
    glDisable(GL_TEXTURE_2D);
    // In a 100 by 100 space the fraction acts as a percentage: 0.5 puts the quad's top at 50.
    PushScreenProjection(100, 100);
    glColor4f(0.2f, 0.3f, 0.4f, 0.6f);
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(100, 0);
    glVertex2f(100, 100 * f);
    glVertex2f(0, 100 * f);
    glEnd();
    PopScreenProjection();

    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    return f;
}

void DrawUnderWaterFog(const View& view) {
    DrawUnderWaterFogAt(view, g_waterLevel, view.z);
}
