#pragma once
// Detail grass: tufts scattered over the terrain cells around the viewer, regenerated when the
// viewer has moved more than 6 cells, drawn each frame from the pipeline's fast memory with a
// radial mask that fades them out around the viewer.
#include "render/View.h"
#include "world/GrassField.h"

// Start-up, after the static objects: the four tuft models, the texture and the buffers. Nothing
// without the ground, with grass_density 0 or without fences.
void LoadGrass();
// The frame's grass pass.
void DrawDetailGrass(const View& view);
// Exit: models and buffers (the fast memory goes back to the pipeline).
void ReleaseGrass();

// The field as last generated, and the triangles the last pass drew (tests, benchmarks).
const GrassField& CurrentGrassField();
int GrassTrianglesDrawn();
