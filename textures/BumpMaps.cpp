// HILO bump maps, normal maps, the specular lookup and noise textures, with their caches.
#include "textures/BumpMaps.h"

#include "foundation/ByteOrder.h"
#include "foundation/Log.h"
#include "foundation/RunValues.h"
#include "foundation/Settings.h"
#include "platform/fs/Fs.h"
#include "platform/gl/Gl.h"
#include "render/GlErrors.h"
#include "textures/FileBytes.h"
#include "textures/Jpeg.h"
#include "textures/TextureCache.h"
#include "textures/TexturesGl.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Turns height images into bump textures and computes two lookup tables, uploading each result to
// GL, so a current context is needed. A map request first tries the cache file beside the image;
// if that is stale or unusable, the JPEG is loaded, slopes between neighbouring texels become
// normals, and the result is uploaded and written back to the cache. SetAnimTex makes the frames
// of a sequence through the same path, one at a time as they are first shown. Settings, the byte
// count and the list of failed frames share one static state, which ResetHiloMemoryBytes clears as
// a whole.
constexpr int kGeneratedSide = 256;
// The text "hilo" at offset 0, width at 4, height at 8 and the number 2 at 12, the integers
// little-endian. Two bytes per texel follow.
constexpr size_t kHiloHeaderBytes = 16;

struct BumpState {
    int hiloBytes = 0; // generated HILO and normal maps
    bool settingsRead = false;
    int lowRes = 0;            // low_res_textures
    float normalFactor = 5.0f; // bumpfactor for normal maps, read once
    // Animation frames that failed to load: tried and reported once, not on every frame.
    std::unordered_set<std::string> failedFrames;
};
BumpState s_bump;

// The flag lives in s_bump, so a reset of that state makes the next call read the settings again.
void ReadSettingsOnce() {
    if (s_bump.settingsRead) return;
    s_bump.settingsRead = true;
    s_bump.lowRes = static_cast<int>(GetIniValue("low_res_textures", "engine.ini", 0.0f));
    s_bump.normalFactor = GetIniValue("bumpfactor", "engine.ini", 5.0f);
}

// Only a factor of exactly 0 asks the settings. The lower limit applies to both sources and keeps
// the later division 255 / factor finite: at 0.1 it gives 2550, an almost flat map.
float ResolveFactor(float factor) {
    if (factor == 0.0f) factor = GetIniValue("bumpfactor", "engine.ini", 5.0f);
    return factor < 0.1f ? 0.1f : factor;
}

// Leaves the new texture bound, and callers rely on that for their uploads. The minifying filter
// uses mipmaps, so a full chain of levels must follow.
unsigned int NewBumpTexture() {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return id;
}

// Acts on the bound texture. GL builds the smaller levels when level 0 is uploaded, so this must
// be switched on before the upload and off only after it.
void AutoMipmaps(bool on) {
    if (!HasGenerateMipmap()) return;
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, on ? GL_TRUE : GL_FALSE);
    if (on) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
}

// Counts level 0 only, at two bytes per texel: a 256 x 256 map adds 131072.
void UploadHilo(int w, int h, const void* texels) {
    TexImagePacked(0, GL_SIGNED_HILO_NV, w, h, GL_HILO_NV, GL_BYTE, texels);
    s_bump.hiloBytes += w * h * 2;
}

struct HiloRecord {
    int width = 0, height = 0;
    // Points into the file buffer the record was parsed from, so that buffer must outlive the
    // upload.
    const unsigned char* texels = nullptr;
};

// The records of a HILO cache, each checked against the file; false for a damaged file.
bool ParseHiloRecords(const std::vector<unsigned char>& file, std::vector<HiloRecord>* records) {
    size_t pos = 0;
    // `pos` never passes the file size, so the unsigned subtraction cannot wrap. A tail shorter
    // than a header ends the loop and is ignored.
    while (file.size() - pos >= kHiloHeaderBytes) {
        const unsigned char* p = file.data() + pos;
        HiloRecord r;
        r.width = LeI32(p + 4);
        r.height = LeI32(p + 8);
        if (memcmp(p, "hilo", 4) != 0 || LeI32(p + 12) != 2 || r.width < 1 || r.height < 1 ||
            r.width > kJpegMaxSide || r.height > kJpegMaxSide)
            return false;
        size_t bytes = static_cast<size_t>(r.width) * static_cast<size_t>(r.height) * 2;
        // Compared with what is left after the header instead of adding to `pos`, so a large size
        // cannot overflow the test. A 4 x 2 record needs 16 texel bytes and moves `pos` on by 32.
        if (bytes > file.size() - pos - kHiloHeaderBytes) return false;
        r.texels = p + kHiloHeaderBytes;
        records->push_back(r);
        pos += kHiloHeaderBytes + bytes;
    }
    return !records->empty();
}

// Uploads the cached map; false when there is none or it is damaged (then it is rebuilt).
unsigned int ReadHiloCache(const char* cacheName) {
    std::vector<unsigned char> file;
    if (!ReadWholeFile(cacheName, 256LL << 20, &file)) return 0;
    std::vector<HiloRecord> records;
    if (!ParseHiloRecords(file, &records)) {
        ConsolePrintf("Error: damaged HILO cache: %s", cacheName);
        return 0;
    }
    ReadSettingsOnce();
    unsigned int id = NewBumpTexture();
    AutoMipmaps(true);
    // low_res_textures skips records, but a map keeps at least its last one (the writer stores
    // only the full-size record, and skipping it would leave the texture without an image).
    size_t skip = s_bump.lowRes > 0 ? static_cast<size_t>(s_bump.lowRes) : 0;
    // Parsing refuses a file without records, so size() - 1 cannot wrap. With low_res_textures at
    // 2, three records give the third one, and a single record gives that one.
    if (skip > records.size() - 1) skip = records.size() - 1;
    DrainGLErrors("GenBumpHILO mid1");
    UploadHilo(records[skip].width, records[skip].height, records[skip].texels);
    DrainGLErrors("GenBumpHILO mid2");
    AutoMipmaps(false);
    return id;
}

// The remainder of a negative number is negative in C++, hence the second step: Wrap(-1, 256) is
// (-1 + 256) % 256 = 255. `n` must be positive.
int Wrap(int v, int n) {
    return ((v % n) + n) % n;
}

} // namespace

std::string HiloCacheName(const char* name) {
    // A null name counts as length 0 and ends in the empty result; "wall.jpg" becomes
    // "wall_hl.cct".
    size_t len = name ? strlen(name) : 0;
    if (len < 4 || len > 255) return std::string();
    return std::string(name, len - 4) + "_hl.cct";
}

namespace {

// Central differences of the first channel (the height) of a wrapping image whose texels are
// `stride` bytes apart.
void HeightGradient(const unsigned char* image, int stride, int w, int h, int x, int y, float* dx,
                    float* dy) {
    // Wrapping makes the texel left of column 0 the last one of its row, so a tiled map has no
    // seam in its slopes. The differences are not halved and range from -255 to 255.
    auto height = [&](int i, int j) {
        return static_cast<int>(image[(static_cast<size_t>(Wrap(j, h)) * w + Wrap(i, w)) * stride]);
    };
    *dx = static_cast<float>(height(x + 1, y) - height(x - 1, y));
    *dy = static_cast<float>(height(x, y + 1) - height(x, y - 1));
}

} // namespace

// Scales the vector (dx, dy, 255 / factor) to unit length and stores its first two parts; the
// texture hardware derives the third. With factor 5 the third part is 51, so dx = 51 and dy = 0
// give m = 72.1 and 127 * 51 / 72.1 = 89 after truncation. A flat area gives 0, 0. No part can
// exceed the length, so the results fit a signed byte. `factor` must not be 0, and `out` needs w *
// h * 2 bytes.
void ComputeHiloTexels(const unsigned char* rgb, int w, int h, bool negate, float factor, signed char* out) {
    const float k = negate ? -127.0f : 127.0f;
    const float z = 255.0f / factor;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float dx, dy;
            HeightGradient(rgb, 3, w, h, x, y, &dx, &dy);
            float m = std::sqrt(dx * dx + dy * dy + z * z);
            signed char* t = out + (static_cast<size_t>(y) * w + x) * 2;
            t[0] = static_cast<signed char>(static_cast<int>(k * dx / m));
            t[1] = static_cast<signed char>(static_cast<int>(k * dy / m));
        }
}

// The same unit vector as for HILO, but with all three parts moved from -1..1 to 0..255. A flat
// texel becomes 127, 127, 255; dx = 51 at factor 5 gives 0.707 * 0.5 + 0.5 = 0.854, stored as 217.
// `factor` must be above 0, which the caller ensures.
void ComputeNormalMapLevel(const unsigned char* rgba, int w, int h, float factor, unsigned char* out) {
    const float u = 255.0f / factor;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float dx, dy;
            HeightGradient(rgba, 4, w, h, x, y, &dx, &dy);
            float m = std::sqrt(u * u + dx * dx + dy * dy);
            size_t i = (static_cast<size_t>(y) * w + x) * 4;
            out[i + 0] = static_cast<unsigned char>(static_cast<int>((dx / m * 0.5f + 0.5f) * 255.0f));
            out[i + 1] = static_cast<unsigned char>(static_cast<int>((dy / m * 0.5f + 0.5f) * 255.0f));
            out[i + 2] = static_cast<unsigned char>(static_cast<int>((u / m * 0.5f + 0.5f) * 255.0f));
            out[i + 3] = rgba[i + 3];
        }
}

unsigned int GenBumpHILO(const char* name, bool negate, float factor) {
    if (!HasTextureShader()) {
        ConsolePrintf("Error: HILO format not supported: %s", name ? name : "");
        return 0;
    }
    // The test is case-sensitive, so a name ending in ".JPG" is turned away here.
    if (!name || !strstr(name, ".jpg")) {
        ConsolePrintf("Warning: texture name not specified: %s", name ? name : "");
        return 0;
    }
    DrainGLErrors("GenBumpHILO begin");
    std::string cacheName = HiloCacheName(name);
    if (cacheName.empty()) return 0;
    // A damaged cache yields 0 and falls through to a rebuild, which then replaces the file.
    if (!IsCacheStale(name, cacheName.c_str()))
        if (unsigned int id = ReadHiloCache(cacheName.c_str())) return id;

    ConsolePrintf("  Generating hilo bumpmap for: %s", name);
    RefreshLoadingScreen(nullptr);
    int w = 0, h = 0;
    unsigned char* rgb = loadJPG(name, &w, &h);
    if (!rgb) {
        ConsolePrintf("Error loading bumpmap: %s", name);
        return 0;
    }
    float f = ResolveFactor(factor);
    unsigned int id = NewBumpTexture();
    AutoMipmaps(true);

    // Header and texels share one buffer, so the bytes sent to GL are exactly those written to the
    // cache.
    std::vector<unsigned char> record(kHiloHeaderBytes + static_cast<size_t>(w) * h * 2);
    memcpy(record.data(), "hilo", 4);
    PutLeI32(&record[4], w);
    PutLeI32(&record[8], h);
    PutLeI32(&record[12], 2);
    ComputeHiloTexels(rgb, w, h, negate, f, reinterpret_cast<signed char*>(&record[kHiloHeaderBytes]));
    FreeJPG(rgb);
    UploadHilo(w, h, &record[kHiloHeaderBytes]);
    FsReplaceFile(cacheName.c_str(), record.data(), record.size()); // a failure costs only time
    AutoMipmaps(false);
    DrainGLErrors("GenBumpHILO end2");
    return id;
}

unsigned int GenBumpHILOForAnim(const char* name, bool negate) {
    return GenBumpHILO(name, negate, 0.0f);
}

unsigned int GenUnsignedNormalMap(const char* name) {
    if (!name || !strstr(name, ".jpg")) {
        ConsolePrintf("  Warning: texture name not specified: %s", name ? name : "");
        return 0;
    }
    size_t len = strlen(name);
    if (len < 4 || len > 255) return 0;
    std::string cacheName = std::string(name, len - 4) + "_unm.cct";
    unsigned int id = 0;
    if (!IsCacheStale(name, cacheName.c_str())) {
        // Made and bound before the read, because the reader is given no texture name. If the read
        // fails, the texture is kept in `id` and filled by the code below.
        id = NewBumpTexture();
        if (ReadCompressedImageFromDisk(cacheName.c_str(), nullptr)) return id;
    }

    ConsolePrintf("  Generating unsigned normal map for: %s", name);
    RefreshLoadingScreen(nullptr);
    int w = 0, h = 0;
    unsigned char* rgb = loadJPG(name, &w, &h);
    if (!rgb) {
        ConsolePrintf("Error loading bumpmap: %s", name);
        return 0;
    }
    std::vector<unsigned char> work(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        const unsigned char* p = rgb + i * 3;
        memcpy(&work[i * 4], p, 3);
        // Alpha takes the grey value of the colour, about a third of the sum, so white gives 765 *
        // 0.333 = 254. It is scaled along with the heights and passed unchanged into each level.
        work[i * 4 + 3] =
            static_cast<unsigned char>(static_cast<int>(static_cast<float>(p[0] + p[1] + p[2]) * 0.333f));
    }
    FreeJPG(rgb);
    ReadSettingsOnce();
    float f = s_bump.normalFactor < 0.1f ? 0.1f : s_bump.normalFactor;

    if (!id) id = NewBumpTexture();
    // A texture kept from the failed cache read was bound before the loading screen and the JPEG
    // loader ran, so it is bound again.
    glBindTexture(GL_TEXTURE_2D, id);
    const int format = HasTextureCompression() ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT : GL_RGBA;
    std::vector<unsigned char> level(work.size());
    // `work` holds heights and `level` the normals made from them. Each level shrinks the heights
    // and computes its normals anew, so they have unit length at every size. A side stops at 1
    // while the other goes on: 256 x 64 passes through 4 x 1 and 2 x 1 to 1 x 1, nine levels. The
    // exit test comes after the upload, so the 1 x 1 level is included.
    for (int l = 0;; ++l) {
        ComputeNormalMapLevel(work.data(), w, h, f, level.data());
        TexImagePacked(l, format, w, h, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
        s_bump.hiloBytes += w * h * 4;
        if (w == 1 && h == 1) break;
        int nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
        std::vector<unsigned char> smaller(static_cast<size_t>(nw) * nh * 4);
        ScaleImagePacked(GL_RGBA, w, h, work.data(), nw, nh, smaller.data());
        work.swap(smaller);
        w = nw;
        h = nh;
    }
    StoreCompressedImageToDisk(cacheName.c_str(), 0);
    DrainGLErrors("GenBumpHILO end2");
    return id;
}

unsigned int GenLookupTexture(float exponent) {
    std::vector<unsigned char> texels(kGeneratedSide * kGeneratedSide * 2);
    for (int t = 0; t < kGeneratedSide; ++t)
        for (int s = 0; s < kGeneratedSide; ++s) {
            unsigned char* p = &texels[(t * kGeneratedSide + s) * 2];
            // 255.99 instead of 255 keeps rounding errors from dropping a value by one when it is
            // truncated: s = 255 stays 255 and s = 128 stays 128. For alpha, t = 128 with exponent
            // 2 gives 0.252 * 255.99 = 64.
            p[0] = static_cast<unsigned char>(static_cast<int>(static_cast<float>(s) / 255.0f * 255.99f));
            p[1] = static_cast<unsigned char>(
                static_cast<int>(std::pow(static_cast<float>(t) / 255.0f, exponent) * 255.99f));
        }
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    BuildMipmapsPacked(GL_LUMINANCE_ALPHA, kGeneratedSide, kGeneratedSide, GL_LUMINANCE_ALPHA, texels.data());
    // Clamped, so filtering at one end of the table does not blend in values from the other end.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    DrainGLErrors("GenLookupTexture");
    return id;
}

unsigned int GenNoiseDSDTTexture(float amplitude) {
    int side = kGeneratedSide;
    std::vector<signed char> level(static_cast<size_t>(side) * side * 2);
    for (signed char& v : level) {
        // Normalised by the generator's own range (RAND_MAX), and kept inside a signed byte.
        float r = static_cast<float>(rand()) / static_cast<float>(RAND_MAX);
        // r - 0.5 lies between -0.5 and 0.5, so amplitude 100 gives offsets from -128 to 128. The
        // upper end does not fit a signed byte, which is why 128 is cut to 127 before the cast.
        int d = static_cast<int>((r - 0.5f) * amplitude * 2.56f);
        v = static_cast<signed char>(d < -128 ? -128 : (d > 127 ? 127 : d));
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    for (int l = 0;; ++l) {
        TexImagePacked(l, GL_DSDT_NV, side, side, GL_DSDT_NV, GL_BYTE, level.data());
        if (side == 1) break;
        int half = side / 2;
        std::vector<signed char> smaller(static_cast<size_t>(half) * half * 2);
        for (int y = 0; y < half; ++y)
            for (int x = 0; x < half; ++x)
                for (int c = 0; c < 2; ++c) {
                    auto at = [&](int sx, int sy) {
                        return level[(static_cast<size_t>(sy) * side + sx) * 2 + c];
                    };
                    // The sum is formed in int, where four signed bytes cannot overflow. The
                    // quarter is truncated towards zero, so a sum of -3 becomes 0 and -5 becomes
                    // -1. Each of the two channels is averaged on its own.
                    int sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                              at(2 * x + 1, 2 * y + 1);
                    smaller[(static_cast<size_t>(y) * half + x) * 2 + c] =
                        static_cast<signed char>(static_cast<int>(static_cast<float>(sum) * 0.25f));
                }
        // Swapped only once the whole smaller level is done, since `at` reads `level` with the old
        // `side`.
        level.swap(smaller);
        side = half;
    }
    DrainGLErrors("GenNoiseDSDTTexture");
    return id;
}

void SetAnimTex(const char* format, int frameCount, unsigned int* table, float* frameCounter, float speed,
                bool negate, float factor) {
    if (frameCount <= 0 || !table || !frameCounter) return;
    // A fractional counter lets a frame last several calls: with timeFactor 1 and speed 0.5 it
    // grows by 0.25, so four calls show one frame. While bStopAll is set the counter stands still,
    // but the current frame is still bound.
    if (!g_switches.bStopAll) *frameCounter += g_frameClock.timeFactor * speed * 0.5f;
    // Running past the end restarts at exactly 0 and drops the remainder. Together with the test
    // for negative values this keeps `frame` a valid index into `table`.
    if (static_cast<int>(*frameCounter) >= frameCount || *frameCounter < 0.0f) *frameCounter = 0.0f;
    int frame = static_cast<int>(*frameCounter);
    if (table[frame] == 0) {
        char name[256];
        snprintf(name, sizeof name, format, frame);
        // "%4d" pads frame 7 to "   7", which becomes "0007". The whole name is changed, so the
        // path in `format` must not contain blanks of its own.
        for (char* c = name; *c; ++c)
            if (*c == ' ') *c = '0';
        if (!s_bump.failedFrames.count(name)) {
            table[frame] = GenBumpHILO(name, negate, factor);
            if (table[frame] == 0) s_bump.failedFrames.insert(name);
        }
    }
    // A frame that failed has 0 in the table, which binds GL's default texture.
    glBindTexture(GL_TEXTURE_2D, table[frame]);
    DrainGLErrors("SetAnimTex");
}

int GetHiloMemoryBytes() {
    return s_bump.hiloBytes;
}
void ResetHiloMemoryBytes() {
    // Replaces the whole state, not just the count: the settings are read again and failed frames
    // get another try. No texture is deleted.
    s_bump = BumpState();
}
