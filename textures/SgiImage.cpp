// Parsing one-channel SGI images (verbatim and run-length rows) from memory.
#include "textures/SgiImage.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Decodes a one-channel, one-byte-per-sample SGI picture from memory into a new array, keeping the
// rows in file order. The header is checked first, then the file length against what the rows or
// row tables need, and then each row is copied or expanded. One broken row discards the whole
// picture.
constexpr size_t kSgiHeaderBytes = 512;
constexpr uint32_t kSgiMagic = 474;
constexpr uint64_t kSgiMaxPixels = 64ull << 20;

// Built byte by byte, so host byte order and alignment do not matter: bytes 1 and 218 give 256 +
// 218 = 474, the value of kSgiMagic.
uint32_t Be16(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 8 | p[1];
}
uint32_t Be32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// One run-length row into out[0..width); false when the data runs past its row or the image.
bool DecodeSgiRow(const unsigned char* in, size_t length, unsigned char* out, uint32_t width) {
    size_t pos = 0;
    uint32_t x = 0;
    while (pos < length) {
        unsigned char code = in[pos++];
        // The low seven bits are a pixel count and the high bit picks the kind of packet. 0x83
        // copies the next three bytes, while 0x03 followed by 7 writes 7 three times.
        uint32_t count = code & 0x7F;
        // A zero count ends the row, even a short one; pixels not reached keep the zeros the
        // caller allocated.
        if (count == 0) return true;
        if (x + count > width) return false;
        if (code & 0x80) {
            if (length - pos < count) return false;
            memcpy(out + x, in + pos, count);
            pos += count;
        } else {
            if (pos >= length) return false;
            memset(out + x, in[pos++], count);
        }
        x += count;
    }
    return true; // a row without its end code stops at its recorded length
}

} // namespace

unsigned char* ParseGreyImageSGI(const unsigned char* data, size_t size, int* width, int* height,
                                 bool* damaged) {
    bool localDamaged = false;
    bool& bad = damaged ? *damaged : localDamaged;
    // True covers the header rejections below; it is cleared once the header is accepted, so a
    // multi-channel file or failed allocation returns null without counting as damaged.
    bad = true;
    if (!data || size < kSgiHeaderBytes || Be16(data) != kSgiMagic) return nullptr;
    const bool rle = data[2] == 1;
    const uint32_t bytesPerChannel = data[3];
    const uint32_t xsize = Be16(data + 6), ysize = Be16(data + 8), zsize = Be16(data + 10);
    if (xsize == 0 || ysize == 0 || zsize == 0 || bytesPerChannel != 1 || data[2] > 1) return nullptr;
    // Run-length rows may share their data, so the file size bounds nothing; cap the picture.
    if (static_cast<uint64_t>(xsize) * ysize > kSgiMaxPixels) return nullptr;
    *width = static_cast<int>(xsize);
    *height = static_cast<int>(ysize);
    bad = false;
    if (zsize != 1) return nullptr; // only one-channel images are read

    const size_t rowBytes = xsize;
    // Dividing avoids an overflowing product. For 100x50, 4999 bytes after the header hold only 49
    // full rows and are refused.
    if (!rle && (size - kSgiHeaderBytes) / rowBytes < ysize) {
        bad = true;
        return nullptr;
    }
    // Each run-length row needs 8 table bytes, 4 for its offset and 4 for its length.
    if (rle && (size - kSgiHeaderBytes) / 8 < ysize) {
        bad = true;
        return nullptr;
    }
    unsigned char* pixels = new (std::nothrow) unsigned char[rowBytes * ysize]();
    if (!pixels) {
        fputs("Out of memory!\n", stderr);
        return nullptr;
    }
    for (uint32_t y = 0; y < ysize && !bad; ++y) {
        unsigned char* out = pixels + rowBytes * y;
        if (!rle) {
            memcpy(out, data + kSgiHeaderBytes + rowBytes * y, rowBytes);
            continue;
        }
        // All offsets come first, then all lengths. With 64 rows, row 2 has its offset at 512 + 8
        // = 520 and its length at 512 + 4 * 66 = 776.
        size_t start = Be32(data + kSgiHeaderBytes + 4 * y);
        size_t length = Be32(data + kSgiHeaderBytes + 4 * (static_cast<size_t>(ysize) + y));
        // The order matters: start is checked first so that size - start cannot wrap around.
        bad = start > size || length > size - start || !DecodeSgiRow(data + start, length, out, xsize);
    }
    if (bad) {
        delete[] pixels;
        return nullptr;
    }
    return pixels;
}
