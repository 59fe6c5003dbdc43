#pragma once
// The placed effects of the level ("data\partsys.lst").

void LoadPlacedEffects();
void DrawPlacedEffects();
void ReleasePlacedEffects();
