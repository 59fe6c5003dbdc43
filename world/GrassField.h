#pragma once
// The detail-grass field without GL: tuft models, the per-cell scattering around a centre and
// the index and vertex arrays it produces. The layout of a cell depends only on its
// coordinates, so the same cell always grows the same tufts.
#include <cstdint>
#include <vector>

#include "foundation/List.h"

class CIndexedMesh;

constexpr int kGrassModels = 4;
constexpr float kGrassModelSize = 0.8f;
// Generation stops when fewer vertices than this are left in the buffer.
constexpr int kGrassReserveVertices = 4096;
// Cells per side of one culling chunk of the field, and the radius (cells) of its inner ring.
constexpr int kGrassChunkCells = 4;
constexpr int kGrassInnerRing = 8;

// 32 bytes, as the vertex buffer holds it.
struct GrassVertex {
    float x, y, z;
    float u, v;
    float r, g, b;
};
static_assert(sizeof(GrassVertex) == 32, "grass vertex is 32 bytes");

// One tuft shape: a vertex per texture coordinate of the source mesh, three indices per face.
struct GrassModel {
    std::vector<GrassVertex> vertices;
    std::vector<int> indices;
    float size = kGrassModelSize;
};
// The model of a loaded, normalised mesh (empty for a mesh without faces).
GrassModel MakeGrassModel(const CIndexedMesh& mesh);

// What the scattering asks of the terrain; the game's form reads the terrain library.
struct GrassTerrain {
    int (*staticId)(int x, int y);
    float (*height)(int x, int y);
    float (*surface)(float x, float y); // interpolated height
    float (*light)(float x, float y);   // 0 .. 1
    float (*cover)(float x, float y);   // share of grass in the land cover, 0 .. 1
};
GrassTerrain TerrainLibraryGrassTerrain();

struct GrassSettings {
    int density = 2;                  // tufts per cell
    float levelMin = 0, levelMax = 0; // absolute heights: grass only strictly between them
};

// A run of indices whose tufts lie in one chunk, with the chunk's bounding sphere.
struct GrassChunk {
    int firstIndex, indexCount;
    float x, y, z, radius;
};

// The field: vertices in ordinary memory (copied to the fast buffer by the drawer), absolute
// vertex numbers in `indices`, a block table entry (first index, first vertex) per 65536
// vertices, and the chunks for culling.
struct GrassField {
    int centreX = -512, centreY = -512;
    int vertexCount = 0;
    list<unsigned int> indices;
    std::vector<int> blockFirstIndex, blockFirstVertex;
    int currentBlock = -1;
    std::vector<GrassChunk> chunks;
    bool overflow = false; // the last generation ran out of buffer
};

// Regenerates the field around its centre (snapped down to a multiple of `step`) over the cells
// within `radius`, writing at most `capacity` vertices into `vertices`.
void CreateSectorGrass(GrassField& field, const std::vector<GrassModel>& models,
                       const GrassSettings& settings, const GrassTerrain& terrain, GrassVertex* vertices,
                       int capacity, int radius, int step);

// The drawer's rules: regenerate when the viewer's cell is more than 6 cells from the centre on
// x or y; draw only with the viewer over the island ([8, 1016] on both axes), at most 32 above
// the water level and not below the terrain surface.
bool GrassFieldNeedsMove(const GrassField& field, float viewerX, float viewerY);
bool GrassViewerAllowed(float x, float y, float z, float waterLevel, float surface);

// The generator the cells are seeded with: the classic 15-bit linear congruential one (values
// 0 .. 32767), kept local so that seeding a cell leaves the program's other random numbers alone.
struct GrassRandom {
    uint32_t state;
    int Next() {
        state = state * 214013u + 2531011u;
        return int((state >> 16) & 0x7fff);
    }
};
