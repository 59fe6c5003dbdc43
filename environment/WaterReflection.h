#pragma once
// The water reflection texture (advanced rendering mode): the scene seen from the camera
// mirrored in the water plane, rendered into a square texture before the frame is drawn.
#include "camera/Camera.h"
#include "external/terrain/TerrainDLL.h"

using StaticObjectsCallbackFn = StaticObjectsCallback;

void RenderWaterReflectionTexture();
// Whether the reflection is made at all: the advanced mode, outside the shader demos.
bool WaterReflectionRuns();

// The texture (0 until the first pass), its size and the matrices captured by the last pass.
unsigned int WaterReflectionTexture();
int WaterReflectionSize();
const double* WaterReflectionModelview();
const double* WaterReflectionProjection();

// water_refl_tex_size halved until it is no larger than the window height.
int FitReflectionTextureSize(int size, int windowHeight);
// More than 0.02 units or 0.3 degrees away from the stored copy.
bool CameraMovedSinceReflection(const Camera& stored, const Camera& now);
// The alternation: flips *flag; false when the flag was off and the camera is still.
bool ReflectionDueThisFrame(bool* flag, bool moved);

// The static-object callback of the reflection pass (null: no objects).
void SetReflectionObjectsCallback(StaticObjectsCallbackFn callback);
// What the reflection draws of the functional objects (and creatures) when reflect_func_obj
// is set (null: nothing).
void SetReflectedFunctionalObjectsCallback(void (*draw)(const View&));
// Forgets the texture, the copy and the flag (tests).
void ResetWaterReflectionForTest();
