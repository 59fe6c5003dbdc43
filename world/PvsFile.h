#pragma once
// "pvs.pvs": one 136-byte record per octree leaf in depth-first octant order (leaf id, presence
// word, the 128-byte set), little-endian. Parsed from memory, so damage never reaches the tree.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "world/Octree.h"

enum class PvsProblem { None, ShortFile, LeafMismatch, TrailingBytes };

// The image of the tree's sets.
std::vector<uint8_t> EncodeVisibilityFile(const Octree& octree);
// Stores the file's sets in the leaves; a file that does not fit the tree exactly changes nothing
// and names its problem.
PvsProblem ParseVisibilityFile(const uint8_t* data, size_t size, Octree& octree);
