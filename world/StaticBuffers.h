#pragma once
// The drawing buffers of a static-object type: its faces sorted into material batches (and
// lightmap batches for lightmapped types), welded into shared vertices with an index array, and
// put into the vertex pipeline.
#include "world/StaticCatalogue.h"

// Lightmapped types: batches per (first-geometry flag, material, lightmap), the first batch of
// the second pass marking the detail batches. `faceLightmaps` holds one record per face; null
// when the type has none yet (every face then takes white vertex colours).
void CreateBufferForPip(StaticObjectType& type, const FaceLightmap* faceLightmaps);
// Types without lightmap coordinates: batches per (first-geometry flag, material).
void CreateBufferForPipNoLMap(StaticObjectType& type);
// The form the catalogue's load step calls.
void CreateStaticTypeBuffers(StaticObjectType& type);

// The welded-index cache name of a type: "<model minus 4><size %.2f>i.qgf" ("o" without lightmaps).
void StaticIndexCacheName(const StaticObjectType& type, bool lightmapped, char* out, int outBytes);
