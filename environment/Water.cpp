#include "environment/Water.h"
void DrawFarSea() {}
void DrawSeaBed() {}
void DrawMirroredWorld() {}
void DrawWater(bool, bool) {}
float WaterSurfaceOpacity(float, float) { return 0; }
float CausticsFrame() { return 0; }
void SetCausticsFrame(float) {}
void SetWaterReflectionCallbacks(StaticObjectsCallbackFn, StaticObjectsCallbackFn) {}
