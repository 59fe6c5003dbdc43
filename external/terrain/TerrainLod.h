#pragma once
// Level of detail for the terrain: a right-triangle bintree over the (n + 1)^2 grid points,
// refined where a vertex's height error would show by more than a pixel threshold on screen.
//
// Each vertex carries the largest error of the vertices below it and a bounding sphere that
// holds theirs, so a vertex is only ever active together with its parents: neighbouring
// triangles always agree on their shared edge and the mesh has no cracks. Vertices blend
// from the interpolated to the true height as they become active, so nothing pops.
#include <cstdint>
#include <vector>

// A grid point: what the refinement reads of it (height, saturated error, sphere) and its
// per-view scratch (whether it is in the view's vertex array, stamp == frame; where; the height it
// is shown at, blended in), in one record: a visit reads both in one place.
struct TerrainLodPoint {
    float z;      // height
    float error;  // saturated height error
    float radius; // nested bounding-sphere radius
    uint32_t stamp;
    uint32_t slot;
    float shown;
};

struct TerrainLodGrid {
    int n = 0;                          // cells per side (a power of two); points 0 ... n
    std::vector<TerrainLodPoint> point; // (n + 1)^2 points, row = y
    uint32_t frame = 0;
};

// heights: size * size world heights (row = y); size must be a power of two. The extra row and
// column of the bintree repeat the last ones.
void BuildLodGrid(const float* heights, int size, TerrainLodGrid* grid);

struct TerrainLodView {
    float eye[3] = {0, 0, 0};
    float planes[6][4] = {}; // a x + b y + c z + d >= 0 inside; unit normals
    float pixelsPerUnit = 1; // viewport height / (2 tan(fovy / 2)): pixels per unit at distance 1
    float threshold = 1.5f;  // screen-space error in pixels
    // Optional: one bit per 32 x 32 sector (k = 32 * row + column); triangles whose centre lies
    // in a cleared sector are left out.
    const unsigned char* sectorMask = nullptr;
};

struct TerrainLodMesh {
    std::vector<float> xyz;      // vertices, 3 floats each
    std::vector<uint32_t> index; // 3 per triangle
    int triangles = 0;
    float threshold = 0; // the threshold that met the budget
};

// Builds the mesh for the view: raises the threshold (from view.threshold) until at most
// `budget` triangles remain.
void BuildLodMesh(TerrainLodGrid* grid, const TerrainLodView& view, int budget, TerrainLodMesh* mesh);

// Cuts the mesh at a height and keeps what lies at or above it (triangles crossing it are cut
// along it, in their own winding; the new corners are appended to the vertices).
void KeepMeshAbove(TerrainLodMesh* mesh, float height);

// The six planes of the matrix projection * modelview (column-major, as OpenGL keeps them).
void FrustumPlanesFromMatrices(const float projection[16], const float modelview[16], float planes[6][4]);
