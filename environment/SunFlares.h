#pragma once
// The sun at a fixed bearing from the viewer: visibility by the depth at its pixel, the ground
// test, the glow billboard and the chain of eight lens flares.
#include "render/View.h"
#include "textures/FixedTextures.h"

// The sun's offset from the camera.
constexpr float kSunOffsetX = 0.0f, kSunOffsetY = -301.17645f, kSunOffsetZ = 130.0f;

void DrawSunAndFlares(const View& view);

// State read by the water glitter and by tests. The visibility test of every 6th call is asked
// of the GL then and its answer taken at the next call (a driver without the any-samples query
// reads the depth back at once).
bool SunVisible();
bool SunClearOfGround();
float SunGlowLevel();
// Back to the start state (not visible, glow 0, counters 0).
void ResetSunState();

// Flare weight w for the view angles (degrees); the chain is drawn when w > 0 and the heading
// is less than 70 degrees off the sun.
float FlareWeight(float heading, float pitch);
// Size of flare i (0..7) and its colour (clamped to 0.16 / 0.16 / 0.2) for weight w.
float FlareSize(int i);
void FlareColour(int i, float w, float rgb[3]);
