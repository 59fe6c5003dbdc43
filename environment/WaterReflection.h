#pragma once
// The water reflection texture (advanced rendering mode): the scene seen from the camera
// mirrored in the water plane, rendered into a square texture before the frame is drawn.
#include "camera/Camera.h"
#include "external/terrain/TerrainDLL.h"

using StaticObjectsCallbackFn = StaticObjectsCallback;

// Draws the objects that stand above the water (the functional objects and the creatures the
// main view saw last frame) into the reflection, clipped to above the water, when
// reflect_func_obj is set. They live in layers above this one, so the frame driver hands the
// function in; null draws none.
using ReflectedObjectsFn = void (*)(const View& view);

void RenderWaterReflectionTexture(ReflectedObjectsFn drawObjects);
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

// The vegetation's sprite callback of the reflection pass (null: no objects), which the terrain
// library calls per sector: installed at start-up through SetWaterReflectionCallbacks
// (environment/Water.h) by the static objects' drawing (world/StaticObjects.cpp).
void SetReflectionObjectsCallback(StaticObjectsCallbackFn callback);
// Forgets the texture, the copy and the flag (tests).
void ResetWaterReflectionForTest();
