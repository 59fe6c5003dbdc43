#pragma once
// Drawing of the static objects (trees, rocks, buildings); the catalogue and the visibility sets
// are in world/StaticCatalogue.h and world/Visibility.h.
#include "external/terrain/TerrainDLL.h"
#include "world/StaticCatalogue.h"
#include "world/Visibility.h"

// The terrain library's callback for the objects of the sectors in view.
void DrawStaticObjects(list<CStaticObject>* objects, list<CStaticObject>* shadowCandidates, float distance,
                       unsigned char drawAll);
// The frame's static-object pass: vegetation through the terrain library (when on), then the
// functional objects and the shadows.
void DrawStaticObjectsPass(bool vegetation);
