// Reading and writing the visibility-set records of an octree.
#include "world/PvsFile.h"

// Turns a tree's visibility sets into a block of records and back; both directions walk
// depth-first, so record and leaf match by position.
std::vector<uint8_t> EncodeVisibilityFile(const Octree& octree) {
    std::vector<uint8_t> out;
    if (octree.root) octree.root->SavePVS(out);
    return out;
}

PvsReadReport ParseVisibilityFile(const uint8_t* data, size_t size, Octree& octree) {
    PvsReadReport report;
    if (!octree.root) {
        // Without a root there are no records, so any byte counts as trailing.
        report.trailingBytes = size != 0;
        return report;
    }
    const size_t expected = size_t(octree.leafCount) * kPvsRecordBytes;
    if (size < expected) {
        report.shortFile = true;
        return report;
    }
    PvsReader reader{data, size};
    octree.root->LoadPVS(reader);
    report.mismatchedIds = reader.mismatchedIds;
    report.trailingBytes = size != expected;
    return report;
}
