#pragma once
// The placed effects of the level ("data\partsys.lst").

constexpr int kPlacedEffectStorm = 2; // "BFStorm": raises a butterfly swarm

void LoadPlacedEffects();
void DrawPlacedEffects();
void ReleasePlacedEffects();
void RemoveAllPlacedEffects();
void AddPlacedEffect(int x, int y, int type, int mode, float size, float height);
