#pragma once
// The ".cct" compressed texture cache: a texture's mip chain as the driver compressed it, so
// later runs upload it directly. Also used for normal maps, lightmaps and sprites.
#include <cstddef>
#include <string>
#include <vector>

// Cache name for a source: unchanged when it already contains ".cct", else the last four
// characters replaced by ".cct". Empty when the name is too short or too long.
std::string CompressedCacheName(const char* name);

// True when `cache` should be rebuilt from `source`: the source opens but the cache does not,
// or the cache is older than the source. A cache without a source is always fresh.
bool IsCacheStale(const char* source, const char* cache);

// Writes the bound 2D texture (all levels) to the cache for `name`; developer mode only.
void StoreCompressedImageToDisk(const char* name, int kind = 0);

// Uploads the cache for `name` into the bound 2D texture, skipping the largest levels by
// `low_res_textures` plus the quality level. False (no upload) for a missing, foreign or
// damaged file.
bool ReadCompressedImageFromDisk(const char* name, int* kind);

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
// 32 texels or less). A clean end between records ends the chain.
CacheParse ParseCompressedImage(const unsigned char* data, size_t size, int skip, CompressedImage* out);

// Largest plausible byte size of one level of `internalFormat` at width x height.
size_t MaxCompressedLevelSize(int internalFormat, int width, int height);

// Largest cache file accepted.
constexpr size_t kCacheMaxFileBytes = 256u << 20;
