// Detail grass: loading the tuft models, the fenced upload of the field and the masked draw.
#include "world/Grass.h"

#include <cstdio>
#include <cstring>

#include "external/terrain/TerrainDLL.h"
#include "foundation/Log.h"
#include "foundation/RunValues.h"
#include "foundation/Settings.h"
#include "platform/gl/Gl.h"
#include "render/StateBits.h"
#include "render/Caps.h"
#include "render/Frustum.h"
#include "render/Pipeline.h"
#include "render/RenderState.h"
#include "textures/TextureRegistry.h"
#include "world/IndexedMesh.h"

namespace {
// The field reaches 24 cells from its centre and is regenerated when the viewer is 7 cells
// away on x or y, so it always covers 14 units around the viewer. The mask (opaque out to 0.15
// of its width from the middle, clear from 0.45) ends there, so the field's rim and its
// regeneration never show: spanning 80 units, it ended outside the field behind the viewer.
constexpr int kFieldRadius = 24;
constexpr float kMaskEnd = 14.0f;
constexpr float kMaskScale = 0.45f / (2.0f * kMaskEnd); // the mask spans 31 units

// All state of the grass pass. Tufts are generated into system, copied to one of the two fast
// buffers and drawn from there through the indices in field, so vertices and indices must always
// come from the same generation.
struct GrassState {
    bool settingsRead = false;
    int density = 2;
    // In vertices, not bytes; it sizes system and each of the two fast copies.
    int bufferSize = 40000;
    bool levelsRead = false;
    GrassSettings settings;
    std::vector<GrassModel> models;
    unsigned int texture = 0;
    unsigned int maskTexture = 0;
    // Two copies in the pipeline's fast memory, each with its own fence: a new field goes into
    // the one not drawn last, so the upload does not wait for the frame still being rendered.
    GrassVertex* fast[2] = {nullptr, nullptr};
    int current = 0; // the copy the field is drawn from
    // Generation works here because it also reads vertices back for the chunk bounds; only the
    // finished field is copied to fast memory.
    std::vector<GrassVertex> system;
    GrassField field;
    unsigned int fence[2] = {0, 0};
    bool fenceSet[2] = {false, false}; // TestFence on a fence never set is an error
    bool loaded = false;
    int drawn = 0;
    // Index ranges to draw this frame, rebuilt by CollectRuns; entry r of both vectors describes
    // one draw call.
    std::vector<int> runFirst, runCount;
    double sumTriangles = 0, sumDraws = 0;
    int frames = 0, regenerations = 0;
};
GrassState s_grass;

// Reads the ini values once. A negative size becomes 0, which leaves system empty and makes
// DrawDetailGrass return early.
void ReadSettings() {
    if (s_grass.settingsRead) return;
    s_grass.density = int(GetIniValue("grass_density", "engine.ini", 2.0f));
    s_grass.bufferSize = int(GetIniValue("grass_buffer_size", "engine.ini", 40000.0f));
    if (s_grass.bufferSize < 0) s_grass.bufferSize = 0;
    s_grass.settingsRead = true;
}

// Called at the first regeneration, not at load, because the height limits are offset by
// g_waterLevel as it stands then. With a water level of 10 the defaults 2 and 7 become 12 and 17.
// Later changes of the water level have no effect until ReleaseGrass resets levelsRead.
void ReadLevels() {
    if (s_grass.levelsRead) return;
    s_grass.settings.density = s_grass.density;
    s_grass.settings.levelMin = GetIniValue("grass_level_min", "engine.ini", 2.0f) + g_waterLevel;
    s_grass.settings.levelMax = GetIniValue("grass_level_max", "engine.ini", 7.0f) + g_waterLevel;
    s_grass.levelsRead = true;
}

void LoadModel(int i) {
    char name[64];
    snprintf(name, sizeof name, "data\\models\\grass\\g%d.qgf", i);
    CIndexedMesh mesh;
    if (!mesh.LoadQGF(name, true) || mesh.FaceCount() == 0) {
        ConsolePrintf("Error loading %s", name);
        // An empty model keeps the list at its full length, so the random choice of the other
        // models does not shift; picking it plants nothing.
        s_grass.models.push_back(GrassModel{});
        return;
    }
    mesh.Bounds();
    mesh.Normalise(kGrassModelSize, 0, 0, 0);
    mesh.RemoveDegenerateFaces();
    s_grass.models.push_back(MakeGrassModel(mesh));
    // The first model that loads supplies the texture for all of them, since the whole field is
    // drawn with one binding.
    if (s_grass.texture == 0) {
        glGenTextures(1, &s_grass.texture);
        const char* path = mesh.materialCount > 0 ? mesh.materials[0].texturePath : "";
        if (path[0] && strcmp(path, "none") != 0) LoadTexture(path, s_grass.texture);
        // One mip level per fragment: the blades look the same and cost half the texel reads.
        glBindTexture(GL_TEXTURE_2D, s_grass.texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    }
}

bool ViewerOnGrassGround(const View& view) {
    const float x = view.x, y = view.y;
    if (!GrassViewerAllowed(x, y, view.z, g_waterLevel, 0.0f)) return false;
    return GrassViewerAllowed(x, y, view.z, g_waterLevel, CTerrainDLL::GetAprZ(x, y));
}

void RegenerateWhenMoved(const View& view) {
    GrassField& f = s_grass.field;
    if (!GrassFieldNeedsMove(f, view.x, view.y)) return;
    ++s_grass.regenerations;
    f.centreX = int(view.x);
    f.centreY = int(view.y);
    ReadLevels();
    CreateSectorGrass(f, s_grass.models, s_grass.settings, TerrainLibraryGrassTerrain(),
                      s_grass.system.data(), s_grass.bufferSize, kFieldRadius, 1);
    // An earlier draw from that copy may still be reading it.
    const int next = 1 - s_grass.current;
    if (s_grass.fenceSet[next] && !glTestFenceNV(s_grass.fence[next])) glFinishFenceNV(s_grass.fence[next]);
    memcpy(s_grass.fast[next], s_grass.system.data(), size_t(f.vertexCount) * sizeof(GrassVertex));
    s_grass.current = next;
}

// Visible chunks, neighbours merged into one run each.
void CollectRuns(const View& view) {
    s_grass.runFirst.clear();
    s_grass.runCount.clear();
    for (const GrassChunk& c : s_grass.field.chunks) {
        if (!SphereInFrustum(view, c.x, c.y, c.z, c.radius)) continue;
        // Wholly beyond the mask's rim: nothing of it shows.
        const float dx = c.x - view.x, dy = c.y - view.y;
        if (dx * dx + dy * dy > (kMaskEnd + c.radius) * (kMaskEnd + c.radius)) continue;
        if (!s_grass.runFirst.empty() && s_grass.runFirst.back() + s_grass.runCount.back() == c.firstIndex)
            s_grass.runCount.back() += c.indexCount;
        else
            s_grass.runFirst.push_back(c.firstIndex), s_grass.runCount.push_back(c.indexCount);
    }
}

void SetMask(const View& view) {
    SetActiveTextureUnit(1);
    if (!s_grass.maskTexture) {
        s_grass.maskTexture = LoadTexture("data\\Textures\\aglow.jpg");
        // The mask spans 31 units, so it is always magnified: no mip chain to pick from.
        glBindTexture(GL_TEXTURE_2D, s_grass.maskTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    glBindTexture(GL_TEXTURE_2D, s_grass.maskTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const float s[4] = {kMaskScale, 0, 0, 0.5f - kMaskScale * view.x};
    const float t[4] = {0, kMaskScale, 0, 0.5f - kMaskScale * view.y};
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glTexGenfv(GL_S, GL_OBJECT_PLANE, s);
    glTexGenfv(GL_T, GL_OBJECT_PLANE, t);
    // Coordinate generation is not among the state bits: switched here and in ClearMask.
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
}

void ClearMask() {
    SetActiveTextureUnit(1);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    SetActiveTextureUnit(0);
    ApplyState(0, kStateTexture1 | kStateBlend | kStateAlphaTest);
}

void DrawField(const View& view) {
    // Blades on unit 0, the fading mask around the viewer on unit 1, both sides. Cut-out texels
    // write no depth; the mask's soft edge is left to the blending.
    ApplyState(kStateTexture0 | kStateTexture1 | kStateBlend | kStateBlendAlpha | kStateAlphaTest,
               kStateTexture0 | kStateTexture1 | kStateBlend | kStateBlendFunc | kStateAlphaTest |
                   kStateCullFace);
    SetMask(view);
    glAlphaFunc(GL_GREATER, 0.1f);
    glColor4f(1, 1, 1, 1);
    glDisable(GL_LIGHTING);
    g_pipeline->SetStates(1);
    // SetStates re-aims nothing of ours: the grass layout goes on afterwards.
    const char* base = reinterpret_cast<const char*>(s_grass.fast[s_grass.current]);
    glVertexPointer(3, GL_FLOAT, sizeof(GrassVertex), base);
    glColorPointer(3, GL_FLOAT, sizeof(GrassVertex), base + 20);
    SetClientTextureUnit(1);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    SetClientTextureUnit(0);
    glTexCoordPointer(2, GL_FLOAT, sizeof(GrassVertex), base + 12);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    SetActiveTextureUnit(0);
    glBindTexture(GL_TEXTURE_2D, s_grass.texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    CollectRuns(view);
    const unsigned int* indices = s_grass.field.indices.items;
    s_grass.sumDraws += double(s_grass.runFirst.size());
    for (size_t r = 0; r < s_grass.runFirst.size(); ++r) {
        glDrawElements(GL_TRIANGLES, s_grass.runCount[r], GL_UNSIGNED_INT, indices + s_grass.runFirst[r]);
        s_grass.drawn += s_grass.runCount[r] / 3;
    }
    g_frameClock.polygons += s_grass.drawn;
    s_grass.sumTriangles += s_grass.drawn;
    glSetFenceNV(s_grass.fence[s_grass.current], GL_ALL_COMPLETED_NV);
    s_grass.fenceSet[s_grass.current] = true;
    ClearMask();
}
} // namespace

// Returning early leaves loaded false, which turns the draw pass off.
void LoadGrass() {
    ReadSettings();
    if (!g_run.showGround || s_grass.density == 0 || !GLCaps.fence || !g_pipeline) return;
    RefreshLoadingScreen("Loading grass objects . . .");
    for (int i = 1; i <= kGrassModels; ++i) LoadModel(i);
    for (GrassVertex*& copy : s_grass.fast)
        copy =
            static_cast<GrassVertex*>(g_pipeline->GetPointer(s_grass.bufferSize * int(sizeof(GrassVertex))));
    s_grass.system.assign(size_t(s_grass.bufferSize), GrassVertex{});
    s_grass.field = GrassField{};
    // Both copies are needed, since regeneration alternates between them; one failed allocation
    // disables the grass.
    s_grass.loaded = s_grass.fast[0] && s_grass.fast[1];
}

void DrawDetailGrass(const View& view) {
    s_grass.drawn = 0;
    ++s_grass.frames;
    if (!s_grass.loaded || !GLCaps.fence || s_grass.density == 0 || s_grass.system.empty()) return;
    if (!ViewerOnGrassGround(view)) return;
    if (!s_grass.fence[0]) glGenFencesNV(2, s_grass.fence);
    RegenerateWhenMoved(view);
    if (s_grass.field.indices.Count() > 0) DrawField(view);
    g_pipeline->SetBase(0);
}

void ReleaseGrass() {
    if (s_grass.frames > 0)
        LogPrintf("Grass per frame: %.0f triangles, %.2f draw calls (%d frames, %d regenerations)",
                  s_grass.sumTriangles / s_grass.frames, s_grass.sumDraws / s_grass.frames, s_grass.frames,
                  s_grass.regenerations);
    // The GPU may still be reading the buffers, so both fences are finished before they are
    // deleted and the memory is handed back.
    for (int i = 0; i < 2; ++i)
        if (s_grass.fenceSet[i]) glFinishFenceNV(s_grass.fence[i]);
    if (s_grass.fence[0]) glDeleteFencesNV(2, s_grass.fence);
    for (GrassVertex* copy : s_grass.fast)
        if (copy && g_pipeline) g_pipeline->ReleasePointer(copy);
    const bool settingsRead = s_grass.settingsRead;
    const int density = s_grass.density, bufferSize = s_grass.bufferSize;
    s_grass = GrassState{};
    // The two start-up settings hold for the whole run.
    s_grass.settingsRead = settingsRead;
    s_grass.density = density;
    s_grass.bufferSize = bufferSize;
}

const GrassField& CurrentGrassField() {
    return s_grass.field;
}

int GrassTrianglesDrawn() {
    return s_grass.drawn;
}
