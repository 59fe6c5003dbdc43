#pragma once
// Questions asked of the placed static objects: the triangles near a point of a type, the first
// object a segment hits, whether a point is near or inside a functional object, and the
// triangle list and octree building of a type.
#include "foundation/List.h"
#include "foundation/Math.h"
#include "world/StaticCatalogue.h"

// One run of triangle pointers (a leaf's array, or a small type's flat array).
struct TriangleRun {
    StaticTriangle* const* triangles;
    int count;
};

// Builds the type's triangle list with the options (flat objects and reeds keep none, caves
// always keep theirs).
void BuildTriangleList(StaticObjectType& type, const TriangleListOptions& options);
// The triangle list and either the octree (more than 500 faces, or lightmapped) or the flat
// pointer array; lightmapped types then get their lightmaps through the catalogue hook.
void BuildStaticTypeOctree(StaticObjectType& type);

// The runs near `point` (object space), half-size r: the octree leaves overlapping the cube
// that hold triangles, or the flat array when the point is within the half-extents grown by r.
// Appends to `runs` (which is emptied first).
void GetNearTriangles(const StaticObjectType& type, const Vector3& point, float halfSize,
                      list<TriangleRun>& runs);

// The first placed object whose triangles the segment hits (start's sector, range 16), or null.
// Near triangles are taken around the start with half-size frameTimeFactor x factor + 0.25.
CStaticObject* FindObjectHitBySegment(float x1, float y1, float z1, float x2, float y2, float z2,
                                      float factor);
// A functional object whose half-extents + 16 cover (x, y).
bool IsNearFunctionalObject(float x, float y);
// A functional object whose half-extents hold the point (z from the object's height).
bool IsInsideFunctionalObject(float x, float y, float z);
// Hands the two tests above to the butterflies and the rain (they keep out of buildings).
void InstallFunctionalObjectTests();

// Installs the camera collision's object query (walking into trunks and walls): the placed
// objects of the sector lists around the sphere (range 16).
void InstallStaticCollision();
// The query's work on given sector lists (tests hand in their own).
struct CollisionObjectPass;
void CollideWithStaticObjects(CollisionObjectPass* pass, list<list<CStaticObject>*>* sectors);
