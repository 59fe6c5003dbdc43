// Reading and writing the ".cct" cache form in memory, every count checked against the bytes.
#include "textures/CacheFormat.h"

#include <cstdint>
#include <cstring>

#include "foundation/ByteOrder.h"

namespace {

constexpr size_t kHeaderBytes = 12;
constexpr int kMaxLevelSide = 16384;
// The S3TC internal formats the driver reports for our caches.
constexpr int kDxt1Rgb = 0x83F0, kDxt1Rgba = 0x83F1, kDxt3 = 0x83F2, kDxt5 = 0x83F3;

enum class Record { Ok, End, Damaged };

// One level record at *pos; the file may end cleanly before it (End), but a record that
// claims more than the file holds or more than its size allows is damage.
Record ReadLevel(const unsigned char* data, size_t size, size_t* pos, int internalFormat,
                 CompressedLevel* level) {
    if (size - *pos < 12) return Record::End;
    int w = LeI32(data + *pos), h = LeI32(data + *pos + 4), n = LeI32(data + *pos + 8);
    if (w < 1 || h < 1 || w > kMaxLevelSide || h > kMaxLevelSide || n < 1) return Record::Damaged;
    if (static_cast<size_t>(n) > MaxCompressedLevelSize(internalFormat, w, h)) return Record::Damaged;
    if (static_cast<size_t>(n) > size - *pos - 12) return Record::Damaged;
    level->width = w;
    level->height = h;
    level->size = n;
    level->offset = *pos + 12;
    *pos += 12 + static_cast<size_t>(n);
    return Record::Ok;
}

} // namespace

size_t MaxCompressedLevelSize(int internalFormat, int width, int height) {
    if (width < 1 || height < 1) return 0;
    size_t blocks = static_cast<size_t>((width + 3) / 4) * static_cast<size_t>((height + 3) / 4);
    switch (internalFormat) {
    case kDxt1Rgb:
    case kDxt1Rgba:
        return blocks * 8;
    case kDxt3:
    case kDxt5:
        return blocks * 16;
    default:
        // Any other format the driver chose: no known format needs more than 16 bytes a texel.
        return static_cast<size_t>(width) * static_cast<size_t>(height) * 16;
    }
}

CacheParse ParseCompressedImage(const unsigned char* data, size_t size, int skip, CompressedImage* out) {
    out->levels.clear();
    if (!data || size < 4 || memcmp(data, "cctf", 4) != 0) return CacheParse::NotCache;
    if (size < kHeaderBytes) return CacheParse::Damaged;
    out->kind = LeI32(data + 4);
    out->internalFormat = LeI32(data + 8);
    size_t pos = kHeaderBytes;

    // Skipping never cuts below the level after the first one of 32 texels or less.
    CompressedLevel level;
    for (int skipped = 0; skipped < skip; ++skipped) {
        Record r = ReadLevel(data, size, &pos, out->internalFormat, &level);
        if (r == Record::Damaged) return CacheParse::Damaged;
        if (r == Record::End || level.width <= 32 || level.height <= 32) break;
    }
    for (;;) {
        Record r = ReadLevel(data, size, &pos, out->internalFormat, &level);
        if (r == Record::Damaged) return CacheParse::Damaged;
        if (r == Record::End) break;
        if (static_cast<int>(out->levels.size()) == kMaxCacheLevels) return CacheParse::Damaged;
        out->levels.push_back(level);
        if (level.width == 1 && level.height == 1) return CacheParse::Ok;
    }
    // The writer always goes down to 1 x 1: a chain that stops before it was cut short (between
    // records or inside one) and is made again from its source rather than kept short.
    return CacheParse::Damaged;
}
