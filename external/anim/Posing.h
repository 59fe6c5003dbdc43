#pragma once
// Bone poses: sampling the ".qaf" tracks, blending the two channels, the bones' model-space
// transforms and the skinning matrices. GL-free.
#include <vector>

#include "external/anim/AnimFiles.h"

// Row-major 3x4 [R | t]: p' = R p + t.
struct BoneXform {
    float m[12];
};

struct LocalPose {
    Quaternion rot;
    Vector3 pos;
};

// What one pose is made of; equal requests give equal poses.
struct PoseRequest {
    float frame[2] = {0, 0};
    float prevFrame[2] = {0, 0};
    float blend[2] = {0, 0}; // weight of the previous frame
    bool layered = false;    // channel 1 over channel 0
    bool operator==(const PoseRequest&) const = default;
};

Quaternion QuatMul(const Quaternion& a, const Quaternion& b);
Quaternion QuatConjugate(const Quaternion& q);
BoneXform XformFromPose(const LocalPose& p);
BoneXform XformMul(const BoneXform& a, const BoneXform& b);
// Inverse of a rotation-plus-translation.
BoneXform XformRigidInverse(const BoneXform& a);
Vector3 XformPoint(const BoneXform& a, const Vector3& p);

// Track value at a (fractional) frame; the bind pose for an empty track.
LocalPose SampleTrack(const std::vector<AnimKey>& keys, float frame, const SkinBone& bind);
// Local pose of every bone for the request (frames clamped to the file's range).
void PoseLocals(const SkinnedModelFile& model, const AnimFile& anim, const PoseRequest& request,
                std::vector<LocalPose>* locals);
// Model-space transform of every bone.
void BoneWorlds(const SkinnedModelFile& model, const std::vector<LocalPose>& locals,
                std::vector<BoneXform>* world);
// The bind pose's locals.
void BindLocals(const SkinnedModelFile& model, std::vector<LocalPose>* locals);
