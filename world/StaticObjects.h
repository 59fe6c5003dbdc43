#pragma once
// Drawing of the static objects (trees, rocks, buildings) each frame: the instances the terrain
// library selects, culled by distance, view and terrain, near ones as meshes and far ones as
// sprites; the functional objects in a pass of their own; their shadows; the reflection forms.
// The catalogue and the visibility sets are in world/StaticCatalogue.h and world/Visibility.h.
#include "external/terrain/TerrainDLL.h"
#include "world/StaticCatalogue.h"
#include "world/Visibility.h"

constexpr int kMaxFarObjects = 128;

// The terrain library's callback for the objects of the sectors in view.
void DrawStaticObjects(const View& view, list<CStaticObject>* objects, list<CStaticObject>* shadowCandidates,
                       float distance, unsigned char drawAll);
// The frame's static-object pass: vegetation through the terrain library (when on), then the
// functional objects and the shadows.
void DrawStaticObjectsPass(const View& view, bool vegetation);
// The functional objects (buildings, caves): the main pass, or (mainPass false) their form in
// the water reflection (no distances recomputed, nothing above the water level + 8).
void DrawFunctionalObjects(const View& view, bool mainPass);
// A far functional object's sprite: lit, whatever the shade at its place.
void DrawFunctionalObjectSprite(const View& view, const StaticObjectType& type, const CStaticObject& object);

// The sprite callbacks of the reflections, which the frame driver hands to them: the
// reflection-texture pass, and the mirrored world (also the environment cube maps).
void DrawReflectionObjects(const View& view, list<CStaticObject>* objects,
                           list<CStaticObject>* shadowCandidates, float distance, unsigned char drawAll);
void DrawMirroredObjects(const View& view, list<CStaticObject>* objects,
                         list<CStaticObject>* shadowCandidates, float distance, unsigned char drawAll);

// Start-up, before the types load: gives the catalogue its drawing steps (buffers, shadows).
void InstallStaticObjectDrawing();

// What the static objects cost per frame on average since start-up (for the benchmark's log).
struct StaticDrawAverages {
    double triangles, drawCalls, objects;
    int frames;
};
StaticDrawAverages StaticDrawPerFrame();
// Shutdown, before the types are released: "Static objects per frame: ..." into the log, and the
// reflective water's cube-map client given back.
void ReleaseStaticObjectDrawing();
