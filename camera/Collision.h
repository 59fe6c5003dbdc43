#pragma once
// Camera collision: a sphere around the eye swept along the frame's displacement through the
// triangles of nearby static objects and of a small patch of terrain, stopped just short of the
// first contact and slid along it, recursively.
#include <cstdint>

#include "foundation/List.h"
#include "foundation/Math.h"

// Walking: radius 0.7, centre 0.95 below the eye. Flying: radius 0.5, centre at the eye.
constexpr float kWalkSphereRadius = 0.7f;
constexpr float kWalkSphereOffset = 0.95f;
constexpr float kFlySphereRadius = 0.5f;
// Surfaces whose normal has a larger z count as ground the viewer can stand on.
constexpr float kWalkableNormalZ = 0.3f;
// Slides nested deeper than this are abandoned (depths 0 to 8).
constexpr int kMaxSlideDepth = 8;

// One triangle as the collision sees it: world-space corners and the stored unit normal.
// noOcclusion marks alpha-tested or blended materials, whose back faces still block.
struct CollisionTriangle {
    Vector3 k0, k1, k2;
    Vector3 normal;
    int32_t noOcclusion;
    int32_t stamp; // -1 when built; the object pass writes its test stamp here
};

// Where the terrain side of the collision comes from. The default asks the terrain library;
// tests install a height field of their own.
struct CollisionTerrain {
    float (*zSafe)(int x, int y);    // corner height, also off the grid
    int (*holeValue)(int x, int y);  // 0 at a hole
    float (*aprZ)(float x, float y); // interpolated ground height
};
void SetCollisionTerrain(const CollisionTerrain& terrain);
void UseTerrainLibraryForCollision();
// The interpolated ground height from the current terrain source.
float CollisionGroundHeight(float x, float y);

// The static objects' side. The static-object module installs a query that walks the placed
// objects of the sector lists around the sphere (GetObjectsInSector at the rounded centre, range
// 16) and, for each object with a loaded type:
//   if (!CollisionObjectInReach(pass, position, halfExtents)) skip it;
//   BeginCollisionObject(pass);
//   for each near triangle (around CollisionCentre(pass) - position, half-size radius + 2):
//       CollideObjectTriangle(pass, position, corners, normal, noOcclusion, &triangle.stamp);
// The rules (size and reach, stamps, back faces, push-out) stay here.
struct CollisionObjectPass;
using CollisionObjectQuery = void (*)(CollisionObjectPass* pass);
void SetCollisionObjectQuery(CollisionObjectQuery query);
Vector3 CollisionCentre(const CollisionObjectPass* pass);
float CollisionRadius(const CollisionObjectPass* pass);
// False for types lower than 1.5 (z half-extent) and for objects farther than radius +
// half-extent + 2 from the centre on some axis.
bool CollisionObjectInReach(const CollisionObjectPass* pass, const Vector3& position,
                            const Vector3& halfExtents);
// Starts a new object: increases the test stamp.
void BeginCollisionObject(CollisionObjectPass* pass);
// The stamp the next object will get.
uint32_t NextCollisionStamp();
// Tests one triangle of the current object (object-space corners, translated by position). A
// triangle whose stamp already equals this object's stamp is skipped; otherwise it is stamped.
void CollideObjectTriangle(CollisionObjectPass* pass, const Vector3& position, const Vector3& k0,
                           const Vector3& k1, const Vector3& k2, const Vector3& normal, int noOcclusion,
                           int32_t* stamp);

// The frame's collision step: moves the eye by (dx, dy, dz) as far as the world lets it and
// returns 1 when the sphere rests on walkable ground. Writes only the eye position.
uint8_t CameraCollide(float& x, float& y, float& z, float dx, float dy, float dz);

// One level of the slide recursion; 1 when this level found a collision. Moves the centre and
// rewrites the displacement in place.
int CollideAndSlide(Vector3& centre, Vector3& displacement, float radius, int depth,
                    list<CollisionTriangle>& patch);

// The terrain patch around grid (x, y): two upward triangles per cell without a hole.
list<CollisionTriangle>& BuildTerrainTriangles(int x, int y, int range);

// Clears the patch, the history and the flags (tests; program exit).
void ResetCollision();

// Geometry helpers.
// Distance along V from O to the plane through P with normal N (N and V are normalised first).
float RayPlaneDistance(const Vector3& planePoint, const Vector3& planeNormal, const Vector3& origin,
                       const Vector3& direction);
// Distance along V from O to the first point on the sphere, or -1 when the ray misses it.
float RaySphereDistance(const Vector3& origin, const Vector3& direction, const Vector3& centre, float radius);
// The nearest point to P on the three edges (K0 K1, K1 K2, K2 K0); an earlier edge wins ties.
Vector3 ClosestPointOnTriangleEdges(const Vector3& k0, const Vector3& k1, const Vector3& k2,
                                    const Vector3& p);
// Moller-Trumbore without a limit on the line parameter: does the line cross the triangle?
bool LineHitsTriangle(const Vector3& origin, const Vector3& direction, const Vector3& k0, const Vector3& k1,
                      const Vector3& k2);
// The upward-facing unit plane normal (k0 - k1) x (k1 - k2); zero for a degenerate triangle.
Vector3 TriangleNormal(const Vector3& k0, const Vector3& k1, const Vector3& k2);
