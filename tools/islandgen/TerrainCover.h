#pragma once
// The land-cover texture and the map preview, painted from the landform.
#include <cstdint>

#include "external/terrain/TerrainFiles.h"
#include "tools/islandgen/TerrainShape.h"

// Sand, grass and rock by height and slope, lit by the sun; one texel per grid point.
CoverImage MakeCoverImage(const IslandShape& shape, uint32_t seed);

// "map_preview.jpg": the island seen from above with the sea around it, 512 x 512, laid out
// for the map-preview loader: file row r shows world x = (r + 0.5) * 2, column c world y.
bool WriteMapPreview(const char* path, const IslandShape& shape, uint32_t seed);
