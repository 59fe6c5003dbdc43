// Octree building, the triangle-box, segment-triangle and segment-box tests, and the node
// operations that need no GL (occluder search, leaf collection, point lookup, set records).
#include "world/Octree.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/ByteOrder.h"

namespace {

// Builds a tree of boxes over a list of triangles and answers segment, box and point queries by
// walking it. Branches pass a call on to their non-null children, and leaves do the work on their
// triangle pointers. A triangle that touches several octants is listed in each of them, and the
// leaves point into the list given to BuildOctree, so that list must outlive the tree and keep its
// elements in place. Leaf ids are given out in the depth-first order in which SavePVS and LoadPVS
// visit the leaves. Drawing and visibility work leaves through the hooks in s_hooks.
bool Inside(const BoundingBox& b, const Vector3& p) {
    return p.x >= b.minX && p.x <= b.maxX && p.y >= b.minY && p.y <= b.maxY && p.z >= b.minZ && p.z <= b.maxZ;
}

float Axis(const Vector3& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}
float BoxMin(const BoundingBox& b, int axis) {
    return axis == 0 ? b.minX : axis == 1 ? b.minY : b.minZ;
}
float BoxMax(const BoundingBox& b, int axis) {
    return axis == 0 ? b.maxX : axis == 1 ? b.maxY : b.maxZ;
}

OctreeRenderHooks s_hooks;

} // namespace

// Branches test and clear this flag but do not set it, so after an abort a new pass does nothing
// until it is 1 again.
unsigned char g_prepareVisibility = 1;

void SetOctreeRenderHooks(const OctreeRenderHooks& hooks) {
    s_hooks = hooks;
}

// ---- tests -------------------------------------------------------------------------------

bool TriangleTouchesBox(const StaticTriangle& t, const BoundingBox& box) {
    const Vector3 k[3] = {t.Position(0), t.Position(1), t.Position(2)};
    for (const Vector3& p : k)
        if (BoxContains(box, p)) return true;
    // Reject when all three corners lie beyond the same side of the box. The comparisons are
    // strict, so a triangle lying exactly on a side is kept.
    for (int axis = 0; axis < 3; ++axis) {
        const float lo = BoxMin(box, axis), hi = BoxMax(box, axis);
        if (Axis(k[0], axis) < lo && Axis(k[1], axis) < lo && Axis(k[2], axis) < lo) return false;
        if (Axis(k[0], axis) > hi && Axis(k[1], axis) > hi && Axis(k[2], axis) > hi) return false;
    }
    // What remains is decided by the triangle's plane: it cuts the box when box corners lie on
    // both sides of it. For a box from 0 to 1 and a triangle at z = 0.5 with normal (0, 0, 1), the
    // corners give -0.5 and 0.5. Edge directions are not tested, so a triangle just past a box
    // edge may count as touching, which only adds a pointer to a leaf.
    const float d = Dot(t.normal, k[0]);
    bool positive = false, negative = false;
    for (int c = 0; c < 8; ++c) {
        // The bits of c choose the maximum on x, y and z: c = 5 is maxX, minY, maxZ.
        const Vector3 p{c & 1 ? box.maxX : box.minX, c & 2 ? box.maxY : box.minY,
                        c & 4 ? box.maxZ : box.minZ};
        const float v = Dot(t.normal, p) - d;
        if (v == 0) return true;
        (v > 0 ? positive : negative) = true;
        if (positive && negative) return true;
    }
    return false;
}

// Solves for the hit point as weights u and v along the two edges from corner 0, plus a fraction
// along the segment. For corners (0,0,0), (1,0,0), (0,1,0), start (0.25, 0.25, 1) and delta (0, 0,
// -2), det is 2, u and v are 0.25 and along is 0.5: a hit.
bool SegmentHitsTriangle(const Segment& s, const StaticTriangle& t) {
    const Vector3 k0 = t.Position(0);
    const Vector3 e1 = t.Position(1) - k0, e2 = t.Position(2) - k0;
    const Vector3 p = Cross(s.delta, e2);
    const float det = Dot(e1, p);
    // A determinant near zero means a segment parallel to the triangle, or very small lengths, and
    // would spoil the division. Its sign is ignored, so both sides of a triangle can be hit.
    if (std::fabs(det) < 0.001f) return false;
    const float inv = 1.0f / det;
    const Vector3 q = s.start - k0;
    const float u = Dot(q, p) * inv;
    if (u < 0 || u > 1) return false;
    const Vector3 r = Cross(q, e1);
    const float v = Dot(s.delta, r) * inv;
    if (v < 0 || u + v > 1) return false;
    const float along = Dot(e2, r) * inv;
    // Both ends count, so a segment that starts or stops on the triangle hits it.
    return along >= 0 && along <= 1;
}

// With both ends outside, a segment that meets the box must cross one of its six sides, so each
// side's plane is intersected in turn.
bool SegmentTouchesBox(const Segment& s, const BoundingBox& box) {
    if (Inside(box, s.start) || Inside(box, s.end)) return true;
    for (int plane = 0; plane < 6; ++plane) {
        const int axis = plane / 2;
        const float d = Axis(s.delta, axis);
        // A segment parallel to this pair of sides cannot cross them; the other pairs find the
        // hit.
        if (d == 0) continue;
        const float at = plane & 1 ? BoxMax(box, axis) : BoxMin(box, axis);
        const float t = (at - Axis(s.start, axis)) / d;
        if (t < 0 || t > 1) continue;
        const Vector3 p = s.start + s.delta * t;
        bool within = true;
        // The plane's own axis is left out, since rounding could put p just off the plane and lose
        // a true hit.
        for (int other = 0; other < 3; ++other)
            if (other != axis && (Axis(p, other) < BoxMin(box, other) || Axis(p, other) > BoxMax(box, other)))
                within = false;
        if (within) return true;
    }
    return false;
}

// ---- building ------------------------------------------------------------------------------

std::unique_ptr<OctreeNode> BuildOctreeBranch(const BoundingBox& box, StaticTriangle* const* triangles,
                                              int count, const OctreeLimits& limits, int* nextLeafId,
                                              int depth) {
    auto branch = std::make_unique<OctreeBranch>();
    branch->box = box;
    const float xExtent = box.maxX - box.minX;
    std::vector<StaticTriangle*> touching;
    for (int i = 0; i < 8; ++i) {
        const BoundingBox octant = BoxOctant(box, i);
        touching.clear();
        for (int t = 0; t < count; ++t)
            if (TriangleTouchesBox(*triangles[t], octant)) touching.push_back(triangles[t]);
        // The child stays null, which is why the walks below test each child first.
        if (touching.empty()) continue;
        const int n = int(touching.size());
        // The extent is that of the parent box, along x only. With limits 32, 2, 150 an extent of
        // 40 splits for a single triangle, 20 splits from 150 triangles on, and 2 does not split.
        const bool split =
            xExtent > limits.sizeLimit || (n >= limits.crowding && xExtent > limits.minimumSize);
        if (split && depth < kOctreeMaxDepth) {
            branch->children[i] =
                BuildOctreeBranch(octant, touching.data(), n, limits, nextLeafId, depth + 1);
        } else {
            auto leaf = std::make_unique<OctreeLeaf>();
            leaf->box = octant;
            leaf->triangleCount = n;
            leaf->triangles = std::make_unique<StaticTriangle*[]>(size_t(n));
            std::copy(touching.begin(), touching.end(), leaf->triangles.get());
            // Only leaves use up an id, so ids run without gaps in depth-first octant order.
            leaf->id = (*nextLeafId)++;
            branch->children[i] = std::move(leaf);
        }
    }
    return branch;
}

std::unique_ptr<Octree> BuildOctree(list<StaticTriangle>& triangles, const OctreeLimits& limits) {
    auto tree = std::make_unique<Octree>();
    std::vector<StaticTriangle*> all(size_t(triangles.Count()));
    for (int i = 0; i < triangles.Count(); ++i) all[size_t(i)] = &triangles[i];
    Vector3 lo{0, 0, 0}, hi{0, 0, 0};
    for (size_t i = 0; i < all.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            const Vector3 p = all[i]->Position(c);
            // Starting from a real corner keeps the origin from stretching the bounds. An empty
            // list leaves them at zero and yields a root branch without children.
            if (i == 0 && c == 0) lo = hi = p;
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
    const float b[6] = {lo.x, hi.x, lo.y, hi.y, lo.z, hi.z};
    memcpy(tree->bounds, b, sizeof b);
    // The margin gives even a flat model a box with depth: all corners at z = 0 make a box from -1
    // to 1.
    SetBounds(tree->rootBox, lo - Vector3{1, 1, 1}, hi + Vector3{1, 1, 1});
    int leaves = 0;
    tree->root = BuildOctreeBranch(tree->rootBox, all.data(), int(all.size()), limits, &leaves);
    tree->leafCount = leaves;
    return tree;
}

// ---- branch -------------------------------------------------------------------------------

StaticTriangle* OctreeBranch::FindOccluder(const Segment& segment, const StaticTriangle* ignored) {
    // Octants are tried by index, so this returns the first hit found, which need not be the one
    // nearest to the segment's start.
    for (auto& child : children)
        if (child && SegmentTouchesBox(segment, child->box))
            if (StaticTriangle* t = child->FindOccluder(segment, ignored)) return t;
    return nullptr;
}

void OctreeBranch::CollectLeaves(const BoundingBox& query, list<OctreeLeaf*>& leaves) {
    if (!BoxesOverlap(box, query)) return;
    for (auto& child : children)
        if (child) child->CollectLeaves(query, leaves);
}

void OctreeBranch::DrawBounds() {
    for (auto& child : children)
        if (child) child->DrawBounds();
}

void OctreeBranch::PrepareVisibility() {
    for (auto& child : children) {
        // Testing the flag before each child lets an abort deep in the tree end the loops of all
        // enclosing branches as well.
        if (!g_prepareVisibility) return;
        if (!child) continue;
        child->PrepareVisibility();
        if (s_hooks.abortRequested && s_hooks.abortRequested()) {
            if (s_hooks.reportAbort) s_hooks.reportAbort();
            g_prepareVisibility = 0;
        }
    }
}

OctreeLeaf* OctreeBranch::FindLeaf(float x, float y, float z) {
    if (!Inside(box, {x, y, z})) return nullptr;
    const Vector3 c = BoxCenter(box);
    // Bits 1, 2 and 4 stand for the upper half in x, y and z, and must agree with the numbering of
    // BoxOctant. Around centre (0, 0, 0) the point (1, -1, 1) gives 5. A coordinate exactly on the
    // centre goes to the lower half.
    const int octant = (x > c.x ? 1 : 0) | (y > c.y ? 2 : 0) | (z > c.z ? 4 : 0);
    return children[octant] ? children[octant]->FindLeaf(x, y, z) : nullptr;
}

void OctreeBranch::SavePVS(std::vector<uint8_t>& out) const {
    for (const auto& child : children)
        if (child) child->SavePVS(out);
}

void OctreeBranch::LoadPVS(PvsReader& reader) {
    for (auto& child : children)
        if (child) child->LoadPVS(reader);
}

// ---- leaf ---------------------------------------------------------------------------------

StaticTriangle* OctreeLeaf::FindOccluder(const Segment& segment, const StaticTriangle* ignored) {
    // Triangles whose corners all lie exactly in the ignored triangle's plane, such as the other
    // half of a flat quad, are skipped so that a surface does not shadow itself. The lambda
    // dereferences ignored, so it may only be called when that is not null.
    const float ignoredPlane = ignored ? Dot(ignored->normal, ignored->Position(0)) : 0.0f;
    auto onIgnoredPlane = [&](const StaticTriangle& t) {
        for (int c = 0; c < 3; ++c)
            if (Dot(ignored->normal, t.Position(c)) - ignoredPlane != 0) return false;
        return true;
    };
    for (int i = 0; i < triangleCount; ++i) {
        StaticTriangle* t = triangles[size_t(i)];
        if (t == ignored || t->noOcclusion) continue;
        if (ignored && onIgnoredPlane(*t)) continue;
        if (SegmentHitsTriangle(segment, *t)) return t;
    }
    return nullptr;
}

void OctreeLeaf::GetTriangles(StaticTriangle* const** list, int* count) const {
    *list = triangles.get();
    *count = triangleCount;
}

void OctreeLeaf::CollectLeaves(const BoundingBox& query, list<OctreeLeaf*>& leaves) {
    if (BoxesOverlap(box, query)) leaves.Add(this);
}

// Unlike FindOccluder, this also tests triangles marked noOcclusion.
OctreeLeaf* OctreeLeaf::HitsSegment(const Segment& segment) {
    for (int i = 0; i < triangleCount; ++i)
        if (SegmentHitsTriangle(segment, *triangles[size_t(i)])) return this;
    return nullptr;
}

void OctreeLeaf::DrawBounds() {
    if (s_hooks.drawLeafBox) s_hooks.drawLeafBox(box, visibility != nullptr);
}

void OctreeLeaf::PrepareVisibility() {
    if (s_hooks.prepareLeaf) s_hooks.prepareLeaf(*this);
}

// The branch above has already picked this octant for the point, so the box is not tested again.
OctreeLeaf* OctreeLeaf::FindLeaf(float, float, float) {
    return this;
}

void OctreeLeaf::SavePVS(std::vector<uint8_t>& out) const {
    AppendLeI32(out, id);
    AppendLeI32(out, visibility ? 1 : 0);
    // A missing set is written as zeros to keep all records the same length; the presence word
    // tells it from a real set of zeros.
    if (visibility)
        out.insert(out.end(), visibility.get(), visibility.get() + kVisibilitySetBytes);
    else
        out.insert(out.end(), size_t(kVisibilitySetBytes), uint8_t(0));
}

void OctreeLeaf::LoadPVS(PvsReader& reader) {
    // The caller has checked that every leaf's record is there.
    if (reader.size - reader.at < size_t(kPvsRecordBytes)) return;
    const uint8_t* p = reader.data + reader.at;
    const int32_t readId = LeI32(p), present = LeI32(p + 4);
    reader.at += kPvsRecordBytes;
    if (readId != id) ++reader.mismatchedIds;
    // With presence 0 the leaf keeps whatever set it already had.
    if (present) {
        if (!visibility) visibility = std::make_unique<unsigned char[]>(kVisibilitySetBytes);
        memcpy(visibility.get(), p + 8, kVisibilitySetBytes);
    }
}
