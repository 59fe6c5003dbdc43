#pragma once
// The land-cover texture and the map preview, painted from the landform.
#include <cstdint>
#include <vector>

#include "external/terrain/TerrainFiles.h"
#include "tools/islandgen/TerrainShape.h"

// What the ground is made of, one per cover texel (the colour blends neighbours at the edges).
enum class CoverMaterial : uint8_t {
    Seabed,      // sand and weed under the water
    WetSand,     // the strip the waves wet
    DrySand,     // beaches above it
    BeachRock,   // outcrops along rocky shores and the stream's mouth
    Meadow,      // open grassland, lusher where it is moist (the grass grows here)
    ForestFloor, // leaf litter under the groves
    DirtPath,    // trodden paths between the huts, the station and the cave
    Scree,       // loose stone on the steep upper slopes
    CliffRock,   // bare rock faces: sea cliffs, gully walls, the crater's inner wall
    Basalt,      // old lava flows and the bare upper cone
    Ash,         // fine ash round the crater
    Count
};
constexpr int kCoverMaterialCount = int(CoverMaterial::Count);

// What the static world adds to the cover once it is placed: per grid point 0 ... 255, how
// much lies under a grove's crowns and how much is trodden path. Empty vectors: nothing.
struct CoverMarks {
    std::vector<uint8_t> forest;
    std::vector<uint8_t> path;
};

// The material of every grid point, row = y.
std::vector<CoverMaterial> ClassifyCover(const IslandShape& shape, uint32_t seed, const CoverMarks& marks);

// The materials blended and lit by the sun; one texel per grid point.
CoverImage MakeCoverImage(const IslandShape& shape, uint32_t seed, const CoverMarks& marks = CoverMarks());

// "map_preview.jpg": the island seen from above with the sea around it, 512 x 512, laid out
// for the map-preview loader: file row r shows world x = (r + 0.5) * 2, column c world y.
bool WriteMapPreview(const char* path, const IslandShape& shape, const CoverImage& cover);
