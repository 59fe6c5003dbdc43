// Reading and writing the terrain's data files, field by field, little-endian, with exact sizes.
#include "external/terrain/TerrainFiles.h"

#include <cstdio>
#include <cstring>

#include "platform/fs/Fs.h"

namespace {

// Written after the four-byte tag of every file, and HasMagic refuses any other number, so a
// layout change that raises it makes existing files unreadable.
constexpr uint32_t kVersion = 1;
constexpr int kHeightHeader = 16;
// Tag, version, width, height and channel count, four bytes each.
constexpr int kCoverHeader = 20;
// x and y take two bytes each, type one, a zero byte follows, and dz takes the last four: 2 + 2 +
// 1 + 1 + 4 = 10. The reader's offsets and the writer's pushes must both match this.
constexpr int kObjectRecord = 10;
constexpr int kHoleRecord = 4;

// A whole file in memory, refused when larger than the caller's limit.
bool ReadWholeFile(const char* path, size_t limit, std::vector<uint8_t>* bytes) {
    bytes->clear();
    int64_t size = FsFileSize(path);
    // The size is checked before the buffer is allocated, so an oversized file costs no memory.
    if (size < 0 || uint64_t(size) > limit) return false;
    FILE* f = FsOpen(path, "rb");
    if (!f) return false;
    bytes->resize(size_t(size));
    // An empty file counts as a success with no bytes; the callers' own size and tag checks turn
    // it away.
    bool ok = size == 0 || fread(bytes->data(), 1, bytes->size(), f) == bytes->size();
    // A file that grew under us is not the file we measured.
    ok = ok && fgetc(f) == EOF;
    fclose(f);
    if (!ok) bytes->clear();
    return ok;
}

uint32_t GetU32(const uint8_t* p) {
    // Each byte is widened before its shift, so a top byte of 0x80 or more never lands in the sign
    // bit of an int.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// The bytes 0x34, 0x12 give 0x1234.
uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
float GetF32(const uint8_t* p) {
    uint32_t u = GetU32(p);
    float f;
    // Copies the bit pattern rather than converting the value; GetU32 has already settled the byte
    // order.
    memcpy(&f, &u, 4);
    return f;
}

void PutU32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; i++) out->push_back(uint8_t(v >> (8 * i)));
}
void PutU16(std::vector<uint8_t>* out, uint16_t v) {
    out->push_back(uint8_t(v));
    out->push_back(uint8_t(v >> 8));
}
void PutF32(std::vector<uint8_t>* out, float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    PutU32(out, u);
}
void PutMagic(std::vector<uint8_t>* out, const char* magic) { out->insert(out->end(), magic, magic + 4); }

bool HasMagic(const std::vector<uint8_t>& bytes, const char* magic) {
    // The size test comes first because the two reads after it touch bytes 0 to 7. Callers must
    // still check the length of the rest of their header.
    return bytes.size() >= 8 && memcmp(bytes.data(), magic, 4) == 0 && GetU32(&bytes[4]) == kVersion;
}

// Subtracting one flips the lowest set bit and those below it, so 8 & 7 is 0 while 6 & 5 is 4.
// Zero would pass that test and is excluded by hand.
bool IsPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

} // namespace

bool ReadHeightFile(const char* path, HeightGrid* out) {
    *out = HeightGrid();
    std::vector<uint8_t> bytes;
    // With 1024 points per side this is 16 + 1024 * 1024 * 2 = 2097168 bytes, the only length
    // accepted.
    const size_t expected = kHeightHeader + size_t(kTerrainSize) * kTerrainSize * 2;
    if (!ReadWholeFile(path, expected, &bytes) || bytes.size() != expected) return false;
    if (!HasMagic(bytes, "ARHM")) return false;
    if (GetU32(&bytes[8]) != uint32_t(kTerrainSize) || GetU32(&bytes[12]) != uint32_t(kHeightSteps)) return false;
    out->size = kTerrainSize;
    out->raw.resize(size_t(kTerrainSize) * kTerrainSize);
    for (size_t i = 0; i < out->raw.size(); i++) out->raw[i] = GetU16(&bytes[kHeightHeader + 2 * i]);
    return true;
}

bool WriteHeightFile(const char* path, const HeightGrid& grid) {
    // The reader accepts just this size, so a grid of another shape is refused before anything is
    // written.
    if (grid.size != kTerrainSize || grid.raw.size() != size_t(kTerrainSize) * kTerrainSize) return false;
    std::vector<uint8_t> bytes;
    bytes.reserve(kHeightHeader + grid.raw.size() * 2);
    PutMagic(&bytes, "ARHM");
    PutU32(&bytes, kVersion);
    PutU32(&bytes, uint32_t(grid.size));
    PutU32(&bytes, kHeightSteps);
    for (uint16_t h : grid.raw) PutU16(&bytes, h);
    return FsReplaceFile(path, bytes.data(), bytes.size());
}

bool ReadCoverFile(const char* path, CoverImage* out) {
    *out = CoverImage();
    std::vector<uint8_t> bytes;
    const size_t largest = kCoverHeader + size_t(kCoverMaxSide) * kCoverMaxSide * 3;
    // The limit only bounds the read, as the true length depends on the side stored in the header.
    // All 20 header bytes must be present before the fields at 8, 12 and 16 are read.
    if (!ReadWholeFile(path, largest, &bytes) || !HasMagic(bytes, "ARCV") || bytes.size() < kCoverHeader)
        return false;
    uint32_t w = GetU32(&bytes[8]), h = GetU32(&bytes[12]), channels = GetU32(&bytes[16]);
    // Limiting the side here keeps the size product below small: at most 4096 * 4096 * 3 bytes.
    if (w != h || !IsPowerOfTwo(w) || w > uint32_t(kCoverMaxSide) || channels != 3) return false;
    if (bytes.size() != kCoverHeader + size_t(w) * h * 3) return false;
    out->side = int(w);
    out->rgb.assign(bytes.begin() + kCoverHeader, bytes.end());
    return true;
}

bool WriteCoverFile(const char* path, const CoverImage& image) {
    // A side of zero fails the power-of-two test, so an empty image is never written.
    if (!IsPowerOfTwo(uint32_t(image.side)) || image.side > kCoverMaxSide ||
        image.rgb.size() != size_t(image.side) * image.side * 3)
        return false;
    std::vector<uint8_t> bytes;
    bytes.reserve(kCoverHeader + image.rgb.size());
    PutMagic(&bytes, "ARCV");
    PutU32(&bytes, kVersion);
    PutU32(&bytes, uint32_t(image.side));
    PutU32(&bytes, uint32_t(image.side));
    PutU32(&bytes, 3);
    bytes.insert(bytes.end(), image.rgb.begin(), image.rgb.end());
    return FsReplaceFile(path, bytes.data(), bytes.size());
}

bool ReadPlacementFile(const char* path, PlacementFile* out) {
    *out = PlacementFile();
    const size_t cells = size_t(kTerrainSize) * kTerrainSize;
    // One object and one hole per cell at most.
    const size_t largest = 16 + cells * (kObjectRecord + kHoleRecord);
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, largest, &bytes) || !HasMagic(bytes, "AROB") || bytes.size() < 12) return false;
    size_t at = 8;
    uint32_t objects = GetU32(&bytes[at]);
    at += 4;
    // The count is limited before it is used for sizes or reserve. The extra 4 leaves room for the
    // hole count that follows the last object, so the loop and the read after it stay inside the
    // buffer.
    if (objects > cells || bytes.size() < at + size_t(objects) * kObjectRecord + 4) return false;
    // Records gather in a local and move to the output only at the end, so a bad record half-way
    // leaves the output empty.
    PlacementFile file;
    file.objects.reserve(objects);
    for (uint32_t i = 0; i < objects; i++, at += kObjectRecord) {
        PlacedObject o;
        o.x = GetU16(&bytes[at]);
        o.y = GetU16(&bytes[at + 2]);
        o.type = bytes[at + 4];
        o.dz = GetF32(&bytes[at + 6]);
        // Type 0 means an empty cell in the grids and is not a valid record. The comparison of dz
        // with itself fails only for NaN.
        if (o.x >= kTerrainSize || o.y >= kTerrainSize || o.type == 0 || o.type > kMaxStaticType ||
            !(o.dz == o.dz))
            return false;
        file.objects.push_back(o);
    }
    uint32_t holes = GetU32(&bytes[at]);
    at += 4;
    // Here the length must match exactly, so trailing bytes are refused as well as missing ones.
    if (holes > cells || bytes.size() != at + size_t(holes) * kHoleRecord) return false;
    file.holes.reserve(holes);
    for (uint32_t i = 0; i < holes; i++, at += kHoleRecord) {
        uint16_t x = GetU16(&bytes[at]), y = GetU16(&bytes[at + 2]);
        if (x >= kTerrainSize || y >= kTerrainSize) return false;
        // x = 5, y = 2 becomes 2 * 1024 + 5 = 2053; the writer splits it back with 2053 % 1024 = 5
        // and 2053 / 1024 = 2.
        file.holes.push_back(uint32_t(y) * kTerrainSize + x);
    }
    *out = std::move(file);
    return true;
}

bool WritePlacementFile(const char* path, const PlacementFile& file) {
    std::vector<uint8_t> bytes;
    PutMagic(&bytes, "AROB");
    PutU32(&bytes, kVersion);
    PutU32(&bytes, uint32_t(file.objects.size()));
    for (const PlacedObject& o : file.objects) {
        PutU16(&bytes, o.x);
        PutU16(&bytes, o.y);
        bytes.push_back(o.type);
        // Filler at offset 5, which the reader skips.
        bytes.push_back(0);
        PutF32(&bytes, o.dz);
    }
    PutU32(&bytes, uint32_t(file.holes.size()));
    for (uint32_t cell : file.holes) {
        PutU16(&bytes, uint16_t(cell % kTerrainSize));
        PutU16(&bytes, uint16_t(cell / kTerrainSize));
    }
    return FsReplaceFile(path, bytes.data(), bytes.size());
}
