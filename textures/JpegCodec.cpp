// The libjpeg-turbo codec in memory: header checks, decoding, the size limits.
#include "textures/JpegCodec.h"

#include <turbojpeg.h>

#include <new>

// Turns JPEG bytes in memory into a newly allocated pixel array through a TurboJPEG handle that
// lives only for one call, so no codec state passes between calls. A decode reads the header
// first, checks the size it claims, and only then allocates and decompresses. Pixel arrays are
// made with new[] and released with delete[], so they must not be handed to free().
unsigned char* AllocPixels(long long bytes) {
    if (bytes <= 0) return nullptr;
    return new (std::nothrow) unsigned char[static_cast<size_t>(bytes)];
}

void FreeJPG(unsigned char* pixels) {
    delete[] pixels;
}

bool JpegIsGreyscale(const unsigned char* data, size_t size) {
    if (!data || size == 0 || size > static_cast<size_t>(kJpegMaxFileBytes)) return false;
    tjhandle tj = tjInitDecompress();
    if (!tj) return false;
    int w = 0, h = 0, subsamp = 0, colorspace = 0;
    bool grey =
        tjDecompressHeader3(tj, data, static_cast<unsigned long>(size), &w, &h, &subsamp, &colorspace) == 0 &&
        colorspace == TJCS_GRAY;
    tjDestroy(tj);
    return grey;
}

unsigned char* DecodeJpegMemory(const unsigned char* data, size_t size, int channels, int* width, int* height,
                                JpegStatus* status) {
    JpegStatus local = JpegStatus::NotJpeg;
    JpegStatus& st = status ? *status : local;
    // Set before the first check, so early exits, including a failure to create the handle, report
    // NotJpeg.
    st = JpegStatus::NotJpeg;
    if (!data || size == 0 || size > static_cast<size_t>(kJpegMaxFileBytes) ||
        (channels != 1 && channels != 3))
        return nullptr;
    tjhandle tj = tjInitDecompress();
    if (!tj) return nullptr;
    int w = 0, h = 0, subsamp = 0, colorspace = 0;
    unsigned char* pixels = nullptr;
    // Failed branches leave pixels null and fall through to the shared tjDestroy, so the handle is
    // released on every outcome.
    if (tjDecompressHeader3(tj, data, static_cast<unsigned long>(size), &w, &h, &subsamp, &colorspace) != 0) {
        // not a JPEG: silent, the caller reports
    } else if (w <= 0 || h <= 0 || w > kJpegMaxSide || h > kJpegMaxSide ||
               static_cast<long long>(w) * h > kJpegMaxPixels) {
        st = JpegStatus::TooLarge;
    } else if (!(pixels = AllocPixels(static_cast<long long>(w) * h * channels))) {
        st = JpegStatus::OutOfMemory;
    } else {
        int format = channels == 1 ? TJPF_GRAY : TJPF_RGB;
        // The pitch w * channels leaves no padding: a 5-pixel RGB row takes 15 bytes. Flags of 0
        // keep the top row first.
        int rc =
            tjDecompress2(tj, data, static_cast<unsigned long>(size), pixels, w, w * channels, h, format, 0);
        // Warnings (a truncated scan, for instance) still leave a whole image behind.
        if (rc != 0 && tjGetErrorCode(tj) != TJERR_WARNING) {
            delete[] pixels;
            pixels = nullptr;
            st = JpegStatus::Corrupt;
        } else {
            // The caller's width and height are written only here, so after a failure they keep
            // their old values.
            st = JpegStatus::Ok;
            *width = w;
            *height = h;
        }
    }
    tjDestroy(tj);
    return pixels;
}
