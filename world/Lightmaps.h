#pragma once
// Lightmaps of the lightmapped types: generated once (all cores) into the type's "_LM" directory
// as "lm_info.lmi" and the atlases "lm%d.cct" / "lm_view_%d.jpg", loaded on later runs unless the
// model is newer or the cache does not fit it.
#include "world/StaticCatalogue.h"

// Called when a lightmapped type's octree is built: loads its cache or generates it.
void GenerateOrLoadLightmaps(StaticObjectType& type);

// Threads the generation uses (0: all cores, the default).
void SetLightmapThreads(int threads);
// Seconds the last generation of a type took (0 when the cache was loaded), and how many
// generations ran since start-up.
double LastLightmapGenerationSeconds();
int LightmapGenerationCount();
