#pragma once
// A creature's skeleton and its skinned skin, built from tubes along bone chains, and the
// animation library's file forms (skinned ".qgf", ".qaf") written from them.
//
// Model space as the program moves creatures: z up, the creature walks towards -y (heading 0
// looks down the map's -y axis), +x is its left; the origin is on the ground under the pelvis.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Math.h"

struct RigBone {
    std::string name;
    int parent = -1;
    Vector3 offset; // bind translation in the parent's frame (bind rotations are all identity)
    Vector3 world;  // bind position in model space
};

// One station of a tube: a point on the bone chain with the half-sizes of its cross-section
// (`side` across the chain, `up` across it the other way). `bone` carries the segment from this
// station to the next (the last station's bone is unused).
struct TubeStation {
    Vector3 at;
    float side, up;
    int bone;
    // The cross-section's shape beyond the ellipse: the lower half deepened by `belly` x up
    // (a hanging belly, a deep chest), a crest along the top `ridge` x up high.
    float belly = 0, ridge = 0;
};

struct Tube {
    std::vector<TubeStation> stations;
    int rootBone = -1;         // blended in at the first station (the body a limb grows from)
    Vector3 sideHint{1, 0, 0}; // direction of the `side` half-size (made normal to the chain)
    int sides = 8;             // vertices around
    int steps = 2;             // rings per segment
    float u0 = 0, u1 = 0.5f;   // texture band around the tube
    float v0 = 0, v1 = 1;      // texture band along the tube
};

struct SkinnedMesh {
    std::vector<Vector3> positions, normals;
    std::vector<float> uv;      // 2 per vertex
    std::vector<int32_t> faces; // 3 per triangle, counter-clockwise from outside
    std::vector<std::array<uint8_t, 4>> boneIndex;
    std::vector<std::array<float, 4>> boneWeight; // sums to 1, at most four non-zero
    int TriangleCount() const { return int(faces.size() / 3); }
};

class Rig {
  public:
    // Adds a bone at model-space position `at`; returns its index.
    int AddBone(const char* name, int parent, Vector3 at);
    int Find(const char* name) const; // -1 when there is none
    const std::vector<RigBone>& Bones() const { return bones_; }

  private:
    std::vector<RigBone> bones_;
};

// Appends the tube's rings (smooth Catmull-Rom chain, analytic normals, end caps) with weights
// blended between neighbouring segments' bones.
void AddTube(SkinnedMesh& mesh, const Tube& tube);

// A local pose per bone for one frame of the animation.
struct BonePose {
    Quaternion rot{0, 0, 0, 1};
    Vector3 pos;
};
using SkeletonPose = std::vector<BonePose>;

// The bind pose: identity rotations, bind offsets.
SkeletonPose BindPose(const Rig& rig);

// File bytes. `texture` names the hide image relative to the model's folder.
std::string EncodeSkinnedQgf(const Rig& rig, const SkinnedMesh& mesh, const std::string& texture);
// One key per bone and frame (frames 0 .. poses.size() - 1), except that a bone which never
// leaves its bind pose gets no keys.
std::string EncodeQaf(const Rig& rig, const std::vector<SkeletonPose>& poses);
