// The creatures' obstacle map: built once from the static placement and the functional objects.
#include "characters/ObstacleMap.h"

#include <cmath>

#include "characters/Creatures.h"
#include "external/terrain/TerrainDLL.h"
#include "foundation/Log.h"
#include "foundation/RunValues.h"
#include "world/StaticCatalogue.h"

namespace {

// Marks the grid cells taken by large static objects and functional objects, blurs the marks into
// slopes, and serves the result by cell or interpolated. BuildObstacleMapOnce gathers the input
// and BuildObstacleMap writes it into the one shared map. Cell indexes that map without a range
// check, so its callers keep coordinates inside. A build marks on top of what the map already
// holds; ResetObstacleMap gives a blank start.
constexpr int N = kObstacleMapSize;
constexpr float kStaticObstacle = 120.0f;
constexpr float kFunctionalObstacle = 100.0f;
constexpr uint8_t kNoObject = 255;

struct ObstacleMapState {
    std::vector<float> map = std::vector<float>(size_t(N) * N, 0.0f); // [x][y]
    bool built = false;
};
ObstacleMapState s_obstacles;

float& Cell(int x, int y) {
    return s_obstacles.map[size_t(x) * N + size_t(y)];
}

// The type byte of every cell of "data\static.lst".
std::vector<uint8_t> ReadPlacementGrid() {
    std::vector<uint8_t> grid(size_t(N) * N, 0);
    for (const StaticPlacement& p : ReadStaticPlacementList(kStaticPlacementFile))
        if (p.x < N && p.y < N) grid[size_t(p.x) * N + size_t(p.y)] = p.type;
    return grid;
}

// The catalogue size of each slot; an unread catalogue counts every size as 0.
void ReadCatalogueSizes(float sizes[64]) {
    ReadStaticCatalogue();
    for (int i = 0; i < 64; ++i) {
        const StaticCatalogueEntry* e = GetCatalogueEntry(i);
        sizes[i] = e && std::isfinite(e->Size()) ? e->Size() : 0.0f;
    }
}

// Works in place, so new values feed the next cells and the forward sweep carries marks towards
// larger x and y; the backward sweep evens this out. In the first sweep a lone 120 makes the cells
// just before it in x and in y 30, then becomes (30 + 30) / 4 = 15 itself. The outermost cells are
// read but not changed.
void Smooth() {
    for (int pass = 0; pass < 3; ++pass) {
        for (int x = 1; x <= N - 2; ++x)
            for (int y = 1; y <= N - 2; ++y)
                Cell(x, y) = (Cell(x - 1, y) + Cell(x + 1, y) + Cell(x, y - 1) + Cell(x, y + 1)) * 0.25f;
        for (int x = N - 2; x >= 2; --x)
            for (int y = N - 2; y >= 2; --y)
                Cell(x, y) = (Cell(x - 1, y) + Cell(x + 1, y) + Cell(x, y - 1) + Cell(x, y + 1)) * 0.25f;
    }
}

} // namespace

void BuildObstacleMap(const std::vector<uint8_t>& grid, const float sizes[64],
                      const std::vector<ObstacleCell>& functional) {
    // A grid of the wrong size, such as the empty one passed with static objects off, skips this
    // step.
    for (int x = 0; x < N && grid.size() == size_t(N) * N; ++x)
        for (int y = 0; y < N; ++y) {
            const uint8_t t = grid[size_t(x) * N + size_t(y)];
            if (t != kNoObject && t < 64 && sizes[t] > 3) Cell(x, y) = kStaticObstacle;
        }
    // Each object fills 32 x 32 cells and overwrites static marks: one at x = 8 covers -8 to 23,
    // clipped to 0 to 23.
    for (const ObstacleCell& o : functional)
        for (int x = o.x - 16; x < o.x + 16; ++x)
            for (int y = o.y - 16; y < o.y + 16; ++y)
                if (x >= 0 && x < N && y >= 0 && y < N) Cell(x, y) = kFunctionalObstacle;
    Smooth();
    s_obstacles.built = true;
}

void BuildObstacleMapOnce() {
    if (s_obstacles.built) return;
    s_obstacles.built = true;
    // The placement list counts only with static objects on; buildings stand in any case.
    float sizes[64] = {};
    std::vector<uint8_t> grid;
    if (g_run.veget) {
        ReadCatalogueSizes(sizes);
        grid = ReadPlacementGrid();
    }
    std::vector<ObstacleCell> functional;
    if (list<CStaticObject*>* objects = CTerrainDLL::GetFuncObjectsOnly())
        for (int i = 0; i < objects->Count(); ++i)
            if ((*objects)[i]) functional.push_back({(*objects)[i]->x, (*objects)[i]->y});
    BuildObstacleMap(grid, sizes, functional);
}

float ObstacleMapCell(int x, int y) {
    return x >= 0 && x < N && y >= 0 && y < N ? Cell(x, y) : 0.0f;
}

float ObstacleValue(float x, float y) {
    // The negated test also turns away NaN, which could not be converted to a cell index.
    if (!(x >= 1 && x < N && y >= 1 && y < N)) return 0;
    const int ix = int(x), iy = int(y);
    const float fx = x - float(ix), fy = y - float(iy);
    // The far edge has no neighbour beyond it: read the edge cell.
    const int jx = ix + 1 < N ? ix + 1 : ix, jy = iy + 1 < N ? iy + 1 : iy;
    // At x = 10.25, y = 20 this is 0.75 of cell (10, 20) plus 0.25 of cell (11, 20).
    return ((1 - fx) * Cell(ix, iy) + fx * Cell(jx, iy)) * (1 - fy) +
           fy * ((1 - fx) * Cell(ix, jy) + fx * Cell(jx, jy));
}

void ResetObstacleMap() {
    s_obstacles.map.assign(size_t(N) * N, 0.0f);
    s_obstacles.built = false;
}
