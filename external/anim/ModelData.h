#pragma once
// Private to external/anim: the library-wide settings and the inside of an OrbModel.
#include <cstdint>
#include <string>
#include <vector>

#include "external/anim/AnimFiles.h"
#include "external/anim/OrbAnim.h"
#include "external/anim/Posing.h"
#include "external/anim/Skinning.h"

struct AnimLibrary {
    AnimPrintf print = nullptr;
    AnimTextureLoader loadTexture = nullptr;
    AnimNormalMapGenerator normalMap = nullptr;
    AnimHiloMapGenerator hiloMap = nullptr;
    bool hwSkinning = false;        // first init flag: hardware skinning of the shaded modes
    bool hwSkinningShadows = false; // second flag: of the shadow silhouettes
    float cubeMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float cubeMatrix2[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int testInt = 0;
    float bumpFactor = 1.0f;
};
AnimLibrary& AnimLib();
// Console line through the installed printer (nothing before initialisation).
void AnimPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One batch of faces sharing a material.
struct DrawBatch {
    int firstIndex = 0;
    int indexCount = 0;
    std::string texturePath; // empty: untextured
    unsigned texture = 0;
    int alphaKind = 0;
    unsigned normalMap = 0; // made on first use by the bump modes
    unsigned hiloMap = 0;
    bool normalTried = false, hiloTried = false;
};

struct Lighting {
    float lightPos[3] = {0, -30000, 12000};
    float diffuse[4] = {1, 1, 1, 1};
    float ambient[4] = {0.43f, 0.43f, 0.43f, 1};
    float specular[4] = {0, 0, 0, 1};
    float eyePos[3] = {0, -10, 2};
};

struct OrbModelData {
    SkinnedModelFile file;
    AnimFile anim;
    std::vector<OrbBone*> bones; // owned; index = bone index

    // Drawn vertices: one per distinct (vertex, texture coordinate) corner of the file.
    int vertexCount = 0;
    std::vector<float> bindPos, bindNormal, bindTangent, uv;
    std::vector<uint8_t> boneIndex;
    std::vector<float> boneWeight;
    std::vector<uint32_t> indices;
    std::vector<DrawBatch> batches;
    bool hasTexCoords = false;

    // Pose and skinning state.
    std::vector<BoneXform> inverseBind, skin;
    std::vector<LocalPose> locals;
    std::vector<BoneXform> world;
    PoseRequest lastPose;
    bool posed = false;
    unsigned poseVersion = 0; // bumped by every pose actually computed
    unsigned skinnedVersion = ~0u;
    bool skinnedTangents = false;
    SkinnedVertex* vertices = nullptr; // the caller's vertex memory
    float modelMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Lighting light;
    unsigned skinCalls = 0; // CPU skinning runs (for tests of the pose cache)

    // Hardware skinning: bind-pose buffer (0 until made); set when the stages failed.
    unsigned hwBuffer = 0;
    bool hwFailed = false;
};

// Computes the pose unless it equals the last one.
void ApplyPose(OrbModelData& d, const PoseRequest& request);
// Skins into the vertex memory when the pose (or the need for tangents) changed.
void SkinIntoMemory(OrbModelData& d, bool tangents);
// Whether a render mode reads tangents.
bool ModeNeedsTangents(int mode);
// Whether the mode's vertices are skinned by a vertex stage (else on the CPU into the memory).
bool UsesHardwareSkinning(const OrbModelData& d, int mode);
// The render modes (RenderModes.cpp).
int DrawModel(OrbModelData& d, int mode, int value);
// Releases the GL objects of a model (RenderModes.cpp).
void ReleaseModelGl(OrbModelData& d);
