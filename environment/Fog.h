#pragma once
#include "render/View.h"
// Fog: the haze colour (also the clear colour of every frame), the linear fog ranges and the
// tint over the part of the view below the water surface.

// fog_r / fog_g / fog_b of engine.ini (defaults 0.5, 0.7, 1.0), each x 0.8333333.
extern float fog_r, fog_g, fog_b;
// (fog_r, fog_g, fog_b, 0): GL_FOG_COLOR and the terrain library's fog colour.
extern float g_fogColor[4];
// Reads the colour from engine.ini and builds the colour vector (once, at initialisation).
void ReadFogColour();

// Fog ranges by kind of geometry.
constexpr float kStaticObjectFogStart = 102.0f, kStaticObjectFogEnd = 716.8f;
constexpr float kWaterFogStart = 51.0f, kWaterFogEnd = 512.0f;
constexpr float kFarSeaFogStart1 = 10.24f, kFarSeaFogEnd1 = 102.4f;
constexpr float kFarSeaFogStart2 = 10.0f, kFarSeaFogEnd2 = 179.2f;
// (0.7 r, 0.7 g, 0.7 b, 0).
void WaterFogColour(float out[4]);

// Linear fog from start to end in the given colour, enabled, only while bGLFog is on.
void SetLinearFog(float start, float end, const float* colour);

// The under-water tint for this frame's eye height and water level.
void DrawUnderWaterFog(const View& view);
// The same with the heights given; returns the fraction of the view height tinted (0 = none).
float DrawUnderWaterFogAt(const View& view, float waterLevel, float eyeZ);
// The fraction tinted from the near-plane corner heights z0 (bottom) and z1 (top); 0 for none.
float UnderWaterFogFraction(float waterLevel, double z0, double z1);
