#pragma once
// What a free creature decides and how it moves: prey, enemies, flight, hunt, idling near its
// home, and the steering around steep ground and obstacles.
#include "characters/Creatures.h"
#include "foundation/Math.h" // AngleDifference

// The idle animations a resting walker picks from.
constexpr int kIdleAnimations = 7;
extern const char* const kIdleTable[kIdleAnimations];

// The heading of the ground direction (dx, dy): atan2 in degrees plus 90.
float DirectionOf(float dx, float dy);

// One frame of a creature: its key points on the timeline, or its own decisions and steps.
// dt is the frame-time factor the creature gets (0 while everything is stopped).
void UpdateCreature(Creature& c, float dt);
// The editor's two red markers beside a creature (the selected one).
void DrawSelectionMarkers(const Creature& c);
void Think(Creature& c, float dt);
void Move(Creature& c, float dt);
// Plays one of the kind's sounds at the place, at most once a second per kind.
void PlayRandomSound(Orb_AnimMesh& kind, const char (*sounds)[128], float x, float y, float z);

// The ground the creatures stand on and probe (the terrain library's GetAprZ; tests give
// their own, null restores it).
void SetCreatureGround(float (*height)(float x, float y));

// The random numbers of the decisions: 0 .. 32767, from a seed of our own (tests set it).
int CreatureRandom();
void SeedCreatureRandom(unsigned seed);
