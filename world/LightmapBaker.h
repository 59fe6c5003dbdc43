#pragma once
// Lightmap baking without GL: each large enough triangle of a type gets a square tile lit texel
// by texel by the type's lights (shadow rays through its octree), smoothed and packed into
// 512 x 512 atlases of one tile size each; small triangles and water get vertex colours. Faces
// are independent, so the texel work runs on all cores; the packing stays in face order, so the
// result is byte for byte that of one thread.
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/List.h"
#include "foundation/Math.h"
#include "world/IndexedMesh.h"
#include "world/LightmapFile.h"
#include "world/StaticTriangle.h"

class OctreeNode;

constexpr int kAtlasSize = 512;
constexpr int kAtlasTileSizes = 6; // 16, 32, 64, 128, 256, 512
// A triangle's lightmap id before the baker has decided (ids are -1 or 0 .. 127 afterwards).
constexpr int kNoLightmapYet = -2;

// One atlas: 512 x 512 texels of blue, green, red, filled column by column with tiles of its size.
// Texel (s, t) is at byte (t x 512 + s) x 3; s is the lightmap coordinate a, t the coordinate b.
struct LightmapAtlas {
    int tileSize = 16;
    int id = 0;
    int row = 0, column = 0; // cursors: row runs along a (s), column along b (t)
    bool hasTiles = false;
    std::vector<uint8_t> texels = std::vector<uint8_t>(size_t(kAtlasSize) * kAtlasSize * 3, 0);
};

// The six atlases and the next free id; `save` is called for an atlas that filled up (and by
// SaveAll for every atlas holding tiles), after which the atlas is cleared.
struct LightmapAtlasSet {
    LightmapAtlas atlases[kAtlasTileSizes];
    int nextId = kAtlasTileSizes;
    std::function<void(LightmapAtlas&)> save;

    LightmapAtlasSet();
    LightmapAtlas& ForSize(int size);
    void SaveAll();
};

struct LightmapScene {
    OctreeNode* root = nullptr; // occluders (the lightmap-mode octree)
    const list<MeshLight>* lights = nullptr;
    float lift = 0;  // lights with an outer range are raised by it, like the corners
    int quality = 6; // texels per unit of planar extent
};

// The planar mapping of a triangle and its tile size.
struct LightmapPlan {
    float a[3], b[3]; // per corner, 0 .. 1 over the planar rectangle
    Vector3 origin, edgeA, edgeB;
    int size = 16;
    int axis = 0; // dominant axis of the normal: 0 x, 1 y, 2 z
};
LightmapPlan PlanLightmap(const StaticTriangle& t, int quality);
// The tile of a planned triangle lit and smoothed: `size` x `size` texels (row i along a) of
// blue, green, red. Returns false when no light reached any texel (the tile is then all ones).
// When every texel is equal the tile shrinks to 16 x 16.
bool LightTile(const StaticTriangle& t, bool underground, const LightmapScene& scene, LightmapPlan& plan,
               std::vector<uint8_t>& tile);

// The three operations on one triangle, as the loading step uses them one after the other.
// CreateLMap: 0 when the triangle got a tile (its lightmap id and coordinates are set), else the
// uniform brightness to give it as a vertex colour. A triangle that repeats the previous call's
// tile geometry exactly (the other half of a quad) shares its tile.
struct LightmapSharing {
    bool valid = false;
    LightmapPlan plan;
    bool lit = false;
    float uniform = 0;
    int id = 0, row = 0, column = 0, size = 16;
};
float CreateLMap(StaticTriangle& t, bool underground, const LightmapScene& scene, LightmapAtlasSet& atlases,
                 LightmapSharing& previous);
void CalculateVertexColors(StaticTriangle& t, bool underground, const LightmapScene& scene);
void SetVertexColors(StaticTriangle& t, float value);

// Whether a face is lit through a tile: longest edge at least 1 and not water.
bool WantsLightmap(const StaticTriangle& t, bool water);

// Every face of a type in order, on `threads` threads (0: all cores): the same triangles,
// lightmap ids, coordinates, colours and atlases as CreateLMap / CalculateVertexColors /
// SetVertexColors applied face after face. Returns (vertex lit, uniformly lit) counts.
struct LightmapFaceInput {
    StaticTriangle triangle;
    bool underground;
    bool water;
};
struct LightmapBakeCounts {
    int vertexLit = 0, uniform = 0;
};
LightmapBakeCounts BakeLightmaps(std::vector<LightmapFaceInput>& faces, const LightmapScene& scene,
                                 LightmapAtlasSet& atlases, int threads,
                                 const std::function<void(int facesDone)>& progress = {});
