#pragma once
// The island's landform and what derives from it: the height grid, the land-cover texture
// "data\cover.ctc", the map preview "data\map_preview.jpg" and the empty placement grids.
#include <cstdint>
#include <string>

#include "tools/islandgen/ObjectSites.h"
#include "tools/islandgen/TerrainCover.h"
#include "tools/islandgen/TerrainShape.h"

// Writes the terrain files into the data folder under outDir (an existing "data" folder is
// reused whatever its case, otherwise "data" is created). Deterministic for a seed. False, with
// a line on stderr, when a file could not be written.
bool GenerateTerrain(const std::string& outDir, uint32_t seed);

// The land cover "data\cover.ctc" with what the static world marks on it, and the pictures
// drawn from it (the settings dialog's and the map preview). The terrain writes it bare; the
// objects write it again with their groves and paths.
// `shape` is the uncarved landform: the cave's trench lies under its model and would paint the
// ground round it as cliffs. `made` (optional) gets the cover image.
bool WriteCoverFiles(const std::string& outDir, const IslandShape& shape, uint32_t seed,
                     const CoverMarks& marks, CoverImage* made = nullptr);

// The ground as the program sees it: the landform with the cave's trench carved in, rounded to
// the stored heights. `uncarved` (optional) gets the landform before carving; `cave` the site.
IslandShape IslandGround(uint32_t seed, IslandShape* uncarved = nullptr, CaveSite* cave = nullptr);
