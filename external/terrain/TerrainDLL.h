#pragma once
// The terrain library: drawing of the island's ground with level of detail, height and
// visibility queries, and the per-cell placement of static objects, kept in 32 x 32 sectors.
//
// One global instance `terrain` is initialised at start-up and released at shutdown; the
// queries are static and answer safe values before initialisation and off the grid.
#include <cstdint>

#include "foundation/List.h"
#include "render/View.h"

// A placed static object. The library owns the record; the static world reads the position
// and type and uses the scratch fields as its own between frames.
struct CStaticObject {
    float z;                // ground height of the instance (plus its AddStaticZ lift)
    float distance;         // scratch: planar distance from the viewer
    uint16_t x, y;          // grid position in world units
    uint8_t type;           // catalogue slot 1 ... 63
    uint8_t lit;            // 0 when the instance stands in the terrain's shade
    uint16_t shadowList;    // scratch: display list of its shadow (0 = none yet)
    uint8_t testFrame;      // scratch: frame of the last occlusion test (8-bit counter)
    uint8_t fadeLevel;      // scratch: 0 = not drawn yet, else 1 + its sprite's share in 16ths
    uint8_t testPhase : 1;  // scratch: toggled every frame
    uint8_t shownLevel : 7; // scratch: 0 = not drawn yet, else 1 + its shown part in 16ths
    uint8_t notHidden;      // scratch: 1 when the terrain did not hide it
};
static_assert(sizeof(CStaticObject) == 20, "CStaticObject is a 20-byte record");

// Catalogue slots from here on are functional objects (buildings, caves).
constexpr int kFirstFunctionalType = 28;
// Sectors: 32 x 32 of 32 x 32 units; sector k = 32 * (y / 32) + x / 32.
constexpr int kTerrainSectors = 32;
constexpr int kTerrainSectorSize = 32;
// The triangle budget of one terrain pass.
constexpr int kTerrainTriangleBudget = 40000;

// Called with the objects of one drawn sector: its object list, the shadow candidates (the same
// list; the callback checks the distance), the sector's distance from the viewer (nearest point,
// in the ground plane), and 1 when the sector lies wholly in the view (no per-object frustum test).
using StaticObjectsCallback = void (*)(const View& view, list<CStaticObject>* objects,
                                       list<CStaticObject>* shadowCandidates, float distance,
                                       unsigned char drawAll);

using TerrainPrintfFn = void (*)(const char* format, ...);
using TerrainLoadingFn = void (*)(const char* text);
using TerrainTextureLoaderFn = unsigned int (*)(const char* path, int* alphaKind);
using TerrainAllocFn = void* (*)(int bytes);
using TerrainReleaseFn = bool (*)(void* address);

// The kinds of terrain pass that choose sectors (render/View.h TerrainView): the main view
// (Render), the reflections into the water texture and the cube maps (RenderReflections), the
// mirrored world of the basic modes (RenderForWaterReflections) and the visibility-set drawing
// (RenderForPVS). Every pass takes its matrices and viewport from the view it is given.

class CTerrainDLL {
  public:
    CTerrainDLL();
    ~CTerrainDLL();
    CTerrainDLL(const CTerrainDLL&) = delete;
    CTerrainDLL& operator=(const CTerrainDLL&) = delete;

    // Loads "<dataDir>\terrain.hgt", the land cover "<dataDir>\cover.ctc" (or "cover.ctu"), the
    // placement "<dataDir>\statobj.grd" and the detail texture (into texture name 16).
    // heightScale: world units per raw height unit (0.6666); rawWaterLevel: the sea in raw
    // units (16); detailScale: detail repeats per world unit; lowResTextures: 1 halves the
    // cover texture; viewDistance: how far the ground is drawn (512); reserved: 0. The
    // allocator is used lazily (the vertex pipeline is created after the terrain). Returns
    // null on failure (with an "Error: ..." console line); otherwise this.
    CTerrainDLL* Initialize(const char* dataDir, const char* detailTexture, float waterLevel,
                            float* fogColour, float heightScale, float rawWaterLevel, float detailScale,
                            float camX, float camY, float camZ, int windowWidth, int windowHeight,
                            int lowResTextures, TerrainPrintfFn consolePrintf, TerrainPrintfFn consoleAppendf,
                            TerrainLoadingFn updateLoadingScreen, TerrainTextureLoaderFn loadTexture,
                            int viewDistance, bool s3tc, int reserved, TerrainAllocFn allocVertices,
                            TerrainReleaseFn releaseVertices);
    // Frees everything; safe to call twice and without Initialize. Vertex memory is not handed
    // back (the pipeline that owns it is gone by then).
    void Release();

    // Draws the ground seen from the view's eye; returns the triangles drawn. visibility: 128
    // bytes, bit k of byte k / 8 = sector k may be seen (null: all).
    int Render(const View& view, bool detailTex, bool glFog, bool vegetation, int reserved,
               const unsigned char* visibility, float frameTimeFactor);
    // Calls back (with the view) with the objects of the sectors that the view's kind of terrain
    // pass chose last. Each kind keeps its own choice, so a reflection or the mirrored world
    // drawn between the main terrain pass and the main object pass leaves the main view's
    // objects alone.
    void RenderStaticObjects(const View& view, StaticObjectsCallback callback);
    // The cheap form for the mirrored world (the view's modelview mirrors and flattens):
    // coarser, untextured detail, no fog; calls back with the objects of its sectors when a
    // callback is given.
    static int RenderForWaterReflections(const View& view, StaticObjectsCallback callback);
    // The reflection into the water texture, seen from the view's eye.
    int RenderReflections(const View& view, bool aboveWater);
    // Every sector in its code colour (red, green, blue high nibbles = low, middle and high
    // four bits of k + 16), untextured, for visibility sets; the eye comes from the modelview.
    static int RenderForPVS(const View& view);

    // Heights in world units. Off the grid (negative, >= 1024, NaN) heights are 0.
    static float GetZ(int x, int y);
    static float GetZSafe(int x, int y);
    static float GetAprZ(float x, float y);
    static float GetFlyHight(float x, float y, float z); // z minus the ground height
    // Brightness of the ground: 0 ... 255 (200 on flat open ground); off the grid 200.
    static int GetShading(int x, int y);
    static float GetLightLandValue(float x, float y); // GetShading / 255, interpolated
    // How much of the land cover at (x, y) is grass, 0 ... 1, interpolated; off the grid 0. Read
    // from the cover's colour: green above red and blue is grass, sand, rock and sea bed are not.
    static float GetGrassCover(float x, float y);
    // True when the last terrain pass drew ground below the water level or saw the open sea.
    static bool IsWaterVisible();
    // Non-zero when the ground does not hide the sphere (x, y, z, size) from the last viewer.
    static int IsObjectNotClosedByGround(float x, float y, float z, float size);
    // Non-zero when the segment meets the ground; the first hit point goes to hit*.
    static int IsLineStabsGroundEx(float x1, float y1, float z1, float x2, float y2, float z2, float* hitX,
                                   float* hitY, float* hitZ);

    // Placement. Lists stay owned by the library and are valid until the placement changes.
    static list<CStaticObject*>* GetFuncObjectsOnly();
    // The object lists (vegetation and functional, per sector) of the sectors that meet the
    // square of half-size n around (x, y).
    static list<list<CStaticObject>*>* GetObjectsInSector(int x, int y, int n);
    // The cell's object type byte; off the grid a scratch byte (writes there go nowhere).
    static unsigned char& GetStaticID(int x, int y);
    static void PutStaticObject(int x, int y, unsigned char id);
    static void DeleteStaticObject(int x, int y);
    // How many objects of each type id (0 .. kMaxStaticType) the grid places; zeros when unloaded.
    static void CountPlacedObjects(int* counts /* [kMaxStaticType + 1] */);
    static void ClearArea(int x, int y, int radius);
    static void AddStaticZ(int x, int y, float dz);
    static bool SaveStatObj();
    static bool LoadStatObj();
    // Marks the sector holding (x, y) as selected; returns its number (-1 off the grid).
    static int SelectSector(int x, int y);
    static void TagHole(int x, int y);
    static int GetHoleValue(int x, int y); // 0 at a hole and off the grid, else 1
    // Everything a cell holds (object type, its lift, solid or hole), for the editor's undo;
    // off the grid reads an empty solid cell and writes nothing.
    struct StaticCell {
        unsigned char id = 0;
        float dz = 0.0f;
        unsigned char solid = 1;
    };
    static StaticCell GetStaticCell(int x, int y);
    static void SetStaticCell(int x, int y, const StaticCell& cell);
};

// The program's terrain, initialised by the start-up sequence.
extern CTerrainDLL terrain;
