#pragma once
// The fly-through: the camera paths of demo mode 1 (shared by the shader demos 2 to 4), composed
// on the movie's cast (CreaturePaths), written as waypoint list files under outDir
// ("data\demo%d\waypoint\...").
#include <cstdint>
#include <string>
#include <vector>

#include "characters/Waypoints.h"
#include "foundation/Math.h"
#include "tools/islandgen/CreaturePaths.h"

constexpr float kFlightEnd = 3500; // clock steps (140 s), the movie's default time window
constexpr float kFlightCut = 1500; // camera 1 hands over to camera 0 (bar 24 of the music)

// The whole movie of a seed: the generated height grid, its sites, every level's creatures and
// the four camera paths. Planned once per seed and run.
struct FlyThroughPlan {
    IslandShape ground;
    MovieSites sites;
    std::vector<CreatureLevel> levels;
    WaypointPath paths[kCameraPathCount];
};
const FlyThroughPlan& PlanFlyThrough(uint32_t seed);

// Writes the camera paths of demo modes 1 to 4 below outDir (the generated tree's root, which
// holds "data"). Returns false when a file could not be written.
bool GenerateCameraPaths(const std::string& outDir, uint32_t seed);

// Where the movie passes: the camera's position every `step` clock steps over the whole flight
// (both cameras), then the walking creatures' key points, for placing the buildings beside the
// route and keeping tall things off it.
std::vector<Vector3> FlyThroughRoute(uint32_t seed, float step);
