// Drawing one static-object type: batches, reflective water, light glows, and the sun light.
#include "world/StaticTypeDraw.h"

#include <algorithm>
#include <cmath>

#include "foundation/RunValues.h"
#include "environment/CubeMaps.h"
#include "foundation/Settings.h"
#include "platform/gl/Gl.h"
#include "render/Caps.h"
#include "render/RenderState.h"
#include "render/ShaderSetups.h"
#include "render/DistanceFade.h"
#include "render/StateBits.h"
#include "world/Visibility.h"

namespace {
// This and the glow number below are bound directly as GL texture names, so those names must
// already hold the right images when a type is drawn.
constexpr unsigned int kDetailTexture = 16;
constexpr unsigned int kGlowTexture = 6;
// Used both for the cut in FirstDrawnBatch and for the fade in DrawLightmappedType; the two must
// agree, or batches would vanish before they have faded out.
constexpr float kDetailDistance = 100.0f;

// Remembers what was last given to GL, to save calls and to restore state after water. Code that
// changes the diffuse colour of light 7 elsewhere would make sunScale wrong.
struct TypeDrawState {
    StaticDrawCounters counters;
    bool sunRead = false;
    float sun[3] = {1, 1, 1};
    float sunScale = -1; // last diffuse scale given to the sun (-1: unknown)
    bool detailOn = false;
    CubeMapClient* waterClient = nullptr;
};
TypeDrawState s_draw;

void SetMaterialColour(GLenum which, float r, float g, float b, float a) {
    const float c[4] = {r, g, b, a};
    glMaterialfv(GL_FRONT_AND_BACK, which, c);
}

void SetAmbient(float v) {
    SetMaterialColour(GL_AMBIENT, v, v, v, 1.0f);
}

// The sun's diffuse colour for lit or shaded instances, set only when it changes.
void SetSunScale(float scale) {
    // Objects in the same light that follow each other cost no GL call. EnableLights writes the
    // full colour itself and sets the remembered scale to match.
    if (s_draw.sunScale == scale) return;
    const float* sun = SunLightColour();
    const float diffuse[4] = {sun[0] * scale, sun[1] * scale, sun[2] * scale, 1.0f};
    glLightfv(GL_LIGHT7, GL_DIFFUSE, diffuse);
    s_draw.sunScale = scale;
}

// Start and end count indices, not triangles. The end is clipped to the index array, so a batch of
// 30 to 60 with 45 indices present draws 15, and one that starts beyond the array draws nothing
// and isn't counted.
void DrawIndexRange(const StaticTypeDrawing& d, int b) {
    const int start = d.batchStart[b];
    const int count = std::min(d.batchEnd[b], int(d.indices.size())) - start;
    if (count <= 0) return;
    glDrawRangeElements(GL_TRIANGLES, GLuint(d.batchLow[size_t(b)]), GLuint(d.batchHigh[size_t(b)]), count,
                        GL_UNSIGNED_INT, d.indices.data() + start);
    ++s_draw.counters.drawCalls;
}

// The vertex-array state a type's batches are drawn with.
void BeginTypeState(const StaticObjectType& type) {
    g_pipeline->SetBase(type.drawing.vertexBuffer);
    // Plain types stop here and keep the material that SetObjectState and DrawPlainType give them.
    if (!type.lightmapped) {
        g_pipeline->SetStates(0);
        return;
    }
    g_pipeline->SetStates(2);
    glColor4f(1, 1, 1, 1);
    SetMaterialColour(GL_AMBIENT, 1, 1, 1, 1);
    SetMaterialColour(GL_DIFFUSE, 1.1f, 1.1f, 1.1f, 1);
    // Says which material property follows the colour before tracking is enabled; the other way
    // round, the current colour would briefly go into GL's default properties. From then on
    // glColor and the colour array set the ambient term, which DrawLightmappedBatch relies on.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT);
    glEnable(GL_COLOR_MATERIAL);
}

// Immediate triangles for the texture-shader water: ripple coordinates in set 0, the surface
// basis with the normalised eye vector in sets 1-3.
void DrawBumpWaterTriangles(const View& view, const StaticTypeDrawing& d, int b) {
    // The eye in the instance's own space, like the vertices. It depends on lastDrawn, which
    // DrawBumpWaterBatch sets just before.
    const float ox = view.x - d.lastDrawn[0], oy = view.y - d.lastDrawn[1], oz = view.z - d.lastDrawn[2];
    glNormal3f(0, 0, 1);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_TRIANGLES);
    // The same clipping to the index array as in DrawIndexRange.
    for (int i = d.batchStart[b]; i < d.batchEnd[b] && i < int(d.indices.size()); ++i) {
        const PipelineVertex& v = d.vertices[size_t(d.indices[size_t(i)])];
        float ex = ox - v.x, ey = oy - v.y, ez = oz - v.z;
        const float length = std::sqrt(ex * ex + ey * ey + ez * ez);
        // An eye exactly on a vertex has no direction; the vector then stays zero instead of being
        // divided by zero.
        if (length > 0.0f) ex /= length, ey /= length, ez /= length;
        glMultiTexCoord2f(GL_TEXTURE0, v.u0, v.v0);
        // The first three components of the sets form the identity, the basis of a flat surface
        // facing up. The fourth carries one component of the eye vector per set.
        glMultiTexCoord4f(GL_TEXTURE1, 1, 0, 0, ex);
        glMultiTexCoord4f(GL_TEXTURE2, 0, 1, 0, ey);
        glMultiTexCoord4f(GL_TEXTURE3, 0, 0, 1, ez);
        glVertex3f(v.x, v.y, v.z);
    }
    glEnd();
    ++s_draw.counters.drawCalls;
}

// Reflective bump-mapped water: one cube-map client shared by every such batch, refreshed from
// where the water was last seen.
void DrawBumpWaterBatch(const View& view, StaticObjectType& type, int b, const float position[3]) {
    StaticTypeDrawing& d = type.drawing;
    // Created at the first reflective batch and kept until ReleaseStaticWaterClient. There is one
    // client, so with several waters in view the last one drawn gives the position.
    if (!s_draw.waterClient) {
        s_draw.waterClient = new CubeMapClient();
        RegisterCubeMapClient(s_draw.waterClient);
    }
    CubeMapClient& client = *s_draw.waterClient;
    client.updated = 0;
    for (int k = 0; k < 3; ++k) client.position[k] = d.lastDrawn[k] = position[k];
    // Until all six faces are rendered there is no complete reflection to show, so the batch is
    // drawn plainly. The position is set before this test, so the client has it even while the
    // plain version is drawn.
    if (client.facesRendered < 6) {
        DrawIndexRange(d, b);
    } else if (GLCaps.textureShader) {
        SetupTexShaders_SHADER_BUMP_WATER(client.texture);
        DrawBumpWaterTriangles(view, d, b);
    } else {
        SetActiveTextureUnit(1);
        BindCubeMapReflection(view, &client);
        DrawIndexRange(d, b);
    }
    // From here on the water's special state is taken down again on both texture units, whichever
    // of the three ways was used, so that the type's next batches find what they expect.
    ResetRenderState();
    if (GLCaps.textureShader) glDisable(GL_TEXTURE_SHADER_NV);
    SetActiveTextureUnit(0);
    UnbindCubeMapReflection();
    SetActiveTextureUnit(1);
    UnbindCubeMapReflection(); // turns unit 1's texturing on behind the state bits' back
    ForgetTextureUnit(1);
    SetActiveTextureUnit(0);
    ApplyState(kStateTexture1, kStateTexture0 | kStateTexture1);
    // The reset took the arrays and the lighting: the type's next batches need them back.
    SetObjectState(s_draw.detailOn && !type.lightmapped);
    BeginTypeState(type);
    // DrawLightmappedType works with unit 1 active, while SetObjectState leaves unit 0 active.
    if (type.lightmapped) SetActiveTextureUnit(1);
}

// Bump water sets up and clears its own state; the other kinds are bracketed by BeginMaterial and
// EndMaterial, which must get the same surface kind. The batch arrays run in parallel, with b as
// the index into each.
void DrawBatch(const View& view, StaticObjectType& type, int b, const float position[3]) {
    StaticTypeDrawing& d = type.drawing;
    MaterialSlot& m = type.materials[d.batchMaterial[b]];
    if (m.surfaceKind == kSurfaceBumpWater) {
        DrawBumpWaterBatch(view, type, b, position);
        return;
    }
    g_pipeline->BeginMaterial(m.surfaceKind, d.vertexBuffer, m);
    DrawIndexRange(d, b);
    g_pipeline->EndMaterial(m.surfaceKind);
}

// Needs the colour tracking that BeginTypeState turns on for lightmapped types. Both ways hand
// unit 1 to DrawBatch as the active one.
void DrawLightmappedBatch(const View& view, StaticObjectType& type, int b, const float position[3]) {
    const StaticTypeDrawing& d = type.drawing;
    const int lightmap = d.batchLightmap[b];
    if (lightmap >= 0) {
        // With the array off, the constant grey holds for the whole batch and becomes its ambient
        // term. Left on, the vertex colours would override it.
        glDisableClientState(GL_COLOR_ARRAY);
        glColor4f(0.33f, 0.33f, 0.33f, 1);
        ApplyState(kStateTexture0 | kStateTexture1, kStateTexture0 | kStateTexture1);
        SetActiveTextureUnit(0);
        glBindTexture(GL_TEXTURE_2D, type.lightmaps[lightmap]);
        // Unit 0 adds the lightmap to the lit colour and unit 1 multiplies the sum by its texture:
        // light of 0.3 plus a lightmap of 0.4 shows 70 per cent of the texture.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
        SetActiveTextureUnit(1);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        DrawBatch(view, type, b, position);
        return;
    }
    // Without a lightmap the vertex colours give the ambient light and unit 0 is switched off for
    // the batch. It is switched on again below, together with its coordinate array.
    glEnableClientState(GL_COLOR_ARRAY);
    ApplyState(kStateTexture1, kStateTexture0 | kStateTexture1);
    SetActiveTextureUnit(1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    DrawBatch(view, type, b, position);
    ApplyState(kStateTexture0, kStateTexture0);
    SetClientTextureUnit(0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    SetActiveTextureUnit(1);
}

// Depth writes go off so that blended surfaces don't hide each other, and culling goes off so that
// both sides show. BlendedPassOff leaves culling off, as SetObjectState has it too.
void BlendedPassOn() {
    ApplyState(kStateBlend | kStateBlendAlpha,
               kStateBlend | kStateBlendFunc | kStateAlphaTest | kStateDepthWrite | kStateCullFace);
}

void BlendedPassOff() {
    ApplyState(kStateAlphaTest | kStateDepthWrite, kStateBlend | kStateAlphaTest | kStateDepthWrite);
}

void DrawLightGlows(const View& view, StaticObjectType& type, const float position[3]);

// Far away a lightmapped type draws only its detail batches (the file's first geometry).
int FirstDrawnBatch(const StaticTypeDrawing& d, float distance) {
    // At exactly 100 everything is still drawn. A negative firstDetailBatch means the type has no
    // such split, and it is drawn in full at any distance.
    return d.firstDetailBatch >= 0 && distance > kDetailDistance ? d.firstDetailBatch : 0;
}

// A batch of a lightmapped type; the near-only batches fade out over the band before the
// detail distance.
void DrawLightmappedBatchFading(const View& view, StaticObjectType& type, int b, float detailShare,
                                const float position[3]) {
    // A type without a split has a negative firstDetailBatch, so no batch of it is faded. FadeOff
    // is called just when FadeOn reported that it took effect.
    const bool faded = b < type.drawing.firstDetailBatch && FadeOn(detailShare, false);
    DrawLightmappedBatch(view, type, b, position);
    if (faded) FadeOff();
}

void DrawLightmappedType(const View& view, StaticObjectType& type, float distance, const float position[3]) {
    const StaticTypeDrawing& d = type.drawing;
    const int start = FirstDrawnBatch(d, distance);
    const float detailShare = d.firstDetailBatch >= 0 ? FarShare(distance, kDetailDistance) : 0.0f;
    BeginTypeState(type);
    SetActiveTextureUnit(1);
    // Solid batches first, blended ones after, so that blended surfaces mix with a finished
    // background. Within each round the batch order is kept.
    for (int b = start; b < d.batchStart.count; ++b) {
        if (!type.materials[d.batchMaterial[b]].blended)
            DrawLightmappedBatchFading(view, type, b, detailShare, position);
    }
    BlendedPassOn();
    for (int b = start; b < d.batchStart.count; ++b) {
        if (type.materials[d.batchMaterial[b]].blended)
            DrawLightmappedBatchFading(view, type, b, detailShare, position);
    }
    BlendedPassOff();
    SetActiveTextureUnit(0);
    // Lightmapped batches leave unit 0 adding; other drawing expects it to multiply.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Left on, every later glColor would change the ambient term and override what SetAmbient
    // gives the plain types.
    glDisable(GL_COLOR_MATERIAL);
    DrawLightGlows(view, type, position);
}

// Does nothing unless SetObjectState was called with the detail texture. When it acts, it ends
// with unit 0 active.
void DetailUnit(bool on) {
    if (!g_switches.bDetailTex || !s_draw.detailOn) return;
    ApplyState(on ? kStateTexture1 : 0, kStateTexture1);
    SetActiveTextureUnit(0);
}

void DrawPlainType(const View& view, StaticObjectType& type, const float position[3]) {
    const StaticTypeDrawing& d = type.drawing;
    BeginTypeState(type);
    SetActiveTextureUnit(0);
    for (int b = 0; b < d.batchStart.count; ++b) {
        const MaterialSlot& m = type.materials[d.batchMaterial[b]];
        // Held back for the second round only if the type is marked as having blended materials.
        // Without the mark there is no second round, so the batch is drawn here.
        if (type.hasBlended && m.blended) continue;
        // Alpha-tested batches get more ambient light and go without the detail texture.
        if (m.alphaTested) {
            SetAmbient(0.65f);
            DetailUnit(false);
        } else {
            SetAmbient(0.44f);
            DetailUnit(true);
        }
        DrawBatch(view, type, b, position);
    }
    if (!type.hasBlended) return;
    BlendedPassOn();
    for (int b = 0; b < d.batchStart.count; ++b) {
        if (type.materials[d.batchMaterial[b]].blended) DrawBatch(view, type, b, position);
    }
    BlendedPassOff();
}

// A camera-facing quad of half-size `size` at (x, y, z) in the current modelview.
void GlowQuad(const View& view, float x, float y, float z, float size) {
    // Side and up come from the view, which turns the quad to the camera. With side (1, 0, 0), up
    // (0, 0, 1) and a size of 2, the corners lie 2 units from the centre in x and z, making a quad
    // 4 units wide.
    const Vector3& r = view.side;
    const Vector3& u = view.up;
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(x - (r.x + u.x) * size, y - (r.y + u.y) * size, z - (r.z + u.z) * size);
    glTexCoord2f(1, 0);
    glVertex3f(x + (r.x - u.x) * size, y + (r.y - u.y) * size, z + (r.z - u.z) * size);
    glTexCoord2f(1, 1);
    glVertex3f(x + (r.x + u.x) * size, y + (r.y + u.y) * size, z + (r.z + u.z) * size);
    glTexCoord2f(0, 1);
    glVertex3f(x - (r.x - u.x) * size, y - (r.y - u.y) * size, z - (r.z - u.z) * size);
    glEnd();
    ++s_draw.counters.drawCalls;
}

// Glows of the light sources inside the object the viewer stands in, faded in and out with
// the light's visibility (tested every fifth frame through the octree).
void DrawLightGlows(const View& view, StaticObjectType& type, const float position[3]) {
    if (!IsViewerInsideObject() || !type.octree || !type.octree->root) return;
    // The octree is in object space, so the eye is moved there; the light gets the type's lift
    // because the octree's triangles were raised by it.
    const Vector3 eye{view.x - position[0], view.y - position[1], view.z - position[2]};
    bool stateSet = false;
    for (int i = 0; i < type.mesh.lights.count; ++i) {
        MeshLight& light = type.mesh.lights[i];
        if (light.outerRange == 0.0f) continue;
        const Vector3 at{light.x, light.y, light.z + type.lift};
        // The counter runs 0 to 4 and the ray is cast at 0. In between the last answer stands, and
        // the fade goes on towards it.
        if (light.testCounter == 0)
            light.visible = type.octree->root->FindOccluder(MakeSegment(eye, at), nullptr) == nullptr;
        light.testCounter = uint8_t((light.testCounter + 1) % 5);
        // With a time factor of 1 a full fade takes five frames, as long as one test interval, so
        // a change of visibility doesn't pop.
        const float step = 0.2f * g_frameClock.timeFactor;
        light.fadeLevel = std::clamp(light.fadeLevel + (light.visible ? step : -step), 0.0f, 1.0f);
        if (light.fadeLevel <= 0.0f) continue;
        const float dx = at.x - eye.x, dy = at.y - eye.y, dz = at.z - eye.z;
        const float t = std::sqrt(dx * dx + dy * dy + dz * dz);
        // An outer range of 12 gives u = 1. At a distance of 16 and full fade the intensity is 0.5
        // x 0.5 = 0.25, and from 32 on it is zero. The quad's size grows with distance (16 / 6 +
        // 0.02, about 2.69), so the glow keeps roughly the same size on screen.
        const float u = light.outerRange / 12.0f;
        const float intensity = light.fadeLevel * u * (1.0f - t / 32.0f) * 0.5f;
        if (intensity <= 0.0f) continue;
        // Done for the first glow that is really drawn, so an object with none showing costs no
        // state changes.
        if (!stateSet) {
            // Glows add light and never hide what lies behind them. Set directly: the pop
            // below puts back what the state bits know.
            glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_TEXTURE_BIT);
            glDisable(GL_LIGHTING);
            glDisable(GL_CULL_FACE);
            glDisable(GL_ALPHA_TEST);
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
            glDepthMask(GL_FALSE);
            SetActiveTextureUnit(1);
            glDisable(GL_TEXTURE_2D);
            SetActiveTextureUnit(0);
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, kGlowTexture);
            g_pipeline->DisableArrays();
            glEnableClientState(GL_VERTEX_ARRAY);
            stateSet = true;
        }
        glColor4f(light.r * intensity, light.g * intensity, light.b * intensity, 1.0f);
        // The quad's own coordinates are relative to the instance, like the light's.
        GlowQuad(view, light.x, light.y, light.z, u * t / 6.0f + 0.02f);
    }
    // The attribute stack doesn't cover client arrays, which were turned off for the quads, so the
    // type's array state has to be set up again.
    if (stateSet) {
        glPopAttrib();
        BeginTypeState(type);
    }
}
} // namespace

// Returned by reference: the shadow pass adds its triangles and calls to the same totals.
StaticDrawCounters& StaticDrawCount() {
    return s_draw.counters;
}

// Read from the settings once and kept, so later edits to the values aren't seen. A missing value
// counts as 1.
const float* SunLightColour() {
    if (!s_draw.sunRead) {
        s_draw.sun[0] = GetIniValue("sun_light_r", "engine.ini", 1.0f);
        s_draw.sun[1] = GetIniValue("sun_light_g", "engine.ini", 1.0f);
        s_draw.sun[2] = GetIniValue("sun_light_b", "engine.ini", 1.0f);
        s_draw.sunRead = true;
    }
    return s_draw.sun;
}

// GL transforms a light's position by the modelview matrix current at the call, so the camera's
// matrix must be loaded first or the sun would turn with the view.
void EnableLights() {
    for (int i = 0; i < 7; ++i) glDisable(GL_LIGHT0 + GLenum(i));
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT7);
    const float black[4] = {0, 0, 0, 1};
    const float* sun = SunLightColour();
    const float diffuse[4] = {sun[0], sun[1], sun[2], 1};
    // w = 0: a directional light from the sun's side of the sky.
    const float direction[4] = {0, -300, 140, 0};
    glLightfv(GL_LIGHT7, GL_AMBIENT, black);
    glLightfv(GL_LIGHT7, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT7, GL_SPECULAR, black);
    glLightfv(GL_LIGHT7, GL_POSITION, direction);
    // Matches the full colour just written, so that SetSunScale skips lit objects and still acts
    // for the first shaded one.
    s_draw.sunScale = 1.0f;
}

// GL keeps a disabled light's colours, so the remembered sun scale stays true.
void LightsOff() {
    glDisable(GL_LIGHT7);
    glDisable(GL_LIGHTING);
}

// The common starting state for drawing types; it must come before DrawStaticType and is called
// again after bump water, which destroys it. It ends with unit 0 active.
void SetObjectState(bool detailTexture) {
    glShadeModel(GL_SMOOTH);
    SetActiveTextureUnit(0);
    // Unit 1 is left as it is without the detail texture.
    const StateBits detail = detailTexture ? kStateTexture1 : 0;
    ApplyState(kStateTexture0 | kStateAlphaTest | detail,
               kStateTexture0 | kStateAlphaTest | kStateCullFace | detail);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glAlphaFunc(GL_GREATER, 0.37f);
    glEnable(GL_LIGHTING);
    SetAmbient(0.44f);
    SetMaterialColour(GL_DIFFUSE, 1, 1, 1, 1);
    g_pipeline->SetPointers();
    g_pipeline->SetStates(0);
    // Remembered for DetailUnit, which switches the texture per batch, and for restoring the state
    // after bump water.
    s_draw.detailOn = detailTexture;
    if (detailTexture) {
        SetActiveTextureUnit(1);
        glBindTexture(GL_TEXTURE_2D, kDetailTexture);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_EXT);
        // Signed add gives colour + detail - 0.5, so mid-grey changes nothing: 0.6 with a detail
        // of 0.7 becomes 0.8.
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_EXT, GL_ADD_SIGNED_EXT);
        SetClientTextureUnit(1);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        SetClientTextureUnit(0);
        SetActiveTextureUnit(0);
    }
}

void DrawStaticType(const View& view, StaticObjectType& type, bool inShade, float distance,
                    const float position[3]) {
    if (!g_pipeline || type.drawing.vertexBuffer < 0) return;
    // A lightmapped type whose octree isn't there is drawn by the plain way.
    const bool lightmapped = type.lightmapped && type.octree;
    const StaticTypeDrawing& d = type.drawing;
    const int first = lightmapped ? FirstDrawnBatch(d, distance) : 0;
    // Batch starts count indices, three to a triangle. If the first drawn batch starts at index
    // 900, 300 triangles are left out, and a type of 1200 faces counts as 900.
    const int skipped = first > 0 ? d.batchStart[first] / 3 : 0;
    s_draw.counters.triangles += type.faceCount - skipped;
    g_frameClock.polygons += type.faceCount - skipped;
    // An object in shade keeps a tenth of the sun's diffuse light.
    SetSunScale(inShade ? 0.1f : 1.0f);
    if (lightmapped)
        DrawLightmappedType(view, type, distance, position);
    else
        DrawPlainType(view, type, position);
}

// Black times any texture colour stays black, so the textures matter here for their alpha alone:
// it cuts leaves and fronds out of their quads. RenderShadowView has set the camera and the depth
// test before.
void DrawStaticTypeSilhouette(StaticObjectType& type) {
    if (!g_pipeline || type.drawing.vertexBuffer < 0) return;
    const StaticTypeDrawing& d = type.drawing;
    g_pipeline->SetBase(d.vertexBuffer);
    g_pipeline->SetStates(0);
    glDisable(GL_LIGHTING);
    glColor4f(0, 0, 0, 1);
    SetActiveTextureUnit(0);
    ApplyState(kStateTexture0, kStateTexture0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glAlphaFunc(GL_GREATER, 0.37f);
    for (int b = 0; b < d.batchStart.count; ++b) {
        MaterialSlot& m = type.materials[d.batchMaterial[b]];
        // Water (a building's pool) lets the light through.
        if (m.surfaceKind == kSurfaceWater || m.surfaceKind == kSurfaceBumpWater) continue;
        glBindTexture(GL_TEXTURE_2D, GLuint(m.texture));
        // Opaque batches are drawn without the alpha test, so whatever alpha their texture holds
        // can't punch holes into the shadow.
        ApplyState(m.alphaTested || m.blended ? kStateAlphaTest : 0, kStateAlphaTest);
        DrawIndexRange(d, b);
    }
    ApplyState(0, kStateAlphaTest);
}

void ReleaseStaticWaterClient() {
    if (!s_draw.waterClient) return;
    // Taken off the register before it is deleted, so that no pointer to freed memory stays there.
    // The null afterwards lets the next reflective batch create a new client.
    UnregisterCubeMapClient(s_draw.waterClient);
    delete s_draw.waterClient;
    s_draw.waterClient = nullptr;
}
