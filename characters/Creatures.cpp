#include "characters/Creatures.h"

// No creatures yet.
void LoadCreatureKinds() {}
void LoadRoster() {}
void SpawnCreatures() {}
void DrawAnimations() {}
void ReleaseCreatures() {}
void ReleaseAnimModels() {}
void JumpToCreature(const char*) {}
