// The static-object catalogue and type table: reading "data\static.dat", loading each slot's
// type in the fixed order of building steps, the derived parameters, preloading and release.
#include "world/StaticCatalogue.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/RunValues.h"
#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "external/terrain/TerrainDLL.h"
#include "external/terrain/TerrainFiles.h"
#include "textures/FileBytes.h"
#include "world/StaticQueries.h"
#include "world/Visibility.h"

namespace {

// A catalogue is a few kilobytes; anything this large is not one.
constexpr long long kMaxCatalogueBytes = 1 << 20;
// 64 MiB, the limit ReadStaticPlacementList passes on when it reads a placement file.
constexpr long long kMaxPlacementBytes = 64ll << 20;
// Slot 0 is left out of the sequential load, because LoadStaticObjectType takes 0 to mean "the
// next group" instead of a slot number.
constexpr int kFirstSlot = 1;

// All state of the catalogue and the type table. ResetStaticCatalogue replaces the whole of it
// except the hooks.
struct CatalogueState {
    StaticCatalogueEntry entries[kCatalogueSlots];
    bool read = false;
    int used = 0;
    std::unique_ptr<StaticObjectType> types[kStaticTypeSlots];
    // Where the next LoadStaticObjectType(0) starts. Loading a slot by number leaves it as it was.
    int current = kFirstSlot;
    int loadingSlot = -1; // the slot whose type is being built
    // Name of the slot last built with faces, emptied when a slot is skipped or fails. ProcessSlot
    // shares textures with the slot before only when this name matches.
    std::string lastLoadedName;
    bool classesLoaded = false;
    bool creaturesLoaded = false;
    StaticTypeHooks hooks;
    bool distanceKeysRead = false;
    float nearFarK = 1.0f; // near_far_dist_k
    float maxDistK = 4.0f; // max_dist_k
};
CatalogueState s_cat;

void ReportCatalogueError() {
    RefreshLoadingScreen("Error in data\\static.dat");
}

// Only a successful parse sets `read`, so a failed call reports its error and the next call tries
// the file again.
bool ReadCatalogue() {
    if (s_cat.read) return true;
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(kStaticCatalogueFile, kMaxCatalogueBytes, &bytes)) {
        if (FsExists(kStaticCatalogueFile)) {
            LogAppendText("Error in data\\static.dat: \nfile too large or unreadable\n");
        } else {
            LogAppendText("Error: data\\static.dat not found\n");
        }
        ReportCatalogueError();
        return false;
    }
    const CatalogueParse parse =
        ParseStaticCatalogue(reinterpret_cast<const char*>(bytes.data()), bytes.size(), s_cat.entries);
    if (!parse.ok) {
        LogAppendText("Error in data\\static.dat: \n");
        LogAppendText(parse.badLine.c_str());
        LogAppendText("\n");
        ReportCatalogueError();
        return false;
    }
    s_cat.used = parse.used;
    s_cat.read = true;
    return true;
}

void ReadDistanceKeys() {
    if (s_cat.distanceKeysRead) return;
    s_cat.nearFarK = GetIniValue("near_far_dist_k", "engine.ini", 1.0f);
    s_cat.maxDistK = GetIniValue("max_dist_k", "engine.ini", 4.0f);
    s_cat.distanceKeysRead = true;
}

// Text longer than 255 characters is cut; the result is terminated in either case.
void CopyName(char (&out)[256], const std::string& text) {
    snprintf(out, sizeof out, "%s", text.c_str());
}

// Drops the last four characters whatever they are: "a\oak.qgf" gives "a\oak", and a name shorter
// than four characters gives an empty string.
std::string WithoutExtension(const char* name) {
    const size_t n = strlen(name);
    return std::string(name, n >= 4 ? n - 4 : 0);
}

// Step 1: names and directories. False for a name that does not fit the type's name field.
bool SetNames(StaticObjectType& type, const char* modelName) {
    if (strlen(modelName) >= sizeof type.modelName) return false;
    CopyName(type.modelName, modelName);
    CopyName(type.lightmapDir, WithoutExtension(modelName) + "_LM");
    CopyName(type.visibilityDir, WithoutExtension(modelName) + "_PVS");
    // Finds the last separator of either kind. The directory keeps it, so "a\oak.qgf" gives "a\",
    // and a bare file name gives an empty directory.
    const char* cut = nullptr;
    for (const char* p = modelName; *p; ++p)
        if (*p == '\\' || *p == '/') cut = p;
    CopyName(type.modelDir, cut ? std::string(modelName, size_t(cut - modelName + 1)) : std::string());
    return true;
}

// Steps 2-5 shared by both forms: load, scale, centre, drop degenerate faces. False when the
// model has no faces (reported).
bool LoadMesh(StaticObjectType& type, const char* modelName, float size, bool verbose) {
    if (!SetNames(type, modelName) || !type.mesh.LoadQGF(modelName, verbose) || type.mesh.FaceCount() == 0) {
        ConsolePrintf("Error loading %s", modelName);
        type.faceCount = 0;
        return false;
    }
    if (!(size > 0)) ConsoleAppendf(": scale == 0");
    type.mesh.Bounds();
    // Taken before Normalise, since the second Bounds call replaces these values and the ground
    // line needs both the old and the new height.
    const float bottom = type.mesh.bounds[4], height = type.mesh.bounds[5] - type.mesh.bounds[4];
    type.mesh.Normalise(size, 0, 0, 0);
    type.mesh.Bounds();
    // The model's z = 0 in world units above its bottom (Normalise scales every axis alike).
    const float scale = height > 0 ? (type.mesh.bounds[5] - type.mesh.bounds[4]) / height : 1.0f;
    // With z from -2 to 8 scaled to a height of 5, the scale is 0.5 and the ground line is 2 * 0.5
    // = 1. A model wholly above z = 0 gets 0, one wholly below it gets its full height.
    type.groundLine = std::clamp(-bottom, 0.0f, std::max(height, 0.0f)) * scale;
    type.mesh.RemoveDegenerateFaces();
    type.faceCount = type.mesh.FaceCount();
    return true;
}

// Steps 9, 10 and 12.
void BuildGeometry(StaticObjectType& type) {
    BuildStaticTypeOctree(type);
    if (type.lightmapped && s_cat.hooks.buildLightmaps) s_cat.hooks.buildLightmaps(type);
    // Sets made in earlier runs; damaged or missing ones are rendered again on entry.
    if (type.octree && type.lightmapped) LoadTypeVisibility(type);
    if (s_cat.hooks.createBuffers) s_cat.hooks.createBuffers(type);
    const std::vector<int>& indices = type.drawing.indices;
    // minmax_element returns end iterators for an empty array, which must not be read. Indices 4,
    // 9, 2 give the range 2 to 9.
    if (!indices.empty()) {
        const auto [lo, hi] = std::minmax_element(indices.begin(), indices.end());
        type.drawing.minIndex = *lo;
        type.drawing.maxIndex = *hi;
    }
}

// Saving visibility and the releaseDrawing hook both need the live object, so the pointer is reset
// last. An empty slot is left alone.
void ReleaseType(std::unique_ptr<StaticObjectType>& type) {
    if (!type) return;
    if (type->octree && type->lightmapped && g_switches.precPVS) SaveTypeVisibility(*type);
    if (s_cat.hooks.releaseDrawing) s_cat.hooks.releaseDrawing(*type);
    type.reset();
}

bool GroupEnabled(int slot) {
    return slot <= kLastVegetationType ? g_run.veget != 0 : g_run.funcObj != 0;
}

// One slot (steps 3-5 of the loader).
void ProcessSlot(int slot) {
    const StaticCatalogueEntry& entry = s_cat.entries[slot];
    // Forgetting the name here makes a following entry of the same name load afresh, as this slot
    // has no new type to share from.
    if (entry.Disabled() || !GroupEnabled(slot)) {
        s_cat.lastLoadedName.clear();
        return;
    }
    std::unique_ptr<StaticObjectType>& type = s_cat.types[slot];
    if (type) return;
    const bool lightmapped = entry.numbers[7] > 0 && g_run.useLMaps;
    // Set only while the type is built, so that code called from the build can ask
    // LoadingStaticSlot which slot it works for.
    s_cat.loadingSlot = slot;
    // Sharing needs both a type in the slot just before and the same name as the last one built.
    // For three equal names in a row, the first loads fully, the second copies from it and the
    // third from the second.
    const StaticObjectType* previous = slot > 0 ? s_cat.types[slot - 1].get() : nullptr;
    if (previous && s_cat.lastLoadedName == entry.name)
        type = LoadScaledStaticType(*previous, entry.name, entry.Size(), lightmapped);
    else
        type = LoadNewStaticType(entry.name, entry.Size(), lightmapped, true);
    s_cat.loadingSlot = -1;
    // The loaders return a type even on failure, never null, and a face count of 0 is the sign of
    // it. Such a type is not kept in the table.
    if (type->faceCount == 0) {
        ReleaseType(type);
        s_cat.lastLoadedName.clear();
    } else {
        s_cat.lastLoadedName = entry.name;
    }
}

// The steady clock never jumps, so a change of the system time cannot stretch or cut a loading
// budget.
double Seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The time-budgeted loading step: its first run loads the creatures, later runs load types until
// the budget is used. False when nothing is left.
bool LoadingStep(double budget, void (*loadCreatureKinds)()) {
    if (!s_cat.creaturesLoaded) {
        s_cat.creaturesLoaded = true;
        if (loadCreatureKinds) loadCreatureKinds();
        return true;
    }
    const double start = Seconds();
    // The time is checked only between groups of equally named slots, so one large group can
    // overrun the budget.
    while (Seconds() - start < budget)
        if (!LoadStaticObjectType(0)) return false;
    return true;
}

} // namespace

int LoadingStaticSlot() {
    return s_cat.loadingSlot;
}

// Each hook may be null, and its step is then skipped. Install them before loading, since
// ProcessSlot does not rebuild a type that is already there.
void SetStaticTypeHooks(const StaticTypeHooks& hooks) {
    s_cat.hooks = hooks;
}

// Needs the scaled bounds and the final mesh materials. It also clears the sprite textures and
// buffer handles, so it must run before buffers and sprites are made or copied in.
void DeriveStaticTypeParameters(StaticObjectType& type, float s) {
    ReadDistanceKeys();
    const float* b = type.mesh.bounds;
    const float h = b[5] - b[4];
    // For size 10 with the default factors, base is 75, the near distance 83, the far one 300 and
    // the shadow one about 34.6. For size 20 the far distance would be 600 and is capped at 341.
    const float base = s * 7.5f * s_cat.nearFarK;
    type.spriteSize = s * 0.5714286f;
    type.size = s;
    type.nearDistance = base + 8.0f;
    type.maxDistance = std::min(341.0f, s_cat.maxDistK * base);
    type.shadowDistance = std::max(16.0f, type.nearDistance * 0.41666667f);
    // Tall means higher than both horizontal extents. Wide needs a size above 5.25, where
    // spriteSize passes 3.
    type.tall = h > b[1] - b[0] && h > b[3] - b[2];
    type.wide = !type.tall && type.spriteSize > 3;
    type.lift = h * 0.5f - (s < 20 ? h * 0.003f : 0.0f);
    type.shadowSize = s * 0.55f * (s > 20 ? 1.2f : 1.0f);
    memcpy(type.materials, type.mesh.materials, sizeof type.materials);
    type.hasBlended = false;
    for (const MeshMaterial& m : type.materials)
        if (m.texture > 0 && m.blended) type.hasBlended = true;
    memset(type.spriteTextures, 0, sizeof type.spriteTextures);
    type.flat.clear();
    type.drawing.vertexBuffer = -1;
    type.drawing.shadowTexture = 0;
}

std::unique_ptr<StaticObjectType> LoadNewStaticType(const char* modelName, float size, bool lightmapped,
                                                    bool makeSprites) {
    auto type = std::make_unique<StaticObjectType>();
    type->lightmapped = lightmapped;
    if (!LoadMesh(*type, modelName, size, true)) return type;
    type->mesh.InitTextures();
    DeriveStaticTypeParameters(*type, size);
    // Searches the whole path and is case-sensitive, so a directory with "cave" in its name counts
    // too.
    type->cave = strstr(modelName, "cave") != nullptr;
    BuildGeometry(*type);
    if (makeSprites && s_cat.hooks.makeSprites) s_cat.hooks.makeSprites(*type);
    return type;
}

std::unique_ptr<StaticObjectType> LoadScaledStaticType(const StaticObjectType& previous,
                                                       const char* modelName, float size, bool lightmapped) {
    auto type = std::make_unique<StaticObjectType>();
    type->lightmapped = lightmapped;
    type->cave = strstr(modelName, "cave") != nullptr;
    if (!LoadMesh(*type, modelName, size, false)) return type;
    // The variant shares the first form's textures: no new ones are made.
    memcpy(type->mesh.materials, previous.mesh.materials, sizeof type->mesh.materials);
    type->mesh.materialCount = previous.mesh.materialCount;
    // Comes after the materials are copied, because it takes the type's own materials and
    // hasBlended from the mesh.
    DeriveStaticTypeParameters(*type, size);
    BuildGeometry(*type);
    // Must follow DeriveStaticTypeParameters, which zeroes this array. The texture names are
    // shared with the previous type, not generated again.
    memcpy(type->spriteTextures, previous.spriteTextures, sizeof type->spriteTextures);
    type->drawing.spriteShade = previous.drawing.spriteShade;
    return type;
}

// Loads a whole run of neighbouring slots with the same name. With "oak", "oak", "rock" in slots 1
// to 3, a first call with 0 handles slots 1 and 2 and moves the cursor to 3. True means the run
// was gone through, even if its slots were disabled or failed to load.
bool LoadStaticObjectType(int slot) {
    const bool named = slot != 0;
    const int saved = s_cat.current;
    int s = named ? slot : s_cat.current;
    if (s >= kStaticTypeSlots || s < 0) {
        if (!named) s_cat.current = s + 1;
        return false;
    }
    if (!ReadCatalogue()) return false;
    for (;;) {
        const StaticCatalogueEntry& entry = s_cat.entries[s];
        // An empty name or zero size ends the sequential load: the cursor does not move, so later
        // calls with 0 stop here again.
        if (entry.name[0] == 0 || entry.Size() == 0) {
            if (named) s_cat.current = saved;
            return false;
        }
        ProcessSlot(s);
        if (s_cat.types[s]) {
            if (g_run.shadows && s_cat.hooks.shareShadows) s_cat.hooks.shareShadows();
            s_cat.classesLoaded = true;
        }
        if (s + 1 < kStaticTypeSlots && strcmp(s_cat.entries[s + 1].name, entry.name) == 0) {
            s++;
            continue;
        }
        s_cat.current = named ? saved : s + 1;
        return true;
    }
}

namespace {
// Objects the grid places with a type the catalogue leaves empty are never drawn: say so.
void ReportObjectsWithoutType() {
    int counts[kMaxStaticType + 1];
    CTerrainDLL::CountPlacedObjects(counts);
    for (int id = 1; id <= kMaxStaticType; ++id) {
        if (counts[id] == 0) continue;
        const StaticCatalogueEntry* entry = GetCatalogueEntry(id);
        // The slot count is one more than the used slots, so ids from 1 to `used` pass. Only the
        // name is tested, so a disabled slot is not reported.
        if (id < GetCatalogueSlotCount() && entry && entry->name[0]) continue;
        ConsolePrintf(
            "Warning: data\\statobj.grd: %d object(s) of type %d, a slot data\\static.dat leaves empty; "
            "not drawn",
            counts[id], id);
    }
}
} // namespace

void PreloadStaticObjects(void (*loadCreatureKinds)()) {
    const double start = Seconds();
    InstallStaticCollision();
    InstallFunctionalObjectTests();
    if (g_run.showGround && (g_run.veget || g_run.funcObj)) {
        // Loaded by number, so the cursor stays put; the sequential pass later finds these slots
        // filled and leaves them.
        LoadStaticObjectType(kFirstFunctionalType);
        const int preloadAll = int(GetIniValue("preload_all_objects", "engine.ini", 1.0f));
        if (preloadAll != 0)
            while (LoadingStep(1.0, loadCreatureKinds)) {
            }
    } else {
        LoadingStep(1.0, loadCreatureKinds);
    }
    if (g_run.showGround && (g_run.veget || g_run.funcObj)) ReportObjectsWithoutType();
    LogPrintf("loading time = %.2f", Seconds() - start);
    LogPrintf("deleted_shadows = %d", s_cat.hooks.deletedShadows ? s_cat.hooks.deletedShadows() : 0);
}

// Empties the type table but keeps the catalogue, cursor and hooks. ResetStaticCatalogue also
// forgets the first two.
void ReleaseStaticObjectTypes() {
    for (auto& type : s_cat.types) ReleaseType(type);
    s_cat.classesLoaded = false;
}

bool StaticObjectClassesLoaded() {
    return s_cat.classesLoaded;
}

StaticObjectType* GetStaticObjectType(int slot) {
    if (slot < 0 || slot >= kStaticTypeSlots) return nullptr;
    return s_cat.types[slot].get();
}

bool ReadStaticCatalogue() {
    return ReadCatalogue();
}

// Null until the catalogue has been read. The pointer leads into the static table, whose contents
// ResetStaticCatalogue clears.
const StaticCatalogueEntry* GetCatalogueEntry(int slot) {
    if (!s_cat.read || slot < 0 || slot >= kCatalogueSlots) return nullptr;
    return &s_cat.entries[slot];
}

int GetCatalogueSlotCount() {
    return s_cat.used + 1;
}

// Unlike ReleaseStaticObjectTypes, this does not save visibility sets. The drawing hook runs
// before each type is destroyed, and the hooks are carried over to the fresh state.
void ResetStaticCatalogue() {
    for (auto& type : s_cat.types) {
        if (type && s_cat.hooks.releaseDrawing) s_cat.hooks.releaseDrawing(*type);
        type.reset();
    }
    const StaticTypeHooks hooks = s_cat.hooks;
    s_cat = CatalogueState();
    s_cat.hooks = hooks;
}

// A file that cannot be read gives an empty list, without a message from here.
std::vector<StaticPlacement> ReadStaticPlacementList(const char* fileName) {
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(fileName, kMaxPlacementBytes, &bytes)) return {};
    return ParseStaticPlacementList(bytes.data(), bytes.size());
}
