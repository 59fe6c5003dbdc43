#pragma once
// The static-object catalogue (trees, rocks, buildings) and its drawing.
#include "external/terrain/TerrainDLL.h"

void PreloadStaticObjects();
void ReleaseStaticObjectTypes();
// True once at least one object class is loaded; the static-object pass needs it.
bool StaticObjectClassesLoaded();
// The functional object holding the viewer, if any, and its visibility bytes (null outdoors).
const unsigned char* FindIndoorVisibility(float x, float y, float z);

// The terrain library's callback for the objects of the sectors in view.
void DrawStaticObjects(list<CStaticObject>* objects, list<CStaticObject>* shadowCandidates, float distance,
                       unsigned char drawAll);
// The frame's static-object pass: vegetation through the terrain library (when on), then the
// functional objects and the shadows.
void DrawStaticObjectsPass(bool vegetation);
