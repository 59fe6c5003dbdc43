#include "characters/Creatures.h"

#include "characters/Timeline.h"
#include "characters/Waypoints.h"
#include "foundation/RunValues.h"

// No creature kinds yet: the roster is empty, but the level's camera paths load and the
// timeline runs, so the fly-through works.
void LoadCreatureKinds() { LoadRoster(); }
void LoadRoster() { SpawnCreatures(); }
void SpawnCreatures() { LoadCameraPaths(g_run.demoMode); }
void DrawAnimations() {}
void ReleaseCreatures() {}
void ReleaseAnimModels() {}
void JumpToCreature(const char*) {}
