#pragma once
// The ".cct" compressed texture cache: a texture's mip chain as the driver compressed it, so
// later runs upload it directly. Also used for normal maps, lightmaps and sprites.
#include "textures/CacheFormat.h"

#include <string>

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
