#include "effects/PlacedEffects.h"

void LoadPlacedEffects() {}
void DrawPlacedEffects() {}
void ReleasePlacedEffects() {}
