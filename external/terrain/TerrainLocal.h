#pragma once
// The terrain library's state, shared by its own source files (not part of its boundary).
#include <string>
#include <vector>

#include "external/terrain/TerrainDLL.h"
#include "external/terrain/TerrainFiles.h"
#include "external/terrain/TerrainLod.h"
#include "textures/FixedTextures.h"

constexpr int kSectorCount = kTerrainSectors * kTerrainSectors;

// Grid helpers: whether a point lies on the height grid, a grid point's index, a cell's sector.
inline bool OnGrid(int x, int y) {
    return x >= 0 && y >= 0 && x < kTerrainSize && y < kTerrainSize;
}
inline bool OnGrid(float x, float y) {
    return x >= 0 && y >= 0 && x < float(kTerrainSize) && y < float(kTerrainSize);
}
inline size_t Cell(int x, int y) {
    return size_t(y) * kTerrainSize + x;
}
inline int SectorOf(int x, int y) {
    return (y / kTerrainSectorSize) * kTerrainSectors + x / kTerrainSectorSize;
}
// Brightness of flat open ground, also reported off the grid.
constexpr int kOpenGroundShade = 200;

// Sectors one pass shows (bit k of byte k / 8), with their distances and whether each lies
// wholly inside the view.
struct SectorSelection {
    unsigned char drawn[kSectorCount / 8] = {};
    float distance[kSectorCount] = {};
    unsigned char inside[kSectorCount] = {};
};

struct TerrainState {
    bool loaded = false;  // data in memory
    bool glReady = false; // textures made
    std::string dataDir;
    float waterLevel = 0;
    float heightScale = 0.6666f;
    float detailScale = 0.25f;
    float* fogColour = nullptr;
    int viewDistance = 512;
    int lowResTextures = 0;
    TerrainPrintfFn print = nullptr;
    TerrainAllocFn allocVertices = nullptr;

    std::vector<float> height;       // world z per grid point, row = y
    std::vector<uint8_t> sunVisible; // 1 where the sun reaches the ground
    std::vector<uint8_t> shade;      // brightness per grid point
    std::vector<uint8_t> solid;      // 0 at a hole
    std::vector<uint8_t> objectId;   // type byte per cell
    std::vector<float> objectDz;     // lift per cell
    CoverImage cover;                // kept until uploaded
    std::vector<uint8_t> grassCover; // share of grass in the land cover per grid point, 0 ... 255
    TerrainLodGrid lod;
    float sectorMinZ[kSectorCount] = {};
    float sectorMaxZ[kSectorCount] = {};

    // Placed objects per sector; rebuilt from the cell grids when a sector changes.
    list<CStaticObject> vegetation[kSectorCount];
    list<CStaticObject> functional[kSectorCount];
    bool sectorDirty[kSectorCount] = {};
    bool anyDirty = false;
    list<CStaticObject*> functionalAll;
    list<list<CStaticObject>*> query;
    unsigned char scratchId = 0;
    int selectedSector = -1;

    // GL side.
    unsigned int coverTexture = 0;
    void* vertexBlock = nullptr;
    int vertexBlockBytes = 0;
    bool vertexBlockTried = false;
    TerrainLodMesh mesh;

    // The last main pass: viewer, fog and whether water showed.
    float eye[3] = {512, 512, 200};
    bool waterVisible = true;
    bool lastFog = true;
    // The sectors each kind of pass chose last, for the objects drawn after it.
    SectorSelection selection[kTerrainViewCount];
};

TerrainState& Terrain();

// Reads the data files of dataDir into the state (no GL); false with an "Error: ..." line
// through the printer (when set) on a missing, truncated or foreign file.
bool LoadTerrainData(const char* dataDir, float heightScale, float waterLevel);
void FreeTerrainData();

// Placement: the sector lists from the cell grids (TerrainPlacement.cpp).
void RebuildAllSectors();
void RefreshDirtySectors();
void MarkCellChanged(int x, int y);

// Drawing (TerrainRender.cpp).
bool CreateTerrainTextures(const char* detailTexture, TerrainTextureLoaderFn loadTexture);
void ReleaseTerrainTextures();
using TerrainPass = TerrainView;
// The view's kind of pass chooses the settings and the selection it fills.
int DrawTerrainPass(const View& view, const float eye[3], bool detailTex, bool fog,
                    const unsigned char* visibility);

// Console line through the printer given at initialisation (dropped when none).
void TerrainPrint(const char* format, const char* argument);
// The warning for lifts the placement reader held at their limit (none when held is 0).
void ReportHeldLifts(const std::string& path, int held);
