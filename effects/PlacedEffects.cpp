#include "effects/PlacedEffects.h"

void LoadPlacedEffects() {}
void DrawPlacedEffects() {}
void ReleasePlacedEffects() {}
void RemoveAllPlacedEffects() {}
void AddPlacedEffect(int, int, int, int, float, float) {}
