#pragma once
// Creature kinds, the roster, simulation and drawing.

void LoadCreatureKinds();
void LoadRoster();
void SpawnCreatures();
// Simulation and drawing of every creature, the timeline first.
void DrawAnimations();
void ReleaseCreatures();
// Releases the animated models of every creature kind.
void ReleaseAnimModels();
// Moves the camera to the next creature whose model name contains the text.
void JumpToCreature(const char* text);
