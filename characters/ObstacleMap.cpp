// The creatures' obstacle map: built once from the static placement and the functional objects.
#include "characters/ObstacleMap.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "characters/Creatures.h"
#include "external/terrain/TerrainDLL.h"
#include "foundation/Log.h"
#include "foundation/RunValues.h"
#include "platform/fs/Fs.h"

namespace {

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

// "data\static.lst": element size 6, then x, y (16 bits), type (8 bits) and a free byte.
std::vector<uint8_t> ReadPlacementGrid() {
    std::vector<uint8_t> grid(size_t(N) * N, 0);
    FILE* f = FsOpen("data\\static.lst", "rb");
    if (!f) return grid;
    uint8_t head[4], r[6];
    if (fread(head, 1, 4, f) == 4 && (head[0] | head[1] << 8 | head[2] << 16 | uint32_t(head[3]) << 24) == 6)
        while (fread(r, 1, 6, f) == 6) {
            const int x = r[0] | r[1] << 8, y = r[2] | r[3] << 8;
            if (x < N && y < N) grid[size_t(x) * N + size_t(y)] = r[4];
        }
    fclose(f);
    return grid;
}

// The size (first number) of each catalogue slot of "data\static.dat"; an unread catalogue
// leaves every size 0.
void ReadCatalogueSizes(float sizes[64]) {
    for (int i = 0; i < 64; ++i) sizes[i] = 0;
    FILE* f = FsOpen("data\\static.dat", "r");
    if (!f) {
        LogAppendText("Error: data\\static.dat not found\n");
        return;
    }
    char line[1024];
    int slot = 1;
    while (slot < 64 && fgets(line, sizeof line, f)) {
        const char c = line[0];
        if (c == '\\' || c == '/' || c == '\n' || c == '\r' || c == ' ' || c == 0) continue;
        char name[1024];
        float n[8];
        char rest[2];
        if (std::sscanf(line, "%1023s %f %f %f %f %f %f %f %f %1s", name, &n[0], &n[1], &n[2], &n[3], &n[4],
                        &n[5], &n[6], &n[7], rest) != 9) {
            LogAppendText("Error in data\\static.dat: \n");
            LogAppendText(line);
            LogAppendText("\n");
            for (int i = 0; i < 64; ++i) sizes[i] = 0;
            break;
        }
        sizes[slot++] = std::isfinite(n[0]) ? n[0] : 0.0f;
    }
    fclose(f);
}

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
    for (int x = 0; x < N && grid.size() == size_t(N) * N; ++x)
        for (int y = 0; y < N; ++y) {
            const uint8_t t = grid[size_t(x) * N + size_t(y)];
            if (t != kNoObject && t < 64 && sizes[t] > 3) Cell(x, y) = kStaticObstacle;
        }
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
    if (!g_run.veget) return;
    float sizes[64];
    ReadCatalogueSizes(sizes);
    std::vector<ObstacleCell> functional;
    if (list<CStaticObject*>* objects = CTerrainDLL::GetFuncObjectsOnly())
        for (int i = 0; i < objects->Count(); ++i)
            if ((*objects)[i]) functional.push_back({(*objects)[i]->x, (*objects)[i]->y});
    BuildObstacleMap(ReadPlacementGrid(), sizes, functional);
}

float ObstacleMapCell(int x, int y) {
    return x >= 0 && x < N && y >= 0 && y < N ? Cell(x, y) : 0.0f;
}

float ObstacleValue(float x, float y) {
    if (!(x >= 1 && x < N && y >= 1 && y < N)) return 0;
    const int ix = int(x), iy = int(y);
    const float fx = x - float(ix), fy = y - float(iy);
    // The far edge has no neighbour beyond it: read the edge cell.
    const int jx = ix + 1 < N ? ix + 1 : ix, jy = iy + 1 < N ? iy + 1 : iy;
    return ((1 - fx) * Cell(ix, iy) + fx * Cell(jx, iy)) * (1 - fy) +
           fy * ((1 - fx) * Cell(ix, jy) + fx * Cell(jx, jy));
}

void ResetObstacleMap() {
    s_obstacles.map.assign(size_t(N) * N, 0.0f);
    s_obstacles.built = false;
}
