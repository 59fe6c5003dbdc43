#pragma once
// Where the static objects stand: the functional objects at their sites (buildings along the
// fly-through's route), clearings round them and a path to the cave, then vegetation and rocks
// by height, slope and land cover. Deterministic for the seed.
#include <cstdint>
#include <vector>

#include "foundation/Math.h"
#include "tools/islandgen/ObjectModels.h"
#include "tools/islandgen/ObjectSites.h"
#include "tools/islandgen/TerrainCover.h"
#include "tools/islandgen/TerrainShape.h"

// One catalogue slot as placement sees it.
struct SlotRule {
    int slot;           // catalogue slot 1 ... 63
    ModelKind kind;     // vegetation kind (unused for functional slots)
    float maxSlope;     // steepest ground it stands on (GroundSlope)
    float sink;         // how far below the ground its lowest point reaches, world units
    float leanDeg = -1; // bearing a leaning model leans towards, degrees; -1 upright
};

struct PlacedInstance {
    int x, y;
    int type; // catalogue slot
    float dz; // the model's lowest point relative to the ground at (x, y)
};

// One functional object type: its slot and its model's bounds (model z = 0 is the ground).
struct FunctionalType {
    int slot = 0;
    Bounds3 bounds{};
};

// The functional objects' types and the sites of the site-fitted ones.
struct FunctionalSlots {
    FunctionalType hut, stiltHut, cave, station, lava, torch;
    CaveSite caveSite;     // the cave model's z = 0 is the entrance floor
    FlatSite lavaSite;     // the lava model's z = 0 is the lava surface
    StreamSite streamSite; // kept clear of vegetation
    StreamSite flowSite;   // the live lava flow's line, kept clear too
    // The stretches of the stream and the lava flow: each its type and place.
    struct Stretch {
        FunctionalType type;
        int x = 0, y = 0;
        float minZ = 0;
    };
    std::vector<Stretch> stretches;
};

// The ground's steepness at a grid point: the largest height step to a neighbour (rise per unit).
float GroundSlope(const IslandShape& ground, int x, int y);

// Places everything; `route` is the fly-through's path, `walkStart` the walk mode's start.
// `marks` (optional) gets the groves' leaf litter and the paths for the land cover.
std::vector<PlacedInstance> PlaceObjects(const IslandShape& ground, const std::vector<SlotRule>& vegetation,
                                         const FunctionalSlots& functional, const std::vector<Vector3>& route,
                                         float walkStartX, float walkStartY, uint32_t seed,
                                         CoverMarks* marks = nullptr);
