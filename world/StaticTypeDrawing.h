#pragma once
// The drawing data of a static-object type: its welded vertices, index array, material batches,
// vertex-buffer handle and shadow. Built by the drawing module (CreateBufferForPip) when the
// type loads; the catalogue only owns it.
#include <vector>

#include "foundation/List.h"
#include "render/Pipeline.h"

struct StaticTypeDrawing {
    std::vector<PipelineVertex> vertices; // a copy of what went into the pipeline
    std::vector<int> indices;
    // Parallel batch lists: first index, end index (exclusive), material slot, lightmap (-1 = none).
    list<int> batchStart, batchEnd, batchMaterial, batchLightmap;
    std::vector<int> batchLow, batchHigh; // lowest and highest vertex each batch reads
    int vertexBuffer = -1;                // pipeline vertex handle, -1 when none
    int firstDetailBatch = -1;            // -1 when none
    int minIndex = 0, maxIndex = 0;       // range of the index array (range-limited draws)
    unsigned int shadowTexture = 0;
    double shadowProjection[16] = {};
    double shadowModelview[16] = {};
    int shadowTriangles = 0;
    float lastDrawn[3] = {}; // position of the most recently drawn instance
    // Brightness of the type's sprites in shade, as its mesh looks there next to its lit look
    // (set with the sprite views).
    float spriteShade = 0.75f;
};
