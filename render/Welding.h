#pragma once
// Vertex welding: a triangle list of pipeline vertices turned into unique vertices and an index
// list, cached beside the level data as ".cbb" (vertices) and ".cbi" (indices).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/List.h"
#include "render/Pipeline.h"
#include "render/VertexWelding.h"

// On return vertices[0 .. count) are the unique vertices and `indices` holds one index per input
// corner. Caches "<name minus 4>.cbb/.cbi" are used when they are sound for this input; else the
// welding runs and rewrites both (atomically).
void IndexVertices(PipelineVertex* vertices, int& count, list<int>& indices, const char* name);
