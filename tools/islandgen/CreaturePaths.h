#pragma once
// Where the creatures of each demo mode stand and go: the rosters ("data\demo%d\anim.lst") and
// the timed key points of the movie ("data\demo%d\waypoint\anim_wp_%d.lst").
//
// The movie (demo 1) shows a T-Rex on the beach, a swimmer in the bay beside it, a Brachiosaur
// herd at the lagoon, raptors on the slope above it and flyers circling the volcano, each where
// and when the camera passes. Demos 2 to 4 (which load only the T-Rex) put T-Rexes in front of
// the camera's first stretch; the interactive level (demo 0) gets free creatures near the start.
#include <cstdint>
#include <vector>

#include "characters/Waypoints.h"
#include "tools/islandgen/CreatureBodies.h"
#include "tools/islandgen/TerrainShape.h"

struct PlacedCreature {
    CreatureKind kind;
    float x, y, heading;        // roster position and heading (degrees)
    std::vector<Waypoint> keys; // empty: the creature acts on its own
};

struct CreatureLevel {
    std::vector<PlacedCreature> creatures;
};

// Movement per clock step of each kind's walk (and of the swimmer's and flyer's loops).
struct KindSpeeds {
    float walk[kCreatureKindCount];
    float run[kCreatureKindCount];
};

constexpr int kDemoLevels = 5;
// `ground` is the island's landform; levels 0 to 4.
std::vector<CreatureLevel> PlanCreatureLevels(const IslandShape& ground, uint32_t seed,
                                              const KindSpeeds& speeds);

// The ground height the program's creatures stand on (bilinear, like the terrain library's
// approximate height), and the water level.
float GroundHeight(const IslandShape& ground, float x, float y);
