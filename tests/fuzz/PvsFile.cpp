// "pvs.pvs" parser on arbitrary bytes against a small octree: a short file changes nothing, any
// other is taken record by record. A file is only read when it holds a record for every leaf
// (14 008 bytes for this tree), a size random inputs almost never have: most inputs are therefore
// fitted to that size (cut, or repeated to fill it), and the first byte keeps some as they are
// for the short and the overlong cases.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize) {
    if (!s_tree) MakeTree();
    DropSets(s_tree->root.get());
    const size_t expected = size_t(s_tree->leafCount) * kPvsRecordBytes;
    std::vector<uint8_t> fitted;
    const uint8_t* data = input;
    size_t size = inputSize;
    if (inputSize > 1 && input[0] < 224) {
        fitted.resize(expected);
        for (size_t i = 0; i < expected; ++i) fitted[i] = input[1 + i % (inputSize - 1)];
        data = fitted.data();
        size = expected;
    }
    const PvsReadReport report = ParseVisibilityFile(data, size, *s_tree);
    if (report.shortFile != (size < expected)) abort();
    if (report.shortFile) {
        if (CountSets(s_tree->root.get()) != 0) abort();
        return 0;
    }
    if (report.trailingBytes != (size > expected)) abort();
    // Every leaf whose record's presence word is not 0 holds that record's set.
    const std::vector<uint8_t> again = EncodeVisibilityFile(*s_tree);
    if (again.size() != expected) abort();
    for (size_t at = 0; at < expected; at += kPvsRecordBytes) {
        const bool present = data[at + 4] | data[at + 5] | data[at + 6] | data[at + 7];
        if (present && memcmp(&again[at + 8], data + at + 8, kVisibilitySetBytes) != 0) abort();
    }
    return 0;
}
