#pragma once
// One-channel SGI images (the caustics frames): a 512-byte big-endian header, then rows stored
// verbatim or run-length encoded with tables of row offsets and lengths. Rows bottom first.
#include <cstddef>

// Decodes SGI bytes in memory; never exits. Release with delete[]. `damaged` (optional) is set for broken
// files.
unsigned char* ParseGreyImageSGI(const unsigned char* data, size_t size, int* width, int* height,
                                 bool* damaged = nullptr);
