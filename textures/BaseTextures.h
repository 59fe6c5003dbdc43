#pragma once
// The fixed textures of start-up, each in its fixed texture name (water 3, clouds 4, sun 5,
// glow 6, flares 7-10, sky 11-13, map 1 and 2, pricel 15, floor 17, caustics from 500).
#include "textures/FixedTextures.h"

// Loads the table; with the landscape on also the sky, water, flares and caustics, and reads
// `rain` of "data\map.ini" into *rain (left as it is when the key is missing). False when a
// caustics frame is missing (the start-up cannot go on).
bool LoadBaseTextures(bool landscape, int* rain);
