// Static-object passes: culling, near meshes and far sprites, functional objects, shadows, and
// the reflection callbacks.
#include "world/StaticObjects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/RunValues.h"
#include "render/Frustum.h"
#include "environment/CubeMaps.h"
#include "environment/Fog.h"
#include "environment/Water.h"
#include "foundation/Log.h"
#include "render/TextDraw.h"
#include "platform/gl/Gl.h"
#include "render/RenderState.h"
#include "render/DistanceFade.h"
#include "world/FarSprites.h"
#include "world/Lightmaps.h"
#include "world/SpriteViews.h"
#include "world/StaticBuffers.h"
#include "world/StaticShadows.h"
#include "world/StaticTypeDraw.h"

namespace {
// The bVegetPH names: half the size of other world texts at the same depth.
constexpr float kObjectNameSize = 128.0f;

struct FarEntry {
    CStaticObject* object;
    float distance;
};

struct BandEntry {
    CStaticObject* object;
    float distance, farShare;
};

struct PassState {
    FarEntry far[kMaxFarObjects];
    int farCount = 0;
    // Meshes inside the band before their switch, whose sprites fade in over them.
    BandEntry band[kMaxFarObjects];
    int bandCount = 0;
    uint8_t frame = 0; // 8-bit frame counter of the occlusion tests
    StaticDrawAverages sums{0, 0, 0, 0};
};
PassState s_pass;

float PlanarDistance(const View& view, const CStaticObject& o) {
    const float dx = float(o.x) - view.x, dy = float(o.y) - view.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Where an instance turns from its mesh into its sprite: further out the higher the viewer
// stands above or below it.
float SwitchDistance(const View& view, const StaticObjectType& type, const CStaticObject& o) {
    return std::fabs(o.z - view.z) * 0.4f + type.nearDistance;
}

bool IsNear(const View& view, const StaticObjectType& type, const CStaticObject& o, float distance) {
    return SwitchDistance(view, type, o) > distance;
}

// The terrain test runs on every other frame per instance, and again only when more than two
// frames have passed since an instance was last found visible.
void TestOcclusion(const StaticObjectType& type, CStaticObject& o) {
    const bool testPhase = o.testPhase == 0;
    o.testPhase ^= 1;
    if (!testPhase) return;
    if (o.notHidden && uint8_t(s_pass.frame - uint8_t(o.testFrame)) <= 2) return;
    o.testFrame = s_pass.frame;
    o.notHidden = CTerrainDLL::IsObjectNotClosedByGround(float(o.x), float(o.y),
                                                         o.z + type.lift + 0.7f * type.shadowSize, 1) != 0;
}

void NearDraw(const View& view, StaticObjectType& type, CStaticObject& o, float distance, bool lit) {
    float z = o.z + type.lift;
    if (type.tall && type.size < 20.0f) z -= 0.05f * type.spriteSize;
    glPushMatrix();
    glTranslatef(float(o.x), float(o.y), z);
    const float position[3] = {float(o.x), float(o.y), o.z};
    for (int k = 0; k < 3; ++k) type.drawing.lastDrawn[k] = position[k];
    DrawStaticType(view, type, !lit, distance, position);
    glPopMatrix();
    if (g_switches.bVegetPH) {
        const char* name = type.modelName;
        for (const char* p = type.modelName; *p; ++p) {
            if (*p == '\\' || *p == '/') name = p + 1;
        }
        DrawWorldText(view, float(o.x), float(o.y), o.z + type.lift, kObjectNameSize, name);
    }
    ++StaticDrawCount().objects;
}

void AddFar(CStaticObject& o, float distance) {
    if (s_pass.farCount >= kMaxFarObjects) {
        ConsolePrintf("Error: DrawStaticObjects: far_objects_count<MAX_FAR_OBJECTS");
        return;
    }
    s_pass.far[s_pass.farCount++] = {&o, distance};
}

// A near instance: inside the band before its switch the mesh gives up pixels to its sprite,
// drawn with the far list.
void NearDrawFading(const View& view, StaticObjectType& type, CStaticObject& o, float distance) {
    const float share = FarShare(distance, SwitchDistance(view, type, o));
    if (FadeLevel(share) == kFadeLevels) {
        AddFar(o, distance);
        return;
    }
    if (FadeLevel(share) == 0 || s_pass.bandCount >= kMaxFarObjects) {
        NearDraw(view, type, o, distance, o.lit != 0);
        return;
    }
    const bool faded = FadeOn(share, false);
    NearDraw(view, type, o, distance, o.lit != 0);
    if (faded) FadeOff();
    s_pass.band[s_pass.bandCount++] = {&o, distance, share};
}

void CollectShadowCandidates(const View& view, list<CStaticObject>* candidates) {
    for (int i = 0; i < candidates->count; ++i) {
        CStaticObject& c = (*candidates)[i];
        const StaticObjectType* type = GetStaticObjectType(c);
        if (!type) continue;
        c.distance = PlanarDistance(view, c);
        if (c.distance > type->maxDistance || c.distance >= ShadowReach(*type)) continue;
        if (!SphereInFrustum(view, float(c.x), float(c.y) + 0.57f * type->size, c.z, 2.0f * type->shadowSize))
            continue;
        AddShadow(&c, "Error: DrawStaticObjects: shadows_buffer overflow");
    }
}

// The sprites of the meshes in their fade band, each through its own pattern.
void DrawBandSprites(const View& view) {
    for (int i = 0; i < s_pass.bandCount; ++i) {
        const BandEntry& e = s_pass.band[i];
        const StaticObjectType* type = GetStaticObjectType(*e.object);
        if (!type) continue;
        const bool faded = FadeOn(e.farShare, true);
        if (DrawSprite(view, *type, *e.object, e.distance, type->maxDistance)) g_frameClock.polygons += 2;
        if (faded) FadeOff();
    }
    s_pass.bandCount = 0;
}

void DrawFarList(const View& view) {
    if (s_pass.farCount == 0 && s_pass.bandCount == 0) return;
    SetActiveTextureUnit(1);
    glDisable(GL_TEXTURE_2D);
    SetActiveTextureUnit(0);
    // Farthest first; the list holds at most 128.
    for (int i = 0; i < s_pass.farCount; ++i) {
        for (int j = 0; j + 1 < s_pass.farCount - i; ++j) {
            if (s_pass.far[j].distance < s_pass.far[j + 1].distance)
                std::swap(s_pass.far[j], s_pass.far[j + 1]);
        }
    }
    if (g_pipeline) g_pipeline->DisableArrays();
    glEnableClientState(GL_VERTEX_ARRAY);
    SetSpriteState();
    if (g_switches.bGLFog) SetLinearFog(kStaticObjectFogStart, kStaticObjectFogEnd, g_fogColor);
    for (int i = 0; i < s_pass.farCount; ++i) {
        const FarEntry& e = s_pass.far[i];
        const StaticObjectType* type = GetStaticObjectType(*e.object);
        if (type && AddSprite(view, *type, *e.object, e.distance, type->maxDistance))
            g_frameClock.polygons += 2;
    }
    FlushSprites();
    DrawBandSprites(view);
    // Each sector's far objects are drawn with it, so the next sector starts empty.
    s_pass.farCount = 0;
}

// The sprite form of the reflections: instances whose stored distance (or, when `measure`,
// their distance now) is within the limit, standing high enough or close to the water.
void DrawReflectionSprites(const View& view, list<CStaticObject>* objects, float heightAbove,
                           float limitShare, bool measure) {
    if (g_pipeline) g_pipeline->DisableArrays();
    glEnableClientState(GL_VERTEX_ARRAY);
    SetSpriteState();
    glAlphaFunc(GL_GREATER, 0.025f);
    for (int i = 0; i < objects->count; ++i) {
        CStaticObject& o = (*objects)[i];
        const StaticObjectType* type = GetStaticObjectType(o);
        if (!type || !(type->lift >= heightAbove || o.z <= g_waterLevel + heightAbove)) continue;
        const float limit = type->maxDistance * limitShare;
        if (measure) o.distance = PlanarDistance(view, o);
        if (o.distance >= limit || type->lift < 0.5f || !o.notHidden) continue;
        AddSprite(view, *type, o, measure ? o.distance : PlanarDistance(view, o), limit, false);
    }
    FlushSprites();
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
}

void FunctionalObjectState(const StaticObjectType& type) {
    SetObjectState(g_switches.bDetailTex && !type.lightmapped);
    glAlphaFunc(GL_GREATER, 0.37f);
    if (type.lightmapped) {
        glDisable(GL_LIGHT7);
        glDisable(GL_LIGHTING);
    } else {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT7);
    }
}

void SortFarthestFirst(list<CStaticObject*>& objects) {
    std::stable_sort(
        objects.items, objects.items + objects.count,
        [](const CStaticObject* a, const CStaticObject* b) { return a->distance > b->distance; });
}

void ReleaseStaticTypeDrawing(StaticObjectType& type) {
    if (type.drawing.shadowTexture) {
        // Scaled variants may share it; only the last holder deletes it.
        bool shared = false;
        for (int slot = 0; slot < kStaticTypeSlots; ++slot) {
            const StaticObjectType* t = GetStaticObjectType(slot);
            shared |= t && t != &type && t->drawing.shadowTexture == type.drawing.shadowTexture;
        }
        if (!shared) glDeleteTextures(1, &type.drawing.shadowTexture);
        type.drawing.shadowTexture = 0;
    }
}

void ReflectedFunctionalObjects(const View& view) {
    if (g_switches.bVeget) DrawFunctionalObjects(view, false);
}
} // namespace

void DrawStaticObjects(const View& view, list<CStaticObject>* objects, list<CStaticObject>* candidates,
                       float d, unsigned char drawAll) {
    if (!objects) return;
    if (candidates && d < 128.0f && g_switches.bShadows) CollectShadowCandidates(view, candidates);
    SetObjectState(g_switches.bDetailTex != 0);
    for (int i = 0; i < objects->count; ++i) {
        CStaticObject& o = (*objects)[i];
        StaticObjectType* type = GetStaticObjectType(o);
        if (!type) continue;
        const float h = PlanarDistance(view, o);
        o.distance = h;
        if (h > type->maxDistance) continue;
        if (!drawAll && !SphereInFrustum(view, float(o.x), float(o.y), o.z + type->lift, type->shadowSize))
            continue;
        TestOcclusion(*type, o);
        if (!o.notHidden) continue;
        if (IsNear(view, *type, o, h))
            NearDrawFading(view, *type, o, h);
        else
            AddFar(o, h);
    }
    DrawFarList(view);
    ResetRenderState();
}

void DrawFunctionalObjectSprite(const View& view, const StaticObjectType& type, const CStaticObject& object) {
    CStaticObject lit = object;
    lit.lit = 1;
    DrawSprite(view, type, lit, object.distance, type.maxDistance);
}

void DrawFunctionalObjects(const View& view, bool mainPass) {
    if (g_switches.bGLFog) SetLinearFog(kStaticObjectFogStart, kStaticObjectFogEnd, g_fogColor);
    list<CStaticObject*>* objects = CTerrainDLL::GetFuncObjectsOnly();
    if (!objects) return;
    // The reflection clips at the water plane; the state resets between objects must keep that.
    const bool clip0 = glIsEnabled(GL_CLIP_PLANE0), clip1 = glIsEnabled(GL_CLIP_PLANE1);
    auto reset = [clip0, clip1] {
        ResetRenderState();
        if (clip0) glEnable(GL_CLIP_PLANE0);
        if (clip1) glEnable(GL_CLIP_PLANE1);
    };
    if (mainPass) {
        for (int i = 0; i < objects->count; ++i)
            (*objects)[i]->distance = PlanarDistance(view, *(*objects)[i]);
        SortFarthestFirst(*objects);
    }
    for (int i = 0; i < objects->count; ++i) {
        CStaticObject& o = *(*objects)[i];
        StaticObjectType* type = GetStaticObjectType(o);
        if (!type || !SphereInFrustum(view, float(o.x), float(o.y), o.z + type->lift, type->shadowSize))
            continue;
        bool sunk = false;
        if (mainPass) {
            // Objects sunk into the ground (caves) are never hidden by it, and cast no shadow on it.
            sunk = CTerrainDLL::GetAprZ(float(o.x), float(o.y)) - 5.0f > o.z;
            if (sunk)
                o.notHidden = 1;
            else
                TestOcclusion(*type, o);
        } else if (o.z > g_waterLevel + 8.0f) {
            continue;
        }
        if (!o.notHidden) continue;
        const float share = FarShare(o.distance, SwitchDistance(view, *type, o));
        if (IsNear(view, *type, o, o.distance) && FadeLevel(share) < kFadeLevels) {
            FunctionalObjectState(*type);
            const bool faded = FadeOn(share, false);
            NearDraw(view, *type, o, o.distance, true);
            if (faded) FadeOff();
            if (FadeLevel(share) > 0) {
                // Its sprite takes the other pixels.
                reset();
                if (g_pipeline) g_pipeline->DisableArrays();
                glEnableClientState(GL_VERTEX_ARRAY);
                SetSpriteState();
                const bool spriteFaded = FadeOn(share, true);
                DrawFunctionalObjectSprite(view, *type, o);
                if (spriteFaded) FadeOff();
            }
        } else {
            if (g_pipeline) g_pipeline->DisableArrays();
            glEnableClientState(GL_VERTEX_ARRAY);
            SetSpriteState();
            DrawFunctionalObjectSprite(view, *type, o);
        }
        reset();
        if (mainPass && !sunk && o.distance < ShadowReach(*type) && type->size < 20.0f)
            AddShadow(&o, "error: shadows_buffer overflow");
    }
    glDisable(GL_FOG);
}

void DrawStaticObjectsPass(const View& view, bool vegetation) {
    // The per-frame figures: what was drawn since the last main pass (reflections included).
    StaticDrawCounters& c = StaticDrawCount();
    s_pass.sums.triangles += c.triangles;
    s_pass.sums.drawCalls += c.drawCalls;
    s_pass.sums.objects += c.objects;
    ++s_pass.sums.frames;
    c = StaticDrawCounters{};
    ++s_pass.frame;

    if (g_pipeline) g_pipeline->SetBase(0);
    ClearShadowList();
    s_pass.farCount = 0;
    s_pass.bandCount = 0;
    EnableLights();
    SetObjectState(g_switches.bDetailTex != 0);
    if (vegetation) terrain.RenderStaticObjects(view, DrawStaticObjects);
    DrawFunctionalObjects(view, true);
    DrawShadowPass();
    LightsOff();
    ResetRenderState();
}

void DrawReflectionObjects(const View& view, list<CStaticObject>* objects, list<CStaticObject>*, float d,
                           unsigned char) {
    if (!objects || d > 128.0f) return;
    DrawReflectionSprites(view, objects, 1.0f, 1.0f / 3.0f, false);
}

void DrawMirroredObjects(const View& view, list<CStaticObject>* objects, list<CStaticObject>*, float d,
                         unsigned char) {
    if (!objects || d > 204.0f) return;
    DrawReflectionSprites(view, objects, 2.0f, 0.5f, true);
}

void InstallStaticObjectDrawing() {
    StaticTypeHooks hooks;
    hooks.createBuffers = CreateStaticTypeBuffers;
    hooks.buildLightmaps = GenerateOrLoadLightmaps;
    hooks.makeSprites = GenerateSprites;
    hooks.shareShadows = ShareShadows;
    hooks.releaseDrawing = ReleaseStaticTypeDrawing;
    hooks.deletedShadows = DeletedShadowCount;
    SetStaticTypeHooks(hooks);
    SetWaterReflectionCallbacks(DrawReflectionObjects, DrawMirroredObjects);
    SetReflectedFunctionalObjectsCallback(ReflectedFunctionalObjects);
    SetCubeMapObjectsCallback(DrawMirroredObjects);
}

StaticDrawAverages StaticDrawPerFrame() {
    StaticDrawAverages a = s_pass.sums;
    if (a.frames > 0) {
        a.triangles /= a.frames;
        a.drawCalls /= a.frames;
        a.objects /= a.frames;
    }
    return a;
}

void ReleaseStaticObjectDrawing() {
    const StaticDrawAverages a = StaticDrawPerFrame();
    LogPrintf("Static objects per frame: %.0f triangles, %.1f draw calls, %.1f objects (%d frames)",
              a.triangles, a.drawCalls, a.objects, a.frames);
    ReleaseStaticWaterClient();
}
