#include "environment/Water.h"

void RenderWaterReflectionTexture() {}
void DrawFarSea() {}
void DrawSeaBed() {}
void DrawMirroredWorld() {}
void DrawWater(bool, bool) {}
