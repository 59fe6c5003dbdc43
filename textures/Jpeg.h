#pragma once
// JPEG image files: decoding into OpenGL-ready RGB and encoding screenshots and other images.
#include <cstddef>

// Decodes a JPEG file into 8-bit RGB, rows packed tightly, bottom row of the picture first.
// Sizes are brought to powers of two (point sampling) and to the size limit (512, or 1024 for
// paths containing "nimals"), then the `tex_satur` setting is applied (not to "bump." files).
// The file is marked read-only on the way. Returns null on failure; the buffer is the
// caller's, release it with FreeJPG.
unsigned char* loadJPG(const char* path, int* width, int* height);
void FreeJPG(unsigned char* pixels);

// Writes a JPEG at quality 100 from rows in blue, green, red order, top row first, each row
// padded to a multiple of 4 bytes. True when the file was written.
bool SaveJPG(int width, int height, const unsigned char* bgrPixels, const char* path);

// Largest power of two not above n (n itself for powers of two); 1 for n < 1.
int PowerOfTwoBelow(int n);

// Largest side a decoded JPEG may claim; larger headers are refused before any allocation.
constexpr int kJpegMaxSide = 16384;
constexpr long long kJpegMaxPixels = 64LL << 20;
// Largest JPEG file read into memory.
constexpr long kJpegMaxFileBytes = 64L << 20;

enum class JpegStatus { Ok, NotJpeg, TooLarge, OutOfMemory, Corrupt };

// Decodes JPEG bytes in memory to `channels` (1 grey or 3 RGB) bytes per pixel, top row first,
// without any resizing. Null for anything that is not a decodable JPEG of sane size; the
// reason goes to `status` when given. Release with FreeJPG.
unsigned char* DecodeJpegMemory(const unsigned char* data, size_t size, int channels, int* width, int* height,
                                JpegStatus* status = nullptr);
