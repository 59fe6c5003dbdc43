#include "environment/WaterReflection.h"
void RenderWaterReflectionTexture() {}
unsigned int WaterReflectionTexture() { return 0; }
int WaterReflectionSize() { return 0; }
static double g_zero[16];
const double* WaterReflectionModelview() { return g_zero; }
const double* WaterReflectionProjection() { return g_zero; }
int FitReflectionTextureSize(int size, int) { return size; }
bool CameraMovedSinceReflection(const Camera&, const Camera&) { return true; }
bool ReflectionDueThisFrame(bool*, bool) { return true; }
void SetReflectionObjectsCallback(StaticObjectsCallbackFn) {}
void ResetWaterReflectionForTest() {}
