#pragma once
// The water reflection texture (advanced rendering mode): the scene seen from the camera
// mirrored in the water plane, rendered into a square texture before the frame is drawn.
#include "camera/Camera.h"
#include "external/terrain/TerrainDLL.h"

// What the reflection shows of the layers above this one, handed in by the frame driver, which
// knows them. Null draws none.
struct ReflectedScene {
    // The vegetation's sprites, which the terrain library calls per sector in view.
    StaticObjectsCallback vegetation = nullptr;
    // The objects standing above the water (the functional objects and the creatures the main
    // view saw last frame), clipped to above the water, when reflect_func_obj is set.
    void (*objects)(const View& view) = nullptr;
};

void RenderWaterReflectionTexture(const ReflectedScene& scene);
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

// Forgets the texture, the copy and the flag (tests).
void ResetWaterReflectionForTest();
