// JPEG files: decoding into power-of-two RGB for textures, encoding screenshots and frames.
#include "textures/Jpeg.h"

#include "foundation/Log.h"
#include "foundation/Settings.h"
#include "platform/fs/Fs.h"
#include "textures/FileBytes.h"
#include "textures/JpegCodec.h"

#include <turbojpeg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Point-sampled resize; the ratios in single precision keep the sampled columns the same as
// the original loader's.
unsigned char* PointSample(const unsigned char* src, int sw, int sh, int dw, int dh) {
    // Widening dw to long long before the product keeps large sizes from overflowing int.
    unsigned char* dst = AllocPixels(static_cast<long long>(dw) * dh * 3);
    if (!dst) return nullptr;
    float rx = static_cast<float>(sw) / static_cast<float>(dw);
    float ry = static_cast<float>(sh) / static_cast<float>(dh);
    for (int y = 0; y < dh; ++y) {
        // Coordinates scale by the ratio and truncate: going from 700 to 512 columns the ratio is
        // 1.3671875, so target column 3 samples 4.1 and takes source column 4. The clamps here and
        // below hold a product that rounds up to the source size inside the last row or column.
        int sy = static_cast<int>(static_cast<float>(y) * ry);
        if (sy >= sh) sy = sh - 1;
        for (int x = 0; x < dw; ++x) {
            int sx = static_cast<int>(static_cast<float>(x) * rx);
            if (sx >= sw) sx = sw - 1;
            memcpy(dst + (static_cast<size_t>(y) * dw + x) * 3, src + (static_cast<size_t>(sy) * sw + sx) * 3,
                   3);
        }
    }
    return dst;
}

// One pass of an area-averaging (box) shrink along one axis: every target sample averages the
// source samples its footprint covers, partly covered ones by their covered fraction.
void ShrinkAxis(const float* src, int count, int stride, int lines, int lineStride, int target, float* dst) {
    const double ratio = static_cast<double>(count) / target;
    for (int line = 0; line < lines; ++line) {
        const float* in = src + static_cast<size_t>(line) * lineStride;
        float* out = dst + static_cast<size_t>(line) * lineStride;
        for (int t = 0; t < target; ++t) {
            double from = t * ratio, to = (t + 1) * ratio, sum = 0.0;
            for (int i = static_cast<int>(from); i < count && i < to; ++i) {
                // The weight is the length of sample i that lies inside [from, to). Shrinking 3
                // samples to 2 gives a ratio of 1.5: target 0 is (s0 + 0.5 * s1) / 1.5 and target
                // 1 is (0.5 * s1 + s2) / 1.5.
                double weight = (i + 1 < to ? i + 1 : to) - (i > from ? i : from);
                sum += weight * in[static_cast<size_t>(i) * stride];
            }
            out[static_cast<size_t>(t) * stride] = static_cast<float>(sum / ratio);
        }
    }
}

// Filtered shrink of RGB rows, the same box filter gluScaleImage applies when shrinking; done
// here so that decoding needs no GL context (the island generator and tools decode too).
unsigned char* FilteredScale(const unsigned char* src, int sw, int sh, int dw, int dh) {
    unsigned char* dst = AllocPixels(static_cast<long long>(dw) * dh * 3);
    if (!dst) return nullptr;
    // Both work buffers keep the source dimensions, so row strides stay sw * 3 through both
    // passes. This needs dw <= sw and dh <= sh; a larger target would write outside its row or the
    // buffer.
    std::vector<float> work(static_cast<size_t>(sw) * sh * 3), rows(work.size());
    for (size_t i = 0; i < work.size(); ++i) work[i] = src[i];
    for (int c = 0; c < 3; ++c) {
        ShrinkAxis(work.data() + c, sw, 3, sh, sw * 3, dw, rows.data() + c); // along rows
        // The first pass filled only dw columns of each row, so only those are shrunk here. The
        // result lands back in work, whose rows are still sw * 3 floats apart.
        ShrinkAxis(rows.data() + c, sh, sw * 3, dw, 3, dh, work.data() + c); // along columns
    }
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw * 3; ++x) {
            // Adding a half makes the cast below round to nearest instead of truncating.
            float v = work[static_cast<size_t>(y) * sw * 3 + x] + 0.5f;
            dst[static_cast<size_t>(y) * dw * 3 + x] = static_cast<unsigned char>(v > 255.0f ? 255.0f : v);
        }
    return dst;
}

unsigned char ClampToByte(float v) {
    int i = static_cast<int>(v);
    return static_cast<unsigned char>(i < 0 ? 0 : (i > 255 ? 255 : i));
}

// Moves each channel towards the pixel's mean for s below 1 and away from it above 1. With s =
// 0.5, the pixel (200, 100, 60) has mean 120, so q is 60 and the result is (160, 110, 90).
void Saturate(unsigned char* rgb, long long pixels, float s) {
    for (long long i = 0; i < pixels; ++i) {
        unsigned char* p = rgb + i * 3;
        // q has to be taken before the loop below overwrites the channels it sums.
        float q = static_cast<float>(p[0] + p[1] + p[2]) * 0.33333334f * (1.0f - s);
        for (int c = 0; c < 3; ++c) p[c] = ClampToByte(s * static_cast<float>(p[c]) + q);
    }
}

void ReportResize(const char* path, int ow, int oh, int nw, int nh) {
    ConsolePrintf("  Downscaling %s from %dx%d to %dx%d . . .", path, ow, oh, nw, nh);
}

using ResizeFn = unsigned char* (*)(const unsigned char* src, int sw, int sh, int dw, int dh);

// Replaces *pixels by a resized copy, with the console lines of a resize; on failure the
// pixels are freed, the error printed and false returned.
bool Resize(const char* path, ResizeFn resize, const char* errorFormat, unsigned char** pixels, int* w,
            int* h, int nw, int nh) {
    ReportResize(path, *w, *h, nw, nh);
    unsigned char* resized = resize(*pixels, *w, *h, nw, nh);
    // The old buffer goes whether or not the resize worked, and *pixels then holds the new one or
    // null. A caller that gets false therefore has nothing left to free.
    delete[] * pixels;
    *pixels = resized;
    if (!resized) {
        ConsolePrintf(errorFormat, path);
        return false;
    }
    *w = nw;
    *h = nh;
    ConsoleAppendf(" OK");
    RefreshLoadingScreen(nullptr);
    return true;
}

} // namespace

// Comparing p with n / 2, rather than 2 * p with n, keeps the doubling from overflowing for large
// n. For 700, 256 <= 350 still doubles to 512, and 512 > 350 stops there.
int PowerOfTwoBelow(int n) {
    int p = 1;
    while (p <= n / 2) p *= 2;
    return p;
}

// Runs in a fixed order: decode, flip, point-sample to powers of two, box-filter down to the
// limit, saturate. The locals w and h follow the current buffer through each step; *width and
// *height are written only on success, so a null return leaves the caller's values as they were.
unsigned char* loadJPG(const char* path, int* width, int* height) {
    if (!path) return nullptr;
    FsSetReadOnly(path, true);
    std::vector<unsigned char> file;
    if (!ReadWholeFile(path, kJpegMaxFileBytes, &file)) return nullptr;

    int w = 0, h = 0;
    JpegStatus status = JpegStatus::NotJpeg;
    unsigned char* topDown = DecodeJpegMemory(file.data(), file.size(), 3, &w, &h, &status);
    switch (status) {
    case JpegStatus::Ok:
        break;
    // Bytes that are not a JPEG fail silently, as an unreadable file does; the other failures
    // print a line naming the path.
    case JpegStatus::NotJpeg:
        return nullptr;
    case JpegStatus::TooLarge:
        ConsolePrintf("Error: image too large: %s", path);
        return nullptr;
    case JpegStatus::OutOfMemory:
        ConsolePrintf("Error: out of memory loading %s", path);
        return nullptr;
    case JpegStatus::Corrupt:
        ConsolePrintf("  loadJPG error: %s", path);
        return nullptr;
    }

    // OpenGL wants the bottom row first.
    size_t rowBytes = static_cast<size_t>(w) * 3;
    unsigned char* pixels = AllocPixels(static_cast<long long>(rowBytes) * h);
    if (!pixels) {
        delete[] topDown;
        ConsolePrintf("Error: out of memory loading %s", path);
        return nullptr;
    }
    for (int y = 0; y < h; ++y) memcpy(pixels + rowBytes * (h - 1 - y), topDown + rowBytes * y, rowBytes);
    delete[] topDown;

    int pw = PowerOfTwoBelow(w), ph = PowerOfTwoBelow(h);
    if ((pw != w || ph != h) &&
        !Resize(path, PointSample, "Error: out of memory loading %s", &pixels, &w, &h, pw, ph))
        return nullptr;

    // Each side is capped separately, so proportions can change: 1500 x 700 becomes 1024 x 512
    // above and then 512 x 512 here, while a path containing "nimals" stays at 1024 x 512. Both
    // limits are powers of two, so the capped sizes still are.
    int limit = strstr(path, "nimals") ? 1024 : 512;
    if ((w > limit || h > limit) && !Resize(path, FilteredScale, "Error: cannot rescale %s", &pixels, &w, &h,
                                            w < limit ? w : limit, h < limit ? h : limit))
        return nullptr;

    float s = GetIniValue("tex_satur", "engine.ini", 1.0f);
    if (s != 1.0f && !strstr(path, "bump.")) Saturate(pixels, static_cast<long long>(w) * h, s);

    *width = w;
    *height = h;
    return pixels;
}

// ok turns true only once the whole file is written, and each failure falls through to the shared
// clean-up at the end, so the codec handle and its buffer are released on every path.
bool SaveJPG(int width, int height, const unsigned char* bgrPixels, const char* path) {
    bool ok = false;
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    tjhandle tj = tjInitCompress();
    if (!tj) {
        ConsolePrintf("Can't initialize Intel(R) JPEG library\n");
    } else if (width <= 0 || height <= 0 || width > kJpegMaxSide || height > kJpegMaxSide || !bgrPixels ||
               !path) {
        ConsolePrintf("Can't write image\n");
    } else {
        // Rounds the row length up to a multiple of 4: a width of 5 has 15 bytes of pixels and a
        // pitch of 16. The caller's rows must be padded to match.
        int pitch = (width * 3 + 3) & ~3;
        // Passing jpeg as null lets TurboJPEG allocate the output itself, which is why it is
        // released with tjFree and not delete[].
        if (tjCompress2(tj, bgrPixels, width, pitch, height, TJPF_BGR, &jpeg, &jpegSize, TJSAMP_444, 100,
                        0) != 0) {
            ConsolePrintf("Can't write image\n");
        } else {
            FILE* f = FsOpen(path, "wb");
            ok = f && fwrite(jpeg, 1, jpegSize, f) == jpegSize;
            // Buffered bytes may reach the disk only at the close, so a failing fclose counts as a
            // failed write. The file is closed even after a short write.
            if (f && fclose(f) != 0) ok = false;
            if (!ok) ConsolePrintf("Can't write image\n");
        }
    }
    if (jpeg) tjFree(jpeg);
    // A failed release of the codec is only reported; the picture is already on disk and the
    // result stays true.
    if (tj && tjDestroy(tj) != 0 && ok) ConsolePrintf("Can't free Intel(R) JPEG library\n");
    if (!ok) ConsolePrintf("Error storing JPEG file");
    return ok;
}
