// The sea around the island: camera-centred discs for the far sea, the sea bed, the water
// surface with caustics, the reflection rings and the sun glitter.
#include "environment/Water.h"

#include <cmath>

#include "environment/Fog.h"
#include "environment/Shoreline.h"
#include "environment/SkyBox.h"
#include "environment/SunFlares.h"
#include "foundation/Math.h"
#include "foundation/RunValues.h"
#include "platform/gl/Gl.h"
#include "render/Caps.h"
#include "render/RenderState.h"
#include "render/ShaderSetups.h"
#include "render/StateBits.h"
#include "textures/BaseTextures.h"
#include "textures/BumpMaps.h"

namespace {
struct WaterState {
    float causticsFrame = 0;
    float noiseScroll = 0;
    unsigned int noiseTexture = 0;
};
WaterState s_water;

constexpr float kSeaBedHeight = 2.0f;
constexpr float kFarSeaRing = 382.0f;
// The far sea runs out to six ring widths: at the 0.2 scale of its drawing that still lies
// within the far plane in every direction of the view.
constexpr int kFarSeaRings = 5;
constexpr float kHorizonRadius = kFarSeaRing * float(kFarSeaRings + 1);
constexpr float kSurfaceRing = 126.0f;
// The surface stays opaque out to the far plane in every direction of the view (512 deep, the
// corners of a 95-degree view lie further out), so the ground under the sea never shows beyond it
// and the far sea takes over exactly where the surface, fully fogged, is clipped.
constexpr float kSurfaceFarRadius = 820.0f;
constexpr float kGlitterRadius = 486.4f;

// One ring as a triangle strip between radii r0 and r1 around (cx, cy), 0 to 360 degrees in
// `stepDeg` steps; emit(wx, wy, alpha) issues one vertex's attributes and position.
template <typename Emit>
void DrawRing(float cx, float cy, float r0, float r1, float a0, float a1, int stepDeg, Emit&& emit) {
    glBegin(GL_TRIANGLE_STRIP);
    for (int deg = 0; deg <= 360; deg += stepDeg) {
        const float sn = std::sin(float(deg) * kDegToRad), cs = std::cos(float(deg) * kDegToRad);
        emit(cx + r0 * sn, cy + r0 * cs, a0);
        emit(cx + r1 * sn, cy + r1 * cs, a1);
    }
    glEnd();
}

void WaterFog() {
    float colour[4];
    WaterFogColour(colour);
    SetLinearFog(kWaterFogStart, kWaterFogEnd, colour);
}

// The outer sea, opaque out to the horizon ring: fading it out early left an arc and a band of
// bare sky colour below the horizon. Where it shows, beyond the far plane, it is wholly fogged;
// the basic modes therefore draw it in the fog's colour alone, which costs the software
// rasteriser far less than a textured, fogged fill under the whole lower view.
void DrawOuterSea(const View& c, bool textured) {
    float sea[4];
    WaterFogColour(sea);
    // Opaque, no depth; the basic modes' flat colour neither textured nor fogged.
    ApplyState(0, kStateDepthWrite | kStateBlend | (textured ? 0 : kStateFog | kStateTexture0));
    glShadeModel(GL_SMOOTH);
    if (textured) glBindTexture(GL_TEXTURE_2D, kWaterTexture);
    for (int k = 1; k <= kFarSeaRings; ++k)
        DrawRing(c.x, c.y, kFarSeaRing * float(k), kFarSeaRing * float(k + 1), 1.0f, 1.0f, 30,
                 [&](float wx, float wy, float a) {
                     if (!textured) {
                         glColor4f(sea[0], sea[1], sea[2], a);
                     } else {
                         glColor4f(0.4f, 0.5f, 0.6f, a);
                         glTexCoord2f(wx / 64.0f + c.x * -0.006666667f,
                                      wy / 64.0f + c.y * -0.006666667f - g_frameClock.envClock * 0.00125f);
                     }
                     glVertex3f(wx, wy, g_waterLevel);
                 });
    ApplyState(kStateTexture0, kStateTexture0);
}

// The last strip of sea up to the horizon: a wall at the horizon ring from the water level up to
// the eye, whose top is seen exactly on the horizon at any distance. It shades from the fogged
// sea into the haze, which is also the sky's colour at the horizon, so sea and sky meet in one
// soft line.
void DrawHorizon(const View& c) {
    float sea[4];
    WaterFogColour(sea);
    ApplyState(0, kStateTexture0);
    glShadeModel(GL_SMOOTH);
    glBegin(GL_TRIANGLE_STRIP);
    for (int deg = 0; deg <= 360; deg += 30) {
        const float wx = c.x + kHorizonRadius * std::sin(float(deg) * kDegToRad);
        const float wy = c.y + kHorizonRadius * std::cos(float(deg) * kDegToRad);
        glColor4f(sea[0], sea[1], sea[2], 1.0f);
        glVertex3f(wx, wy, g_waterLevel);
        glColor4f(fog_r, fog_g, fog_b, 1.0f);
        glVertex3f(wx, wy, c.z);
    }
    glEnd();
    ApplyState(kStateTexture0, kStateTexture0);
}

void DrawDistantIsland(const View& c) {
    glBindTexture(GL_TEXTURE_2D, kMapPreviewTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    ApplyState(kStateBlend | kStateBlendAlpha, kStateBlend | kStateBlendFunc);
    glShadeModel(GL_SMOOTH);
    float inner = 1.0f;
    for (int k = 1; k <= 3; ++k) {
        const float e = 1.0f - float(k + 1) * 0.25f;
        const float outer = std::fmin(2.0f * e * e, 1.0f);
        DrawRing(c.x, c.y, kFarSeaRing * float(k), kFarSeaRing * float(k + 1), inner, outer, 30,
                 [&](float wx, float wy, float a) {
                     glColor4f(1, 1, 1, a);
                     glTexCoord2f(1.0f - wx / 1024.0f, wy / 1024.0f);
                     glVertex3f(wx, wy, g_waterLevel);
                 });
        inner = outer;
    }
}

// Rings whose unit 1 coordinates look the reflection texture up where the mirrored camera saw
// each point, with a small ripple; unit 0 scrolls the distortion noise.
void DrawReflectionRings(const View& c, int growthSteps, float rMax, float fade) {
    const GLint viewport[4] = {0, 0, 1, 1};
    const double* model = WaterReflectionModelview();
    const double* proj = WaterReflectionProjection();
    float e = 0.0f;
    for (int i = 0; i < growthSteps; ++i) e = e * 1.66f + 0.1f;
    float g = 0.5f;
    auto emit = [&](float wx, float wy, float a) {
        double px = 0, py = 0, pz = 0;
        gluProject(wx, wy, g_waterLevel, model, proj, viewport, &px, &py, &pz);
        const float phi = 2.0f * (wx - c.x) * 2.0f * (wy - c.y) + g_frameClock.envClock;
        glColor4f(1, 1, 1, a);
        glMultiTexCoord2f(GL_TEXTURE1, float(px) + 0.0025f * std::sin(phi),
                          float(py) + 0.0025f * std::cos(phi));
        glMultiTexCoord2f(GL_TEXTURE0, wx * 0.03125f + s_water.noiseScroll, wy * 0.03125f);
        glVertex3f(wx, wy, g_waterLevel);
    };
    while (e <= rMax) {
        const float outer = std::fmin(2.0f * (1.0f - e / rMax - fade), 0.45f);
        const float next = e * 1.66f + 0.1f;
        DrawRing(c.x, c.y, e, next, g, outer, 5, emit);
        e = next;
        g = outer;
    }
}

bool ReflectionAllowed() {
    return WaterReflectionRuns() && WaterReflectionTexture() != 0;
}

void DrawFarReflection(const View& c) {
    // The reflection texture alone on unit 1, blended, no depth.
    SetActiveTextureUnit(0);
    ApplyState(kStateTexture1 | kStateBlend | kStateBlendAlpha,
               kStateTexture0 | kStateTexture1 | kStateBlend | kStateBlendFunc | kStateDepthWrite);
    SetActiveTextureUnit(1);
    glBindTexture(GL_TEXTURE_2D, WaterReflectionTexture());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    DrawReflectionRings(c, 15, 4.0f * 307.2f, 0.6f);
    ResetRenderState();
}

// The surface: rings clearest at the viewer and opaque from 378 out to beyond the far plane.
// step: how far the caustics move on this frame (0 for still water).
void DrawSurface(const View& c, unsigned int texture, float ou, float ov, float height, float a,
                 bool staticCaustics, float step) {
    // Blended over the sea bed, depth-tested; the water on unit 0, the caustics on unit 1.
    ApplyState(kStateDepthTest | kStateBlend | kStateBlendAlpha | kStateTexture0 | kStateTexture1,
               kStateAlphaTest | kStateDepthTest | kStateBlend | kStateBlendFunc | kStateTexture0 |
                   kStateTexture1);
    glShadeModel(GL_SMOOTH);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glPushMatrix();

    SetActiveTextureUnit(1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D,
                  kCausticsFirstTexture + (staticCaustics ? 0u : unsigned(s_water.causticsFrame)));
    s_water.causticsFrame += 0.5f * step;
    if (s_water.causticsFrame >= 32.0f) s_water.causticsFrame = 0.0f;
    SetActiveTextureUnit(0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, texture);

    const float edge[6] = {a, 1.0f - (1.0f - a) * 2.0f / 3.0f, 1.0f - (1.0f - a) / 3.0f, 1.0f, 1.0f, 1.0f};
    const float radius[6] = {
        0, kSurfaceRing, 2 * kSurfaceRing, 3 * kSurfaceRing, 4 * kSurfaceRing, kSurfaceFarRadius};
    for (int k = 0; k < 5; ++k)
        DrawRing(c.x, c.y, radius[k], radius[k + 1], edge[k], edge[k + 1], 30,
                 [&](float wx, float wy, float alpha) {
                     glColor4f(1, 1, 1, alpha);
                     glMultiTexCoord2f(GL_TEXTURE1, wx * 0.0625f, wy * 0.0625f);
                     glMultiTexCoord2f(GL_TEXTURE0, wx * 0.03125f + ou, wy * 0.03125f + ov);
                     glVertex3f(wx, wy, height);
                 });

    glPopMatrix();
    DisableTextureUnit(1);
    SetActiveTextureUnit(0);
    ApplyState(kStateDepthTest | DepthFunc(kDepthLequal), kStateBlend | kStateDepthFunc | kStateDepthTest);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glShadeModel(GL_FLAT);
    glColor4f(1, 1, 1, 1);
}

void DrawSurfaceReflection(const View& c) {
    WaterState& w = s_water;
    ApplyState(kStateBlend | kStateBlendAlpha | kStateDepthWrite | DepthFunc(kDepthLequal),
               kStateBlend | kStateBlendFunc | kStateDepthWrite | kStateDepthFunc);
    glShadeModel(GL_SMOOTH);
    SetActiveTextureUnit(1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glBindTexture(GL_TEXTURE_2D, WaterReflectionTexture());
    if (GLCaps.textureShader) {
        if (!w.noiseTexture) w.noiseTexture = GenNoiseDSDTTexture(50.0f);
        SetupWaterReflectionShader(WaterReflectionTexture(), w.noiseTexture);
        w.noiseScroll += 0.0005f * g_frameClock.timeFactor;
    } else {
        SetActiveTextureUnit(0);
        ApplyState(0, kStateTexture0);
    }
    SetActiveTextureUnit(0);
    ApplyState(kStateTexture1, kStateTexture1);
    SetActiveTextureUnit(1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    SetActiveTextureUnit(0);
    DrawReflectionRings(c, 0, 307.2f, 0.0f);
    if (GLCaps.textureShader) glDisable(GL_TEXTURE_SHADER_NV);
    SetActiveTextureUnit(0);
    if (HasLodBias()) glTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, 0.0f);
    ResetRenderState();
}

// The sun's glitter: a sector of rings towards the sun, bump mapped with the animated water
// normals and lit by the specular lookup.
void DrawSunGlitter(const View& c, float h) {
    // The combiners fade the glitter by the water's own fog factor.
    WaterFog();
    // Added onto the surface (one minus the source colour), no depth writes.
    ApplyState(DepthFunc(kDepthLequal) | kStateBlend | BlendFunc(kBlendOne, kBlendOneMinusSrcColor),
               kStateDepthWrite | kStateDepthFunc | kStateBlend | kStateBlendFunc);
    SetupBumpShaders();
    SetupCombinersForBumpMappingDecal(SunClearOfGround(), c.z);
    glNormal3f(0, 0, 1);
    glColor4f(1, 1, 1, 1);
    const float sl =
        std::sqrt(kSunOffsetX * kSunOffsetX + kSunOffsetY * kSunOffsetY + kSunOffsetZ * kSunOffsetZ);
    const float L[3] = {kSunOffsetX / sl, kSunOffsetY / sl, kSunOffsetZ / sl};

    const float r = std::fabs(c.z - g_waterLevel), t = kReferenceHeight - g_waterLevel;
    const float u = std::fmax(r / t * 0.35f - 0.1f, 0.0f);
    auto vertex = [&](float rho, float deg) {
        const float vx = c.x + rho * std::sin(deg * kDegToRad), vy = c.y + rho * std::cos(deg * kDegToRad);
        float ex = c.x - vx, ey = c.y - vy, ez = c.z - h;
        const float el = std::sqrt(ex * ex + ey * ey + ez * ez);
        if (el > 0) ex /= el, ey /= el, ez /= el;
        float hx = ex + L[0], hy = ey + L[1], hz = ez + L[2];
        const float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
        if (hl > 0) hx /= hl, hy /= hl, hz /= hl;
        glMultiTexCoord2f(GL_TEXTURE0, vy * -0.12f - g_frameClock.envClock / 64.0f, vx * -0.12f);
        glMultiTexCoord3f(GL_TEXTURE1, L[0], L[1], L[2]);
        glMultiTexCoord3f(GL_TEXTURE2, hx, hy, hz);
        glVertex3f(vx, vy, h);
    };
    for (float o = u * kGlitterRadius; o < kGlitterRadius;) {
        const float width = (o / kGlitterRadius) * (o / kGlitterRadius) * ((t - r) / t * 256.0f + 16.0f) +
                            r * 0.03125f + 0.1f;
        const float outer = std::fmin(o + width, kGlitterRadius);
        glBegin(GL_TRIANGLE_STRIP);
        for (int deg = 162; deg <= 198; deg += 2) {
            vertex(o, float(deg));
            vertex(outer, float(deg));
        }
        glEnd();
        o = outer;
    }

    ResetRenderState();
    glDisable(GL_REGISTER_COMBINERS_NV);
    glDisable(GL_TEXTURE_SHADER_NV);
    SetActiveTextureUnit(0);
    if (HasLodBias()) glTexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, 0.0f);
}

} // namespace

float WaterSurfaceOpacity(float eyeZ, float waterLevel) {
    float d = std::fabs(eyeZ - waterLevel) * 0.03125f;
    if (d > 1.0f) d = 1.0f;
    return (1.0f - d) * 0.7f + d * 0.5f;
}

float CausticsFrame() {
    return s_water.causticsFrame;
}
void SetCausticsFrame(float frame) {
    s_water.causticsFrame = frame;
}

void DrawFarSea(const View& c, Backdrop where) {
    // Behind everything: no depth test (or only the far end of it), textured.
    ApplyState(kStateTexture0 | BackdropDepthBits(where),
               kStateAlphaTest | kStateTexture0 | BackdropDepthFields(where));
    BeginBackdrop(where);
    glColor4f(1, 1, 1, 1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Shrunk towards the eye so that discs of 1528 units fit inside the far plane.
    glPushMatrix();
    glTranslatef(c.x, c.y, c.z);
    glScalef(0.2f, 0.2f, 0.2f);
    glTranslatef(-c.x, -c.y, -c.z);
    float waterFog[4];
    WaterFogColour(waterFog);
    SetLinearFog(kFarSeaFogStart1, kFarSeaFogEnd1, waterFog);
    // Both modes: without it the basic modes' sea ended at the surface rings.
    DrawOuterSea(c, g_run.advancedMode);
    // The far reflection in the same fog as the sea under it: unfogged, it showed as a light
    // band from the far plane, where the opaque surface ends, outwards.
    if (g_run.advancedMode && GLCaps.textureShader && ReflectionAllowed()) {
        DrawFarReflection(c);
        ApplyState(kStateBlend | kStateBlendAlpha | kStateTexture0 | BackdropDepthBits(where),
                   kStateBlend | kStateBlendFunc | kStateDepthWrite | kStateDepthTest | kStateAlphaTest |
                       kStateTexture0 | BackdropDepthFields(where));
        glShadeModel(GL_SMOOTH);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    ApplyState(0, kStateFog);
    DrawHorizon(c);
    SetLinearFog(kFarSeaFogStart2, kFarSeaFogEnd2, g_fogColor);
    if (g_run.advancedMode) DrawDistantIsland(c);
    glPopMatrix();
    ApplyState(kStateDepthWrite | kStateDepthTest,
               kStateFog | kStateBlend | kStateDepthWrite | kStateDepthTest);
    EndBackdrop(where);
}

void DrawSeaBed(const View& c) {
    // First of the sea's layers: settle the far shoreline before anything is drawn at the water.
    SealShoreline(c);
    // Depth-tested without depth writes: the layers at the water level follow over it.
    ApplyState(kStateTexture0 | kStateDepthTest,
               kStateTexture0 | kStateAlphaTest | kStateDepthTest | kStateDepthWrite);
    glBindTexture(GL_TEXTURE_2D, kSeaBedTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glShadeModel(GL_SMOOTH);
    auto vertex = [](float wx, float wy, float a) {
        glColor4f(0.8f, 0.9f, 0.7f, a);
        glTexCoord2f(wx * 0.03125f, wy * 0.03125f);
        glVertex3f(wx, wy, kSeaBedHeight);
    };
    glBegin(GL_TRIANGLE_FAN);
    vertex(c.x, c.y, 1.0f);
    for (int deg = 0; deg <= 360; deg += 30)
        vertex(c.x + 307.2f * std::sin(float(deg) * kDegToRad),
               c.y + 307.2f * std::cos(float(deg) * kDegToRad), 1.0f);
    glEnd();
    ApplyState(kStateBlend | kStateBlendAlpha, kStateBlend | kStateBlendFunc);
    DrawRing(c.x, c.y, 307.2f, 512.0f, 1.0f, 0.0f, 30, vertex);
    DisableTextureUnit(1);
    SetActiveTextureUnit(0);
    ApplyState(DepthFunc(kDepthLequal) | kStateDepthTest,
               kStateBlend | kStateDepthFunc | kStateDepthTest | kStateCullFace);
    glShadeModel(GL_FLAT);
}

void DrawMirroredWorld(const View& c, StaticObjectsCallback objects) {
    const float W = g_waterLevel;
    if (c.z - W > 96.0f) return;
    // The main view flattened from the eye onto a plane just under the water, then mirrored in
    // the water plane; the eye stays the viewer's.
    View mirrored = c;
    mirrored.terrainPass = TerrainView::Mirrored;
    const float eye[4] = {c.x, c.y, c.z, 1.0f};
    const float plane[4] = {0, 0, 1, (c.z - W) / 256.0f - W};
    float m[16];
    PlanarProjectionMatrix(eye, plane, m);
    MatrixMultiply(mirrored.modelview, m);
    MatrixScale(mirrored.modelview, 1, 1, -1);
    MatrixTranslate(mirrored.modelview, 0, 0, -2.0f * W);
    glPushMatrix();
    LoadViewModelview(mirrored);
    ApplyState(DepthFunc(kDepthLequal), kStateCullFace | kStateBlend | kStateDepthFunc);
    glColor4f(1, 1, 1, 1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // The library would call back with depth writes on; the objects follow without them instead.
    g_frameClock.polygons += CTerrainDLL::RenderForWaterReflections(mirrored, nullptr);
    ApplyState(0, kStateDepthWrite);
    if (g_switches.bVeget && objects) {
        terrain.RenderStaticObjects(mirrored, objects);
        // The objects set their own state.
        ForgetState();
    }
    ApplyState(kStateDepthWrite, kStateDepthWrite);
    ResetRenderState();
    glPopMatrix();
    glDisable(GL_CLIP_PLANE0);
}

void DrawWater(const View& c, bool staticCaustics, bool aboveWater) {
    const float W = g_waterLevel;
    WaterFog();
    if (g_run.advancedMode && aboveWater) ApplyState(0, kStateDepthWrite);
    // Still water (a cube-map face) stands at clock 0 and does not move on, so the map does not
    // flicker between its faces.
    const float clock = staticCaustics ? 0.0f : g_frameClock.envClock;
    const float step = staticCaustics ? 0.0f : g_frameClock.timeFactor;
    DrawSurface(c, kWaterTexture, c.x * -0.006666667f, clock * 0.008333334f - c.y * 0.006666667f, W,
                WaterSurfaceOpacity(c.z, W), staticCaustics, step);
    ApplyState(kStateDepthWrite, kStateDepthWrite);
    if (g_run.advancedMode && aboveWater && c.z >= W && ReflectionAllowed()) DrawSurfaceReflection(c);
    if (g_switches.bSunRefl && g_run.advancedMode && GLCaps.textureShader && aboveWater &&
        CTerrainDLL::IsWaterVisible())
        DrawSunGlitter(c, W + (c.z - W) * 0.00390625f + 0.0025f);
    ApplyState(0, kStateFog);
}
