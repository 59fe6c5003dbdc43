#pragma once
// The ".cct" file form: "cctf", alpha kind, internal format, then mip level records (width,
// height, byte count, bytes), largest first, all little-endian 32-bit. Parsing checks every
// record against the file and the level's size before anything reaches the driver.
#include <cstddef>
#include <vector>

// Most level records one cache may hold (a 16384-texel chain has 15).
constexpr int kMaxCacheLevels = 16;

// The parsed form of a cache file, checked against its own sizes before anything is uploaded.
struct CompressedLevel {
    int width = 0;
    int height = 0;
    size_t offset = 0; // of the image bytes within the file
    int size = 0;
};
struct CompressedImage {
    int kind = 0;
    int internalFormat = 0;
    std::vector<CompressedLevel> levels; // those to upload, largest first
};

enum class CacheParse { Ok, NotCache, Damaged };
// Parses cache bytes, skipping `skip` top levels (never below the level after the first of
// 32 texels or less). A chain that ends before its 1 x 1 level is damaged (a cut file).
CacheParse ParseCompressedImage(const unsigned char* data, size_t size, int skip, CompressedImage* out);

// Largest plausible byte size of one level of `internalFormat` at width x height.
size_t MaxCompressedLevelSize(int internalFormat, int width, int height);

// Largest cache file accepted.
constexpr size_t kCacheMaxFileBytes = 256u << 20;
