#pragma once
// The obstacle map the creatures steer around: 1024 x 1024 values, high near large static
// objects and buildings, smoothed so that the steering feels them coming.
#include <cstdint>
#include <vector>

constexpr int kObstacleMapSize = 1024;

// Builds the map once per run from "data\static.lst" and the catalogue sizes of "data\static.dat"
// (only with static objects on) and the terrain library's functional objects (always).
void BuildObstacleMapOnce();

// The pieces, for tests: a placement grid of type bytes (255 none) with the catalogue sizes of
// the 64 types, functional-object cells, then the smoothing sweeps.
struct ObstacleCell {
    int x, y;
};
void BuildObstacleMap(const std::vector<uint8_t>& typeGrid, const float sizes[64],
                      const std::vector<ObstacleCell>& functionalObjects);
float ObstacleMapCell(int x, int y);
// Back to all zero and not built (tests).
void ResetObstacleMap();
