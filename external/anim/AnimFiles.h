#pragma once
// Readers of the library's files from memory: the skinned ".qgf" (geometry, materials, skeleton,
// skin) and the ".qaf" animation. GL-free, every count checked against the bytes there are.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "external/anim/OrbAnim.h"
#include "foundation/Math.h"

constexpr int kMaxBones = 255;
constexpr int kBoneSlots = 4;

struct SkinBone {
    char name[32];
    int parent; // -1 for the root
    Quaternion rot;
    Vector3 pos;
};

struct SkinGeometry {
    std::vector<Vector3> positions, normals;
    std::vector<int32_t> faces;     // a, b, c, material per face
    std::vector<float> texCoords;   // u, v pairs
    std::vector<int32_t> texFaces;  // three per face; empty when corners use vertex indices
    std::vector<uint8_t> boneIndex; // kBoneSlots per vertex
    std::vector<float> boneWeight;  // kBoneSlots per vertex
    int numTexVertices = 0;
    int FaceCount() const { return int(faces.size() / 4); }
};

struct SkinnedModelFile {
    std::vector<SkinGeometry> geoms;
    std::vector<SkinBone> bones;
    std::vector<int> order;            // bone indices, every parent before its children
    std::vector<std::string> textures; // per material; empty for none
    float scale = 1.0f;
    int root = 0;
};

struct AnimKey {
    int frame;
    Quaternion rot;
    Vector3 pos;
};

struct AnimFile {
    int header[6] = {1, 0, 0, 1, 0, 0};
    std::vector<std::vector<AnimKey>> tracks; // one per bone
};

// The chunk types of the skinned form.
constexpr uint32_t kChunkGeometry = 0xCCCC0000u;
constexpr uint32_t kChunkMaterials = 0xCCCC0006u;
constexpr uint32_t kChunkSkeleton = 0xCCCC0100u;
constexpr uint32_t kChunkSkin = 0xCCCC0101u;
constexpr uint32_t kChunkModelInfo = 0xCCCC0102u;
constexpr int kMaterialRecordBytes = 184;
constexpr int kBoneRecordBytes = 64;
constexpr int kSkinRecordBytes = 20;
constexpr int kQafHeaderBytes = 28;
constexpr int kQafKeyBytes = 32;

// False (with an "Error: ..." line naming `fileName`) when the file cannot be used; repairs are
// reported as "Warning: ..." lines. `print` may be null.
bool ParseSkinnedQgf(const uint8_t* data, size_t size, const char* fileName, AnimPrintf print,
                     SkinnedModelFile* out);
// Only the skeleton chunk's records (also used by the fuzz target): bones and their order.
bool ParseSkeleton(const uint8_t* data, size_t size, const char* fileName, AnimPrintf print,
                   std::vector<SkinBone>* bones, std::vector<int>* order, int* root);
// `boneCount` must match the file's.
bool ParseQaf(const uint8_t* data, size_t size, const char* fileName, int boneCount, AnimPrintf print,
              AnimFile* out);
