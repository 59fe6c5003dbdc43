#pragma once
// Where the creatures of each demo mode stand and go: the rosters ("data\demo%d\anim.lst") and
// the timed key points of the movie ("data\demo%d\waypoint\anim_wp_%d.lst").
//
// The movie (demo 1) is planned round its creatures: two T-Rexes walk the south beach and roar,
// a swimmer cruises off it, a Brachiosaur herd browses the lagoon's inland shore, raptors dash
// across the slope above it and flyers circle the crater. The camera paths (CameraPaths) are
// then composed on them. Demos 2 to 4 (which load only the T-Rex) keep the beach's T-Rexes; the
// interactive level (demo 0) gets free creatures near the start.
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

// What the planner needs of each kind: movement per clock step of its walk (and of the
// swimmer's and flyer's loops) and run, and its size.
struct KindSpeeds {
    float walk[kCreatureKindCount];
    float run[kCreatureKindCount];
    float length[kCreatureKindCount]; // the body's largest extent, world units
};

// The places of the island the movie is built round, found on the height grid.
struct MovieSites {
    Vector3 summit;         // highest ground (z its height)
    Vector3 crater;         // the crater floor's deepest point
    Vector3 beach;          // the middle of the south beach, a little above the shore
    Vector3 along, seaward; // unit ground directions there: along the coast (eastwards), out to sea
    Vector3 lagoon;         // the middle of the lagoon's water (or a point on the north-east coast)
    Vector3 herd;           // the lagoon's inland shore, where the herd browses
    Vector3 lagoonOut;      // unit direction from the herd out across the lagoon
    float beachRadius = 0;  // the beach's distance from the summit
};
MovieSites FindMovieSites(const IslandShape& ground);

// A point on the south beach `s` units along the coast (eastwards) from its middle and `out`
// units seawards of the walking line (negative: inland); z the ground there.
Vector3 BeachPoint(const IslandShape& ground, const MovieSites& sites, float s, float out);

constexpr int kDemoLevels = 5;
// `ground` is the generated height grid; levels 0 to 4.
std::vector<CreatureLevel> PlanCreatureLevels(const IslandShape& ground, const KindSpeeds& speeds);

// The ground height the program's creatures stand on (bilinear, like the terrain library's
// approximate height).
float GroundHeight(const IslandShape& ground, float x, float y);
