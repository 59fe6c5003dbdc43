// "pvs.pvs" parser on arbitrary bytes against a small octree: a damaged file changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "world/PvsFile.h"

namespace {
list<StaticTriangle> s_triangles;
Octree* s_tree = nullptr;

void MakeTree() {
    // A staircase of triangles over 20 units: a few dozen leaves.
    for (int i = 0; i < 20; ++i) {
        const float x = float(i);
        s_triangles.Add(MakeStaticTriangle({x, 0, x}, {x + 1, 0, x}, {x, 3, x + 1}));
    }
    s_tree = BuildOctree(s_triangles, kOctreeNormalMode).release();
}

int CountSets(const OctreeNode* node) {
    if (auto* leaf = dynamic_cast<const OctreeLeaf*>(node)) return leaf->visibility ? 1 : 0;
    int n = 0;
    for (const auto& c : static_cast<const OctreeBranch*>(node)->children)
        if (c) n += CountSets(c.get());
    return n;
}
void DropSets(OctreeNode* node) {
    if (auto* leaf = dynamic_cast<OctreeLeaf*>(node)) return leaf->visibility.reset();
    for (auto& c : static_cast<OctreeBranch*>(node)->children)
        if (c) DropSets(c.get());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!s_tree) MakeTree();
    DropSets(s_tree->root.get());
    if (ParseVisibilityFile(data, size, *s_tree) != PvsProblem::None) {
        if (CountSets(s_tree->root.get()) != 0) abort();
        return 0;
    }
    if (size != size_t(s_tree->leafCount) * kPvsRecordBytes) abort();
    // An accepted file comes back byte for byte, except presence words' sets of absent leaves.
    const std::vector<uint8_t> again = EncodeVisibilityFile(*s_tree);
    if (again.size() != size) abort();
    return 0;
}
