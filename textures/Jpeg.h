#pragma once
// JPEG image files: decoding into OpenGL-ready RGB and encoding screenshots and other images.
#include "textures/JpegCodec.h"

// Decodes a JPEG file into 8-bit RGB, rows packed tightly, bottom row of the picture first.
// Sizes are brought to powers of two (point sampling) and to the size limit (512, or 1024 for
// paths containing "nimals"), then the `tex_satur` setting is applied (not to "bump." files).
// The file is marked read-only on the way. Returns null on failure; the buffer is the
// caller's, release it with FreeJPG.
unsigned char* loadJPG(const char* path, int* width, int* height);

// Writes a JPEG at quality 100 from rows in blue, green, red order, top row first, each row
// padded to a multiple of 4 bytes. True when the file was written.
bool SaveJPG(int width, int height, const unsigned char* bgrPixels, const char* path);

// Largest power of two not above n (n itself for powers of two); 1 for n < 1.
int PowerOfTwoBelow(int n);
