#pragma once
// Textures of the shaded render modes: each batch's normal and HILO maps (made on first use by
// the loaders handed to InitOrbAnimationSubsystem) and the library's own small textures.
#include "external/anim/ModelData.h"

// The batch's unsigned normal map; a flat one when there is no source or it failed.
unsigned BatchNormalMap(DrawBatch& b);
// The batch's signed HILO map; a flat one likewise.
unsigned BatchHiloMap(DrawBatch& b);
// One white texel (for batches without a skin).
unsigned WhiteTexture();
// Lookup of two dot products: luminance = the first (diffuse), alpha = the second ^ 24.
unsigned LightLookupTexture();
// Name of the height image the bump maps are made from: "<skin>_bump.jpg" beside the skin when
// it exists, else the skin itself; empty without a skin.
std::string BumpSourceName(const std::string& texturePath);
