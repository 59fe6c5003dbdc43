#pragma once
// CIndexedMesh: one static model merged from its geometry file into faces, positions, normals,
// texture coordinates, materials and lights, with the operations the catalogue and the grass
// apply after loading.
#include <cstdint>
#include <vector>

#include "foundation/List.h"
#include "foundation/Math.h"
#include "render/MaterialSlot.h"

constexpr int kMeshMaterialSlots = 128;
constexpr int kMeshTexturePathBytes = 128; // 127 characters and the terminator
// Corners closer than this make a face degenerate.
constexpr float kDegenerateCornerDistance = 0.0025f;
// Frames of an animated ("_anim") texture.
constexpr int kMaxAnimationFrames = 16;

// Materials are the vertex pipeline's slots (BeginMaterial sets them up).
using MeshSurfaceKind = SurfaceKind;
using MeshMaterial = MaterialSlot;
static_assert(sizeof(MeshMaterial().texturePath) == kMeshTexturePathBytes, "path field of 128 bytes");

struct MeshFace {
    int position[3];
    int texCoord[3];
    int normal[3]; // equal to the position indices when loaded
    int material;
    int unused;
    uint8_t firstGeometry; // 1 for faces of the file's first geometry
};

struct MeshTexCoord {
    float u, v;
};

struct MeshLight {
    float x, y, z;
    float outerRange;    // 0.75 x the file's outer range
    float fadeLevel;     // glow fade level, 0 when loaded
    uint8_t testCounter; // visibility-test counter of the light glows
    uint8_t visible;
    float r, g, b;    // byte / 255
    float innerRange; // min(0.75 x inner, 0.375 x outer)
};

// The last light of every mesh stands for the sun.
constexpr Vector3 kMeshSunLightPosition{0.0f, -150000.0f, 140000.0f};

// One corner of a face as drawing and the triangle lists see it.
struct MeshCorner {
    float x, y, z;
    float u, v; // 0, 0 when the mesh has no texture coordinates
    int material;
};

class CIndexedMesh {
  public:
    CIndexedMesh();

    uint8_t hasTexCoords = 0; // set by the catalogue loader when there are texture coordinates
    // minX, maxX, minY, maxY, minZ, maxZ
    float bounds[6] = {};
    MeshMaterial materials[kMeshMaterialSlots];
    int materialCount = 0;
    // The arrays; normals run parallel to the positions.
    std::vector<MeshFace> faces;
    std::vector<Vector3> positions;
    std::vector<MeshTexCoord> texCoords;
    std::vector<Vector3> normals;
    list<MeshLight> lights;

    int FaceCount() const { return int(faces.size()); }
    int PositionCount() const { return int(positions.size()); }
    int TexCoordCount() const { return int(texCoords.size()); }

    // Loads the geometry file named like `name` with its last four characters replaced by
    // ".qgf"; every geometry merged, materials and lights converted. False when the file is
    // missing or damaged (what was merged before a missing geometry stays).
    bool LoadQGF(const char* name, bool verbose);
    // Binds every material's texture through the texture registry, with the special names
    // ("_anim", "_env", "entilator", "_lava", "ater_water", "water", "_uvanim").
    void InitTextures();
    // Recomputes the bounds from the positions (nothing without faces).
    void Bounds();
    // Centres on the bounds' centre, scales the largest extent to `scale`, adds the offset;
    // light positions and ranges follow.
    void Normalise(float scale, float offsetX, float offsetY, float offsetZ);
    MeshCorner FaceCorner(int face, int corner) const;
    // True when every pair of the face's corners is at least 0.0025 apart.
    bool IsFaceNotDegenerate(int face) const;
    // Drops the faces that fail the test above, keeping the order of the rest.
    void RemoveDegenerateFaces();
    // Unit (corner 0 - corner 1) x (corner 1 - corner 2); zero stays zero.
    Vector3 FacePlaneNormal(int face) const;
    // Empties arrays, lights and materials.
    void Clear();
};

// The frame rate of an animated texture from "anim_speed.ini" text: the first line
// " <name> fps= <value>" whose name occurs in `texturePath` gives value / 30. False when none.
bool FindAnimationSpeed(const char* iniText, const char* texturePath, float* frameRate);
