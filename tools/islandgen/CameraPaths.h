#pragma once
// Camera paths of the generated island: the fly-through of demo mode 1 and the three shader
// demos, written as waypoint list files under outDir ("data\demo%d\waypoint\...").
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Math.h"

// Writes the camera paths of demo modes 1 to 4 below outDir (the generated tree's root, which
// holds "data"). Returns false when a file could not be written.
bool GenerateCameraPaths(const std::string& outDir, uint32_t seed);

// Where the fly-through's camera passes: its position every `step` clock steps over the whole
// flight (both cameras), for placing the buildings along the route.
std::vector<Vector3> FlyThroughRoute(uint32_t seed, float step);
