#pragma once
// The JPEG codec in memory (libjpeg-turbo): header checks and decoding, with no file or GL work.
#include <cstddef>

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

// True when the bytes hold a JPEG header of a single-channel (greyscale) picture.
bool JpegIsGreyscale(const unsigned char* data, size_t size);

// A pixel buffer of the kind FreeJPG releases; null for no bytes or when memory runs out.
unsigned char* AllocPixels(long long bytes);
// Releases a buffer from DecodeJpegMemory, loadJPG or AllocPixels.
void FreeJPG(unsigned char* pixels);
