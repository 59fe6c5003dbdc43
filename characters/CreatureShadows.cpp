// Creature shadows and the render-to-texture schedulers (the shadow work fills these in).
#include "characters/CreatureShadows.h"

void UpdateCubeMaps() {}
void UpdateShadowTextures() {}
void DrawProjectedShadow(float, float, const CreatureDrawState&) {}
void DrawBlobShadow(float, float, float, float) {}
