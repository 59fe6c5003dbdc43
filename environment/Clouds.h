#pragma once
// The cloud dome: seven translucent rings around the viewer that drift with the clock.
#include "environment/Backdrop.h"
#include "render/View.h"
#include "textures/FixedTextures.h"

// where: under the scene or behind its ground, like the sky box the dome lies over.
void DrawClouds(const View& view, Backdrop where = Backdrop::Underlay);

// Ring edge j (0..7): radius 64 j, height 5 - j * (eyeZ - W) * 0.0625 and opacity.
float CloudEdgeHeight(int edge, float eyeZ, float waterLevel);
float CloudEdgeOpacity(int edge);
// Whether ring `ring` (edges ring .. ring + 1) can change a pixel of a framebuffer with
// `colourBits` bits a channel: its opacity reaches half a step of that framebuffer.
bool CloudRingChangesPixels(int ring, int colourBits);
