#pragma once
// The 24 far-sprite views of a static-object type: loaded from the type's "_far" cache or
// rendered offscreen (128 x 128, the background made transparent) and cached there.
#include <string>

#include "world/StaticCatalogue.h"

void GenerateSprites(StaticObjectType& type);

// The cache file of view k: "<model minus 4>_far\far_<size %.2f>_<k>.cct".
std::string SpriteFileName(const StaticObjectType& type, int view);
// Views rendered (not loaded) since start-up.
int RenderedSpriteViews();
