// Lightmap caches of the lightmapped types: checking, generating, saving and loading them.
#include "world/Lightmaps.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "external/terrain/TerrainDLL.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "platform/fs/Fs.h"
#include "platform/gl/Gl.h"
#include "textures/FileBytes.h"
#include "textures/Jpeg.h"
#include "textures/TextureCache.h"
#include "textures/TexturesGl.h"
#include "world/LightmapBaker.h"
#include "world/StaticQueries.h"

namespace {
// Shared by the functions of this file: the quality and thread count go into the next bake, while
// the time and the counter are its results for the callers outside.
struct LightmapState {
    bool qualityRead = false;
    int quality = 6;
    int threads = 0;
    double lastSeconds = 0;
    int generations = 0;
};
LightmapState s_lm;

int Quality() {
    // The ini file is asked once per run; later edits to it have no effect until the next start.
    if (!s_lm.qualityRead) {
        s_lm.quality = int(GetIniValue("lmap_quality", "engine.ini", 6.0f));
        if (s_lm.quality < 1) s_lm.quality = 1;
        s_lm.qualityRead = true;
    }
    return s_lm.quality;
}

std::string InDir(const StaticObjectType& type, const char* name) {
    return std::string(type.lightmapDir) + "\\" + name;
}

std::string AtlasName(const StaticObjectType& type, const char* pattern, int id) {
    char name[32];
    snprintf(name, sizeof name, pattern, id);
    return InDir(type, name);
}

std::string ModelFile(const StaticObjectType& type) {
    // Cuts the last four characters, which are expected to be a dot and a three-letter extension.
    // A name shorter than four characters yields ".qgf" alone.
    const size_t n = strlen(type.modelName);
    return std::string(type.modelName, n >= 4 ? n - 4 : 0) + ".qgf";
}

// Where the type stands: the first functional object of its slot (0, 0, 0 when none).
Vector3 TypePlacement() {
    list<CStaticObject*>* objects = CTerrainDLL::GetFuncObjectsOnly();
    const int slot = LoadingStaticSlot();
    // Only the first object of the slot counts, so when several objects share the type, all of
    // them get the lighting worked out for that one place.
    for (int i = 0; objects && i < objects->Count(); ++i) {
        const CStaticObject& o = *(*objects)[i];
        if (o.type == slot) return {float(o.x), float(o.y), o.z};
    }
    return {0, 0, 0};
}

// Removes the files of `dir` whose names start with `prefix` and end with one of the endings.
void DeleteMatching(const std::string& dir, const std::string& prefix,
                    std::initializer_list<const char*> endings) {
    namespace fs = std::filesystem;
    const std::string resolved = FsResolvePath(dir.empty() ? "." : dir.c_str());
    std::error_code ec;
    if (resolved.empty() || !fs::is_directory(resolved, ec)) return;
    for (const fs::directory_entry& e : fs::directory_iterator(resolved, ec)) {
        const std::string name = e.path().filename().string();
        // An empty prefix matches every name, which is how Generate clears all atlases. Both this
        // and the ending test are case sensitive.
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        for (const char* ending : endings) {
            const size_t n = strlen(ending);
            if (name.size() >= n && name.compare(name.size() - n, n, ending) == 0) fs::remove(e.path(), ec);
        }
    }
}

// A new texture from an atlas: darkened to 2/3 (drawing adds 0.33), mipmapped, compressed when
// the driver compresses, linear and clamped.
unsigned int MakeAtlasTexture(const LightmapAtlas& atlas) {
    std::vector<uint8_t> dark(atlas.texels.size());
    // The cast drops the fraction: 255 becomes 170 and 100 becomes 66. The result goes into a
    // copy, so the atlas itself keeps its full brightness.
    for (size_t i = 0; i < dark.size(); ++i) dark[i] = uint8_t(float(atlas.texels[i]) * 0.6666667f);
    unsigned int texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    BuildMipmapsPacked(HasTextureCompression() ? GL_COMPRESSED_RGB_S3TC_DXT1_EXT : GL_RGB, kAtlasSize,
                       kAtlasSize, GL_BGR, dark.data());
    return texture;
}

void LinearClamped() {
    // These calls act on whichever texture is bound, so the caller must bind first. Clamping keeps
    // the filter from mixing in texels of the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void SaveAtlas(StaticObjectType& type, LightmapAtlas& atlas) {
    const std::string view = AtlasName(type, "lm_view_%d.jpg", atlas.id);
    if (SaveJPG(kAtlasSize, kAtlasSize, atlas.texels.data(), view.c_str()))
        ConsolePrintf("  Saved %s", view.c_str());
    RefreshLoadingScreen(nullptr);
    // MakeAtlasTexture leaves the new texture bound, and LinearClamped depends on that; bind
    // nothing else in between.
    const unsigned int texture = MakeAtlasTexture(atlas);
    LinearClamped();
    StoreCompressedImageToDisk(AtlasName(type, "lm%d.cct", atlas.id).c_str());
    // Kept for this run: outside developer mode the cache above is not written.
    if (type.lightmaps[atlas.id]) glDeleteTextures(1, &type.lightmaps[atlas.id]);
    type.lightmaps[atlas.id] = texture;
}

// Gives every possible id a slot holding 0, meaning no texture, so lightmaps can be indexed with
// any id from 0 to 127 without a size check.
void ClearTextures(StaticObjectType& type) {
    type.lightmaps.Clear();
    for (int i = 0; i < kMaxLightmapIds; ++i) type.lightmaps.Add(0u);
}

// The octree stores pointers into the triangle list, so the two are always renewed together, list
// first. Changing the list afterwards would leave the tree pointing at stale triangles.
void RebuildOctree(StaticObjectType& type, const TriangleListOptions& options, const OctreeLimits& limits) {
    BuildTriangleList(type, options);
    type.octree = BuildOctree(type.triangleList.triangles, limits);
}

// Prepares the bake input with entry f for face f; the records written later rely on that order,
// since they carry no face number.
std::vector<LightmapFaceInput> FacesOf(const StaticObjectType& type) {
    const Vector3 at = TypePlacement();
    std::vector<LightmapFaceInput> faces(size_t(type.faceCount));
    for (int f = 0; f < type.faceCount; ++f) {
        Vector3 k[3];
        bool underground = true;
        for (int c = 0; c < 3; ++c) {
            const MeshCorner m = type.mesh.FaceCorner(f, c);
            // Corners are raised by the type's lift here, and scene.lift lets the baker raise the
            // matching lights by the same amount.
            k[c] = {m.x, m.y, m.z + type.lift};
            // A face is underground only when the terrain reaches all three corners. With ground
            // at 5 and corners at 3, 4 and 6, the last corner makes it an above-ground face.
            underground &= CTerrainDLL::GetAprZ(at.x + k[c].x, at.y + k[c].y) >= at.z + k[c].z;
        }
        LightmapFaceInput& in = faces[size_t(f)];
        in.triangle = MakeStaticTriangle(k[0], k[1], k[2]);
        in.triangle.lightmap = kNoLightmapYet;
        in.triangle.material = type.mesh.faces[size_t(f)].material;
        const int m = in.triangle.material;
        // The range test comes first because it guards the index into materials; a face with no
        // valid material counts as not water.
        in.water = m >= 0 && m < kMeshMaterialSlots && type.materials[m].surfaceKind == kSurfaceWater;
        in.underground = underground;
    }
    return faces;
}

FaceLightmap RecordOf(const StaticTriangle& t) {
    FaceLightmap r{};
    for (int c = 0; c < 3; ++c) {
        r.lightmapUV[c][0] = t.corner[c].lu, r.lightmapUV[c][1] = t.corner[c].lv;
        r.colour[c][0] = t.corner[c].r, r.colour[c][1] = t.corner[c].g, r.colour[c][2] = t.corner[c].b;
    }
    r.lightmapId = t.lightmap;
    return r;
}

// Works in a fixed order: octree for the shadow rays, removal of old files, bake, atlases,
// records, and finally the octree for normal use. The bake reads the octree and lights through
// plain pointers in the scene, so neither may be replaced until it has finished.
void Generate(StaticObjectType& type) {
    const auto start = std::chrono::steady_clock::now();
    ++s_lm.generations;
    RefreshLoadingScreen("  Generating lightmaps . . .");
    RebuildOctree(type, {true, true}, kOctreeLightmapMode);
    const std::string modelDir = type.modelDir;
    const std::string model = ModelFile(type);
    // Leaves the bare model name: with a modelDir of "m\" and a model of "m\tower.qgf" the result
    // is "tower". It requires modelDir to be the leading part of the model path, separator
    // included.
    const std::string base = model.substr(modelDir.size(), model.size() - modelDir.size() - 4);
    // A new bake may use fewer ids than the last one, and LoadCache tries to load every id, so
    // leftover atlases would be picked up on the next run.
    DeleteMatching(type.lightmapDir, "", {".jpg", ".cct"});
    // The welded index caches of this model hold the old lightmap coordinates.
    DeleteMatching(modelDir, base, {".cbb", ".cbi"});
    FsCreateDirectories(type.lightmapDir);

    LightmapScene scene;
    scene.root = type.octree ? type.octree->root.get() : nullptr;
    scene.lights = &type.mesh.lights;
    scene.lift = type.lift;
    scene.quality = Quality();
    std::vector<LightmapFaceInput> faces = FacesOf(type);
    LightmapAtlasSet atlases;
    atlases.save = [&type](LightmapAtlas& a) { SaveAtlas(type, a); };
    // Must precede BakeLightmaps, which can already call SaveAtlas for a full atlas and so needs
    // the slots.
    ClearTextures(type);
    char line[64];
    const LightmapBakeCounts counts = BakeLightmaps(faces, scene, atlases, s_lm.threads, [&line](int done) {
        snprintf(line, sizeof line, "  %d tris ready", done);
        RefreshLoadingScreen(line);
    });
    if (counts.vertexLit || counts.uniform)
        ConsolePrintf("  vert_light_counter = %d / %d", counts.vertexLit, counts.uniform);
    // Atlases still partly filled when the bake ends are written only here; without this their
    // faces would carry ids that have no texture.
    atlases.SaveAll();

    type.faceLightmaps.clear();
    for (const LightmapFaceInput& f : faces) type.faceLightmaps.push_back(RecordOf(f.triangle));
    const std::vector<uint8_t> bytes = SerializeLightmapInfo(type.faceLightmaps);
    // A failed write is only a warning, because the records and textures for this run are already
    // in memory.
    if (!FsReplaceFile(InDir(type, kLightmapInfoName).c_str(), bytes.data(), bytes.size()))
        ConsolePrintf("Warning: cannot write %s", InDir(type, kLightmapInfoName).c_str());
    // Replaces the tree that scene.root points into, so it can happen only after the last shadow
    // ray.
    RebuildOctree(type, {true, false}, kOctreeNormalMode);
    s_lm.lastSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    LogPrintf("  Lightmaps of %s generated in %.2f s (%d faces)", type.modelName, s_lm.lastSeconds,
              type.faceCount);
}

// Loads "lm%d.cct" into slot `id` unless the slot holds a texture already.
bool LoadAtlas(StaticObjectType& type, int id) {
    // A slot value of 0 means not loaded, which also makes repeated calls harmless.
    if (type.lightmaps[id]) return true;
    const std::string name = AtlasName(type, "lm%d.cct", id);
    if (!FsExists(name.c_str())) return false;
    unsigned int texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    int kind = 0;
    if (!ReadCompressedImageFromDisk(name.c_str(), &kind)) {
        // On failure the slot stays 0 and the texture name is given back, so LoadCache sees the
        // atlas as absent.
        glDeleteTextures(1, &texture);
        return false;
    }
    LinearClamped();
    type.lightmaps[id] = texture;
    return true;
}

// The cache when it is there, not older than the model and fits it: records for every face and
// an atlas for every id they use. False leaves the type without records.
bool LoadCache(StaticObjectType& type) {
    const std::string info = InDir(type, kLightmapInfoName);
    const std::string model = ModelFile(type);
    if (!FsExists(info.c_str())) return false;
    // The age test applies only when the model file exists; a cache without its .qgf beside it is
    // still accepted.
    if (FsExists(model.c_str()) && !FsNotOlderThan(info.c_str(), model.c_str())) return false;
    RefreshLoadingScreen("  Loading lighmaps . . .");
    std::vector<uint8_t> bytes;
    // The cast makes the product 64 bits wide, so a large face count cannot overflow an int.
    const long long limit = (long long)type.faceCount * kLightmapRecordBytes + 1;
    if (!ReadWholeFile(info.c_str(), limit, &bytes) ||
        !ParseLightmapInfo(bytes.data(), bytes.size(), type.faceCount, type.faceLightmaps)) {
        ConsolePrintf("Warning: %s does not fit %s, generating again", info.c_str(), type.modelName);
        return false;
    }
    ClearTextures(type);
    bool used[kMaxLightmapIds] = {};
    for (const FaceLightmap& r : type.faceLightmaps)
        if (r.lightmapId >= 0) used[r.lightmapId] = true;
    for (int id = 0; id < kMaxLightmapIds; ++id) {
        // Every id is tried, but only a missing one that some face uses spoils the cache. Gaps are
        // normal, because an atlas that received no tiles is never saved.
        if (LoadAtlas(type, id) || !used[id]) continue;
        ConsolePrintf("Warning: lightmap %d of %s is missing or damaged, generating again", id,
                      type.modelName);
        type.faceLightmaps.clear();
        return false;
    }
    return true;
}
} // namespace

// Any refusal by LoadCache, be it a missing, outdated, unfitting or incomplete cache, ends in a
// full generation. The time is reset first, so it reads 0 after a successful load.
void GenerateOrLoadLightmaps(StaticObjectType& type) {
    s_lm.lastSeconds = 0;
    if (type.faceCount <= 0) return;
    if (LoadCache(type)) return;
    Generate(type);
}

// Takes effect with the next generation; loading a cache does not use it.
void SetLightmapThreads(int threads) {
    s_lm.threads = threads;
}

double LastLightmapGenerationSeconds() {
    return s_lm.lastSeconds;
}

int LightmapGenerationCount() {
    return s_lm.generations;
}
