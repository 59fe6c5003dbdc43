// Reading and writing the visibility-set records of an octree.
#include "world/PvsFile.h"

// Turns a tree's visibility sets into a byte image and back, with the tree itself doing the
// walking.
std::vector<uint8_t> EncodeVisibilityFile(const Octree& octree) {
    std::vector<uint8_t> out;
    if (octree.root) octree.root->SavePVS(out);
    return out;
}

PvsProblem ParseVisibilityFile(const uint8_t* data, size_t size, Octree& octree) {
    if (!octree.root) return size == 0 ? PvsProblem::None : PvsProblem::TrailingBytes;
    const size_t expected = size_t(octree.leafCount) * kPvsRecordBytes;
    if (size < expected) return PvsProblem::ShortFile;
    // A dry run: apply is still off, so a mismatch found halfway leaves every leaf as it was.
    PvsReader check{data, size};
    octree.root->LoadPVS(check);
    if (!check.ok) return PvsProblem::LeafMismatch;
    if (size != expected) return PvsProblem::TrailingBytes;
    PvsReader store{data, size};
    store.apply = true;
    octree.root->LoadPVS(store);
    return PvsProblem::None;
}
