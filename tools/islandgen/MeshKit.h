#pragma once
// A small kit for building low-poly models in code: boxes, prisms, lathed and branching tubes,
// bent leaf cards, crossed cards and the footing that reaches into uneven ground. Faces wind
// counter-clockwise seen from outside, so the plane normal points outwards.
#include <functional>
#include <vector>

#include "foundation/Math.h"
#include "tools/islandgen/QgfWriter.h"

struct KitVertex {
    Vector3 p, n;
    float u, v;
};

struct KitMesh {
    std::vector<KitVertex> vertices;
    std::vector<QgfOutFace> faces;

    int Vertex(Vector3 p, Vector3 n, float u, float v);
    void Tri(int a, int b, int c, int material);
    // a, b, c, d counter-clockwise seen from the front.
    void Quad(int a, int b, int c, int d, int material);
    void Append(const KitMesh& other);
    int Triangles() const { return int(faces.size()); }
    QgfOutGeometry ToGeometry() const;
};

struct Vec2 {
    float x, y;
};

// Texture rectangle of a card: u0..u1 across, v0..v1 from base to tip.
struct UvRect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

// An orthonormal frame with a uniform scale: p' = origin + scale * (x px + y py + z pz).
struct Frame {
    Vector3 origin{0, 0, 0};
    Vector3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    float scale = 1;
};
// The frame turned by `degrees` about the vertical axis.
Frame TurnedFrame(Vector3 origin, float degrees, float scale = 1);
// Adds `part` to `into` placed by the frame (normals turned with it).
void Place(KitMesh& into, const KitMesh& part, const Frame& frame);
// Scales the axes separately (normals corrected).
void Stretch(KitMesh& mesh, float sx, float sy, float sz);
// Moves every vertex by f(p); afterwards call SmoothNormals.
void Displace(KitMesh& mesh, const std::function<Vector3(Vector3)>& f);
// Vertex normals as the area-weighted mean of the faces meeting at each position.
void SmoothNormals(KitMesh& mesh);

// Axis-aligned box; texture coordinates are world units times uvPerUnit on every side, so a
// texture keeps its scale. `sides` bit mask: 1 -x, 2 +x, 4 -y, 8 +y, 16 bottom, 32 top.
void Box(KitMesh& mesh, Vector3 lo, Vector3 hi, int material, float uvPerUnit, int sides = 63);
// A flat quad a, b, c, d (counter-clockwise seen from the front) with its face normal and
// texture coordinates projected along its dominant axis (world units times uvPerUnit).
void FlatQuad(KitMesh& mesh, Vector3 a, Vector3 b, Vector3 c, Vector3 d, int material, float uvPerUnit);
void FlatTri(KitMesh& mesh, Vector3 a, Vector3 b, Vector3 c, int material, float uvPerUnit);
// A six-sided solid from eight corners: c[0..3] the bottom counter-clockwise seen from above,
// c[4..7] the top corners above them (slanted roofs, ramps, tilted beams).
void Prism(KitMesh& mesh, const Vector3 c[8], int material, float uvPerUnit, int sides = 63);
// Vertical prism over a counter-clockwise convex polygon, from z0 to z1.
void Extrude(KitMesh& mesh, const std::vector<Vec2>& polygon, float z0, float z1, int material,
             float uvPerUnit, bool capTop, bool capBottom);
// The footing under a model: the footprint's walls from `top` down to `top - depth`, so a model
// standing on a slope shows no gap on its downhill side.
void TerrainBase(KitMesh& mesh, const std::vector<Vec2>& footprint, float top, float depth, int material,
                 float uvPerUnit);

struct Ring {
    float r, z;
};
// Surface of revolution about the z axis through the profile (bottom to top). Rings of radius 0
// close the surface with a fan. u runs uRepeat times around, v is the profile length times
// vPerUnit.
void Lathe(KitMesh& mesh, const std::vector<Ring>& profile, int sides, int material, float uRepeat,
           float vPerUnit);
// A tube along a path with a radius per point (trunks, limbs); closed at the end when the last
// radius is 0.
void Branch(KitMesh& mesh, const std::vector<Vector3>& path, const std::vector<float>& radii, int sides,
            int material, float uRepeat, float vPerUnit);
// A leaf or frond: a strip from `base` along `dir`, curving down by `droop` x length at the tip,
// `width` across at its widest (shape(t) scales it along the length), folded into a shallow V
// by `fold` x width. Uses `segments` steps.
void LeafCard(KitMesh& mesh, Vector3 base, Vector3 dir, float length, float width, float droop, float fold,
              int segments, const UvRect& uv, int material, const std::function<float(float)>& shape);
// `count` upright cards crossing at the centre (tufts, reeds, bush fill).
void CrossedCards(KitMesh& mesh, Vector3 centre, float width, float height, int count, float startDegrees,
                  const UvRect& uv, int material);
