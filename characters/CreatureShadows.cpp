#include "characters/CreatureShadows.h"

void UpdateCubeMaps() {}
void UpdateShadowTextures() {}
