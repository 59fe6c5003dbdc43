// Reading and writing the terrain's data files, field by field, little-endian, with exact sizes.
#include "external/terrain/TerrainFiles.h"

#include <cmath>

#include <cstdio>
#include <cstring>

#include "foundation/ByteOrder.h"
#include "platform/fs/Fs.h"

namespace {

// Converts the height grid, the cover image and the object placement between memory and
// little-endian files that open with a four-byte tag and a version. Each reader empties its
// output, pulls the whole file into memory under a size limit, and checks the tag, version and
// header fields against the byte length before it hands anything back. Each writer builds the
// complete byte vector first and passes it to FsReplaceFile in one call. Field offsets are plain
// numbers in the readers, so a reader and its writer must change together.
constexpr uint32_t kVersion = 1;
constexpr int kHeightHeader = 16;
constexpr int kCoverHeader = 20;
// Two bytes each for x and y, one for the type, one filler and four for the lift.
constexpr int kObjectRecord = 10;
constexpr int kHoleRecord = 4;

// A whole file in memory, refused when larger than the caller's limit.
bool ReadWholeFile(const char* path, size_t limit, std::vector<uint8_t>* bytes) {
    bytes->clear();
    int64_t size = FsFileSize(path);
    // A negative size has to be caught before the cast, which would turn it into a huge unsigned
    // number.
    if (size < 0 || uint64_t(size) > limit) return false;
    FILE* f = FsOpen(path, "rb");
    if (!f) return false;
    bytes->resize(size_t(size));
    bool ok = size == 0 || fread(bytes->data(), 1, bytes->size(), f) == bytes->size();
    // A file that grew under us is not the file we measured.
    ok = ok && fgetc(f) == EOF;
    fclose(f);
    if (!ok) bytes->clear();
    return ok;
}

void PutMagic(std::vector<uint8_t>* out, const char* magic) {
    out->insert(out->end(), magic, magic + 4);
}

bool HasMagic(const std::vector<uint8_t>& bytes, const char* magic) {
    // The tag and version need eight bytes, so the length is tested first; longer headers are
    // checked by the callers.
    return bytes.size() >= 8 && memcmp(bytes.data(), magic, 4) == 0 && LeU32(&bytes[4]) == kVersion;
}

bool IsPowerOfTwo(uint32_t v) {
    // Clearing the lowest set bit leaves nothing of a power of two: 64 & 63 is 0, but 96 & 95 is
    // 64. Zero would pass that test, so it is excluded separately.
    return v != 0 && (v & (v - 1)) == 0;
}

} // namespace

bool ReadHeightFile(const char* path, HeightGrid* out) {
    *out = HeightGrid();
    std::vector<uint8_t> bytes;
    // 16 + 1024 * 1024 * 2 = 2097168 bytes, used both as the read limit and as the one accepted
    // length.
    const size_t expected = kHeightHeader + size_t(kTerrainSize) * kTerrainSize * 2;
    if (!ReadWholeFile(path, expected, &bytes) || bytes.size() != expected) return false;
    if (!HasMagic(bytes, "ARHM")) return false;
    if (LeU32(&bytes[8]) != uint32_t(kTerrainSize) || LeU32(&bytes[12]) != uint32_t(kHeightSteps))
        return false;
    out->size = kTerrainSize;
    out->raw.resize(size_t(kTerrainSize) * kTerrainSize);
    for (size_t i = 0; i < out->raw.size(); i++) out->raw[i] = LeU16(&bytes[kHeightHeader + 2 * i]);
    return true;
}

bool WriteHeightFile(const char* path, const HeightGrid& grid) {
    if (grid.size != kTerrainSize || grid.raw.size() != size_t(kTerrainSize) * kTerrainSize) return false;
    std::vector<uint8_t> bytes;
    bytes.reserve(kHeightHeader + grid.raw.size() * 2);
    PutMagic(&bytes, "ARHM");
    AppendLeU32(bytes, kVersion);
    AppendLeU32(bytes, uint32_t(grid.size));
    AppendLeU32(bytes, kHeightSteps);
    for (uint16_t h : grid.raw) AppendLeU16(bytes, h);
    return FsReplaceFile(path, bytes.data(), bytes.size());
}

bool ReadCoverFile(const char* path, CoverImage* out) {
    *out = CoverImage();
    std::vector<uint8_t> bytes;
    const size_t largest = kCoverHeader + size_t(kCoverMaxSide) * kCoverMaxSide * 3;
    if (!ReadWholeFile(path, largest, &bytes) || !HasMagic(bytes, "ARCV") || bytes.size() < kCoverHeader)
        return false;
    uint32_t w = LeU32(&bytes[8]), h = LeU32(&bytes[12]), channels = LeU32(&bytes[16]);
    if (w != h || !IsPowerOfTwo(w) || w > uint32_t(kCoverMaxSide) || channels != 3) return false;
    if (bytes.size() != kCoverHeader + size_t(w) * h * 3) return false;
    out->side = int(w);
    out->rgb.assign(bytes.begin() + kCoverHeader, bytes.end());
    return true;
}

bool WriteCoverFile(const char* path, const CoverImage& image) {
    if (!IsPowerOfTwo(uint32_t(image.side)) || image.side > kCoverMaxSide ||
        image.rgb.size() != size_t(image.side) * image.side * 3)
        return false;
    std::vector<uint8_t> bytes;
    bytes.reserve(kCoverHeader + image.rgb.size());
    PutMagic(&bytes, "ARCV");
    AppendLeU32(bytes, kVersion);
    AppendLeU32(bytes, uint32_t(image.side));
    // The side goes out twice, as width and height; the reader refuses a file where they differ.
    AppendLeU32(bytes, uint32_t(image.side));
    AppendLeU32(bytes, 3);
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
    uint32_t objects = LeU32(&bytes[at]);
    at += 4;
    // The extra 4 bytes are the hole count after the last object, so reading it below stays inside
    // the buffer. With no objects the file needs 12 + 4 = 16 bytes.
    if (objects > cells || bytes.size() < at + size_t(objects) * kObjectRecord + 4) return false;
    // Records gather in a local, so a bad one half-way through leaves the caller's output empty.
    PlacementFile file;
    file.objects.reserve(objects);
    for (uint32_t i = 0; i < objects; i++, at += kObjectRecord) {
        PlacedObject o;
        o.x = LeU16(&bytes[at]);
        o.y = LeU16(&bytes[at + 2]);
        o.type = bytes[at + 4];
        o.dz = LeF32(&bytes[at + 6]);
        // Only a NaN differs from itself; an infinite lift passes here and is held at the limit
        // below.
        if (o.x >= kTerrainSize || o.y >= kTerrainSize || o.type == 0 || o.type > kMaxStaticType ||
            !(o.dz == o.dz))
            return false;
        if (std::fabs(o.dz) > kMaxObjectLift) {
            // A lift of -2500 becomes -1000 and adds one to the count the loader reports.
            o.dz = o.dz < 0 ? -kMaxObjectLift : kMaxObjectLift;
            ++file.liftsHeld;
        }
        file.objects.push_back(o);
    }
    uint32_t holes = LeU32(&bytes[at]);
    at += 4;
    // Equality rather than a lower bound: bytes left over after the last hole make the file
    // invalid.
    if (holes > cells || bytes.size() != at + size_t(holes) * kHoleRecord) return false;
    file.holes.reserve(holes);
    for (uint32_t i = 0; i < holes; i++, at += kHoleRecord) {
        uint16_t x = LeU16(&bytes[at]), y = LeU16(&bytes[at + 2]);
        if (x >= kTerrainSize || y >= kTerrainSize) return false;
        file.holes.push_back(uint32_t(y) * kTerrainSize + x);
    }
    *out = std::move(file);
    return true;
}

bool WritePlacementFile(const char* path, const PlacementFile& file, std::string* why) {
    std::vector<uint8_t> bytes;
    PutMagic(&bytes, "AROB");
    AppendLeU32(bytes, kVersion);
    AppendLeU32(bytes, uint32_t(file.objects.size()));
    for (const PlacedObject& o : file.objects) {
        AppendLeU16(bytes, o.x);
        AppendLeU16(bytes, o.y);
        bytes.push_back(o.type);
        // The filler keeps the lift at offset 6 of the record, where the reader takes it from.
        bytes.push_back(0);
        AppendLeF32(bytes, o.dz);
    }
    AppendLeU32(bytes, uint32_t(file.holes.size()));
    for (uint32_t cell : file.holes) {
        // Undoes y * kTerrainSize + x: cell 2053 gives x = 5 and y = 2.
        AppendLeU16(bytes, uint16_t(cell % kTerrainSize));
        AppendLeU16(bytes, uint16_t(cell / kTerrainSize));
    }
    return FsReplaceFile(path, bytes.data(), bytes.size(), why);
}
