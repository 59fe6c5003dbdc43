#pragma once
// Objects fitted to one place of the island: the cave dug into the southern flank of the
// volcano, the lava lake in the crater and the stream running down a gully. The cave also
// shapes the terrain: its trench is carved before the heights are written, so the viewer can
// walk in below the hillside.
#include <cstdint>
#include <vector>

#include "foundation/Math.h"

#include "external/terrain/TerrainFiles.h"
#include "tools/islandgen/ImageKit.h"
#include "tools/islandgen/QgfWriter.h"
#include "tools/islandgen/TerrainShape.h"

struct CaveSite {
    int mouthX = 0, mouthY = 0; // grid point at the middle of the entrance; the cave runs +y
    float floorZ = 0;           // world height of the entrance floor
};

// Cave dimensions in world units from the mouth: the footprint it covers and what it carves.
constexpr int kCaveHalfWidth = 7; // covered x: mouth ± 7
constexpr int kCaveLength = 22;   // covered y: mouth ... mouth + 22
constexpr int kCaveCarveHalf = 6; // carved and hole-tagged grid points lie within |dx| <= 6
constexpr int kCaveCarveFrom = 1, kCaveCarveTo = 21;
// True for the grid points (dx, dy from the mouth) that the cave carves and marks as holes:
// under the tunnel and the chamber with a margin, so the ground round them stays whole and
// hides the lid's edge.
bool CaveCarves(int dx, int dy);

// The entrance site on the southern flank (a slope rising towards +y). Deterministic.
CaveSite FindCaveSite(const IslandShape& shape);
// Lowers the ground under the cave below its floor.
void CarveCave(IslandShape& shape, const CaveSite& site);
// Height of the cave's floor at y metres in from the mouth, relative to the entrance.
float CaveFloor(float y);
// The cave model in coordinates relative to the mouth floor (x, y from the mouth, z from the
// entrance floor), fitted to the uncarved ground `original`.
QgfOutModel MakeCave(const IslandShape& original, const CaveSite& site, uint32_t seed);
// The lid's texture, beside the cave model: the land cover over the cave's footprint (u across
// x = -7 ... 7, v along y = 0 ... 22 from the mouth), turning to rock where the lid stands out
// of the hillside, so that from above the cave shows as a crag in the slope, not a slab.
constexpr const char* kCaveHillTexture = "cavehill.jpg";
Image CaveHillTexture(const CoverImage& cover, const IslandShape& original, const CaveSite& site,
                      uint32_t seed);

struct FlatSite {
    int x = 0, y = 0; // the model's centre
    float z = 0;      // world height of the model's lowest point
    float radius = 0;
};
// The lava lake: the crater floor's middle, the lake's level (world height) and a radius that
// reaches under the inner wall; radius 0 on an island without a crater.
FlatSite FindLavaSite(const IslandShape& shape);
// The level lake with its fire fountains and light; moves the site's x, y to the model's
// centre and sets z to its lowest point (world height).
QgfOutModel MakeLava(const IslandShape& shape, FlatSite& site);

// The stream: world points from its spring down the valley into the sea.
struct StreamSite {
    std::vector<Vector3> path;
};
StreamSite FindStreamSite(const IslandShape& shape);

// One stretch of a long site model. The effects keep out of the boxes round functional
// objects, so the stream and the lava flow are cut into stretches with small boxes; each is
// its own model, relative to its grid point (x, y), its lowest point at world height minZ.
struct SitePiece {
    QgfOutModel model;
    int x = 0, y = 0;
    float minZ = 0;
};
// The stream's stretches: the water scrolling down the valley floor, a pool at the spring.
std::vector<SitePiece> MakeStream(const IslandShape& shape, const StreamSite& site);
// The live lava flow's stretches down the landform's flow line; sets the site's path.
std::vector<SitePiece> MakeLavaFlow(const IslandShape& shape, StreamSite& site);

// Bilinear ground height, as the terrain library interpolates it.
float GroundAt(const IslandShape& shape, float x, float y);
