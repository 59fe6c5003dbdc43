#pragma once
#include "render/View.h"
// The shoreline at a distance. Where the ground leaves the sea at a shallow slope far from the
// viewer, the depth buffer cannot tell the ground from the water plane, and the layers drawn at
// the water level took whole rows of the beach in steps. A mask of the land, made once from the
// terrain's heights, settles those pixels before the sea is drawn.

// For the water plane's pixels over land along the coasts (and only where the ground has not
// already hidden the plane), writes a depth just in front of the water; colour is untouched.
// Every layer drawn at the water level afterwards stops at the true shoreline.
void SealShoreline(const View& view);

// The mask for a ground height: 255 under water, 0 on land, 128 at the water level, one world
// unit from one end to the other, so that filtering puts the shoreline between grid points.
unsigned char ShoreMaskValue(float groundZ, float waterLevel);

// Forgets the mask (tests, after another terrain is loaded).
void ResetShorelineForTest();
