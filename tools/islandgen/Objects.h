#pragma once
// The `objects` group: the static world's models and textures, the grass tufts, the catalogue
// "data\static.dat", the terrain library's placement grid and "data\static.lst".
#include <cstdint>
#include <string>
#include <vector>

#include "tools/islandgen/TerrainCover.h"

bool GenerateObjects(const std::string& outDir, uint32_t seed);

// The land cover's material at every grid point of the island the group places (the ground
// with the groves' litter and the paths marked), as the written cover paints it.
std::vector<CoverMaterial> IslandCoverMaterials(uint32_t seed);
