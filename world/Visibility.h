#pragma once
// Visibility sets of the enterable objects: for each octree leaf of a lightmapped functional
// type, the terrain sectors that can be seen from inside it, rendered on demand in
// sector-code colours and kept in "pvs.pvs" beside the model.
#include "world/StaticCatalogue.h"

// Once per frame: the functional object holding the viewer becomes the current visibility
// object; returns its leaf's set (null outdoors, in caves, or with m_pvs off).
const unsigned char* FindIndoorVisibility(float x, float y, float z);
// True when the last lookup found the viewer inside an object (also caves, also with m_pvs off).
bool IsViewerInsideObject();
// The frame's indoor facts from one lookup: the viewer inside an enterable object (caves and
// m_pvs off included: the view's near plane and the mirrored world go by this), and the set the
// terrain pass is given (null outdoors, in caves, with m_pvs off).
struct IndoorView {
    const unsigned char* visibility = nullptr;
    bool indoors = false;
};
IndoorView FindIndoorView(float x, float y, float z);

// Renders the leaf's set of a type's instance at `objectPosition` from 27 sample points and four
// headings.
void CreateLeafPVS(StaticObjectType& type, OctreeLeaf& leaf, const Vector3& objectPosition);
// Sets the bits of a read-back 128 x 128 RGB image into `set` (the sector and its eight
// neighbours per coded pixel); false when a pixel decoded outside 0..1023 ended the scan.
bool AddSectorsFromImage(const unsigned char* rgb, int width, int height, unsigned char* set);
// The sector-code colour of sector k (red, green, blue bytes).
void SectorCodeColour(int sector, unsigned char rgb[3]);

// "pvs.pvs" in the type's visibility directory. Loading refuses only a file too short for the
// tree (its sets are then rendered again); mismatched leaf ids and bytes past the records are
// reported and the sets used. Saving is atomic.
bool SaveTypeVisibility(const StaticObjectType& type);
bool LoadTypeVisibility(StaticObjectType& type);
// Debugging: the leaf boxes of the type's octree, green with a set, red without (current matrices).
void DrawOctreeBounds(const StaticObjectType& type);
// The leaf boxes of the object holding the viewer at its place, in developer mode while the
// scene is drawn as wire frames (the frame driver calls it after the static objects).
void DrawIndoorObjectBounds();
// Renders the sets of every leaf that has none, for an instance at objectPosition (Escape aborts).
void PrepareTypeVisibility(StaticObjectType& type, const Vector3& objectPosition);

// A leaf's set, rendered first when it has none or bRecalcThisPVS asks for it again (for the
// current visibility object).
const unsigned char* PrepareLeafVisibility(OctreeLeaf& leaf);
// Escape held during a pass over all leaves; the console line that reports the abort.
bool VisibilityAbortRequested();
void ReportVisibilityAbort();
