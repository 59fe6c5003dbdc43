#pragma once
// "pvs.pvs": one 136-byte record per octree leaf in depth-first octant order (leaf id, presence
// word, the 128-byte set), little-endian. Parsed from memory, so a short file never reaches the tree.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "world/Octree.h"

// What reading a file found. Only a file too short for the tree is refused; a record whose id
// differs from its leaf's, and bytes after the last record, are reported and the sets used.
struct PvsReadReport {
    bool shortFile = false;
    int mismatchedIds = 0;
    bool trailingBytes = false;
};

// The image of the tree's sets.
std::vector<uint8_t> EncodeVisibilityFile(const Octree& octree);
// Stores the file's sets in the leaves (record i in leaf i, depth-first), unless the file is
// shorter than the tree's records: then nothing changes.
PvsReadReport ParseVisibilityFile(const uint8_t* data, size_t size, Octree& octree);
