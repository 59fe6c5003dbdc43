#pragma once
// The octree of a static-object type: its triangles sorted into boxes that answer which
// triangle a segment hits first, which leaves overlap a box and which leaf holds a point.
// Leaves of lightmapped functional objects also carry visibility sets (world/Visibility.h).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/List.h"
#include "foundation/Math.h"
#include "world/StaticTriangle.h"

// Bytes of a leaf's visibility set: one bit per terrain sector (32 x 32).
constexpr int kVisibilitySetBytes = 128;
constexpr int kVisibilitySectors = 1024;

struct Segment {
    Vector3 start, end, delta; // delta = end - start
};
inline Segment MakeSegment(const Vector3& start, const Vector3& end) {
    return {start, end, end - start};
}

class OctreeLeaf;

// Bytes of one "pvs.pvs" record: leaf id, presence word, the set.
constexpr int kPvsRecordBytes = 8 + kVisibilitySetBytes;

// Walks a "pvs.pvs" image leaf by leaf. A first pass with `apply` off only checks (ids in leaf
// order, presence 0 or 1, no short record); the second pass stores the sets.
struct PvsReader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    int mismatchedIds = 0; // records whose id is not their leaf's (still used)
};

class OctreeNode {
  public:
    BoundingBox box{};
    list<void*> pointers; // no operation fills it

    virtual ~OctreeNode() = default;
    // The first triangle the segment hits, skipping `ignored` and the triangles in its plane.
    virtual StaticTriangle* FindOccluder(const Segment&, const StaticTriangle* /*ignored*/) {
        return nullptr;
    }
    virtual void GetTriangles(StaticTriangle* const** triangles, int* count) const {
        *triangles = nullptr;
        *count = 0;
    }
    virtual void CollectLeaves(const BoundingBox&, list<OctreeLeaf*>&) {}
    virtual OctreeLeaf* HitsSegment(const Segment&) { return nullptr; }
    virtual void DrawBounds() {}
    virtual void PrepareVisibility() {}
    virtual OctreeLeaf* FindLeaf(float, float, float) { return nullptr; }
    // The "pvs.pvs" records of the leaves below, in depth-first octant order.
    virtual void SavePVS(std::vector<uint8_t>&) const {}
    virtual void LoadPVS(PvsReader&) {}
};

class OctreeBranch : public OctreeNode {
  public:
    std::unique_ptr<OctreeNode> children[8]; // null for an octant without triangles

    StaticTriangle* FindOccluder(const Segment& segment, const StaticTriangle* ignored) override;
    void CollectLeaves(const BoundingBox& box, list<OctreeLeaf*>& leaves) override;
    void DrawBounds() override;
    void PrepareVisibility() override;
    OctreeLeaf* FindLeaf(float x, float y, float z) override;
    void SavePVS(std::vector<uint8_t>& out) const override;
    void LoadPVS(PvsReader& reader) override;
};

class OctreeLeaf : public OctreeNode {
  public:
    std::unique_ptr<StaticTriangle*[]> triangles; // its own copy of the pointers
    int triangleCount = 0;
    std::unique_ptr<unsigned char[]> visibility; // kVisibilitySetBytes, null until first use
    int id = 0;

    StaticTriangle* FindOccluder(const Segment& segment, const StaticTriangle* ignored) override;
    void GetTriangles(StaticTriangle* const** list, int* count) const override;
    void CollectLeaves(const BoundingBox& box, list<OctreeLeaf*>& leaves) override;
    OctreeLeaf* HitsSegment(const Segment& segment) override;
    void DrawBounds() override;
    void PrepareVisibility() override;
    OctreeLeaf* FindLeaf(float x, float y, float z) override;
    void SavePVS(std::vector<uint8_t>& out) const override;
    void LoadPVS(PvsReader& reader) override;
};

// Subdivision limits: normal mode L = 8, m = 8, k = 150; lightmap mode L = 32, m = 2, k = 150.
struct OctreeLimits {
    float sizeLimit;
    float minimumSize;
    int crowding;
};
constexpr OctreeLimits kOctreeNormalMode{8.0f, 8.0f, 150};
constexpr OctreeLimits kOctreeLightmapMode{32.0f, 2.0f, 150};

struct Octree {
    float bounds[6] = {};  // triangle bounds: minX, maxX, minY, maxY, minZ, maxZ
    BoundingBox rootBox{}; // the bounds grown by 1 on every side
    std::unique_ptr<OctreeNode> root;
    int leafCount = 0;
};

// Builds the tree over the triangles (their order is kept in every leaf).
std::unique_ptr<Octree> BuildOctree(list<StaticTriangle>& triangles, const OctreeLimits& limits);
// A branch over the given triangles; leaf ids count on from *nextLeafId. Nesting stops at
// kOctreeMaxDepth whatever the size, so a huge model cannot recurse without end.
constexpr int kOctreeMaxDepth = 16;
std::unique_ptr<OctreeNode> BuildOctreeBranch(const BoundingBox& box, StaticTriangle* const* triangles,
                                              int count, const OctreeLimits& limits, int* nextLeafId,
                                              int depth = 0);

// The three geometric tests.
bool TriangleTouchesBox(const StaticTriangle& triangle, const BoundingBox& box);
// Moller-Trumbore with determinant threshold 0.001 and 0 <= t <= 1.
bool SegmentHitsTriangle(const Segment& segment, const StaticTriangle& triangle);
bool SegmentTouchesBox(const Segment& segment, const BoundingBox& box);

// The prepare flag: cleared by Escape during a visibility pass over all leaves.
extern unsigned char g_prepareVisibility;

// What the drawing and rendering operations of the nodes call, installed by the visibility
// module, so that the tree itself needs no GL. Unset hooks do nothing.
struct OctreeRenderHooks {
    void (*drawLeafBox)(const BoundingBox& box, bool hasSet) = nullptr;
    const unsigned char* (*prepareLeaf)(OctreeLeaf& leaf) = nullptr;
    bool (*abortRequested)() = nullptr; // Escape during a pass over all leaves
    void (*reportAbort)() = nullptr;
};
void SetOctreeRenderHooks(const OctreeRenderHooks& hooks);
