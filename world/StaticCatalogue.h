#pragma once
// The static-object catalogue: "data\static.dat" names each type's model and size; one
// StaticObjectType per catalogue slot holds the loaded mesh, textures, octree, drawing data and
// the placement and distance parameters derived from the size. The terrain library's placed
// records (CStaticObject) index the table by their type byte.
#include <cstdint>
#include <memory>
#include <vector>

#include "external/terrain/TerrainDLL.h"
#include "world/CatalogueFormat.h"
#include "world/IndexedMesh.h"
#include "world/LightmapFile.h"
#include "world/Octree.h"
#include "world/StaticTriangle.h"
#include "world/StaticTypeDrawing.h"

constexpr int kStaticTypeSlots = kCatalogueSlots;
// Slots 1-27 are vegetation, 28-63 functional objects (kFirstFunctionalType).
constexpr int kLastVegetationType = kFirstFunctionalType - 1;
// Types with more faces (or lightmapped ones) get an octree; smaller ones a flat array.
constexpr int kOctreeFaceThreshold = 500;
constexpr const char* kStaticCatalogueFile = "data\\static.dat";
constexpr const char* kStaticPlacementFile = "data\\static.lst";

// Far-sprite views of a model: 24 around it seen level, then 8 seen from above (50 degrees).
constexpr int kSpriteViews = 24;
constexpr int kSpriteRaisedViews = 8;
constexpr int kSpriteViewsAll = kSpriteViews + kSpriteRaisedViews;

struct StaticObjectType {
    // Names: the model (with extension), "<model>_LM", "<model>_PVS" (model without its
    // extension) and the model's directory (cut after the last separator).
    char modelName[256] = {};
    char lightmapDir[256] = {};
    char visibilityDir[256] = {};
    char modelDir[256] = {};

    CIndexedMesh mesh;
    int faceCount = 0;
    MeshMaterial materials[kMeshMaterialSlots] = {};

    // Placement and distance parameters.
    float lift = 0;
    float shadowSize = 0;
    float spriteSize = 0;
    float size = 0;
    float nearDistance = 0;
    float maxDistance = 0;
    float shadowDistance = 0;
    // How far the model's own z = 0 lies above its lowest point, in world units: the ground line
    // its maker stood it on (a building's footing reaches below it). 0 when the model starts at
    // or above its z = 0.
    float groundLine = 0;

    bool tall = false;
    bool wide = false;
    bool cave = false;
    bool hasBlended = false;
    bool lightmapped = false;

    StaticTypeDrawing drawing;

    // Collision and visibility data: the triangle list, and either an octree or a flat array.
    StaticTriangleList triangleList;
    std::unique_ptr<Octree> octree;
    std::vector<StaticTriangle*> flat;
    // The black occluders of the visibility renders: opaque faces' corners, made on first use.
    std::vector<Vector3> visibilityOccluders;

    list<unsigned int> lightmaps;                      // lightmap textures, one slot per id (0 when missing)
    std::vector<FaceLightmap> faceLightmaps;           // lightmapped types: one record per face
    unsigned int spriteTextures[kSpriteViewsAll] = {}; // far-sprite ids, zero when none
    float waterSurface[3] = {};                        // reflective water inside the model, zero when none

    // Half-extents of the triangle list (what the collision and the queries use).
    const Vector3& HalfExtents() const { return triangleList.halfExtents; }
};

// ---- catalogue and table ------------------------------------------------------------------

// Processes one slot (0: the current one, advancing the counter); false when the catalogue is
// exhausted or unreadable.
bool LoadStaticObjectType(int slot);
// Start-up: the first functional type, then every other type in time-budgeted steps, the first
// of which runs loadCreatureKinds (the creatures live in a layer above; the start-up hands their
// loading in so that it keeps its place in the loading order).
void PreloadStaticObjects(void (*loadCreatureKinds)());
// Exit: saves visibility sets where asked, releases every type.
void ReleaseStaticObjectTypes();
// True once at least one type is loaded (the frame driver's static-object passes need it).
bool StaticObjectClassesLoaded();

// The type of a catalogue slot / instance type byte; null for empty slots and bad indices.
StaticObjectType* GetStaticObjectType(int slot);
inline StaticObjectType* GetStaticObjectType(const CStaticObject& object) {
    return GetStaticObjectType(object.type);
}
// The catalogue as read (null when it was not read or the slot is out of range), and the
// number of slots used plus one (for the editor's list).
const StaticCatalogueEntry* GetCatalogueEntry(int slot);
// Reads the catalogue now when it has not been read (the creatures' obstacle map needs the
// sizes before the first type loads); false when it cannot be read.
bool ReadStaticCatalogue();
int GetCatalogueSlotCount();

// Building blocks, also used by tests.
// Fills the derived parameters (and the material copy, cleared ids) from the normalised mesh.
void DeriveStaticTypeParameters(StaticObjectType& type, float size);
// Loads a new type / builds a scaled variant of `previous`. A type without faces is empty.
std::unique_ptr<StaticObjectType> LoadNewStaticType(const char* modelName, float size, bool lightmapped,
                                                    bool makeSprites);
std::unique_ptr<StaticObjectType> LoadScaledStaticType(const StaticObjectType& previous,
                                                       const char* modelName, float size, bool lightmapped);
// Drops every type and the catalogue (tests; after shutdown).
void ResetStaticCatalogue();

// What later load steps hand to other modules: drawing buffers, shadows, lightmaps, sprites.
// The static objects' drawing (InstallStaticObjectDrawing, world/StaticObjects.cpp) installs
// them at start-up, before the first type loads; the catalogue calls them from its load steps
// (LoadStaticObjectType, PreloadStaticObjects) and when a type is released.
// Unset hooks do nothing.
struct StaticTypeHooks {
    void (*createBuffers)(StaticObjectType& type) = nullptr;  // after the octree
    void (*shareShadows)() = nullptr;                         // after each loaded slot
    void (*makeSprites)(StaticObjectType& type) = nullptr;    // new types with the sprites flag
    void (*buildLightmaps)(StaticObjectType& type) = nullptr; // lightmapped types after the octree
    void (*releaseDrawing)(StaticObjectType& type) = nullptr; // before a type is released
    int (*deletedShadows)() = nullptr;                        // for "deleted_shadows = %d"
};
void SetStaticTypeHooks(const StaticTypeHooks& hooks);
// The catalogue slot whose type the hooks are building now; -1 outside a slot's load.
int LoadingStaticSlot();

// ---- "data\static.lst" ---------------------------------------------------------------------
// The placement list: record size 6, then records to the end or the first short one.
std::vector<StaticPlacement> ReadStaticPlacementList(const char* fileName);
