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
#include "render/StateBits.h"
#include "world/FarSprites.h"
#include "world/Lightmaps.h"
#include "world/SpriteViews.h"
#include "world/StaticBuffers.h"
#include "world/StaticShadows.h"
#include "world/StaticTypeDraw.h"

namespace {
// The bVegetPH names: half the size of other world texts at the same depth.
constexpr float kObjectNameSize = 128.0f;

// Points into the sector's object list, so an entry is valid only during the DrawStaticObjects
// call that added it.
struct FarEntry {
    CStaticObject* object;
    float distance;
};

// A mesh chosen for the view. Inside the band before its switch (`banded`) it gives up pixels
// to its sprite, drawn after the sector's far sprites.
struct NearEntry {
    CStaticObject* object;
    StaticObjectType* type;
    float distance, farShare;
    bool banded;
    bool mesh = true;   // false: only its sprite, through the band's pattern
    float shown = 1.0f; // below 1: going behind the terrain or coming out, one form only
};

// One sector's share of the lists, in the order the terrain gave the sectors.
struct SectorEntry {
    size_t firstNear, nearCount;
    size_t firstFar, farCount;
    size_t bandCount; // banded meshes among its near entries
};

// What the culling of one view chose. The drawing goes sector by sector: the near meshes as
// they were found, the far sprites farthest first, then the band's sprites.
struct StaticDrawList {
    std::vector<NearEntry> nears;
    std::vector<FarEntry> fars;
    std::vector<SectorEntry> sectors;
    void Clear() {
        nears.clear();
        fars.clear();
        sectors.clear();
    }
};

// A functional object chosen for the view: its mesh (with its share of the cross-fade) or,
// past its switch, only its sprite.
struct FunctionalEntry {
    CStaticObject* object;
    StaticObjectType* type;
    float farShare;
    bool mesh;
};

struct PassState {
    StaticDrawList list;                     // reused view after view, so a frame allocates nothing
    StaticDrawList single;                   // one sector culled and drawn at once
    std::vector<FunctionalEntry> functional; // the functional objects chosen for the view
    uint8_t frame = 0;                       // 8-bit frame counter of the occlusion tests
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
    if (o.notHidden && uint8_t(s_pass.frame - o.testFrame) <= 2) return;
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
        // The text sets its blending directly.
        ForgetState();
    }
    ++StaticDrawCount().objects;
}

// Seen in the last few frames: a visible instance is tested at least every fourth frame.
bool SeenLately(const CStaticObject& o) {
    return uint8_t(s_pass.frame - o.testFrame) <= 4;
}

// The share of its sprite an instance is drawn with: the distance's share, reached over a few
// frames at most. A fast flight crossed the whole band between two frames and the mesh
// turned into its sprite at once; an instance just come into view takes the distance's share.
float SteppedFarShare(CStaticObject& o, float share, bool seenLately) {
    constexpr int kLevelsPerFrame = 2;
    const int target = FadeLevel(share);
    int level = int(o.fadeLevel) - 1; // -1: never drawn
    if (!seenLately || level < 0 || level > kFadeLevels)
        level = target;
    else
        level = std::clamp(target, level - kLevelsPerFrame, level + kLevelsPerFrame);
    o.fadeLevel = uint8_t(level + 1);
    return float(level) / float(kFadeLevels);
}

// How much of an instance shows: the terrain test's answer, reached over a few frames. The
// test looks at one point near the top, so an instance on a ridge went or came whole between
// two frames; an instance not drawn lately takes the answer at once.
float SteppedShown(CStaticObject& o, bool seenLately) {
    constexpr int kLevelsPerFrame = 2;
    const int target = o.notHidden ? kFadeLevels : 0;
    int level = int(o.shownLevel) - 1; // -1: never drawn
    if (!seenLately || level < 0 || level > kFadeLevels)
        level = target;
    else
        level = std::clamp(target, level - kLevelsPerFrame, level + kLevelsPerFrame);
    o.shownLevel = uint8_t(level + 1) & 0x7F;
    return float(level) / float(kFadeLevels);
}

void AddFar(StaticDrawList& drawList, SectorEntry& sector, CStaticObject& o, float distance) {
    if (sector.farCount >= size_t(kMaxFarObjects)) {
        ConsolePrintf("Error: DrawStaticObjects: far_objects_count<MAX_FAR_OBJECTS");
        return;
    }
    drawList.fars.push_back({&o, distance});
    ++sector.farCount;
}

// A near instance: past the band it is only a sprite; inside it the mesh shares its pixels
// with its sprite (while the sector has room for band sprites); before it the mesh alone.
void AddNear(StaticDrawList& drawList, SectorEntry& sector, StaticObjectType& type, CStaticObject& o,
             float distance, float share) {
    const int level = FadeLevel(share);
    if (level == kFadeLevels) {
        AddFar(drawList, sector, o, distance);
        return;
    }
    const bool banded = level > 0 && sector.bandCount < size_t(kMaxFarObjects);
    if (banded) ++sector.bandCount;
    drawList.nears.push_back({&o, &type, distance, share, banded});
    ++sector.nearCount;
}

// An instance partly shown: the form nearer its share alone, through the shown part's pattern
// (a sprite goes with the band's sprites, one by one).
void AddPartlyShown(StaticDrawList& drawList, SectorEntry& sector, StaticObjectType& type, CStaticObject& o,
                    float distance, float share, float shown) {
    if (FadeLevel(share) * 2 < kFadeLevels) {
        drawList.nears.push_back({&o, &type, distance, share, false, true, shown});
    } else {
        if (sector.bandCount >= size_t(kMaxFarObjects)) return;
        ++sector.bandCount;
        drawList.nears.push_back({&o, &type, distance, shown, true, false, 1.0f});
    }
    ++sector.nearCount;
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

// Front end: one sector's objects culled by distance, view and terrain into the list, near or
// far; its shadow casters go to the shadow list.
void CullSector(const View& view, StaticDrawList& drawList, list<CStaticObject>* objects,
                list<CStaticObject>* candidates, float d, unsigned char drawAll) {
    if (!objects) return;
    if (candidates && d < 128.0f && g_switches.bShadows) CollectShadowCandidates(view, candidates);
    SectorEntry sector{drawList.nears.size(), 0, drawList.fars.size(), 0, 0};
    for (int i = 0; i < objects->count; ++i) {
        CStaticObject& o = (*objects)[i];
        StaticObjectType* type = GetStaticObjectType(o);
        if (!type) continue;
        const float h = PlanarDistance(view, o);
        o.distance = h;
        if (h > type->maxDistance) continue;
        if (!drawAll && !SphereInFrustum(view, float(o.x), float(o.y), o.z + type->lift, type->shadowSize))
            continue;
        const bool seenLately = SeenLately(o);
        TestOcclusion(*type, o);
        const float shown = SteppedShown(o, seenLately);
        if (shown <= 0.0f) continue;
        const float share = IsNear(view, *type, o, h) ? FarShare(h, SwitchDistance(view, *type, o)) : 1.0f;
        const float stepped = SteppedFarShare(o, share, seenLately);
        if (shown < 1.0f)
            AddPartlyShown(drawList, sector, *type, o, h, stepped, shown);
        else
            AddNear(drawList, sector, *type, o, h, stepped);
    }
    drawList.sectors.push_back(sector);
}

void DrawNearEntry(const View& view, const NearEntry& e) {
    if (!e.mesh) return;
    const bool faded = e.shown < 1.0f ? FadeOn(1.0f - e.shown, false) : e.banded && FadeOn(e.farShare, false);
    NearDraw(view, *e.type, *e.object, e.distance, e.object->lit != 0);
    if (faded) FadeOff();
}

// The sprites of the sector's meshes in their fade band, each through its own pattern.
void DrawBandSprites(const View& view, const NearEntry* nears, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const NearEntry& e = nears[i];
        if (!e.banded) continue;
        const bool faded = FadeOn(e.farShare, true);
        if (DrawSprite(view, *e.type, *e.object, e.distance, e.type->maxDistance)) g_frameClock.polygons += 2;
        if (faded) FadeOff();
    }
}

// The sector's far sprites, farthest first, in one batch; then its band sprites.
void DrawFarSprites(const View& view, StaticDrawList& drawList, const SectorEntry& sector) {
    if (sector.farCount == 0 && sector.bandCount == 0) return;
    SetActiveTextureUnit(0);
    ApplyState(0, kStateTexture1);
    FarEntry* far = drawList.fars.data() + sector.firstFar;
    std::stable_sort(far, far + sector.farCount,
                     [](const FarEntry& a, const FarEntry& b) { return a.distance > b.distance; });
    if (g_pipeline) g_pipeline->DisableArrays();
    glEnableClientState(GL_VERTEX_ARRAY);
    SetSpriteState();
    if (g_switches.bGLFog) SetLinearFog(kStaticObjectFogStart, kStaticObjectFogEnd, g_fogColor);
    for (size_t i = 0; i < sector.farCount; ++i) {
        const FarEntry& e = far[i];
        const StaticObjectType* type = GetStaticObjectType(*e.object);
        if (type && AddSprite(view, *type, *e.object, e.distance, type->maxDistance))
            g_frameClock.polygons += 2;
    }
    FlushSprites();
    DrawBandSprites(view, drawList.nears.data() + sector.firstNear, sector.nearCount);
}

// Back end: the list drawn sector by sector, each in the object state and reset after it. Most
// sectors in view have nothing chosen (their objects are hidden or out of reach): their state
// setting and reset are skipped, except the last sector's, so the pass ends in the state it
// always did (the next sector's object state sets again all that the skipped pair would have).
void DrawList(const View& view, StaticDrawList& drawList) {
    for (size_t k = 0; k < drawList.sectors.size(); ++k) {
        const SectorEntry& sector = drawList.sectors[k];
        if (sector.nearCount == 0 && sector.farCount == 0 && k + 1 < drawList.sectors.size()) continue;
        SetObjectState(g_switches.bDetailTex != 0);
        for (size_t i = 0; i < sector.nearCount; ++i)
            DrawNearEntry(view, drawList.nears[sector.firstNear + i]);
        DrawFarSprites(view, drawList, sector);
        ResetRenderState();
    }
}

// The terrain library's call for each sector in view during the main pass: culled only.
void CullStaticObjects(const View& view, list<CStaticObject>* objects, list<CStaticObject>* candidates,
                       float d, unsigned char drawAll) {
    CullSector(view, s_pass.list, objects, candidates, d, drawAll);
}

// The sprite form of the reflections: instances whose stored distance (or, when `measure`,
// their distance now) is within the limit, standing high enough or close to the water.
void DrawReflectionSprites(const View& view, list<CStaticObject>* objects, float heightAbove,
                           float limitShare, bool measure) {
    if (g_pipeline) g_pipeline->DisableArrays();
    glEnableClientState(GL_VERTEX_ARRAY);
    SetSpriteState();
    SetSpriteAlphaTest(0.025f);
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
    ApplyState(0, kStateAlphaTest | kStateBlend);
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

// Reorders the list it is given in place. The stable sort keeps objects at equal distance in their
// order, so they do not swap from frame to frame.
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
} // namespace

void DrawStaticObjects(const View& view, list<CStaticObject>* objects, list<CStaticObject>* candidates,
                       float d, unsigned char drawAll) {
    if (!objects) return;
    s_pass.single.Clear();
    CullSector(view, s_pass.single, objects, candidates, d, drawAll);
    DrawList(view, s_pass.single);
}

void DrawFunctionalObjectSprite(const View& view, const StaticObjectType& type, const CStaticObject& object) {
    CStaticObject lit = object;
    lit.lit = 1;
    DrawSprite(view, type, lit, object.distance, type.maxDistance);
}

namespace {
// Front end of the functional objects: frustum, terrain (sunk objects, caves, are never hidden
// by it and cast no shadow on it), the reflection's water limit; the shadow casters go to the
// shadow list.
void CullFunctionalObjects(const View& view, list<CStaticObject*>& objects, bool mainPass,
                           std::vector<FunctionalEntry>& chosen) {
    chosen.clear();
    for (int i = 0; i < objects.count; ++i) {
        CStaticObject& o = *objects[i];
        StaticObjectType* type = GetStaticObjectType(o);
        if (!type || !SphereInFrustum(view, float(o.x), float(o.y), o.z + type->lift, type->shadowSize))
            continue;
        bool sunk = false;
        const bool seenLately = SeenLately(o);
        if (mainPass) {
            sunk = CTerrainDLL::GetAprZ(float(o.x), float(o.y)) - 5.0f > o.z;
            if (sunk)
                o.notHidden = 1;
            else
                TestOcclusion(*type, o);
        } else if (o.z > g_waterLevel + 8.0f) {
            continue;
        }
        if (!o.notHidden) continue;
        float share =
            IsNear(view, *type, o, o.distance) ? FarShare(o.distance, SwitchDistance(view, *type, o)) : 1.0f;
        if (mainPass) share = SteppedFarShare(o, share, seenLately);
        chosen.push_back({&o, type, share, FadeLevel(share) < kFadeLevels});
        if (mainPass && !sunk && o.distance < ShadowReach(*type) && type->size < 20.0f)
            AddShadow(&o, "error: shadows_buffer overflow");
    }
}

void FunctionalSprite(const View& view, const FunctionalEntry& e, bool fading) {
    if (g_pipeline) g_pipeline->DisableArrays();
    glEnableClientState(GL_VERTEX_ARRAY);
    SetSpriteState();
    const bool faded = fading && FadeOn(e.farShare, true);
    DrawFunctionalObjectSprite(view, *e.type, *e.object);
    if (faded) FadeOff();
}
} // namespace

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
    CullFunctionalObjects(view, *objects, mainPass, s_pass.functional);
    // Each drawn in its own state, with a reset after it; a mesh in its fade band shares its
    // pixels with its sprite.
    for (const FunctionalEntry& e : s_pass.functional) {
        if (e.mesh) {
            FunctionalObjectState(*e.type);
            const bool faded = FadeOn(e.farShare, false);
            NearDraw(view, *e.type, *e.object, e.object->distance, true);
            if (faded) FadeOff();
            if (FadeLevel(e.farShare) > 0) {
                reset();
                FunctionalSprite(view, e, true);
            }
        } else {
            FunctionalSprite(view, e, false);
        }
        reset();
    }
    ApplyState(0, kStateFog);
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
    EnableLights();
    SetObjectState(g_switches.bDetailTex != 0);
    if (vegetation) {
        // Every sector the terrain chose is culled into the list first, then the list is drawn.
        s_pass.list.Clear();
        terrain.RenderStaticObjects(view, CullStaticObjects);
        DrawList(view, s_pass.list);
    }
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
}

// Averages over the main passes so far. Before the first one the zeros are returned undivided.
StaticDrawAverages StaticDrawPerFrame() {
    StaticDrawAverages a = s_pass.sums;
    if (a.frames > 0) {
        a.triangles /= a.frames;
        a.drawCalls /= a.frames;
        a.objects /= a.frames;
    }
    return a;
}

// Call it after the last frame, as the averages go to the log here; draws made since the last main
// pass are not in them.
void ReleaseStaticObjectDrawing() {
    const StaticDrawAverages a = StaticDrawPerFrame();
    LogPrintf("Static objects per frame: %.0f triangles, %.1f draw calls, %.1f objects (%d frames)",
              a.triangles, a.drawCalls, a.objects, a.frames);
    ReleaseStaticWaterClient();
}
